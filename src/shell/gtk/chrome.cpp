/*
 * Builds and drives the native controls around one web view. make_chrome puts the view in an
 * overlay inside a vertical box and ties the Chrome struct's lifetime to that box. The find bar,
 * packed at the top of the box, and the notice revealer, overlaid at the foot of the view, are
 * made on first use by open_find_bar and show_notice. The find bar drives WebKit's find
 * controller. A notice can hide itself on a timer whose source id the struct keeps, so it can be
 * replaced or removed.
 */
#include "shell/gtk/chrome.hpp"

namespace corvanta::shell::gtk {
namespace {

void search(Chrome* chrome, bool backwards) {
    WebKitFindController* finder = webkit_web_view_get_find_controller(chrome->view);
    const char* text = gtk_entry_get_text(GTK_ENTRY(chrome->find_entry));
    // Clearing the entry ends the search and removes its highlights instead of searching for
    // nothing.
    if (!text || !*text) {
        webkit_find_controller_search_finish(finder);
        return;
    }
    const char* current = webkit_find_controller_get_search_text(finder);
    // The same text as the running search steps through its matches; any other text starts a new
    // search.
    if (current && g_strcmp0(current, text) == 0) {
        backwards ? webkit_find_controller_search_previous(finder) : webkit_find_controller_search_next(finder);
        return;
    }
    // G_MAXUINT puts no limit on the number of matches counted.
    webkit_find_controller_search(finder, text,
                                  WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND, G_MAXUINT);
}

// Each edit searches forward; if the text has not changed, this steps to the next match.
void on_search_changed(GtkSearchEntry*, gpointer data) { search(static_cast<Chrome*>(data), false); }

gboolean on_find_key(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* chrome = static_cast<Chrome*>(data);
    // Enter goes forward and Shift+Enter goes back. Returning TRUE keeps the key from the entry's
    // own handling.
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
        search(chrome, (event->state & GDK_SHIFT_MASK) != 0);
        return TRUE;
    }
    return FALSE;
}

void on_search_mode(GObject* bar, GParamSpec*, gpointer data) {
    auto* chrome = static_cast<Chrome*>(data);
    // Runs on every change of search mode but acts only when the bar closes: it clears the
    // highlights and gives focus back to the page.
    if (!gtk_search_bar_get_search_mode(GTK_SEARCH_BAR(bar))) {
        webkit_find_controller_search_finish(webkit_web_view_get_find_controller(chrome->view));
        gtk_widget_grab_focus(GTK_WIDGET(chrome->view));
    }
}

gboolean hide_notice(gpointer data) {
    auto* chrome = static_cast<Chrome*>(data);
    // The id is cleared first because the source ends by returning G_SOURCE_REMOVE. show_notice
    // and the destructor must not remove it again.
    chrome->notice_timeout = 0;
    gtk_revealer_set_reveal_child(chrome->notice, FALSE);
    return G_SOURCE_REMOVE;
}

}  // namespace

// Only the containers are made with the window: the find bar and the notice are built when first needed,
// which keeps their widgets out of the start-up path.
Chrome* make_chrome(WebKitWebView* view) {
    auto* chrome = new Chrome;
    chrome->view = view;
    chrome->overlay = GTK_OVERLAY(gtk_overlay_new());
    gtk_container_add(GTK_CONTAINER(chrome->overlay), GTK_WIDGET(view));
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_end(GTK_BOX(box), GTK_WIDGET(chrome->overlay), TRUE, TRUE, 0);
    chrome->root = box;
    // Owned by the root's handler, dropped with the root's handlers when it is destroyed.
    g_signal_connect_data(box, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {}), chrome,
                          [](gpointer p, GClosure*) { delete static_cast<Chrome*>(p); }, GConnectFlags(0));
    gtk_widget_show_all(box);
    return chrome;
}

