// How the web view renders on this machine. The engine's default composites through GL; where no GPU
// renders that GL, a software rasteriser does, which maps a large shader compiler into the processes and
// costs start-up time and memory for nothing a page can see. There the web view renders without
// accelerated compositing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta {

enum class RenderingMode { EngineDefault, Software };

// What start-up found, without creating a GL context: the environment variables that decide or name the
// renderer, and the kernel drivers of the machine's DRM render nodes (empty: no render node).
struct RenderingProbe {
    std::optional<std::string> forced;                 // CORVANTA_RENDERING
    std::optional<std::string> libgl_always_software;  // LIBGL_ALWAYS_SOFTWARE
    std::optional<std::string> gallium_driver;         // GALLIUM_DRIVER
    std::optional<std::string> loader_override;        // MESA_LOADER_DRIVER_OVERRIDE
    std::vector<std::string> render_node_drivers;
};

struct RenderingChoice {
    RenderingMode mode = RenderingMode::EngineDefault;
    // Set when CORVANTA_RENDERING holds a value that forces nothing; the machine decides then.
    std::optional<std::string> warning;
};

inline constexpr std::string_view kRenderingVariable = "CORVANTA_RENDERING";

RenderingChoice choose_rendering(const RenderingProbe& probe);

}  // namespace corvanta
