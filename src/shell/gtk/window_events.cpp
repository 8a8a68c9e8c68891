/*
 * Turns GTK window signals into named events with JSON payloads for a WindowEventSink.
 * install_window_events creates one Tracker per window, which every handler shares. It remembers
 * the last reported position, size, scale and dark preference, so resize, move, scale-change and
 * theme-changed go out only on an actual change. The tracker is owned by the window's destroy
 * connection, which also detaches the two handlers on the process-wide GtkSettings before emitting
 * destroyed.
 */
#include "shell/gtk/window_events.hpp"

#include <memory>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/theme.hpp"

namespace corvanta::shell::gtk {
namespace {

struct Tracker {
    WindowEventSink sink;
    // These start values match no real geometry, so the first configure event always reports both
    // a resize and a move.
    int x = G_MININT, y = G_MININT, width = -1, height = -1, scale = 0;
    bool dark = false;
    gulong theme_a = 0, theme_b = 0;  // on the shared settings, which outlive the window
};

std::string size_json(int width, int height) {
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) {
    auto* t = static_cast<Tracker*>(data);
    const int scale = gtk_widget_get_scale_factor(widget);
    // Starts from the event's coordinates and replaces them with the frame's root origin whenever
    // the window has a GdkWindow.
    int x = event->x, y = event->y;
    if (GdkWindow* gdk_window = gtk_widget_get_window(widget)) gdk_window_get_root_origin(gdk_window, &x, &y);
    if (event->width != t->width || event->height != t->height) {
        t->width = event->width;
        t->height = event->height;
        // Sizes go out in physical pixels: an 800 by 600 window at scale 2 reports width 1600 and
        // height 1200.
        t->sink.emit("resize", size_json(event->width * scale, event->height * scale));
    }
    if (x != t->x || y != t->y) {
        t->x = x;
        t->y = y;
        t->sink.emit("move", "{\"x\":" + std::to_string(x * scale) + ",\"y\":" + std::to_string(y * scale) + "}");
    }
    // Returning FALSE lets GTK's own configure handling run as well.
    return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    auto* t = static_cast<Tracker*>(data);
    // Decided before the event goes out: a page that listens with this window's label keeps it open.
    const bool keep = t->sink.keeps_close_requests && t->sink.keeps_close_requests();
    t->sink.emit("close-requested", "null");
    // TRUE stops GTK from destroying the window; the page receives close-requested either way.
    return keep ? TRUE : FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Tracker*>(data)->sink.emit("focus", "null");
    return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Tracker*>(data)->sink.emit("blur", "null");
    return FALSE;
}

void on_scale(GtkWidget* widget, GParamSpec*, gpointer data) {
    auto* t = static_cast<Tracker*>(data);
    const int scale = gtk_widget_get_scale_factor(widget);
    // Only a real change of scale factor is reported, with the window size converted to physical
    // pixels at the new scale.
    if (scale == t->scale) return;
    t->scale = scale;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    t->sink.emit("scale-change",
                 "{\"scaleFactor\":" + std::to_string(scale) + ",\"size\":" + size_json(width * scale, height * scale) + "}");
}

void on_theme(GtkSettings*, GParamSpec*, gpointer data) {
    auto* t = static_cast<Tracker*>(data);
    const bool dark = gtk_prefers_dark();
    // Both settings notifications land here and either can fire without changing the outcome, so
    // the result is compared before anything is emitted.
    if (dark == t->dark) return;
    t->dark = dark;
    t->sink.emit("theme-changed", dark ? "\"dark\"" : "\"light\"");
}

}  // namespace

void install_window_events(GtkWindow* window, WindowEventSink sink) {
    auto tracker = std::make_unique<Tracker>(Tracker{std::move(sink)});
    Tracker* t = tracker.get();
    // Seeds the tracker with the current scale and theme, so later notifications compare against
    // real values rather than defaults.
    t->scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
    t->dark = gtk_prefers_dark();
    g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), t);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), t);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus_in), t);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus_out), t);
    g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale), t);
    GtkSettings* settings = gtk_settings_get_default();
    t->theme_a = g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(on_theme), t);
    t->theme_b = g_signal_connect(settings, "notify::gtk-theme-name", G_CALLBACK(on_theme), t);
    // The window's own handlers borrow the tracker; this one owns it, so it lives as long as the window.
    connect_owned(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                      auto* c = static_cast<Tracker*>(data);
                      GtkSettings* s = gtk_settings_get_default();
                      g_signal_handler_disconnect(s, c->theme_a);
                      g_signal_handler_disconnect(s, c->theme_b);
                      c->sink.emit("destroyed", "null");
                  }),
                  std::move(tracker));
}

}  // namespace corvanta::shell::gtk
