// What a WebView2 backend applies on Windows, decided here for a window description and for the process, so
// that the backend only carries it out and the rules are tested on every platform.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/window_config.hpp"

namespace corvanta::windows {

// The browser process's extra command line when a description names none: Edge's Office and PDF viewer
// interfaces and SmartScreen stay off.
inline constexpr std::string_view kDefaultBrowserArguments =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

// Values for SetWindowDisplayAffinity.
enum class DisplayAffinity : uint32_t {
    None = 0x00,                // WDA_NONE
    Monitor = 0x01,             // WDA_MONITOR: captures show the window black
    ExcludeFromCapture = 0x11,  // WDA_EXCLUDEFROMCAPTURE (Windows 10 2004 and later): captures leave it out
};

// What the system offers that the settings depend on.
struct System {
    bool excludes_from_capture = true;  // accepts WDA_EXCLUDEFROMCAPTURE
};

struct WindowSettings {
    // The browser process's extra arguments; empty for none.
    std::string browser_arguments;
    DisplayAffinity display_affinity = DisplayAffinity::None;
    // The standard caption with the title in it: titleBarStyle and hiddenTitle are macOS settings and leave
    // a Windows window as it is.
    bool system_title_bar = true;
    bool title_shown = true;

    bool operator==(const WindowSettings&) const = default;
};

// additionalBrowserArgs when present, even empty; else kDefaultBrowserArguments. A protected window is left
// out of captures, or shown black in them where the system cannot leave it out.
WindowSettings window_settings(const WindowConfig& config, const System& system = {});

// Process-wide awareness of screen scaling, most wanted first.
enum class DpiAwareness {
    PerMonitorV2,       // SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)
    PerMonitor,         // SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)
    ProcessPerMonitor,  // SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE), the older interface
    System,             // SetProcessDPIAware(): one scale for every monitor
};

// Before any window exists: asks for each awareness in order until the system accepts one (try_set says
// whether it did). The awareness in effect; none when every request was refused.
std::optional<DpiAwareness> make_dpi_aware(const std::function<bool(DpiAwareness)>& try_set);

}  // namespace corvanta::windows
