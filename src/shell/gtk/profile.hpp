// The web view's profile: one persistent web context per process, shared by every window.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "platform/base_dirs.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {

// The per-user folders of this application: the web view's profile data and cache, the runtime folder for
// the instance socket, and the Downloads folder.
struct Folders {
    std::string data;
    std::string cache;
    std::string runtime;
    std::string downloads;
};
Folders user_folders(const std::string& identifier, const platform::WebViewFolders& web_view);

GObjectPtr<WebKitWebContext> make_web_context(const Folders& folders);

// Spell-checking in the user's languages, switched on at the first key or click in any web view.
void start_spell_checking_on_first_input(WebKitWebView* view);

}  // namespace corvanta::shell::gtk
