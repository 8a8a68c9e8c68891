#include "app/rendering.hpp"
#include "support/ascii.hpp"

#include <algorithm>
#include <initializer_list>

namespace corvanta {
namespace {

bool one_of(std::string_view value, std::initializer_list<std::string_view> names) {
    const std::string folded = ascii::lower(value);
    return std::find(names.begin(), names.end(), folded) != names.end();
}

// Mesa reads LIBGL_ALWAYS_SOFTWARE as a boolean: these words are true, anything else false.
bool mesa_true(const std::optional<std::string>& value) { return value && one_of(*value, {"1", "true", "y", "yes"}); }

// Mesa's CPU rasterisers, by the names its driver variables take.
bool names_software_gl(const std::optional<std::string>& driver) {
    return driver && one_of(*driver, {"llvmpipe", "softpipe", "swrast", "kms_swrast", "lavapipe"});
}

// A render node whose driver only shares buffers and has no renderer behind it.
bool renders(std::string_view driver) { return !one_of(driver, {"vgem"}); }

}  // namespace

RenderingChoice choose_rendering(const RenderingProbe& probe) {
    RenderingChoice choice;
    if (probe.forced && !probe.forced->empty()) {
        if (one_of(*probe.forced, {"accelerated"})) return {RenderingMode::EngineDefault, std::nullopt};
        if (one_of(*probe.forced, {"software"})) return {RenderingMode::Software, std::nullopt};
        choice.warning = std::string(kRenderingVariable) + "=" + *probe.forced +
                         " is neither `accelerated` nor `software`; the machine decides";
    }
    const bool gpu = std::any_of(probe.render_node_drivers.begin(), probe.render_node_drivers.end(),
                                 [](const std::string& driver) { return renders(driver); });
    const bool software = !gpu || mesa_true(probe.libgl_always_software) || names_software_gl(probe.gallium_driver) ||
                          names_software_gl(probe.loader_override);
    choice.mode = software ? RenderingMode::Software : RenderingMode::EngineDefault;
    return choice;
}

}  // namespace corvanta
