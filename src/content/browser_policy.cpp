/*
 * Holds the browser-like rules a window follows as plain functions: stepping along a fixed zoom
 * ladder, backing off before a failed load is retried, counting web-process crashes within a
 * one-minute window, filling the error page template, naming the failed place, and settling the
 * dark preference. The only state is the caller's CrashCount, which count_crash updates in place.
 */
#include "content/browser_policy.hpp"

#include <algorithm>
#include <iterator>

#include "support/markup.hpp"
#include "support/url.hpp"

namespace corvanta::content {
namespace {

// A browser's zoom levels.
constexpr double kZoomSteps[] = {0.3, 0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
// Levels set by the engine or read back through floating point are not exactly the rungs.
constexpr double kZoomSlack = 1e-6;

constexpr int kCrashesBeforeGivingUp = 4;
constexpr int64_t kCrashWindowUs = 60'000'000;

void replace(std::string& text, std::string_view token, const std::string& value) {
    // The search resumes after the inserted value, so a value that itself contains the token is
    // not replaced again.
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size()))
        text.replace(at, token.size(), value);
}

bool ends_with(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

double next_zoom(double level, Zoom step) {
    switch (step) {
        case Zoom::Reset: return 1.0;
        case Zoom::In:
            for (double rung : kZoomSteps)
                if (rung > level + kZoomSlack) return rung;
            return kZoomSteps[std::size(kZoomSteps) - 1];
        case Zoom::Out: {
            double next = kZoomSteps[0];
            // The last rung below the level wins; when none is below, the first rung, 0.3, is
            // returned.
            for (double rung : kZoomSteps)
                if (rung < level - kZoomSlack) next = rung;
            return next;
        }
    }
    // Reached only for a value outside the enum's three cases.
    return 1.0;
}

// Capping the shift at 4 keeps it from overflowing on long runs of failures: 0 gives 5, 3 gives
// 40, and 4 or more gives 80, held to 60.
unsigned retry_delay_seconds(unsigned failures) { return std::min(60u, 5u << std::min(failures, 4u)); }

CrashAction count_crash(CrashCount& count, int64_t now_us) {
    // A crash more than a minute after the window opened starts a new window. For example, crashes
    // at 0 s, 10 s and 20 s give Reload, Reload, ShowErrorPage, while a crash at 70 s counts as 1
    // again.
    if (count.crashes == 0 || now_us - count.first_us > kCrashWindowUs) count = {0, now_us};
    ++count.crashes;
    if (count.crashes >= kCrashesBeforeGivingUp) return CrashAction::GiveUp;
    if (count.crashes == kCrashesBeforeGivingUp - 1) return CrashAction::ShowErrorPage;
    return CrashAction::Reload;
}

std::string error_page(std::string_view page_template, std::string_view headline, std::string_view detail,
                       unsigned delay_seconds) {
    std::string page(page_template);
    // The headline and detail are escaped as text; the delay is only digits.
    replace(page, "@HEADLINE@", markup::escape(headline, markup::Quotes::Escaped));
    replace(page, "@DETAIL@", markup::escape(detail, markup::Quotes::Escaped));
    replace(page, "@DELAY@", std::to_string(delay_seconds));
    return page;
}

std::string failed_place(std::string_view address) {
    const auto parsed = url::parse(address);
    // Addresses that parse without a host fall back to the whole text.
    if (parsed && !parsed->host().empty()) return std::string(parsed->host());
    return std::string(address);
}

bool theme_name_is_dark(std::string_view gtk_theme_env, std::string_view theme_setting) {
    const std::string_view name = gtk_theme_env.empty() ? theme_setting : gtk_theme_env;
    return ends_with(name, ":dark") || ends_with(name, "-dark") || ends_with(name, "-Dark");
}

bool prefers_dark(std::optional<uint32_t> color_scheme, bool theme_name_dark) {
    // An empty optional equals neither value, so it falls through to the theme name.
    if (color_scheme == 1u) return true;
    if (color_scheme == 2u) return false;
    return theme_name_dark;
}

}  // namespace corvanta::content
