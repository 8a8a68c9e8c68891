// The asset protocol ("asset://localhost/<encoded path>") for every window: the core's handler answers,
// with the requesting window's origin and the shared asset-protocol scope, and the body streams to the
// web view from the open file.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "content/body.hpp"

namespace corvanta::shell {
struct AppState;
}

namespace corvanta::shell::gtk {

void register_asset_scheme(WebKitWebContext* context, std::weak_ptr<AppState> app);

// A stream that reads the body, a body longer than one read of the web view's through a buffer of up to
// 256 KiB; the file closes with the stream. The file is read on a worker thread, so the main loop never
// waits for the disk.
GInputStream* body_input_stream(content::Body body);

}  // namespace corvanta::shell::gtk
