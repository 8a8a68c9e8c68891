// Inside the window description: the field table that drives the reader and the debug rendering, and the
// text forms that both use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/window_config.hpp"

namespace corvanta::window_config_detail {

// The member a field lives in; its type decides what the field accepts and how it renders.
using Member = std::variant<std::string WindowConfig::*, WindowUrl WindowConfig::*,
                            std::optional<std::string> WindowConfig::*, bool WindowConfig::*, double WindowConfig::*,
                            std::optional<double> WindowConfig::*, std::optional<Theme> WindowConfig::*,
                            TitleBarStyle WindowConfig::*>;

struct Field {
    std::string_view name;     // in the debug rendering
    std::string_view key;      // camelCase key; named by "duplicate field"
    std::string_view alt_key;  // hyphenated key, or empty
    Member member;
    bool required_in_array;    // no default when the array form ends before it
};

inline constexpr size_t kFieldCount = 33;

// Record order.
inline constexpr std::array<Field, kFieldCount> kFields{{
    {"label", "label", "", &WindowConfig::label, false},
    {"url", "url", "", &WindowConfig::url, false},
    {"user_agent", "userAgent", "user-agent", &WindowConfig::user_agent, true},
    {"file_drop_enabled", "fileDropEnabled", "file-drop-enabled", &WindowConfig::file_drop_enabled, false},
    {"center", "center", "", &WindowConfig::center, false},
    {"x", "x", "", &WindowConfig::x, true},
    {"y", "y", "", &WindowConfig::y, true},
    {"width", "width", "", &WindowConfig::width, false},
    {"height", "height", "", &WindowConfig::height, false},
    {"min_width", "minWidth", "min-width", &WindowConfig::min_width, false},
    {"min_height", "minHeight", "min-height", &WindowConfig::min_height, false},
    {"max_width", "maxWidth", "max-width", &WindowConfig::max_width, false},
    {"max_height", "maxHeight", "max-height", &WindowConfig::max_height, false},
    {"resizable", "resizable", "", &WindowConfig::resizable, false},
    {"maximizable", "maximizable", "", &WindowConfig::maximizable, false},
    {"minimizable", "minimizable", "", &WindowConfig::minimizable, false},
    {"closable", "closable", "", &WindowConfig::closable, false},
    {"title", "title", "", &WindowConfig::title, false},
    {"fullscreen", "fullscreen", "", &WindowConfig::fullscreen, false},
    {"focus", "focus", "", &WindowConfig::focus, false},
    {"transparent", "transparent", "", &WindowConfig::transparent, false},
    {"maximized", "maximized", "", &WindowConfig::maximized, false},
    {"visible", "visible", "", &WindowConfig::visible, false},
    {"decorations", "decorations", "", &WindowConfig::decorations, false},
    {"always_on_top", "alwaysOnTop", "always-on-top", &WindowConfig::always_on_top, false},
    {"content_protected", "contentProtected", "content-protected", &WindowConfig::content_protected, false},
    {"skip_taskbar", "skipTaskbar", "skip-taskbar", &WindowConfig::skip_taskbar, false},
    {"theme", "theme", "", &WindowConfig::theme, true},
    {"title_bar_style", "titleBarStyle", "title-bar-style", &WindowConfig::title_bar_style, false},
    {"hidden_title", "hiddenTitle", "hidden-title", &WindowConfig::hidden_title, false},
    {"accept_first_mouse", "acceptFirstMouse", "accept-first-mouse", &WindowConfig::accept_first_mouse, false},
    {"tabbing_identifier", "tabbingIdentifier", "tabbing-identifier", &WindowConfig::tabbing_identifier, false},
    {"additional_browser_args", "additionalBrowserArgs", "additional-browser-args",
     &WindowConfig::additional_browser_args, false},
}};

// Text in double quotes with debug escapes: \" \\ \n \r \t \0, \u{hex} for characters that are not printable
// or that extend the previous grapheme; everything else as is. Input is valid UTF-8.
std::string quoted(std::string_view text);

// A double as the debug rendering shows it: shortest round-trip digits, ".0" after integral values,
// exponent form below 1e-4 and from 1e16 in magnitude ("1e21", "1.5e-7").
std::string debug_number(double value);

// A double as error messages show it: shortest round-trip digits in plain decimal notation, never an
// exponent, ".0" after integral values ("1000000000000000000000.0").
std::string plain_number(double value);

}  // namespace corvanta::window_config_detail
