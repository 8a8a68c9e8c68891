// The bridge's port on GTK: scripts in windows, window operations, native dialogs, the clipboard, opening
// targets, HTTP through libsoup, a worker pool and the hop back to the main thread.
#pragma once

#include <memory>

#include "bridge/shell_port.hpp"

namespace corvanta::shell {

struct AppState;

std::unique_ptr<bridge::ShellPort> make_gtk_port(std::weak_ptr<AppState> app);

}  // namespace corvanta::shell
