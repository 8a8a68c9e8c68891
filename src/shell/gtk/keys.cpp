/*
 * Gives a window the shortcuts of a browser tab: key presses on the window zoom, reload, go back
 * and forward, open or close the find bar and print; Ctrl with the scroll wheel zooms the view,
 * and mouse buttons 8 and 9 move through history. Each handler returns TRUE only when it acted, so
 * any other event goes on to normal handling. Modifiers are compared exactly after masking, so
 * holding an extra modifier turns a shortcut off.
 */
#include "shell/gtk/keys.hpp"

#include "content/browser_policy.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

// The new level is derived by content::next_zoom from the current one and the step.
void zoom(WebKitWebView* view, content::Zoom step) {
    webkit_web_view_set_zoom_level(view, content::next_zoom(webkit_web_view_get_zoom_level(view), step));
}

void print(GtkWindow* window, WebKitWebView* view) {
    // adopt takes the new operation's only reference, dropped once run_dialog returns.
    webkit_print_operation_run_dialog(GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(view)).get(),
                                      window);
}

gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    auto* chrome = static_cast<Chrome*>(data);
    WebKitWebView* view = chrome->view;
    // The default mask leaves out lock modifiers, so Caps Lock or Num Lock being on doesn't block
    // a shortcut.
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    // Exact matches: Ctrl+Alt+R, for instance, fits none of these and reaches the page.
    const bool ctrl = mods == GDK_CONTROL_MASK, ctrl_shift = mods == (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    const bool alt = mods == GDK_MOD1_MASK, none = mods == 0;
    switch (event->keyval) {
        // Plus often needs Shift, hence Ctrl+Shift too; the equal key lets Ctrl with that same key
        // zoom in unshifted.
        case GDK_KEY_plus: case GDK_KEY_equal: case GDK_KEY_KP_Add:
            // The comma runs the action and then returns TRUE.
            if (ctrl || ctrl_shift) return zoom(view, content::Zoom::In), TRUE;
            break;
        case GDK_KEY_minus: case GDK_KEY_KP_Subtract:
            if (ctrl) return zoom(view, content::Zoom::Out), TRUE;
            break;
        // KP_Insert is what the keypad 0 sends with Num Lock off.
        case GDK_KEY_0: case GDK_KEY_KP_0: case GDK_KEY_KP_Insert:
            if (ctrl) return zoom(view, content::Zoom::Reset), TRUE;
            break;
        // F5 alone reloads; Ctrl+F5 reloads bypassing the cache.
        case GDK_KEY_F5:
            if (none) return webkit_web_view_reload(view), TRUE;
            if (ctrl) return webkit_web_view_reload_bypass_cache(view), TRUE;
            break;
        // Both cases are needed because Shift turns the keyval into R, which is how Ctrl+Shift+R
        // arrives.
        case GDK_KEY_r: case GDK_KEY_R:
            if (ctrl) return webkit_web_view_reload(view), TRUE;
            if (ctrl_shift) return webkit_web_view_reload_bypass_cache(view), TRUE;
            break;
        case GDK_KEY_Left: case GDK_KEY_KP_Left:
            if (alt) return webkit_web_view_go_back(view), TRUE;
            break;
        case GDK_KEY_Right: case GDK_KEY_KP_Right:
            if (alt) return webkit_web_view_go_forward(view), TRUE;
            break;
        case GDK_KEY_f: case GDK_KEY_F:
            if (ctrl) return open_find_bar(chrome), TRUE;
            break;
        case GDK_KEY_Escape:
            // Escape is taken only to close an open find bar; otherwise the page receives it.
            if (none && chrome->find_bar && gtk_search_bar_get_search_mode(chrome->find_bar)) {
                gtk_search_bar_set_search_mode(chrome->find_bar, FALSE);
                return TRUE;
            }
            break;
        case GDK_KEY_p: case GDK_KEY_P:
            // widget is the window, since this handler is connected on it.
            if (ctrl) return print(GTK_WINDOW(widget), view), TRUE;
            break;
        default:
            break;
    }
    return FALSE;
}

gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer data) {
    // Only Ctrl alone turns scrolling into zoom; other scrolls go on to the view.
    if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
    auto* view = static_cast<WebKitWebView*>(data);
    double dy = 0;
    if (event->direction == GDK_SCROLL_UP) dy = -1;
    else if (event->direction == GDK_SCROLL_DOWN) dy = 1;
    else if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
    if (dy == 0) return FALSE;
    zoom(view, dy < 0 ? content::Zoom::In : content::Zoom::Out);
    return TRUE;
}

// Mouse buttons 8 and 9 are back and forward on most mice.
gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    // Double and triple click events are ignored so one press moves only one step.
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    if (event->button == 8) return webkit_web_view_go_back(view), TRUE;
    if (event->button == 9) return webkit_web_view_go_forward(view), TRUE;
    return FALSE;
}

}  // namespace

void install_keys(GtkWindow* window, Chrome* chrome) {
    // Connected on the window, ahead of the web view, so a page cannot swallow them.
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), chrome);
    // The view must ask for scroll events, smooth ones included, for on_scroll to receive them.
    gtk_widget_add_events(GTK_WIDGET(chrome->view), GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(chrome->view, "scroll-event", G_CALLBACK(on_scroll), chrome->view);
    g_signal_connect(chrome->view, "button-press-event", G_CALLBACK(on_button), chrome->view);
}

}  // namespace corvanta::shell::gtk
