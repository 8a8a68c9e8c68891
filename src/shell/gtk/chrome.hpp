// The few native controls around a web view: a find bar above it and a notice line over its foot
// (download progress, results). Everything else is the page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace corvanta::shell::gtk {

struct Chrome {
    GtkWidget* root = nullptr;  // add this to the window
    WebKitWebView* view = nullptr;
    GtkOverlay* overlay = nullptr;      // holds the view
    GtkSearchBar* find_bar = nullptr;   // null until first opened
    GtkSearchEntry* find_entry = nullptr;
    GtkRevealer* notice = nullptr;      // null until first shown
    GtkLabel* notice_label = nullptr;
    GtkProgressBar* notice_progress = nullptr;
    guint notice_timeout = 0;

    Chrome() = default;
    Chrome(const Chrome&) = delete;
    Chrome& operator=(const Chrome&) = delete;
    ~Chrome() {
        if (notice_timeout) g_source_remove(notice_timeout);
    }
};

// The chrome lives as long as its root widget.
Chrome* make_chrome(WebKitWebView* view);

// Shows text at the foot of the view; progress in [0, 1] shows a bar, a negative value hides it. A
// positive linger hides the notice after that many seconds.
void show_notice(Chrome* chrome, const std::string& text, double progress, unsigned linger_seconds);

void open_find_bar(Chrome* chrome);

}  // namespace corvanta::shell::gtk
