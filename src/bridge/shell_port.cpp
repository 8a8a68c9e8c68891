/*
 * Maps WindowOp and Program enumerators to their names by position in constant arrays, and names
 * back to enumerators by a linear scan that yields none for unknown text. It also holds the cursor
 * icon names and ShellPort's answer_call, which replies to a page by running a script in it.
 */
#include "bridge/shell_port.hpp"

#include <array>

#include "bridge/call.hpp"

namespace corvanta::bridge {
namespace {

// In WindowOp order.
constexpr std::array<std::string_view, kWindowOpCount> kWindowOpNames{
    "scaleFactor",
    "innerPosition",
    "outerPosition",
    "innerSize",
    "outerSize",
    "isFullscreen",
    "isMinimized",
    "isMaximized",
    "isFocused",
    "isDecorated",
    "isResizable",
    "isMaximizable",
    "isMinimizable",
    "isClosable",
    "isVisible",
    "title",
    "currentMonitor",
    "primaryMonitor",
    "availableMonitors",
    "theme",
    "center",
    "maximize",
    "unmaximize",
    "toggleMaximize",
    "minimize",
    "unminimize",
    "show",
    "hide",
    "close",
    "setFocus",
    "startDragging",
    "print",
    "setResizable",
    "setMaximizable",
    "setMinimizable",
    "setClosable",
    "setDecorations",
    "setAlwaysOnTop",
    "setContentProtected",
    "setFullscreen",
    "setSkipTaskbar",
    "setCursorGrab",
    "setCursorVisible",
    "setIgnoreCursorEvents",
    "setTitle",
    "setSize",
    "setMinSize",
    "setMaxSize",
    "setPosition",
    "setCursorPosition",
    "requestUserAttention",
    "setIcon",
    "setCursorIcon",
    "__toggleMaximize",
};
// Ties kWindowOpCount to the last enumerator. The names themselves must still be kept in enum
// order by hand, because each name's index is its enumerator's value.
static_assert(static_cast<size_t>(WindowOp::ToggleMaximizeIfResizable) + 1 == kWindowOpCount);

// In Program order.
constexpr std::array<std::string_view, 11> kProgramNames{
    "open", "start", "xdg-open", "gio", "gnome-open", "kde-open", "wslview", "firefox", "google-chrome", "chromium",
    "safari",
};
// Same check for Program against its 11 names.
static_assert(static_cast<size_t>(Program::Safari) + 1 == kProgramNames.size());

}  // namespace

// Indexes directly by the enumerator's value, so op must be one of the declared enumerators.
std::string_view window_op_name(WindowOp op) { return kWindowOpNames[static_cast<size_t>(op)]; }

// Exact, case-sensitive match, returning the enumerator whose value is the matching index. For
// example, "setTitle" maps to WindowOp value 44.
std::optional<WindowOp> window_op_from_name(std::string_view name) {
    for (size_t i = 0; i < kWindowOpNames.size(); ++i)
        if (kWindowOpNames[i] == name) return static_cast<WindowOp>(i);
    return std::nullopt;
}

// Built once on first use and returned by reference, so the vector lives for the rest of the
// process.
const std::vector<std::string_view>& cursor_icon_names() {
    static const std::vector<std::string_view> names{
        "default",   "crosshair", "hand",      "arrow",    "move",       "text",        "wait",
        "help",      "progress",  "notAllowed", "contextMenu", "cell",   "verticalText", "alias",
        "copy",      "noDrop",    "grab",      "grabbing", "allScroll",  "zoomIn",      "zoomOut",
        "eResize",   "nResize",   "neResize",  "nwResize", "sResize",    "seResize",    "swResize",
        "wResize",   "ewResize",  "nsResize",  "neswResize", "nwseResize", "colResize", "rowResize",
    };
    return names;
}

std::string_view program_name(Program program) { return kProgramNames[static_cast<size_t>(program)]; }

std::optional<Program> program_from_name(std::string_view name) {
    for (size_t i = 0; i < kProgramNames.size(); ++i)
        if (kProgramNames[i] == name) return static_cast<Program>(i);
    return std::nullopt;
}

// The uint64 argument is ignored. The reply for callback_id is run as a script in the window named
// by label.
void ShellPort::answer_call(const std::string& label, uint64_t, uint32_t callback_id, std::string_view result_json) {
    run_script(label, reply_script(callback_id, result_json));
}

}  // namespace corvanta::bridge
