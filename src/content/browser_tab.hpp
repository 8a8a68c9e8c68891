// What a document that is not local gets from its window: what a browser tab gives, and nothing native.
// The shell asks these functions and only applies the answers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/local_address.hpp"
#include "support/regex.hpp"

namespace corvanta::content {

// Where a window that a document asks for opens: in the app (a popup related to its opener), in the
// desktop's handler for the address (its browser, mail or telephone program), or nowhere.
enum class NewWindowPlace { InApp, Desktop, Nowhere };

// A link the user opened in a new window (target "_blank", Ctrl or middle click), or a script's
// window.open (sign-in flows open their provider this way).
enum class OpenedBy { Link, Script };

struct NewWindowRequest {
    std::string_view opener;  // the opener's committed document
    std::string_view target;  // the new window's address; empty for a blank window
    OpenedBy by;
};

// shell_open admits what a local document may hand to the desktop, as its Shell "open" command does.
// A document that is not local keeps in the app only what stays with its own service: its own site (same
// scheme and host) and sign-in flows, whose provider must talk back to the opener.
NewWindowPlace new_window_place(const LocalAddress& local, const Regex* shell_open, const NewWindowRequest& request);

// What the shell does with a navigation the engine asks about: let the engine have it (in place, or as the
// in-app window it then asks to create), hand the address to the desktop and keep the page, or drop it.
enum class NavigationStep { Follow, Desktop, Ignore };

struct Navigation {
    std::string_view document;  // the committed document that navigates
    std::string_view target;
    bool new_window_asked;  // the page asked for a new window (a target, window.open)
    bool modified;          // a link opened with Ctrl, Shift or the middle button, which asks for one too
    bool user_gesture;
    OpenedBy by;
};

NavigationStep navigation_step(const LocalAddress& local, const Regex* shell_open, const Navigation& navigation);

// Whether the window, not the page, takes files dropped on the view: only while a local document is shown
// and the window's description keeps file drop on. Otherwise the page gets them, as in a browser.
bool window_takes_drops(const LocalAddress& local, std::string_view document, bool file_drop_enabled);

// Kinds of permission a page asks for, each remembered by itself for an origin.
enum class Permission {
    Microphone,
    Camera,
    MicrophoneAndCamera,
    Screen,
    Location,
    Clipboard,
    Notifications,
    PointerLock,
    StorageAccess,
};

// The kind's plain name, as remembered ("notifications").
std::string_view permission_name(Permission kind);
// What the page wants, in words for the prompt ("show notifications").
std::string_view permission_purpose(Permission kind);
// Kinds whose answer outlives the run (a browser keeps them in its profile).
bool remembered_across_runs(Permission kind);

// The origin a permission is asked for and remembered under; none for documents that have no origin of their
// own (opaque), which are refused without asking.
std::optional<std::string> permission_origin(std::string_view document);

// How the user left a permission prompt.
enum class PromptAnswer { Allow, Block, Dismissed };
// A dismissed prompt is no answer: the page may ask again.
bool remembers(PromptAnswer answer);

// Answers given by the user, by kind and origin.
class PermissionAnswers {
public:
    std::optional<bool> find(Permission kind, std::string_view origin) const;
    void set(Permission kind, std::string_view origin, bool allowed);
    // Device labels follow the media answer: known once the user allowed microphone or camera.
    bool devices_visible(std::string_view origin) const;

    // The answers of remembered kinds, one "<kind> <origin> allow|block" line each; reading skips lines
    // that are not of that form.
    std::string remembered_text() const;
    static PermissionAnswers from_remembered_text(std::string_view text);
    // Origins with a remembered answer for kind, allowed or blocked.
    std::vector<std::string> origins(Permission kind, bool allowed) const;

private:
    std::map<std::pair<Permission, std::string>, bool> answers_;
};

enum class PermissionStep { Allow, Deny, Ask };

// A request for kind (none: a kind the shell cannot name, refused) from document. Device labels
// (device_info) follow the media answers and are never asked for.
PermissionStep permission_step(const PermissionAnswers& answers, std::optional<Permission> kind,
                               std::string_view document, bool device_info);

// A notification's body for the desktop's notification service, which reads a small markup: the page's
// text shown as text.
std::string notification_body(std::string_view text);

}  // namespace corvanta::content
