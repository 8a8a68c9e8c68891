// What a window does as a browser would, whatever document it shows: zoom steps, recovery from failed loads
// and crashed web processes, and the light or dark preference. The shell reads the facts, asks these
// functions and applies the answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvanta::content {

enum class Zoom { In, Out, Reset };

// The zoom level after one step from level, along a browser's ladder of levels; a level between two
// rungs steps to the next rung in that direction, and the ends of the ladder hold.
double next_zoom(double level, Zoom step);

// Seconds before a failed load is tried again, after failures earlier failures in a row: 5, 10, 20, 40,
// then 60.
unsigned retry_delay_seconds(unsigned failures);

// What a crash of the web process leads to. A view whose process keeps ending cannot be used: the
// third crash within a minute shows the error page, the fourth ends the program.
enum class CrashAction { Reload, ShowErrorPage, GiveUp };

struct CrashCount {
    int crashes = 0;            // within the current window of time
    int64_t first_us = 0;       // when the window opened, on a monotonic clock
};

CrashAction count_crash(CrashCount& count, int64_t now_us);

// The built-in error page from its template: the headline and detail as text, the retry delay as a number.
std::string error_page(std::string_view page_template, std::string_view headline, std::string_view detail,
                       unsigned delay_seconds);

// How the error page names what failed: the address's host, else the address itself.
std::string failed_place(std::string_view address);

// Whether a GTK theme's name is a dark variant. gtk_theme_env (GTK_THEME) wins over the setting.
bool theme_name_is_dark(std::string_view gtk_theme_env, std::string_view theme_setting);

// The desktop portal's colour scheme (1 prefers dark, 2 light, anything else or none: no preference)
// decides; without a preference the theme's name does.
bool prefers_dark(std::optional<uint32_t> color_scheme, bool theme_name_dark);

}  // namespace corvanta::content
