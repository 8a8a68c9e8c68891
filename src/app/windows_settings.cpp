/*
 * Derives Windows window settings from a description and the system's abilities, and picks the DPI
 * awareness the process accepts.
 */
#include "app/windows_settings.hpp"

namespace corvanta::windows {

WindowSettings window_settings(const WindowConfig& config, const System& system) {
    WindowSettings settings;
    settings.browser_arguments = config.additional_browser_args.value_or(std::string(kDefaultBrowserArguments));
    // display_affinity is set only when contentProtected is on; a system that cannot exclude from
    // capture gets Monitor.
    if (config.content_protected)
        settings.display_affinity =
            system.excludes_from_capture ? DisplayAffinity::ExcludeFromCapture : DisplayAffinity::Monitor;
    return settings;
}

std::optional<DpiAwareness> make_dpi_aware(const std::function<bool(DpiAwareness)>& try_set) {
    using enum DpiAwareness;
    // Returns the first awareness in this order that try_set accepts, or nullopt if it rejects all
    // four.
    for (const DpiAwareness awareness : {PerMonitorV2, PerMonitor, ProcessPerMonitor, System}) {
        if (try_set(awareness)) return awareness;
    }
    return std::nullopt;
}

}  // namespace corvanta::windows
