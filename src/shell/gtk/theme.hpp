// The desktop's light or dark preference, for windows whose description names no theme.
#pragma once

#include <functional>

namespace corvanta::shell::gtk {

// Reads the preference (the desktop portal's colour scheme, else the GTK theme's name), applies it to
// GTK, and calls changed(dark) whenever the desktop switches later.
bool follow_desktop_theme(std::function<void(bool dark)> changed);
// Asks GTK to draw dark or light; a no-op when it already does.
void apply_dark_preference(bool dark);

// Whether GTK currently draws dark.
bool gtk_prefers_dark();

}  // namespace corvanta::shell::gtk
