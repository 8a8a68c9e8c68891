/*
 * Implements the bridge's shell port on GTK. GtkPort reaches the shared AppState through a weak
 * pointer and finds windows by label, so calls made after the application ends find no window or
 * report an error. Blocking work goes to a worker pool through spawn, and post hops back to the
 * main loop on an idle source. Dialogs and clipboard reads keep their completion in a heap Pending
 * owned by a signal connection or callback until the answer comes. HTTP goes through SoupClient,
 * one libsoup session per client, with redirects left to the core.
 */
#include "shell/gtk/bridge_port.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/call.hpp"
#include "shell/gtk/app_state.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/window_ops.hpp"
#include "shell/shell.hpp"

namespace corvanta::shell {
namespace {

using bridge::Completion;

// Reported by manage_window when no window has the label.
constexpr char kNotFound[] = "webview not found: invalid label or it was closed";

using gtk::GCharPtr;
using gtk::GErrorPtr;
using gtk::GObjectPtr;
using Task = std::function<void()>;

// The boxed task belongs to the idle source, whose destroy notify takes it back through
// take_owned. That happens after its one run, since the callback returns G_SOURCE_REMOVE, or when
// the source is removed before it ran.
void run_on_main(Task task) {
    g_idle_add_full(G_PRIORITY_DEFAULT,
                    [](gpointer data) -> gboolean {
                        (*static_cast<Task*>(data))();
                        return G_SOURCE_REMOVE;
                    },
                    gtk::give_owned(std::make_unique<Task>(std::move(task))),
                    [](gpointer data) { gtk::take_owned<Task>(data); });
}

// Floating: the chooser that adds it takes it.
GtkFileFilter* make_filter(const bridge::FileFilter& filter) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    // Each extension becomes a glob: extensions {"png", "jpg"} give the patterns "*.png" and
    // "*.jpg".
    for (const auto& extension : filter.extensions) gtk_file_filter_add_pattern(gtk_filter, ("*." + extension).c_str());
    return gtk_filter;
}

// Puts a completion behind one pointer that a C callback can carry. Handlers take it out with
// std::exchange, so it runs at most once and leaves null behind.
template <typename T>
struct Pending {
    Completion<T> done;
};

// ---- HTTP over libsoup ----

class SoupClient final : public bridge::HttpClient {
public:
    // Without a connect timeout the session keeps libsoup's defaults.
    explicit SoupClient(const bridge::HttpClientOptions& options)
        : session_(GObjectPtr<SoupSession>::adopt(soup_session_new())) {
        // The timeout count is divided by 1000, rounding up: 1500 gives 2, and 1 gives 1. An
        // idle-timeout of 0 turns off closing of idle connections.
        if (options.connect_timeout)
            g_object_set(session_.get(), "idle-timeout", 0, "timeout",
                         static_cast<guint>((options.connect_timeout->count() + 999) / 1000), nullptr);
    }

