#include "shell/gtk/rendering.hpp"

#include <glib.h>

#include <cstdio>
#include <string>

#include "shell/gtk/gobject.hpp"

namespace corvanta::shell::gtk {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = g_getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

// The kernel driver behind each /dev/dri/renderD*, by its sysfs link ("" when it cannot be read).
std::vector<std::string> render_node_drivers() {
    std::vector<std::string> drivers;
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (!dir) return drivers;
    while (const char* name = g_dir_read_name(dir)) {
        if (!g_str_has_prefix(name, "renderD")) continue;
        const std::string link = std::string("/sys/class/drm/") + name + "/device/driver";
        const GCharPtr target(g_file_read_link(link.c_str(), nullptr));
        const GCharPtr base(target ? g_path_get_basename(target.get()) : nullptr);
        drivers.emplace_back(base ? base.get() : "");
    }
    g_dir_close(dir);
    return drivers;
}

}  // namespace

RenderingMode detect_rendering() {
    const RenderingProbe probe{variable(std::string(kRenderingVariable).c_str()), variable("LIBGL_ALWAYS_SOFTWARE"),
                               variable("GALLIUM_DRIVER"), variable("MESA_LOADER_DRIVER_OVERRIDE"),
                               render_node_drivers()};
    const RenderingChoice choice = choose_rendering(probe);
    if (choice.warning) std::fprintf(stderr, "%s\n", choice.warning->c_str());
    // Without accelerated compositing no frame crosses processes as a GPU buffer and this process draws with
    // cairo alone, yet the engine would still make a GL context here to check that it could (two rasteriser
    // threads and their memory on llvmpipe), and GTK would load GLX and query the X server's GL visuals.
    if (choice.mode == RenderingMode::Software) {
        g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
        g_setenv("GDK_GL", "disable", FALSE);
    }
    return choice.mode;
}

void apply_rendering(WebKitSettings* settings, RenderingMode mode) {
    // Without accelerated compositing the web process paints with the CPU and never loads GL.
    if (mode == RenderingMode::Software)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

}  // namespace corvanta::shell::gtk
