// The window description: the record that describes a window (the main window, and windows that page script
// asks for), its JSON reader, its one-line debug rendering and the compiled-in document of the main window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "support/result.hpp"
#include "support/url.hpp"

namespace corvanta {

enum class Theme { Light, Dark };

enum class TitleBarStyle { Visible, Transparent, Overlay };

// Where the web view starts: an absolute URL as parsed, or a path inside the local origin kept as written.
struct WindowUrl {
    std::variant<url::Url, std::string> target = std::string("index.html");

    const url::Url* external() const { return std::get_if<url::Url>(&target); }
    const std::string* app_path() const { return std::get_if<std::string>(&target); }
};

// Title of a window whose description names none.
inline constexpr char kDefaultWindowTitle[] = "Corvanta";

// The 33 fields in their fixed order: the order of the array form and of the debug rendering. Sizes and
// positions are logical pixels.
struct WindowConfig {
    std::string label = "main";
    WindowUrl url;
    std::optional<std::string> user_agent;
    bool file_drop_enabled = true;
    bool center = false;
    std::optional<double> x;
    std::optional<double> y;
    double width = 800.0;
    double height = 600.0;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = kDefaultWindowTitle;
    bool fullscreen = false;
    bool focus = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_top = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<Theme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
};

// The main window's description, compiled in: one line of compact JSON.
extern const std::string_view kWindowConfigDocument;

// Whether a failure's message ends with where the fault is.
enum class FaultPosition : uint8_t { Shown, Omitted };

// Reads a description: a JSON object keyed by field, or a JSON array of the fields in order. A failure's
// message names the fault and, shown, ends with " at line L column C" (both from 1, the column in bytes).
// Omit it for text that was not written by whoever reads the message.
Result<WindowConfig> parse_window_config(std::string_view json, FaultPosition position = FaultPosition::Shown);

// "WindowConfig { label: \"main\", url: App(\"index.html\"), ... }", one line, no line end.
std::string debug_string(const WindowConfig& config);

// A label may hold letters and digits in the Unicode sense and "-", "/", ":", "_"; the empty label is valid.
// Checked when a window is built, not when its description is read.
bool is_valid_label(std::string_view label);

// Description of the error for a label that breaks the rule.
inline constexpr char kInvalidLabelMessage[] =
    "Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Every size and position that reaches the window system, from a description or a window command, in either
// unit: finite, from -32768 to 32767 for a position and from 0 to 32767 for a size. That is the 16-bit
// coordinate space of X11 (which holds positions as INT16), beyond any screen, and keeps every product
// with a scale factor far inside int. A value outside fails with "{name} out of range: {value} is not a
// number from {min} to {max}"; nothing is clamped.
enum class Extent { Size, Position };
Result<Ok> check_extent(std::string_view name, double value, Extent kind);

// A title holding NUL would be cut there by the window system, so what reads back would differ from what was
// set: such a title is refused, from a description and from a window command alike.
Result<Ok> check_title(std::string_view title);

// The description's title, sizes and positions by the two rules above; the label has its own (is_valid_label).
Result<Ok> check_window_description(const WindowConfig& config);

// The theme and title-bar style texts, compared after Unicode lower-casing; anything unrecognised gives
// Light and Visible.
Theme theme_from_text(std::string_view text);
TitleBarStyle title_bar_style_from_text(std::string_view text);

}  // namespace corvanta
