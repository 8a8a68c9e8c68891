/*
 * Takes over paste requests (Ctrl+V, Shift+Insert, or the context menu's Paste) when the web view
 * has focus and its committed document is not local, and first asks the clipboard which targets it
 * offers. When PNG is offered without any text target, the bytes are fetched and handed to the
 * page by a script; in every other case the engine's own paste command runs. Each asynchronous
 * step owns a heap Request that keeps a reference to the view and the address pasted into, and
 * drops the paste if the view has committed another document by the time the clipboard answers.
 */
#include "shell/gtk/paste.hpp"

#include <memory>
#include <string>

#include "bridge/page_drop.hpp"
#include "shell/gtk/committed.hpp"
#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

// Name of the script world the paste script is evaluated in, so it does not run in the page's
// default world.
constexpr char kWorld[] = "corvanta-shell";

// Per-connection data, copied for each connection and each replaced menu item, and freed by that
// connection's destroy notify.
struct Paste {
    WebKitWebView* view;
    content::LocalAddress local;
};

// Holds the view while the clipboard answers.
struct Request {
    // The reference keeps the view alive until the clipboard callbacks have run, even if its
    // window closes first.
    GObjectPtr<WebKitWebView> view;
    std::string document;  // the document the user pasted into
};

void engine_paste(WebKitWebView* view) { webkit_web_view_execute_editing_command(view, WEBKIT_EDITING_COMMAND_PASTE); }

// If the page navigated between the key press and the clipboard's answer, the addresses differ and
// nothing is pasted at all.
bool still_shown(const Request& request) { return committed_document(request.view.get()) == request.document; }

void on_dispatched(GObject* source, GAsyncResult* result, gpointer) {
    auto* view = WEBKIT_WEB_VIEW(source);
    // A failed evaluation leaves value null, and then the engine's paste does not run either.
    const auto value = GObjectPtr<JSCValue>::adopt(webkit_web_view_evaluate_javascript_finish(view, result, nullptr));
    // A page that did not take the event gets the engine's paste, as a browser inserts the image then.
    if (value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get())) engine_paste(view);
}

void on_image(GtkClipboard*, GtkSelectionData* selection, gpointer data) {
    // Takes ownership of the Request released by on_targets, so it is freed on every return path.
    const std::unique_ptr<Request> request(static_cast<Request*>(data));
    const guchar* raw = selection ? gtk_selection_data_get_data(selection) : nullptr;
    // A null selection or a length of zero or less means the owner gave no data; that case falls
    // back to the engine's paste, but only if the document is unchanged.
    const int length = selection ? gtk_selection_data_get_length(selection) : -1;
    if (!still_shown(*request)) return;
    if (!raw || length <= 0) return engine_paste(request->view.get());
    // The bytes are copied with an explicit length because PNG data contains zero bytes; the file
    // is always named image.png.
    const std::string script = bridge::page_paste_script(
        {"image.png", "image/png", std::string(reinterpret_cast<const char*>(raw), static_cast<size_t>(length))});
    webkit_web_view_evaluate_javascript(request->view.get(), script.c_str(), static_cast<gssize>(script.size()), kWorld,
                                        nullptr, nullptr, on_dispatched, nullptr);
}

GdkAtom png() { return gdk_atom_intern_static_string("image/png"); }

void on_targets(GtkClipboard* clipboard, GdkAtom* atoms, int count, gpointer data) {
    // The clipboard may answer with no atoms and a count of zero; then neither flag is set and the
    // engine pastes.
    std::unique_ptr<Request> request(static_cast<Request*>(data));
    bool image = false;
    for (int i = 0; i < count; ++i) image = image || atoms[i] == png();
    const bool text = atoms && gtk_targets_include_text(atoms, count);
    if (!still_shown(*request)) return;
    // An image is taken only when no text is offered; ownership of the Request passes to on_image
    // only on this path.
    if (image && !text) return gtk_clipboard_request_contents(clipboard, png(), on_image, request.release());
    engine_paste(request->view.get());
}

// What the clipboard holds is known only once its owner answers: the paste waits for it. False for a local
// document, whose paste stays the engine's own.
bool paste_into_page(const Paste& paste) {
    // Returning true stops the key from reaching the view, so the engine does not paste as well;
    // the paste then happens only through the callbacks.
    std::string document = committed_document(paste.view);
    if (paste.local.contains(document)) return false;
    gtk_clipboard_request_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), on_targets,
                                  new Request{GObjectPtr<WebKitWebView>::ref(paste.view), std::move(document)});
    return true;
}

gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer data) {
    auto* paste = static_cast<Paste*>(data);
    // Masking drops lock keys such as Caps Lock, and equality then rejects extra modifiers, so
    // Ctrl+Shift+V is not taken; V is checked for the Caps Lock case.
    const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
    const bool asked = ((event->keyval == GDK_KEY_v || event->keyval == GDK_KEY_V) && mods == GDK_CONTROL_MASK) ||
                       (event->keyval == GDK_KEY_Insert && mods == GDK_SHIFT_MASK);
    // FALSE lets the key go on to its normal handling.
    if (!asked || gtk_window_get_focus(GTK_WINDOW(widget)) != GTK_WIDGET(paste->view)) return FALSE;
    return paste_into_page(*paste);
}

// The menu's Paste takes the same road as the keys: its own item in place of the engine's.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data) {
    auto* paste = static_cast<Paste*>(data);
    // A local document keeps the stock menu unchanged.
    if (paste->local.contains(committed_document(paste->view))) return FALSE;
    for (GList* item = webkit_context_menu_get_items(menu); item; item = item->next) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        if (webkit_context_menu_item_get_stock_action(entry) != WEBKIT_CONTEXT_MENU_ACTION_PASTE) continue;
        const auto action = GObjectPtr<GSimpleAction>::adopt(g_simple_action_new("corvanta-paste", nullptr));
        g_signal_connect_data(action.get(), "activate",
                              G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer p) {
                                  paste_into_page(*static_cast<Paste*>(p));
                              }),
                              new Paste(*paste), [](gpointer p, GClosure*) { delete static_cast<Paste*>(p); },
                              GConnectFlags(0));
        // The position is read before removal so the new item takes the stock item's place.
        const guint position = static_cast<guint>(g_list_position(webkit_context_menu_get_items(menu), item));
        webkit_context_menu_remove(menu, entry);
        webkit_context_menu_insert(menu, webkit_context_menu_item_new_from_gaction(G_ACTION(action.get()), "_Paste", nullptr),
                                   static_cast<int>(position));
        // The list was changed by the removal, so the walk stops after the first Paste item.
        break;
    }
    return FALSE;
}

}  // namespace

void install_image_paste(GtkWindow* window, WebKitWebView* view, const content::LocalAddress& local) {
    // Connected on the window, which sees key presses before the focused view does.
    g_signal_connect_data(window, "key-press-event", G_CALLBACK(on_key), new Paste{view, local},
                          [](gpointer p, GClosure*) { delete static_cast<Paste*>(p); }, GConnectFlags(0));
    g_signal_connect_data(view, "context-menu", G_CALLBACK(on_context_menu), new Paste{view, local},
                          [](gpointer p, GClosure*) { delete static_cast<Paste*>(p); }, GConnectFlags(0));
}

}  // namespace corvanta::shell::gtk
