#include "shell/gtk/file_drop.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "bridge/page_drop.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

struct DropState {
    DropHandlers handlers;
    GdkDragContext* drag = nullptr;  // the drag being tracked (not owned)
    bool asked = false;               // data requested for this drag
    bool known = false;               // the data's answer arrived
    bool has_files = false;
    bool dropping = false;
    bool passing = false;  // the drag is the web view's: the document shown when it began is not local
    bool to_page = false;  // a passing drag's files, dropped: the shell hands them to the page
    int x = 0, y = 0;      // where they were dropped
    guint leave_idle = 0;

    ~DropState() {
        if (leave_idle) g_source_remove(leave_idle);
    }
};

// Regular files only, read whole: a browser hands a page the dropped files' bytes, nothing of folders.
void hand_to_page(WebKitWebView* view, const std::vector<std::string>& paths, int x, int y) {
    std::vector<bridge::DroppedFile> files;
    for (const std::string& path : paths) {
        if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) continue;
        char* raw = nullptr;
        gsize length = 0;
        if (!g_file_get_contents(path.c_str(), &raw, &length, nullptr)) continue;
        const GCharPtr bytes(raw);
        const GCharPtr name(g_path_get_basename(path.c_str()));
        const GCharPtr guessed(g_content_type_guess(name.get(), reinterpret_cast<const guchar*>(bytes.get()), length, nullptr));
        const GCharPtr type(guessed ? g_content_type_get_mime_type(guessed.get()) : nullptr);
        const bool known = type && g_strcmp0(type.get(), "application/octet-stream") != 0;
        files.push_back({name.get(), known ? type.get() : "", std::string(bytes.get(), length)});
    }
    if (files.empty()) return;
    const double zoom = webkit_web_view_get_zoom_level(view);
    const std::string script = bridge::page_drop_script(files, x / zoom, y / zoom);
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), "corvanta-shell",
                                        nullptr, nullptr, nullptr, nullptr);
}

GdkAtom uri_list() { return gdk_atom_intern_static_string("text/uri-list"); }

bool offers_uris(GdkDragContext* context) {
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == uri_list()) return true;
    return false;
}

void begin(DropState* state, GtkWidget* widget, GdkDragContext* context, guint time) {
    if (state->drag == context) return;
    state->drag = context;
    state->asked = state->known = state->has_files = state->dropping = state->to_page = false;
    state->passing = !state->handlers.takes_over();
    if (state->passing) return;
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
    if (state->passing) return FALSE;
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
    if (state->passing) {
        state->drag = nullptr;  // the drop, if one follows, is decided again
        return;
    }
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (!state->leave_idle) state->leave_idle = g_idle_add(on_leave_settled, state);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, int x, int y, guint time, gpointer data) {
    auto* state = static_cast<DropState*>(data);
    begin(state, widget, context, time);
    if (state->passing) {
        // The engine drops anything but files itself; it would hand the page a file drop's types alone.
        if (!offers_uris(context)) return FALSE;
        state->to_page = state->dropping = true;
        state->x = x;
        state->y = y;
        gtk_drag_get_data(widget, context, uri_list(), time);
        return TRUE;
    }
    state->dropping = true;
    // Files reach the window only while a local document is shown, then as at the drag's start.
    if (!offers_uris(context) || !state->handlers.takes_over()) {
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
    if (state->drag != context || (state->passing && !state->to_page)) return;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    const guchar* raw = gtk_selection_data_get_data(selection);
    const int length = gtk_selection_data_get_length(selection);
    std::string text = raw && length > 0 ? std::string(reinterpret_cast<const char*>(raw), static_cast<size_t>(length)) : "";
    std::vector<std::string> paths = paths_of_uri_list(text.c_str());
    if (state->dropping) {
        gtk_drag_finish(context, !paths.empty(), FALSE, time);
        state->drag = nullptr;
        state->dropping = false;
        if (paths.empty()) return;
        if (state->to_page) {
            hand_to_page(WEBKIT_WEB_VIEW(widget), paths, state->x, state->y);
        } else {
            state->handlers.dropped(paths);
        }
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
    const GStrvPtr uris(g_uri_list_extract_uris(uri_list_text ? uri_list_text : ""));
    for (char** uri = uris.get(); uri && *uri; ++uri)
        if (const GCharPtr path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.emplace_back(path.get());
    return paths;
}

void install_file_drop(WebKitWebView* view, DropHandlers handlers) {
    auto* state = new DropState{std::move(handlers)};
    GtkWidget* widget = GTK_WIDGET(view);
    // Connected ahead of the web view's own handlers, which then never run.
    g_signal_connect_data(widget, "drag-motion", G_CALLBACK(on_motion), state,
                          [](gpointer p, GClosure*) { delete static_cast<DropState*>(p); }, GConnectFlags(0));
    g_signal_connect(widget, "drag-leave", G_CALLBACK(on_leave), state);
    g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drop), state);
    g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_data), state);
}

}  // namespace corvanta::shell::gtk
