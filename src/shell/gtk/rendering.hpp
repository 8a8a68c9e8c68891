// The rendering mode for this machine: detected once at start-up, applied to every web view.
#pragma once

#include <webkit2/webkit2.h>

#include "app/rendering.hpp"

namespace corvanta::shell::gtk {

// Reads the environment and the DRM render nodes' drivers; creates no GL context. A bad
// CORVANTA_RENDERING value is reported on standard error. Runs before GTK and WebKit start, since the
// software mode also tells the engine, through its environment, not to set up GL in this process.
RenderingMode detect_rendering();

// For every web view, before its first load.
void apply_rendering(WebKitSettings* settings, RenderingMode mode);

}  // namespace corvanta::shell::gtk
