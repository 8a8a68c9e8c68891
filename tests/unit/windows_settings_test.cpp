// The Windows web-view settings derived from a window description, and the order in which the process asks
// for awareness of screen scaling.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/windows_settings.hpp"

namespace corvanta::windows {
namespace {

// The arguments expected when the description leaves additionalBrowserArgs absent or null.
constexpr std::string_view kDefault = kDefaultBrowserArguments;

TEST(WindowsSettings, FromTheDescription) {
    struct Case {
        const char* document;
        System system;
        WindowSettings expected;
    };
    // Absent and null both give the default, while an empty string replaces it with no arguments
    // at all. The kebab-case key is read as well. Content protection yields ExcludeFromCapture on
    // a default System, but Monitor when the system cannot exclude from capture.
    const Case cases[] = {
        {"{}", {}, {std::string(kDefault)}},
        {R"({"additionalBrowserArgs":null})", {}, {std::string(kDefault)}},
        {R"({"additionalBrowserArgs":""})", {}, {""}},
        {R"({"additional-browser-args":"--lang=de --disable-gpu"})", {}, {"--lang=de --disable-gpu"}},
        {kWindowConfigDocument.data(), {}, {""}},
        {R"({"contentProtected":true})", {}, {std::string(kDefault), DisplayAffinity::ExcludeFromCapture}},
        {R"({"contentProtected":true})", {.excludes_from_capture = false}, {std::string(kDefault), DisplayAffinity::Monitor}},
        {R"({"contentProtected":false})", {.excludes_from_capture = false}, {std::string(kDefault)}},
        // macOS settings: the standard caption, title shown.
        {R"({"titleBarStyle":"Overlay","hiddenTitle":true})", {}, {std::string(kDefault)}},
        {R"({"titleBarStyle":"transparent","hiddenTitle":false})", {}, {std::string(kDefault)}},
        {R"({"titleBarStyle":"Visible","hiddenTitle":true,"tabbingIdentifier":"t"})", {}, {std::string(kDefault)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        auto config = parse_window_config(c.document);
        // ASSERT returns from the whole test, so one unparsable document skips every later case.
        ASSERT_TRUE(config) << config.error().message;
        const WindowSettings settings = window_settings(*config, c.system);
        EXPECT_EQ(settings.browser_arguments, c.expected.browser_arguments);
        EXPECT_EQ(settings.display_affinity, c.expected.display_affinity);
        // The macOS title bar fields in the last cases leave these unchanged: every case keeps the
        // system title bar and a shown title.
        EXPECT_TRUE(settings.system_title_bar);
        EXPECT_TRUE(settings.title_shown);
    }
}

TEST(WindowsSettings, DpiAwarenessFallsBackInOrder) {
    using D = DpiAwareness;
    // accepted is what the simulated system agrees to; asked records every request in order.
    struct Case {
        const char* system;
        std::vector<D> accepted;
        std::optional<D> expected;
        std::vector<D> asked;
    };
    // An empty accepted list refuses every request, as when awareness is already set, so all four
    // are tried and the result is nullopt.
    const Case cases[] = {
        {"Windows 10 1703 and later", {D::PerMonitorV2, D::PerMonitor, D::ProcessPerMonitor, D::System},
         D::PerMonitorV2, {D::PerMonitorV2}},
        {"Windows 10 1607", {D::PerMonitor, D::ProcessPerMonitor, D::System}, D::PerMonitor,
         {D::PerMonitorV2, D::PerMonitor}},
        {"Windows 8.1", {D::ProcessPerMonitor, D::System}, D::ProcessPerMonitor,
         {D::PerMonitorV2, D::PerMonitor, D::ProcessPerMonitor}},
        {"Windows 7", {D::System}, D::System, {D::PerMonitorV2, D::PerMonitor, D::ProcessPerMonitor, D::System}},
        {"awareness already set by the manifest", {}, std::nullopt,
         {D::PerMonitorV2, D::PerMonitor, D::ProcessPerMonitor, D::System}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        std::vector<D> asked;
        // The callback stands in for the system call, logging each request and succeeding only for
        // an awareness in accepted. Requests go from PerMonitorV2 down to System and stop at the
        // first success. For example, with only ProcessPerMonitor and System accepted, three
        // requests are made and ProcessPerMonitor is returned.
        const auto result = make_dpi_aware([&](D awareness) {
            asked.push_back(awareness);
            return std::find(c.accepted.begin(), c.accepted.end(), awareness) != c.accepted.end();
        });
        EXPECT_EQ(result, c.expected);
        // Checking asked proves that no weaker awareness is requested once one succeeds.
        EXPECT_EQ(asked, c.asked);
    }
}

}  // namespace
}  // namespace corvanta::windows
