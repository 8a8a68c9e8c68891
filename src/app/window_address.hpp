// Where a window's web view starts: its start address resolved against the local origin.
#pragma once

#include <string>
#include <string_view>

#include "app/window_config.hpp"
#include "support/result.hpp"
#include "support/url.hpp"

namespace corvanta {

// A URL is used unchanged; a path is resolved against the local origin's address (base): "index.html"
// gives the base itself, any other path is joined to it. Data addresses are refused.
Result<url::Url> resolve_start_address(const WindowUrl& start, std::string_view base);

}  // namespace corvanta
