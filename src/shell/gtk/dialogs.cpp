/*
 * Puts up GTK dialogs for a web view's script dialogs (alert, confirm, prompt, leave-page) and its
 * print requests, except while a local document is shown. install_page_dialogs makes one
 * PageDialogs per view, shared by the script-dialog, load-changed and print handlers. Each dialog
 * put on screen gets an Open holding a reference on the WebKit dialog; the response handler writes
 * the answer into it and destroys the widget, which frees the Open and so closes the WebKit
 * dialog. Every commit resets the per-document count and stop flag.
 */
#include "shell/gtk/dialogs.hpp"

#include <memory>
#include <string>

#include "content/browser_tab.hpp"
#include "shell/gtk/committed.hpp"

namespace corvanta::shell::gtk {
namespace {

// Per-view state; shown and stopped describe only the document committed last.
struct PageDialogs {
    GtkWindow* window;
    content::LocalAddress local;
    int shown = 0;         // dialogs the current document opened
    bool stopped = false;  // the user stopped the current document's dialogs
};

// One per dialog on screen, freed when the widget's response connection goes, that is when the
// widget is destroyed.
struct Open {
    PageDialogs* page;
    // The destructor body closes the dialog before this member drops the reference taken in
    // on_script_dialog.
    std::unique_ptr<WebKitScriptDialog, decltype(&webkit_script_dialog_unref)> dialog;
    GtkWidget* entry = nullptr;  // prompt's text
    GtkWidget* stop = nullptr;   // "no more dialogs" check

    // Also when the window goes away with the dialog open: the page's call returns as dismissed.
    ~Open() { webkit_script_dialog_close(dialog.get()); }
};

// A new document starts with no dialogs counted and not stopped, whatever the previous one did.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto* page = static_cast<PageDialogs*>(data);
    page->shown = 0;
    page->stopped = false;
}

// A stopped page's dialogs answer at once as if dismissed; leaving the page is always allowed.
void answer_unshown(WebKitScriptDialog* dialog) {
    // Alerts and prompts are left as they are: an alert has no answer, and an unset prompt answers
    // null.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    else if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
}

// Every response but OK, including Cancel and closing the window or pressing Escape, counts as
// declined; for a leave-page question OK is Leave, so confirmed means the page may be left.
void on_response(GtkDialog* widget, int response, gpointer data) {
    auto* open = static_cast<Open*>(data);
    WebKitScriptDialog* dialog = open->dialog.get();
    const bool accepted = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // Unset, the page's prompt answers null, as a cancelled prompt does.
            if (accepted) webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(GTK_ENTRY(open->entry)));
            break;
        case WEBKIT_SCRIPT_DIALOG_ALERT: break;
    }
    // The check exists only from a page's second dialog on; once ticked, the document's later
    // dialogs are answered unshown until the next commit.
    if (open->stop && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(open->stop))) open->page->stopped = true;
    // Destroying the widget drops the response connection, which deletes the Open, whose
    // destructor closes the WebKit dialog.
    gtk_widget_destroy(GTK_WIDGET(widget));
}

// Returning FALSE leaves a local document's dialog to the web view's own handler; TRUE claims the
// dialog for this code.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
    auto* page = static_cast<PageDialogs*>(data);
    const std::string document = committed_document(view);
    if (page->local.contains(document)) return FALSE;
    if (page->stopped) {
        answer_unshown(dialog);
        return TRUE;
    }
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    // With no origin for the address, the dialog names the site as "This page".
    const auto origin = content::permission_origin(document);
    const std::string site = origin ? *origin : "This page";
    const bool leaving = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;

    // Destroyed with the window, the dialog still frees its Open, so the page's call returns.
    GtkWidget* widget = gtk_message_dialog_new(page->window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               leaving ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE,
                                               leaving ? "Leave %s?" : "%s says", site.c_str());
    gtk_window_set_title(GTK_WINDOW(widget), site.c_str());
    // The page's text is shown as text, never as markup.
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s",
                                             leaving ? "Changes you made may not be saved."
                                                     : webkit_script_dialog_get_message(dialog));
    // The extra reference keeps the dialog alive past this signal emission, until the user
    // answers.
    auto* open = new Open{page, {webkit_script_dialog_ref(dialog), webkit_script_dialog_unref}};
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(widget));
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        open->entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(open->entry), webkit_script_dialog_prompt_get_default_text(dialog));
        gtk_entry_set_activates_default(GTK_ENTRY(open->entry), TRUE);
        gtk_container_add(GTK_CONTAINER(area), open->entry);
    }
    // From its second dialog on, a page can be stopped, as browsers let the user do.
    if (++page->shown > 1 && !leaving) {
        open->stop = gtk_check_button_new_with_mnemonic("_Don't let this page show more dialogs");
        gtk_container_add(GTK_CONTAINER(area), open->stop);
    }
    // An alert gets only the OK button.
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT)
        gtk_dialog_add_button(GTK_DIALOG(widget), leaving ? "_Stay" : "_Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(GTK_DIALOG(widget), leaving ? "_Leave" : "_OK", GTK_RESPONSE_OK);
    // OK as default lets Enter in the prompt's entry accept, since the entry activates the
    // default.
    gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
    g_signal_connect_data(widget, "response", G_CALLBACK(on_response), open,
                          [](gpointer p, GClosure*) { delete static_cast<Open*>(p); }, GConnectFlags(0));
    gtk_widget_show_all(widget);
    if (open->entry) gtk_widget_grab_focus(open->entry);
    return TRUE;
}

// Runs the print dialog modal to the window; TRUE keeps the web view from handling print itself.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
    webkit_print_operation_run_dialog(operation, static_cast<PageDialogs*>(data)->window);
    return TRUE;
}

}  // namespace

// The script-dialog connection owns the PageDialogs; the load-changed and print handlers use the
// same pointer without owning it.
void install_page_dialogs(GtkWindow* window, WebKitWebView* view, const content::LocalAddress& local) {
    auto* page = new PageDialogs{window, local};
    g_signal_connect_data(view, "script-dialog", G_CALLBACK(on_script_dialog), page,
                          [](gpointer p, GClosure*) { delete static_cast<PageDialogs*>(p); }, GConnectFlags(0));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), page);
    g_signal_connect(view, "print", G_CALLBACK(on_print), page);
}

}  // namespace corvanta::shell::gtk