    void send(bridge::HttpRequest request, Completion<bridge::HttpResponse> done) override {
        auto message = GObjectPtr<SoupMessage>::adopt(soup_message_new(request.method.c_str(), request.url.c_str()));
        // soup_message_new gives null for a URL it cannot parse; the completion then gets the
        // error at once and nothing is sent.
        if (!message) {
            done(Error{"invalid URL: " + request.url});
            return;
        }
        SoupMessageHeaders* headers = soup_message_get_request_headers(message.get());
        for (const auto& [name, value] : request.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
        // The body is copied into a GBytes with no content type set.
        if (request.body) {
            gtk::GBytesPtr body(g_bytes_new(request.body->data(), request.body->size()));
            soup_message_set_request_body_from_bytes(message.get(), nullptr, body.get());
        }
        // The core follows redirects, testing each hop against the HTTP scope.
        soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
        // The message travels with the completion because the async callback is given only the
        // session and the result, and it still needs the message's status, URI and headers.
        struct Call {
            GObjectPtr<SoupMessage> message;
            Completion<bridge::HttpResponse> done;
        };
        // The raw pointer is read before the call because the same argument list moves message
        // into Call. Argument evaluation order is unspecified, so reading it in place could see an
        // empty pointer.
        SoupMessage* sending = message.get();
        soup_session_send_and_read_async(
            session_.get(), sending, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                const auto sent = gtk::take_owned<Call>(data);
                GErrorPtr error;
                gtk::GBytesPtr body(soup_session_send_and_read_finish(SOUP_SESSION(source), result, error.out()));
                // A null body means the send failed; the core gets GError's message, or "request
                // failed" when there is none.
                if (!body) return sent->done(Error{error.message_or("request failed")});
                SoupMessage* answered = sent->message.get();
                bridge::HttpResponse response;
                GCharPtr uri(g_uri_to_string(soup_message_get_uri(answered)));
                // With redirects off this is the URI that was sent; a null string becomes empty.
                response.url = uri ? uri.get() : "";
                response.status = static_cast<uint16_t>(soup_message_get_status(answered));
                SoupMessageHeadersIter iter;
                const char *name, *value;
                soup_message_headers_iter_init(&iter, soup_message_get_response_headers(answered));
                while (soup_message_headers_iter_next(&iter, &name, &value)) response.headers.emplace_back(name, value);
                gsize size = 0;
                const auto* data_bytes = static_cast<const uint8_t*>(g_bytes_get_data(body.get(), &size));
                // The bytes are copied out because the GBytes is released when body leaves scope.
                response.body.assign(data_bytes, data_bytes + size);
                sent->done(std::move(response));
            },
            gtk::give_owned(std::make_unique<Call>(Call{std::move(message), std::move(done)})));
    }

private:
    GObjectPtr<SoupSession> session_;
};

// ---- The port ----

class GtkPort final : public bridge::ShellPort {
public:
    explicit GtkPort(std::weak_ptr<AppState> app) : app_(std::move(app)) {
        // At most 4 threads, not exclusive to this pool. Each item is a boxed Task that the worker
        // takes back, runs once and frees.
        pool_ = g_thread_pool_new([](gpointer data, gpointer) { (*gtk::take_owned<Task>(data))(); }, nullptr, 4, FALSE,
                                  nullptr);
    }
    // With immediate FALSE and wait TRUE, queued tasks still run and the destructor blocks until
    // every one has finished.
    ~GtkPort() override { g_thread_pool_free(pool_, FALSE, TRUE); }

    void spawn(std::function<void()> work) override {
        g_thread_pool_push(pool_, gtk::give_owned(std::make_unique<Task>(std::move(work))), nullptr);
    }
    void post(std::function<void()> task) override { run_on_main(std::move(task)); }

