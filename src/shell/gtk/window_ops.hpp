// The bridge's window commands carried out on a GTK window.
#pragma once

#include "bridge/shell_port.hpp"
#include "shell/gtk/app_state.hpp"
#include "support/result.hpp"

namespace corvanta::shell::gtk {

// Carries out action on the window and answers what it read (reads) or nothing (actions). Actions that
// the shell must remember (size limits, title-bar functions) update state.
Result<bridge::WindowAnswer> manage_window(WindowState& state, const bridge::WindowAction& action);

}  // namespace corvanta::shell::gtk