namespace {

void make_find_bar(Chrome* chrome) {
    chrome->find_entry = GTK_SEARCH_ENTRY(gtk_search_entry_new());
    gtk_entry_set_width_chars(GTK_ENTRY(chrome->find_entry), 30);
    chrome->find_bar = GTK_SEARCH_BAR(gtk_search_bar_new());
    gtk_container_add(GTK_CONTAINER(chrome->find_bar), GTK_WIDGET(chrome->find_entry));
    gtk_search_bar_connect_entry(chrome->find_bar, GTK_ENTRY(chrome->find_entry));
    gtk_search_bar_set_show_close_button(chrome->find_bar, TRUE);
    g_signal_connect(chrome->find_entry, "search-changed", G_CALLBACK(on_search_changed), chrome);
    g_signal_connect(chrome->find_entry, "key-press-event", G_CALLBACK(on_find_key), chrome);
    g_signal_connect(chrome->find_bar, "notify::search-mode-enabled", G_CALLBACK(on_search_mode), chrome);
    // Packed at the start, above the overlay that make_chrome packed at the end.
    gtk_box_pack_start(GTK_BOX(chrome->root), GTK_WIDGET(chrome->find_bar), FALSE, FALSE, 0);
    gtk_widget_show_all(GTK_WIDGET(chrome->find_bar));
}

void make_notice(Chrome* chrome) {
    chrome->notice_label = GTK_LABEL(gtk_label_new(nullptr));
    gtk_label_set_ellipsize(chrome->notice_label, PANGO_ELLIPSIZE_MIDDLE);
    chrome->notice_progress = GTK_PROGRESS_BAR(gtk_progress_bar_new());
    GtkWidget* notice_box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    gtk_style_context_add_class(gtk_widget_get_style_context(notice_box), "app-notification");
    gtk_container_add(GTK_CONTAINER(notice_box), GTK_WIDGET(chrome->notice_label));
    gtk_container_add(GTK_CONTAINER(notice_box), GTK_WIDGET(chrome->notice_progress));
    chrome->notice = GTK_REVEALER(gtk_revealer_new());
    gtk_widget_set_halign(GTK_WIDGET(chrome->notice), GTK_ALIGN_CENTER);
    gtk_widget_set_valign(GTK_WIDGET(chrome->notice), GTK_ALIGN_END);
    gtk_container_add(GTK_CONTAINER(chrome->notice), notice_box);
    gtk_overlay_add_overlay(chrome->overlay, GTK_WIDGET(chrome->notice));
    // Pass-through lets clicks on the notice reach the page beneath it.
    gtk_overlay_set_overlay_pass_through(chrome->overlay, GTK_WIDGET(chrome->notice), TRUE);
    gtk_widget_show_all(GTK_WIDGET(chrome->notice));
}

}  // namespace

void show_notice(Chrome* chrome, const std::string& text, double progress, unsigned linger_seconds) {
    if (!chrome->notice) make_notice(chrome);
    gtk_label_set_text(chrome->notice_label, text.c_str());
    // A negative progress hides the bar, so show_notice(chrome, "Saved", -1, 3) shows text only
    // and hides it after 3 seconds.
    if (progress >= 0) {
        gtk_progress_bar_set_fraction(chrome->notice_progress, progress);
        gtk_widget_show(GTK_WIDGET(chrome->notice_progress));
    } else {
        gtk_widget_hide(GTK_WIDGET(chrome->notice_progress));
    }
    gtk_revealer_set_reveal_child(chrome->notice, TRUE);
    // A new notice cancels the old timer so that it is not hidden early. A linger of 0 keeps it
    // shown until the next call.
    if (chrome->notice_timeout) g_source_remove(chrome->notice_timeout);
    chrome->notice_timeout = linger_seconds ? g_timeout_add_seconds(linger_seconds, hide_notice, chrome) : 0;
}

void open_find_bar(Chrome* chrome) {
    // Reopening reuses the bar made the first time.
    if (!chrome->find_bar) make_find_bar(chrome);
    gtk_search_bar_set_search_mode(chrome->find_bar, TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(chrome->find_entry));
}

}  // namespace corvanta::shell::gtk
