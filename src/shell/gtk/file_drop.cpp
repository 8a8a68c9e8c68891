#include "shell/gtk/file_drop.hpp"

#include <gtk/gtk.h>

namespace corvanta::shell::gtk {
namespace {

struct DropState {
    DropHandlers handlers;
    GdkDragContext* drag = nullptr;  // the drag being tracked (not owned)
    bool asked = false;               // data requested for this drag
    bool known = false;               // the data's answer arrived
    bool has_files = false;
    bool dropping = false;
    guint leave_idle = 0;
};

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_uris(GdkDragContext* context) {
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
    return false;
}

void begin(DropState* state, GtkWidget* widget, GdkDragContext* context, guint time) {
    if (state->drag == context) return;
    state->drag = context;
    state->asked = state->known = state->has_files = state->dropping = false;
    if (offers_uris(context)) {
        state->asked = true;
        gtk_drag_get_data(widget, context, uri_list(), time);
    } else {
        state->known = true;
        state->handlers.hover({});
    }
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    if (state->leave_idle) {  // moved back in before the leave took effect
        g_source_remove(state->leave_idle);
        state->leave_idle = 0;
    }
    begin(state, widget, context, time);
    gdk_drag_status(context, state->known && state->has_files ? GDK_ACTION_COPY : GdkDragAction(0), time);
    return TRUE;
}

// GTK sends a leave before every drop: decide after the drop had its chance.
gboolean on_leave_settled(gpointer data) {
    auto* state = static_cast<DropState*>(data);
    state->leave_idle = 0;
    if (!state->dropping && state->has_files) state->handlers.cancelled();
    if (!state->dropping) state->drag = nullptr;
    return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (!state->leave_idle) state->leave_idle = g_idle_add(on_leave_settled, state);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, int, int, guint time, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    begin(state, widget, context, time);
    state->dropping = true;
    if (!offers_uris(context)) {
        gtk_drag_finish(context, FALSE, FALSE, time);
        state->drag = nullptr;
        return TRUE;
    }
    gtk_drag_get_data(widget, context, uri_list(), time);
    return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, int, int, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
    auto* state = static_cast<DropState*>(data);
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const guchar* raw = gtk_selection_data_get_data(selection);
    const int length = gtk_selection_data_get_length(selection);
    std::string text = raw && length > 0 ? std::string(reinterpret_cast<const char*>(raw), static_cast<size_t>(length)) : "";
    std::vector<std::string> paths = paths_of_uri_list(text.c_str());
    if (state->dropping) {
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
        state->drag = nullptr;
        state->dropping = false;
        if (!paths.empty()) state->handlers.dropped(paths);
        return;
    }
    if (!state->known) {
        state->known = true;
        state->has_files = !paths.empty();
        state->handlers.hover(paths);
    }
}

}  // namespace

std::vector<std::string> paths_of_uri_list(const char* uri_list_text) {
    std::vector<std::string> paths;
    char** uris = g_uri_list_extract_uris(uri_list_text ? uri_list_text : "");
    for (char** uri = uris; uri && *uri; ++uri) {
        if (char* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
            paths.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    return paths;
}

void install_file_drop(WebKitWebView* view, DropHandlers handlers) {
    auto* state = new DropState{std::move(handlers)};
    GtkWidget* widget = GTK_WIDGET(view);
    // Connected ahead of the web view's own handlers, which then never run.
    g_signal_connect(widget, "drag-motion", G_CALLBACK(on_motion), state);
    g_signal_connect(widget, "drag-leave", G_CALLBACK(on_leave), state);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drop), state);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_data), state);
    g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                         auto* s = static_cast<DropState*>(data);
                         if (s->leave_idle) g_source_remove(s->leave_idle);
                         delete s;
                     }),
                     state);
}

}  // namespace corvanta::shell::gtk
