// Custom schemes answered by the core's handlers: the local origin ("corvanta") and, per window, the
// handler that holds its window origin.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "content/response.hpp"
#include "support/result.hpp"

namespace corvanta::shell::gtk {

// Answers a request of a web view; an error leaves the page's request failed.
using SchemeAnswer = std::function<Result<content::Response>(WebKitWebView* view, WebKitURISchemeRequest* request)>;

// Registers scheme on the context, as a secure scheme that pages may fetch with CORS.
void register_scheme(WebKitWebContext* context, const char* scheme, SchemeAnswer answer);

// Hands a core response to the web view.
void finish_request(WebKitURISchemeRequest* request, content::Response response);

}  // namespace corvanta::shell::gtk