    void run_script(const std::string& label, std::string script) override {
        // An unknown label drops the script silently, and no result comes back.
        if (WindowState* window = find(label))
            webkit_web_view_evaluate_javascript(window->web_view, script.c_str(), static_cast<gssize>(script.size()),
                                                nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    void answer_call(const std::string& label, uint64_t call, uint32_t callback_id,
                     std::string_view result_json) override {
        // A result for a closed window is dropped.
        WindowState* window = find(label);
        if (!window) return;
        auto pending = window->answers.find(call);
        // Calls with no waiting answer in this window fall back to the base port's behaviour.
        // Otherwise the waiting answer gets the wrapped result, and its entry is removed so it is
        // used once.
        if (pending == window->answers.end()) return ShellPort::answer_call(label, call, callback_id, result_json);
        pending->second.give(bridge::call_answer(callback_id, result_json));
        window->answers.erase(pending);
    }

    // A window's document number tells whether a result still belongs to the page that asked. A
    // closed window or a page that changed reads as stale.
    bool is_current(const std::string& label, uint64_t document) const override {
        auto app = app_.lock();
        if (!app) return false;
        const auto window = app->windows.find(label);
        return window != app->windows.end() && window->second.document == document;
    }

    std::vector<std::string> window_labels() const override {
        std::vector<std::string> labels;
        if (auto app = app_.lock())
            for (const auto& [label, state] : app->windows) labels.push_back(label);
        return labels;
    }

    void create_window(WindowConfig config, Completion<Ok> done) override {
        auto app = app_.lock();
        if (!app) return done(Error{"the application is ending"});
        // The window is built synchronously, so done runs before this returns, whether or not it
        // succeeds.
        auto built = WindowBuilder(AppHandle(app), std::move(config)).build();
        if (!built) return done(built.error());
        done(Ok{});
    }

    void manage_window(const std::string& label, bridge::WindowAction action,
                       Completion<bridge::WindowAnswer> done) override {
        WindowState* window = find(label);
        if (!window) return done(Error{kNotFound});
        done(gtk::manage_window(*window, action));
    }

    void open_dialog(const std::string& parent, bridge::OpenDialogRequest request,
                     Completion<std::vector<std::string>> done) override {
        // Without a title the label depends on the mode: "Open folder" for directories, "Open
        // file" otherwise.
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            request.title ? request.title->c_str() : (request.directory ? "Open folder" : "Open file"), parent_of(parent),
            request.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), request.multiple);
        for (const auto& filter : request.filters) gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), make_filter(filter));
        if (request.default_path) set_default_path(GTK_FILE_CHOOSER(chooser), *request.default_path, false);
        using Waiting = Pending<std::vector<std::string>>;
        // The connection owns the Waiting box. Cancel or close yields an empty list. Each filename
        // is adopted by GCharPtr, which frees it after the copy, and then the list itself is
        // freed.
        gtk::connect_owned(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                               std::vector<std::string> paths;
                               if (response == GTK_RESPONSE_ACCEPT) {
                                   GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
                                   for (GSList* f = files; f; f = f->next)
                                       paths.emplace_back(GCharPtr(static_cast<char*>(f->data)).get());
                                   g_slist_free(files);
                               }
                               std::exchange(static_cast<Waiting*>(data)->done, nullptr)(std::move(paths));
                               g_object_unref(dialog);  // the reference it was created with, held until it answered
                           }),
                           std::make_unique<Waiting>(Waiting{std::move(done)}));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }

    void save_dialog(const std::string& parent, bridge::SaveDialogRequest request,
                     Completion<std::optional<std::string>> done) override {
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(request.title ? request.title->c_str() : "Save file",
                                                                    parent_of(parent), GTK_FILE_CHOOSER_ACTION_SAVE,
                                                                    nullptr, nullptr);
        // Choosing an existing file asks for confirmation before the dialog accepts.
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
        for (const auto& filter : request.filters) gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), make_filter(filter));
        if (request.default_path) set_default_path(GTK_FILE_CHOOSER(chooser), *request.default_path, true);
        using Waiting = Pending<std::optional<std::string>>;
        gtk::connect_owned(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                               std::optional<std::string> path;
                               // An accepted dialog that yields no filename answers nullopt, the
                               // same as cancel.
                               if (response == GTK_RESPONSE_ACCEPT)
                                   if (GCharPtr name{gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))}) path = name.get();
                               std::exchange(static_cast<Waiting*>(data)->done, nullptr)(std::move(path));
                               g_object_unref(dialog);  // the reference it was created with, held until it answered
                           }),
                           std::make_unique<Waiting>(Waiting{std::move(done)}));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    }

    void message_dialog(const std::string& parent, bridge::MessageDialogRequest request, Completion<bool> done) override {
        // Any level other than Warning or Error shows as information.
        const GtkMessageType type = request.level == bridge::MessageLevel::Warning ? GTK_MESSAGE_WARNING
                                    : request.level == bridge::MessageLevel::Error ? GTK_MESSAGE_ERROR
                                                                                    : GTK_MESSAGE_INFO;
        GtkWidget* dialog = gtk_message_dialog_new(parent_of(parent), GTK_DIALOG_DESTROY_WITH_PARENT, type,
                                                   GTK_BUTTONS_NONE, "%s", request.message.c_str());
        if (request.title) gtk_window_set_title(GTK_WINDOW(dialog), request.title->c_str());
        // labels[0] names the accepting button and labels[1] the other one, with mnemonic defaults
        // for missing entries. For YesNo, {"Keep"} gives "Keep" and "_No". The rejecting button is
        // added first so that the accepting one comes last.
        auto label = [&request](size_t i, const char* fallback) {
            return i < request.labels.size() ? request.labels[i].c_str() : fallback;
        };
        switch (request.buttons) {
            case bridge::MessageButtons::Ok:
                gtk_dialog_add_button(GTK_DIALOG(dialog), label(0, "_OK"), GTK_RESPONSE_ACCEPT);
                break;
            case bridge::MessageButtons::YesNo:
                gtk_dialog_add_button(GTK_DIALOG(dialog), label(1, "_No"), GTK_RESPONSE_REJECT);
                gtk_dialog_add_button(GTK_DIALOG(dialog), label(0, "_Yes"), GTK_RESPONSE_ACCEPT);
                break;
            case bridge::MessageButtons::OkCancel:
                gtk_dialog_add_button(GTK_DIALOG(dialog), label(1, "_Cancel"), GTK_RESPONSE_REJECT);
                gtk_dialog_add_button(GTK_DIALOG(dialog), label(0, "_OK"), GTK_RESPONSE_ACCEPT);
                break;
        }
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        // Made before both connections so that the response handler can keep the raw pointer
        // before ownership moves to the destroy connection.
        auto pending = std::make_unique<Pending<bool>>(Pending<bool>{std::move(done)});
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, int response, gpointer data) {
                             std::exchange(static_cast<Pending<bool>*>(data)->done, nullptr)(response == GTK_RESPONSE_ACCEPT);
                             // Destroying emits "destroy"; the destroy handler then finds done
                             // already null and does not answer twice.
                             gtk_widget_destroy(GTK_WIDGET(d));
                         }),
                         pending.get());
        // Destroyed with its parent before an answer: no agreement. This connection owns the completion,
        // which the response handler only borrows: no response comes after destroy.
        gtk::connect_owned(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                               auto& waiting = *static_cast<Pending<bool>*>(data);
                               if (waiting.done) std::exchange(waiting.done, nullptr)(false);
                           }),
                           std::move(pending));
        gtk_widget_show(dialog);
    }

    void write_clipboard_text(std::string text, Completion<Ok> done) override {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(), static_cast<gint>(text.size()));
        // Asks the clipboard manager to keep the text after this process exits. done reports Ok in
        // every case, because neither call reports failure.
        gtk_clipboard_store(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        done(Ok{});
    }

    void read_clipboard_text(Completion<std::optional<std::string>> done) override {
        using Waiting = Pending<std::optional<std::string>>;
        // The callback gets null text when the clipboard holds no text, and answers nullopt. It
        // takes back and frees the Waiting box.
        gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
                                   [](GtkClipboard*, const char* text, gpointer data) {
                                       gtk::take_owned<Waiting>(data)->done(text ? std::optional<std::string>(text)
                                                                                 : std::nullopt);
                                   },
                                   gtk::give_owned(std::make_unique<Waiting>(Waiting{std::move(done)})));
    }

    void open(std::string target, std::optional<bridge::Program> with, Completion<Ok> done) override {
        // A target that could read as an option never reaches a program.
        if (target.empty() || target[0] == '-') return done(Error{"refusing a target that begins with \"-\""});
        GErrorPtr error;
        bool ok;
        if (!with) {
            // With no program named, the desktop's default handler for the URI opens it.
            ok = g_app_info_launch_default_for_uri(target.c_str(), nullptr, error.out());
        } else {
            // Program and target are separate arguments of a direct exec; no shell reads them.
            std::string program(bridge::program_name(*with));
            std::vector<const char*> argv{program.c_str()};
            // For Gio the argument vector becomes {program, "open", target, null}; every other
            // program gets {program, target, null}.
            if (*with == bridge::Program::Gio) argv.push_back("open");
            argv.push_back(target.c_str());
            // g_spawn_async needs a null-terminated argument vector.
            argv.push_back(nullptr);
            // The program is looked up on PATH and its output is discarded. The child is not
            // waited for, so ok only tells whether it started.
            ok = g_spawn_async(nullptr, const_cast<char**>(argv.data()), nullptr,
                               GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                               nullptr, nullptr, nullptr, error.out());
        }
        if (!ok) return done(Error{error.message_or("cannot open")});
        done(Ok{});
    }

    std::shared_ptr<bridge::HttpClient> create_http_client(const bridge::HttpClientOptions& options) override {
        return std::make_shared<SoupClient>(options);
    }

