/*
 * Connects custom URI schemes on a WebKit web context to handler functions and turns their results
 * into WebKit scheme responses. register_scheme wraps an answer that returns a Result into a
 * handler: a value is sent through finish_request, and an error goes through fail_request.
 * register_scheme_handler gives the context a heap copy of the handler, which the context's
 * destroy callback frees, and marks the scheme as secure and CORS-enabled. finish_request either
 * adopts a core Response's body without copying it or sends a caller's stream with its status and
 * headers.
 */
#include "shell/gtk/schemes.hpp"

#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

// Heap box for the handler, so that a single gpointer can carry it through the C callback.
struct Scheme {
    SchemeHandler handle;
};

void on_request(WebKitURISchemeRequest* request, gpointer data) { static_cast<Scheme*>(data)->handle(request); }

}  // namespace

void register_scheme(WebKitWebContext* context, const char* name, SchemeAnswer answer) {
    // The answer is moved into the lambda, so the registered handler owns it; a failed Result ends
    // the request with that error's message and sends no response.
    register_scheme_handler(context, name, [answer = std::move(answer)](WebKitURISchemeRequest* request) {
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        auto response = answer(view, request);
        if (!response) return fail_request(request, response.error().message);
        finish_request(request, std::move(response).value());
    });
}

void register_scheme_handler(WebKitWebContext* context, const char* name, SchemeHandler handler) {
    // The context keeps the Scheme until it destroys the registration, and take_owned in the
    // destroy callback then frees it.
    webkit_web_context_register_uri_scheme(context, name, on_request,
                                           give_owned(std::make_unique<Scheme>(Scheme{std::move(handler)})),
                                           [](gpointer p) { take_owned<Scheme>(p); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, name);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name);
}

void fail_request(WebKitURISchemeRequest* request, const std::string& message) {
    GErrorPtr error;
    *error.out() = g_error_new_literal(g_quark_from_static_string("corvanta-scheme"), 1, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void finish_request(WebKitURISchemeRequest* request, content::Response response) {
    // The body moves into the stream without a copy.
    using Body = std::vector<uint8_t>;
    auto body = std::make_unique<Body>(std::move(response.body));
    // Pointer and size are read before body is moved into the GBytes' free data; the vector's
    // buffer stays where it is while GBytes uses it, and the free callback deletes it once the
    // last reference to the bytes is gone.
    const auto* data = body->data();
    const size_t size = body->size();
    const GBytesPtr bytes(
        g_bytes_new_with_free_func(data, size, [](gpointer p) { take_owned<Body>(p); }, give_owned(std::move(body))));
    const auto stream = GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    finish_request(request, response.status, response.reason, response.headers, stream.get(), static_cast<gint64>(size));
}

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& reason,
                    const std::vector<std::pair<std::string, std::string>>& headers, GInputStream* body,
                    gint64 length) {
    const auto answer = GObjectPtr<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(body, length));
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(status), reason.c_str());
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
        soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
        // The header name is compared without regard to case, so "Content-Type" also sets the
        // response's content type, and the header is still sent as given.
        if (g_ascii_strcasecmp(name.c_str(), "content-type") == 0)
            webkit_uri_scheme_response_set_content_type(answer.get(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(answer.get(), soup_headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

}  // namespace corvanta::shell::gtk
