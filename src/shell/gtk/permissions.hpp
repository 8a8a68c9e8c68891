// Permission requests (microphone, camera, location, clipboard, notifications, ...): a native prompt naming
// the origin of the document that asks; nothing is granted without the user's answer. Answers are kept by
// kind and origin for the run, notification answers across runs.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace corvanta::shell::gtk {

// Reads the answers kept in file, writes new ones there, and hands the notification answers to the
// context's pages. Once, before the first window.
void remember_permissions(WebKitWebContext* context, const std::string& file);

// The view's committed document must be tracked (track_committed_document).
void install_permission_prompts(GtkWindow* window, WebKitWebView* view);

}  // namespace corvanta::shell::gtk