private:
    // Null when the application has ended or no window has the label; otherwise the entry in the
    // windows map.
    WindowState* find(const std::string& label) const {
        auto app = app_.lock();
        if (!app) return nullptr;
        auto it = app->windows.find(label);
        return it == app->windows.end() ? nullptr : &it->second;
    }

    // An unknown label gives a null parent, so the dialog opens without a transient parent.
    GtkWindow* parent_of(const std::string& label) const {
        WindowState* window = find(label);
        return window ? window->window : nullptr;
    }

    // An existing folder opens the chooser there. When saving, "/tmp/out/report.txt" gives the
    // folder "/tmp/out", set only if it exists, and the name "report.txt". When opening, a file
    // path selects that file.
    static void set_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
        if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
            gtk_file_chooser_set_current_folder(chooser, path.c_str());
        } else if (saving) {
            const GCharPtr folder(g_path_get_dirname(path.c_str()));
            const GCharPtr name(g_path_get_basename(path.c_str()));
            if (g_file_test(folder.get(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, folder.get());
            gtk_file_chooser_set_current_name(chooser, name.get());
        } else {
            gtk_file_chooser_set_filename(chooser, path.c_str());
        }
    }

    std::weak_ptr<AppState> app_;
    GThreadPool* pool_ = nullptr;
};

}  // namespace

// The port is the only owner of its worker pool, which is freed with it.
std::unique_ptr<bridge::ShellPort> make_gtk_port(std::weak_ptr<AppState> app) {
    return std::make_unique<GtkPort>(std::move(app));
}

}  // namespace corvanta::shell
