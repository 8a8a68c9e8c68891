// The desktop's light or dark preference, for windows whose description names no theme.
#pragma once

#include <functional>

namespace corvanta::shell::gtk {

// Reads the preference (the desktop portal's colour scheme, else the GTK theme's name), applies it to
// GTK, and calls changed(dark) whenever the desktop switches later.
bool follow_desktop_theme(std::function<void(bool dark)> changed);

// Whether GTK currently draws dark.
bool gtk_prefers_dark();

}  // namespace corvanta::shell::gtk
