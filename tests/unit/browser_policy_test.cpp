// What every window does as a browser would: zoom steps, retries and crashes, light or dark.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "content/browser_policy.hpp"

namespace corvanta::content {
namespace {

// Each row steps once from a level and checks the result; the rows cover exact rungs, levels a
// hair off a rung, levels between rungs, both ends, and levels outside the ladder.
TEST(BrowserPolicy, ZoomSteps) {
    using enum Zoom;
    const struct {
        double level;
        Zoom step;
        double expected;
    } cases[] = {
        {1.0, In, 1.1},
        {1.0, Out, 0.9},
        {1.1, Out, 1.0},
        {2.5, Reset, 1.0},
        {0.3, Reset, 1.0},
        {0.67, In, 0.8},
        {0.67 + 5e-7, In, 0.8},  // a rung read back through floating point is still that rung
        {0.67 - 5e-7, Out, 0.5},
        {1.2, In, 1.25},  // between rungs: the next rung that way
        {1.2, Out, 1.1},
        {3.0, In, 3.0},  // the ends hold
        {0.3, Out, 0.3},
        {5.0, In, 3.0},  // out of range, as another program may have set it
        {5.0, Out, 3.0},
        {0.1, Out, 0.3},
        {0.1, In, 0.3},
    };
    for (const auto& c : cases) {
        // The step is cast to int because std::to_string has no overload for an enum.
        SCOPED_TRACE(std::to_string(c.level) + " step " + std::to_string(static_cast<int>(c.step)));
        // next_zoom must snap 0.67±5e-7 to the 0.67 rung before stepping, because DOUBLE_EQ only
        // allows a few ulps of slack on the result.
        EXPECT_DOUBLE_EQ(next_zoom(c.level, c.step), c.expected);
    }
    // The whole ladder, both ways.
    double level = 0.3;
    // Climbing from the bottom stops once In returns the same level, so twelve climbs mean
    // thirteen levels. The same twelve steps Out must bring the count back to zero.
    int rungs = 0;
    while (next_zoom(level, In) != level) level = next_zoom(level, In), ++rungs;
    EXPECT_EQ(rungs, 12);
    while (next_zoom(level, Out) != level) level = next_zoom(level, Out), --rungs;
    EXPECT_EQ(rungs, 0);
}

TEST(BrowserPolicy, RetryDelays) {
    // The delay doubles from 5 to 40 seconds, then stays at 60. The largest 32-bit unsigned count
    // checks that this cap holds without the doubling wrapping.
    const std::pair<unsigned, unsigned> cases[] = {{0, 5}, {1, 10}, {2, 20}, {3, 40}, {4, 60}, {5, 60}, {40, 60},
                                                   {4294967295u, 60}};
    for (const auto& [failures, delay] : cases) EXPECT_EQ(retry_delay_seconds(failures), delay) << failures;
}

TEST(BrowserPolicy, CrashesWithinAMinute) {
    // Times in the table are whole seconds; scaling by a million gives count_crash timestamps in
    // microseconds.
    constexpr int64_t kSecond = 1'000'000;
    using enum CrashAction;
    const struct {
        const char* name;
        std::vector<int64_t> at;  // seconds
        CrashAction last;
    } cases[] = {
        {"one", {0}, Reload},
        {"two", {0, 10}, Reload},
        {"three in a minute", {0, 10, 59}, ShowErrorPage},
        {"four in a minute", {0, 10, 20, 60}, GiveUp},
        {"the window starts again after a minute", {0, 10, 61}, Reload},
        {"a new window counts from its first crash", {0, 61, 70, 80}, ShowErrorPage},
        {"spread out", {0, 100, 200, 300, 400}, Reload},
        {"at start-up", {-5, -4, -3, -2}, GiveUp},  // a monotonic clock may start anywhere
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh counter for each case keeps one case's crashes out of the next case's window.
        CrashCount count;
        // Only the last crash's action is checked; every case has at least one crash, so the
        // initial Reload is always overwritten.
        CrashAction action = Reload;
        for (int64_t second : c.at) action = count_crash(count, second * kSecond);
        EXPECT_EQ(action, c.last);
    }
}

TEST(BrowserPolicy, ErrorPageShowsTextAsText) {
    const std::string page = error_page("<h1>@HEADLINE@</h1><p>@DETAIL@</p><p>@DELAY@ @DELAY@</p>",
                                        "Corvanta can't reach <b>x</b>", "It said \"no\" & 'never'", 20);
    // Every occurrence of a token is filled, and text placed in the template is HTML-escaped. The
    // second check shows a filled value is not scanned again for tokens.
    EXPECT_EQ(page,
              "<h1>Corvanta can&#39;t reach &lt;b&gt;x&lt;/b&gt;</h1><p>It said &quot;no&quot; &amp; "
              "&#39;never&#39;</p><p>20 20</p>");
    // A headline that names a token is not filled again.
    EXPECT_EQ(error_page("@HEADLINE@/@HEADLINE@", "@HEADLINE@", "", 5), "@HEADLINE@/@HEADLINE@");
}

TEST(BrowserPolicy, FailedPlace) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://chat.example/c/1?x", "chat.example"},
        {"http://127.0.0.1:47810/", "127.0.0.1"},
        {"http://[::1]:80/", "[::1]"},
        {"about:blank", "about:blank"},
        {"not an address", "not an address"},
        {"", ""},
    };
    // The host is kept, with IPv6 brackets and without the port. Text that does not parse as a
    // network address comes back unchanged.
    for (const auto& [address, place] : cases) EXPECT_EQ(failed_place(address), place) << address;
}

TEST(BrowserPolicy, DarkPreference) {
    const struct {
        const char* env;
        const char* setting;
        bool dark;
    } names[] = {
        {"", "Adwaita", false},
        {"", "Adwaita-dark", true},
        {"", "Arc-Dark", true},
        {"Adwaita:dark", "Adwaita", true},
        {"Adwaita", "Adwaita-dark", false},  // the environment wins
        {"", "Darkness", false},
        {"", "Adwaita-darker", false},
        {"", "", false},
    };
    // A theme name counts as dark only when it ends in -dark or :dark, in either case; a nonempty
    // environment value overrides the setting.
    for (const auto& n : names) EXPECT_EQ(theme_name_is_dark(n.env, n.setting), n.dark) << n.env << "|" << n.setting;

    const struct {
        std::optional<uint32_t> scheme;
        bool name_dark;
        bool dark;
    } schemes[] = {
        {1, false, true},  {2, true, false},          {0, true, true},         {0, false, false},
        {std::nullopt, true, true}, {std::nullopt, false, false}, {7, true, true}, {7, false, false},
    };
    // Scheme 1 forces dark and 2 forces light. Zero, no value, and an unknown value like 7 all
    // fall back to the theme name, printed as -1 when absent.
    for (const auto& s : schemes)
        EXPECT_EQ(prefers_dark(s.scheme, s.name_dark), s.dark) << (s.scheme ? int(*s.scheme) : -1) << s.name_dark;
}

}  // namespace
}  // namespace corvanta::content
