// The rendering mode chosen from what start-up detected: the engine's default only where a GPU renders.
#include <gtest/gtest.h>

#include "app/rendering.hpp"

namespace corvanta {
namespace {

using Mode = RenderingMode;
using Drivers = std::vector<std::string>;
// Stands for a probe value that start-up did not find, so that each row of the table below spells
// out only the values that matter to it.
const std::optional<std::string> unset;

// Each row pairs one probe with the mode and warning it must produce. The first probe value is the
// forced word. It decides alone when it is "accelerated" or "software", in any case: "forced
// accelerated over llvmpipe" stays EngineDefault although Mesa's flag and renderer both ask for
// software. An empty forced value counts as unset. Without a forced word, a software flag, a
// software renderer or a software driver each give Software. Otherwise a render node with a driver
// other than "vgem", even an empty name, gives EngineDefault.
TEST(Rendering, ChosenForTheMachine) {
    struct Case {
        const char* what;
        RenderingProbe probe;
        Mode mode;
        bool warns;
    };
    const Case cases[] = {
        {"a GPU's render node", {unset, unset, unset, unset, Drivers{"i915"}}, Mode::EngineDefault, false},
        {"no render node", {unset, unset, unset, unset, Drivers{}}, Mode::Software, false},
        {"a render node that only shares buffers", {unset, unset, unset, unset, Drivers{"vgem"}}, Mode::Software, false},
        {"a GPU beside a buffer-sharing node", {unset, unset, unset, unset, Drivers{"vgem", "amdgpu"}}, Mode::EngineDefault,
         false},
        {"a render node whose driver is unknown", {unset, unset, unset, unset, Drivers{""}}, Mode::EngineDefault, false},
        {"Mesa told to render in software", {unset, "1", unset, unset, Drivers{"i915"}}, Mode::Software, false},
        {"Mesa's true words", {unset, "Yes", unset, unset, Drivers{"i915"}}, Mode::Software, false},
        {"Mesa's false words", {unset, "0", unset, unset, Drivers{"i915"}}, Mode::EngineDefault, false},
        {"an unknown word is false to Mesa", {unset, "maybe", unset, unset, Drivers{"i915"}}, Mode::EngineDefault, false},
        {"llvmpipe named", {unset, unset, "llvmpipe", unset, Drivers{"i915"}}, Mode::Software, false},
        {"softpipe named", {unset, unset, "softpipe", unset, Drivers{"i915"}}, Mode::Software, false},
        {"a GPU driver named", {unset, unset, "radeonsi", unset, Drivers{"amdgpu"}}, Mode::EngineDefault, false},
        {"swrast loaded instead of the GPU's", {unset, unset, unset, "swrast", Drivers{"i915"}}, Mode::Software, false},
        {"kms_swrast loaded", {unset, unset, unset, "KMS_SWRAST", Drivers{"i915"}}, Mode::Software, false},
        {"forced accelerated without a GPU", {"accelerated", unset, unset, unset, Drivers{}}, Mode::EngineDefault, false},
        {"forced accelerated over llvmpipe", {"ACCELERATED", "1", "llvmpipe", unset, Drivers{}}, Mode::EngineDefault,
         false},
        {"forced software on a GPU", {"software", unset, unset, unset, Drivers{"i915"}}, Mode::Software, false},
        {"empty forces nothing", {"", unset, unset, unset, Drivers{"i915"}}, Mode::EngineDefault, false},
        {"an unknown word warns; a GPU decides", {"gpu", unset, unset, unset, Drivers{"i915"}}, Mode::EngineDefault, true},
        {"an unknown word warns; no GPU decides", {"fast", unset, unset, unset, Drivers{}}, Mode::Software, true},
    };
    // SCOPED_TRACE puts the row's description into any failure message, so a failing row can be
    // found in the table.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RenderingChoice choice = choose_rendering(c.probe);
        EXPECT_EQ(choice.mode, c.mode);
        EXPECT_EQ(choice.warning.has_value(), c.warns);
        // Only the rows with an unknown forced word expect a warning, and every such row sets
        // forced, so dereferencing it is sound here. For "gpu" the warning must contain the
        // variable's name followed by "=gpu".
        if (c.warns) {
            EXPECT_NE(choice.warning->find(std::string(kRenderingVariable) + "=" + *c.probe.forced), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace corvanta
