// Custom schemes answered by the core's handlers: the local origin ("corvanta") and, per window, the
// handler that holds its window origin.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "content/response.hpp"
#include "support/result.hpp"

namespace corvanta::shell::gtk {

// Answers a request of a web view; an error leaves the page's request failed.
using SchemeAnswer = std::function<Result<content::Response>(WebKitWebView* view, WebKitURISchemeRequest* request)>;

// Registers scheme on the context, as a secure scheme that pages may fetch with CORS.
void register_scheme(WebKitWebContext* context, const char* scheme, SchemeAnswer answer);

// Hands a core response to the web view.
void finish_request(WebKitURISchemeRequest* request, content::Response response);

// For handlers that answer themselves (streamed bodies): registered like register_scheme, the handler
// must finish or fail every request it gets.
using SchemeHandler = std::function<void(WebKitURISchemeRequest* request)>;
void register_scheme_handler(WebKitWebContext* context, const char* scheme, SchemeHandler handler);

// Leaves the page's request failed, with no response.
void fail_request(WebKitURISchemeRequest* request, const std::string& message);

// Answers with status, headers (in order, letter case kept) and a body of length bytes read from body.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& reason,
                    const std::vector<std::pair<std::string, std::string>>& headers, GInputStream* body,
                    gint64 length);

}  // namespace corvanta::shell::gtk
