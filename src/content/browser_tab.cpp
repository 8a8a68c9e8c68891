#include "content/browser_tab.hpp"

#include <array>

#include "support/markup.hpp"
#include "support/percent.hpp"
#include "support/url.hpp"

namespace corvanta::content {
namespace {

// Same site: same scheme and host; ports do not part sites, as for cookies. Without a public-suffix list
// hosts are compared whole, so a sibling host (accounts.example beside chat.example) is another site.
// Opaque origins are never the same site as anything.
bool same_site(const url::Url& a, const url::Url& b) {
    return !a.origin_is_opaque() && !b.origin_is_opaque() && a.scheme() == b.scheme() && a.host() == b.host();
}

bool is_web(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

bool is_mail_or_telephone(std::string_view scheme) { return scheme == "mailto" || scheme == "tel"; }

// A sign-in flow's first request, as the standards write it: an OAuth 2.0 or OpenID Connect authorization
// request (a client and what it asks for, or a pushed request) or a SAML request by redirect.
bool is_sign_in_request(const url::Url& target) {
    bool client = false, request = false;
    std::string_view query = target.query().value_or("");
    while (!query.empty()) {
        const size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        const std::string name = percent::decode_utf8(pair.substr(0, pair.find('=')));
        if (name == "SAMLRequest") return true;
        client = client || name == "client_id";
        request = request || name == "response_type" || name == "request_uri" || name == "request";
    }
    return client && request;
}

NewWindowPlace from_local(const LocalAddress& local, const Regex* shell_open, const NewWindowRequest& request) {
    if (request.by != OpenedBy::Link || request.target.empty() || local.contains(request.target))
        return NewWindowPlace::InApp;
    return shell_open && shell_open->search(request.target) ? NewWindowPlace::Desktop : NewWindowPlace::Nowhere;
}

NewWindowPlace from_remote(const LocalAddress& local, const NewWindowRequest& request) {
    // A blank window is filled by its opener's script, as sign-in flows and previews do.
    if (request.target.empty() || request.target == "about:blank") return NewWindowPlace::InApp;
    const auto target = url::parse(request.target);
    if (!target || local.contains(request.target)) return NewWindowPlace::Nowhere;
    const std::string_view scheme = target->scheme();
    if (is_mail_or_telephone(scheme)) return NewWindowPlace::Desktop;
    const auto opener = url::parse(request.opener);
    if (scheme == "blob") {
        // A blob the opener made (a generated file shown in a window) has the opener's origin.
        const auto inner = url::parse(target->path());
        return inner && opener && same_site(*inner, *opener) ? NewWindowPlace::InApp : NewWindowPlace::Nowhere;
    }
    if (!is_web(scheme)) return NewWindowPlace::Nowhere;
    if ((opener && same_site(*target, *opener)) || is_sign_in_request(*target)) return NewWindowPlace::InApp;
    return NewWindowPlace::Desktop;
}

// A document's own navigation to mailto: or tel:, which the engine cannot show. The page stays either way;
// only the user's own click reaches the desktop, from a local document only as its Shell "open" would.
NavigationStep in_place(const LocalAddress& local, const Regex* shell_open, const Navigation& navigation) {
    const auto target = url::parse(navigation.target);
    if (!target || !is_mail_or_telephone(target->scheme())) return NavigationStep::Follow;
    if (!navigation.user_gesture) return NavigationStep::Ignore;
    if (!local.contains(navigation.document)) return NavigationStep::Desktop;
    return shell_open && shell_open->search(navigation.target) ? NavigationStep::Desktop : NavigationStep::Ignore;
}

struct KindName {
    Permission kind;
    std::string_view name;
    std::string_view purpose;
};

constexpr std::array kKinds = {
    KindName{Permission::Microphone, "microphone", "use your microphone"},
    KindName{Permission::Camera, "camera", "use your camera"},
    KindName{Permission::MicrophoneAndCamera, "microphone-and-camera", "use your microphone and camera"},
    KindName{Permission::Screen, "screen", "share your screen"},
    KindName{Permission::Location, "location", "know your location"},
    KindName{Permission::Clipboard, "clipboard", "read your clipboard"},
    KindName{Permission::Notifications, "notifications", "show notifications"},
    KindName{Permission::PointerLock, "pointer-lock", "hide and lock your mouse pointer"},
    KindName{Permission::StorageAccess, "storage-access", "use its stored data on other sites"},
};

const KindName& entry(Permission kind) {
    for (const KindName& k : kKinds)
        if (k.kind == kind) return k;
    return kKinds.front();
}

}  // namespace

NewWindowPlace new_window_place(const LocalAddress& local, const Regex* shell_open, const NewWindowRequest& request) {
    return local.contains(request.opener) ? from_local(local, shell_open, request) : from_remote(local, request);
}

NavigationStep navigation_step(const LocalAddress& local, const Regex* shell_open, const Navigation& navigation) {
    if (!navigation.new_window_asked && !navigation.modified) return in_place(local, shell_open, navigation);
    switch (new_window_place(local, shell_open, {navigation.document, navigation.target, navigation.by})) {
        case NewWindowPlace::Desktop: return NavigationStep::Desktop;
        // The engine then asks for the window to be created.
        case NewWindowPlace::InApp: return NavigationStep::Follow;
        // A modified click that leads nowhere else stays a navigation in place.
        case NewWindowPlace::Nowhere: return navigation.new_window_asked ? NavigationStep::Ignore : NavigationStep::Follow;
    }
    return NavigationStep::Ignore;
}

bool window_takes_drops(const LocalAddress& local, std::string_view document, bool file_drop_enabled) {
    return file_drop_enabled && local.contains(document);
}

std::string_view permission_name(Permission kind) { return entry(kind).name; }
std::string_view permission_purpose(Permission kind) { return entry(kind).purpose; }
bool remembered_across_runs(Permission kind) { return kind == Permission::Notifications; }

std::optional<std::string> permission_origin(std::string_view document) {
    const auto parsed = url::parse(document);
    if (!parsed || parsed->origin_is_opaque()) return std::nullopt;
    return parsed->origin();
}

std::optional<bool> PermissionAnswers::find(Permission kind, std::string_view origin) const {
    const auto found = answers_.find({kind, std::string(origin)});
    if (found == answers_.end()) return std::nullopt;
    return found->second;
}

void PermissionAnswers::set(Permission kind, std::string_view origin, bool allowed) {
    answers_[{kind, std::string(origin)}] = allowed;
}

bool PermissionAnswers::devices_visible(std::string_view origin) const {
    for (Permission kind : {Permission::Microphone, Permission::Camera, Permission::MicrophoneAndCamera})
        if (find(kind, origin) == true) return true;
    return false;
}

std::string PermissionAnswers::remembered_text() const {
    std::string text;
    for (const auto& [key, allowed] : answers_) {
        if (!remembered_across_runs(key.first)) continue;
        text.append(permission_name(key.first)).append(" ").append(key.second).append(allowed ? " allow\n" : " block\n");
    }
    return text;
}

PermissionAnswers PermissionAnswers::from_remembered_text(std::string_view text) {
    PermissionAnswers answers;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        const size_t first = line.find(' ');
        const size_t last = line.rfind(' ');
        if (first == std::string_view::npos || first == last) continue;
        const std::string_view name = line.substr(0, first);
        const std::string_view origin = line.substr(first + 1, last - first - 1);
        const std::string_view answer = line.substr(last + 1);
        if (answer != "allow" && answer != "block") continue;
        // Only an origin as permission_origin writes it: nothing else can ever be looked up.
        if (permission_origin(origin) != origin) continue;
        for (const KindName& k : kKinds)
            if (k.name == name && remembered_across_runs(k.kind)) answers.set(k.kind, origin, answer == "allow");
    }
    return answers;
}

bool remembers(PromptAnswer answer) { return answer != PromptAnswer::Dismissed; }

PermissionStep permission_step(const PermissionAnswers& answers, std::optional<Permission> kind,
                               std::string_view document, bool device_info) {
    // Asked for the document that asks, never for a navigation still pending.
    const auto origin = permission_origin(document);
    if (!origin) return PermissionStep::Deny;
    if (device_info) return answers.devices_visible(*origin) ? PermissionStep::Allow : PermissionStep::Deny;
    if (!kind) return PermissionStep::Deny;
    if (const auto known = answers.find(*kind, *origin)) return *known ? PermissionStep::Allow : PermissionStep::Deny;
    return PermissionStep::Ask;
}

std::vector<std::string> PermissionAnswers::origins(Permission kind, bool allowed) const {
    std::vector<std::string> found;
    for (const auto& [key, value] : answers_)
        if (key.first == kind && value == allowed) found.push_back(key.second);
    return found;
}

std::string notification_body(std::string_view text) { return markup::escape(text, markup::Quotes::Kept); }

}  // namespace corvanta::content
