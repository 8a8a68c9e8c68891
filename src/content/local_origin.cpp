/*
 * Works out the addresses at which windows and custom schemes are reached, and answers
 * local-scheme requests from the asset table. window_origin and local_origin supply the
 * Access-Control-Allow-Origin value, while windows_request_filter, wildcard_matches and
 * windows_rewrite cover the Windows form of a custom scheme. LocalRequestHandler::handle cuts the
 * URL down to a path and tries fixed candidate keys through normalise_asset_key. It runs an HTML
 * asset through apply_policy, then picks the content type from the resulting body and the
 * requested path.
 */
#include "content/local_origin.hpp"

#include <cstdio>
#include <vector>

#include "content/content_type.hpp"
#include "platform/windows_prefix.hpp"
#include "support/log_text.hpp"
#include "support/percent.hpp"
#include "support/utf8.hpp"

namespace corvanta::content {

std::string window_origin(const StartAddress& start, bool plain_http, Platform platform) {
    if (start.scheme == "data") return "null";
    if (start.scheme == "http" || start.scheme == "https") {
        std::string origin = std::string(start.scheme) + "://" + std::string(start.host);
        if (start.port) origin += ":" + std::to_string(*start.port);
        return origin;
    }
    // Any other scheme is a custom one, so its origin is the address at which the web view reaches
    // it.
    return local_origin(plain_http, platform, start.scheme);
}

std::string local_origin(bool plain_http, Platform platform, std::string_view scheme) {
    if (platform == Platform::Windows) {
        return std::string(plain_http ? "http://" : "https://") + std::string(scheme) + ".localhost";
    }
    return std::string(scheme) + "://localhost";
}

std::string windows_request_filter(std::string_view scheme, bool plain_http) {
    return std::string(plain_http ? "http://" : "https://") + std::string(scheme) + ".*";
}

std::string windows_rewrite(std::string_view url, std::string_view scheme, bool plain_http) {
    const std::string from = std::string(plain_http ? "http://" : "https://") + std::string(scheme) + ".";
    const std::string to = std::string(scheme) + "://";
    std::string out;
    out.reserve(url.size());
    size_t start = 0;
    for (size_t at; (at = url.find(from, start)) != std::string_view::npos; start = at + from.size()) {
        out.append(url.substr(start, at - start));
        out += to;
    }
    out.append(url.substr(start));
    return out;
}

bool wildcard_matches(std::string_view pattern, std::string_view text) {
    // Greedy matching with backtracking to the last "*": linear in practice, no recursion.
    size_t p = 0, t = 0;
    size_t star = std::string_view::npos, star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remember the star and where its run began, first trying an empty run.
            star = p++;
            star_text = t;
        } else if (star != std::string_view::npos) {
            // On a mismatch the last star absorbs one more character and matching resumes just
            // after it; earlier stars are never revisited.
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string normalise_asset_key(std::string_view candidate) {
    // A drive or device prefix stays in front, so the key matches none. A server form is no prefix here: a
    // URL path that begins with a doubled slash names what it names with one.
    const platform::WindowsPrefix found = platform::windows_prefix(candidate);
    // A server form gets prefix length 0, so "\\server\share\a" becomes "/server/share/a".
    const size_t prefix = found.kind == platform::PrefixKind::Unc ? 0 : found.length;
    std::string key(candidate.substr(0, prefix));
    std::string_view rest = candidate.substr(prefix);
    bool any = false;
    while (!rest.empty()) {
        size_t end = 0;
        while (end < rest.size() && !platform::is_windows_separator(rest[end])) ++end;
        std::string_view segment = rest.substr(0, end);
        if (!segment.empty() && segment != ".") {
            key += '/';
            key += segment;
            any = true;
        }
        // Drops the segment and, unless it ended the string, its separator.
        rest.remove_prefix(end == rest.size() ? end : end + 1);
    }
    // A candidate with no segments, such as "" or "./", becomes "/" after any prefix.
    if (!any) key += '/';
    return key;
}

void write_to_stderr(std::string_view line) {
    std::string text(line);
    text += '\n';
    // A program started from the desktop may have no standard error; the line is then lost, silently.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

LocalRequestHandler::LocalRequestHandler(const AssetTable& table, std::string window_origin,
                                         LocalOriginConfig config, LocalOriginHooks hooks, std::string scheme)
    : table_(table),
      window_origin_(std::move(window_origin)),
      config_(std::move(config)),
      hooks_(std::move(hooks)),
      scheme_(std::move(scheme)) {}

Result<Response> LocalRequestHandler::handle(std::string_view url) const {
    // The query and the fragment play no part.
    url = url.substr(0, url.find_first_of("?#"));

    // Any host other than localhost leaves an empty path, which serves the index document.
    const std::string prefix = scheme_ + "://localhost";
    std::string_view raw_path = url.starts_with(prefix) ? url.substr(prefix.size()) : std::string_view();
    // Only one trailing slash is removed, so "/docs/" becomes "/docs" and the candidate
    // "docs/index.html" can still match.
    if (raw_path.ends_with('/')) raw_path.remove_suffix(1);

    std::string decoded = percent::decode_utf8(raw_path);
    // Without its first character, whatever that is (the path's own slash, or a character of a host that
    // is not localhost).
    size_t first_end = 0;
    // decode_next advances over one whole UTF-8 sequence, so a multibyte first character is
    // dropped entirely.
    if (!decoded.empty()) utf8::decode_next(decoded, first_end);
    std::string request_path = decoded.empty() ? std::string("index.html") : decoded.substr(first_end);

    const std::string candidates[] = {request_path, request_path + ".html", request_path + "/index.html",
                                      "index.html"};
    std::optional<std::vector<uint8_t>> body;
    std::string served_key;
    for (const std::string& candidate : candidates) {
        served_key = normalise_asset_key(candidate);
        body = table_.get(served_key);
        if (body) break;
        // Logged only once, after the first candidate misses and when a sink is set. The path is
        // escaped because it comes from the request.
        if (&candidate == &candidates[0] && hooks_.diagnostics) {
            const std::string named = log_text::escape(request_path);
            hooks_.diagnostics("Asset `" + named + "` not found; fallback to " + named + ".html");
        }
    }
    // Reached only when even "/index.html" is absent.
    if (!body) return Error{"asset not found: " + request_path};

    Response response;
    std::optional<std::string> policy;
    // Decided by the served key rather than the request, so "docs" served from "/docs.html" still
    // receives the policy.
    if (served_key.ends_with(".html")) {
        // apply_policy expects valid UTF-8, so invalid sequences in the asset are repaired first.
        std::string text = utf8::repair(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()));
        Result<ProcessedDocument> processed =
            apply_policy(std::move(text), config_.policy, table_.hashes(served_key), config_.modification, hooks_.nonce);
        if (!processed) return processed.error();
        // The body becomes the processed text, so sniffing below sees the document with its
        // nonces.
        body->assign(processed->text.begin(), processed->text.end());
        policy = std::move(processed->policy);
    }

    response.status = 200;
    response.reason = std::string(reason_phrase(200));
    response.headers.emplace_back("Access-Control-Allow-Origin", window_origin_);
    // The type uses request_path, not the served key: "docs" has no ".", so unless the body is
    // sniffed, the whole path is looked up and falls back to "text/html".
    response.headers.emplace_back("content-type", std::string(choose_content_type(*body, request_path)));
    if (policy) response.headers.emplace_back("Content-Security-Policy", std::move(*policy));
    response.body = std::move(*body);
    return response;
}

}  // namespace corvanta::content
