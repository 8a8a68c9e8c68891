#include "shell/gtk/asset_scheme.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "content/asset_protocol.hpp"
#include "shell/gtk/app_state.hpp"
#include "shell/gtk/committed.hpp"
#include "shell/gtk/gobject.hpp"
#include "shell/gtk/schemes.hpp"

namespace corvanta::shell::gtk {
namespace {

// A GInputStream over a core body. GIO runs read_fn of a stream that cannot be polled on a thread of its
// pool and never two reads at once, so the reader needs no lock.
struct BodyStream {
    GInputStream parent;
    content::BodyReader* reader;
};

struct BodyStreamClass {
    GInputStreamClass parent_class;
};

gpointer body_stream_parent_class = nullptr;

gssize body_stream_read(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
    if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
    auto* self = reinterpret_cast<BodyStream*>(stream);
    if (!self->reader) return 0;
    auto n = self->reader->read({static_cast<uint8_t*>(buffer), count});
    if (!n) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, n.error().message.c_str());
        return -1;
    }
    return static_cast<gssize>(*n);
}

// Closing releases the file at once; the web view may keep the stream object a while longer.
gboolean body_stream_close(GInputStream* stream, GCancellable*, GError**) {
    auto* self = reinterpret_cast<BodyStream*>(stream);
    delete self->reader;
    self->reader = nullptr;
    return TRUE;
}

void body_stream_finalize(GObject* object) {
    auto* self = reinterpret_cast<BodyStream*>(object);
    delete self->reader;
    self->reader = nullptr;
    G_OBJECT_CLASS(body_stream_parent_class)->finalize(object);
}

void body_stream_class_init(gpointer klass, gpointer) {
    body_stream_parent_class = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = body_stream_finalize;
    auto* stream_class = G_INPUT_STREAM_CLASS(klass);
    stream_class->read_fn = body_stream_read;
    stream_class->close_fn = body_stream_close;
}

GType body_stream_type() {
    static const GType type = g_type_register_static_simple(
        G_TYPE_INPUT_STREAM, "CorvantaBodyStream", sizeof(BodyStreamClass), body_stream_class_init,
        sizeof(BodyStream), nullptr, GTypeFlags(0));
    return type;
}

constexpr uint64_t kWebViewRead = 8 * 1024;
constexpr uint64_t kReadAhead = 256 * 1024;

// The value of one of the request's headers, when it has it.
std::optional<std::string_view> request_header(WebKitURISchemeRequest* request, const char* name) {
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
    if (!value) return std::nullopt;
    return std::string_view(value);
}

// Kept files are closed within a few seconds of the last answer that used them, whether more requests come
// or not.
void close_idle_files_later(const std::shared_ptr<AppState>& state) {
    if (state->recent_files_timer) return;
    using App = std::weak_ptr<AppState>;
    state->recent_files_timer = g_timeout_add_seconds_full(
        G_PRIORITY_LOW, 1,
        [](gpointer data) -> gboolean {
            const auto app = static_cast<App*>(data)->lock();
            if (!app) return G_SOURCE_REMOVE;
            if (app->recent_files.drop_idle(content::RecentFiles::Clock::now())) return G_SOURCE_CONTINUE;
            app->recent_files_timer = 0;
            return G_SOURCE_REMOVE;
        },
        new App(state), [](gpointer data) { delete static_cast<App*>(data); });
}

}  // namespace

GInputStream* body_input_stream(content::Body body) {
    const uint64_t size = body.size();
    auto* stream = static_cast<BodyStream*>(g_object_new(body_stream_type(), nullptr));
    stream->reader = new content::BodyReader(std::move(body));
    if (size <= kWebViewRead) return G_INPUT_STREAM(stream);
    // The web view asks kWebViewRead bytes at a time, and each read of this stream is a hand-off to a worker
    // thread and back; with the buffer in front, one in kReadAhead / kWebViewRead reads goes to the worker
    // (which fills the buffer from the file), and the rest are copied from memory.
    GInputStream* buffered = g_buffered_input_stream_new_sized(G_INPUT_STREAM(stream),
                                                                static_cast<gsize>(std::min(size, kReadAhead)));
    g_object_unref(stream);
    return buffered;
}

void register_asset_scheme(WebKitWebContext* context, std::weak_ptr<AppState> app) {
    register_scheme_handler(context, std::string(content::kAssetScheme).c_str(), [app](WebKitURISchemeRequest* request) {
        auto state = app.lock();
        WindowState* window = state ? state->window_of(webkit_uri_scheme_request_get_web_view(request)) : nullptr;
        if (!window || !window->local || !state->scopes.asset_protocol) {
            return fail_request(request, "no window for this request");
        }
        const content::AssetRequestHandler handler(*state->scopes.asset_protocol, window->local->window_origin(),
                                                   &state->recent_files);
        // The committed document, never the pending address: a page that starts a navigation to a local page
        // is still the one asking until the new page commits.
        const std::string top_document = committed_document(window->web_view);  // outlives the requester's view of it
        const content::AssetRequester requester{request_header(request, "origin"), request_header(request, "referer"),
                                                top_document};
        auto response = handler.handle(requester, state->local_address, webkit_uri_scheme_request_get_uri(request),
                                       request_header(request, "range"));
        if (state->recent_files.size() > 0) close_idle_files_later(state);
        if (!response) return fail_request(request, response.error().message);

        const auto length = static_cast<gint64>(response->body.size());
        const auto body = GObjectPtr<GInputStream>::adopt(body_input_stream(std::move(response->body)));
        finish_request(request, response->status, response->reason, response->headers, body.get(), length);
    });
}

}  // namespace corvanta::shell::gtk
