/*
 * Classifies the beginning of a Windows path as a drive, server share, verbatim or device prefix,
 * and reports how many characters it covers and its one or two named parts. Two local lambdas
 * share the index i, so each branch advances it past exactly what that branch consumed.
 */
#include "platform/windows_prefix.hpp"

#include "support/ascii.hpp"

namespace corvanta::platform {

namespace {

bool is_drive(std::string_view s) {
    return s.size() == 2 && ascii::is_alpha(s[0]) && s[1] == ':';
}

}  // namespace

WindowsPrefix windows_prefix(std::string_view path) {
    const size_t n = path.size();
    size_t i = 0;
    auto component = [&] {
        const size_t start = i;
        while (i < n && !is_windows_separator(path[i])) ++i;
        return path.substr(start, i - start);
    };
    auto skip_separator = [&] {
        if (i < n && is_windows_separator(path[i])) ++i;
    };

    WindowsPrefix prefix;
    if (n >= 2 && is_windows_separator(path[0]) && is_windows_separator(path[1])) {
        // `\\?` or `\\.` counts only when a separator or the end follows it, so `\\?x` falls
        // through to the server form with server "?x".
        if (n >= 3 && (path[2] == '?' || path[2] == '.') && (n == 3 || is_windows_separator(path[3]))) {
            const bool verbatim = path[2] == '?';
            // For a bare `\\?`, i is already at the end, so the name comes out empty.
            i = n == 3 ? 3 : 4;
            prefix.first = component();
            if (verbatim && ascii::iequals(prefix.first, "UNC")) {
                skip_separator();
                prefix.first = component();
                skip_separator();
                prefix.second = component();
                prefix.kind = PrefixKind::VerbatimUnc;
            } else {
                prefix.kind = !verbatim                ? PrefixKind::Device
                              : is_drive(prefix.first) ? PrefixKind::VerbatimDisk
                                                       : PrefixKind::Verbatim;
            }
        } else {
            // For example, `\\srv\share\x` gives server "srv", share "share" and length 11,
            // leaving `\x` to begin with its root.
            i = 2;
            prefix.first = component();
            skip_separator();
            prefix.second = component();
            prefix.kind = PrefixKind::Unc;
        }
    } else if (n >= 2 && is_drive(path.substr(0, 2))) {
        prefix.kind = PrefixKind::Disk;
        prefix.first = path.substr(0, 2);
        i = 2;
    }
    prefix.length = i;
    return prefix;
}

}  // namespace corvanta::platform
