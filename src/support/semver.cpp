/*
 * Parses SemVer strings by cutting from the right. Everything after the first '+' is build
 * metadata. In what is left, everything after the first '-' is the pre-release. The rest must be
 * exactly three dot-separated numbers. Each part is checked as it is cut, and the first failure
 * returns an Error naming that part. to_string joins the fields back with '.', '-' and '+'.
 */
#include "support/semver.hpp"

#include <charconv>

#include "support/ascii.hpp"

namespace corvanta {
namespace {

bool is_ident_char(char c) {
    return ascii::is_digit(c) || ascii::is_alpha(c) || c == '-';
}

// <numeric identifier>: "0" or a digit run without a leading zero, fitting in 64 bits.
Result<uint64_t> numeric(std::string_view part, std::string_view what) {
    if (part.empty()) return Error{"empty " + std::string(what) + " version number"};
    for (char c : part)
        if (!ascii::is_digit(c)) return Error{"unexpected character in " + std::string(what) + " version number"};
    if (part.size() > 1 && part[0] == '0')
        return Error{"invalid leading zero in " + std::string(what) + " version number"};
    uint64_t value = 0;
    // The digit checks above leave one way to fail: a value above 2^64-1, such as
    // "18446744073709551616", which from_chars reports as out of range.
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size())
        return Error{"value of " + std::string(what) + " version number exceeds u64::MAX"};
    return value;
}

Result<std::vector<std::string>> identifiers(std::string_view text, bool pre_release) {
    std::vector<std::string> out;
    const char* what = pre_release ? "pre-release" : "build metadata";
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        // For the last segment dot is npos and the substring runs to the end of text. An empty
        // text yields one empty id, so "1.0.0-" and "1.0.0+" fail below, as does "a..b".
        std::string_view id = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        if (id.empty()) return Error{std::string("empty identifier segment in ") + what};
        bool all_digits = true;
        for (char c : id) {
            if (!is_ident_char(c)) return Error{std::string("unexpected character in ") + what};
            all_digits = all_digits && ascii::is_digit(c);
        }
        // Only numeric pre-release identifiers reject a leading zero: "1.0.0-01" fails, while
        // "1.0.0+01" is accepted.
        if (pre_release && all_digits && id.size() > 1 && id[0] == '0')
            return Error{"invalid leading zero in pre-release identifier"};
        out.emplace_back(id);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
    if (text.empty()) return Error{"empty string, expected a semver version"};
    SemVer v;
    size_t plus = text.find('+');
    std::string_view core_and_pre = text.substr(0, plus);
    if (plus != std::string_view::npos) {
        auto build = identifiers(text.substr(plus + 1), false);
        if (!build) return build.error();
        v.build_metadata = std::move(build).value();
    }
    // The core has no '-', so the first dash starts the pre-release. Later dashes stay inside
    // identifiers: "1.0.0-rc-1" gives the single identifier "rc-1".
    size_t dash = core_and_pre.find('-');
    std::string_view core = core_and_pre.substr(0, dash);
    if (dash != std::string_view::npos) {
        auto pre = identifiers(core_and_pre.substr(dash + 1), true);
        if (!pre) return pre.error();
        v.pre_release = std::move(pre).value();
    }
    uint64_t* slots[] = {&v.major, &v.minor, &v.patch};
    const char* names[] = {"major", "minor", "patch"};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
        size_t dot = core.find('.', start);
        if ((i < 2) != (dot != std::string_view::npos))
            return Error{i < 2 ? std::string("unexpected end of input while parsing ") + names[i + 1] +
                                     " version number"
                               : "unexpected character '.' after patch version number"};
        auto n = numeric(core.substr(start, i < 2 ? dot - start : core.npos), names[i]);
        if (!n) return n.error();
        *slots[i] = *n;
        start = dot + 1;
    }
    return v;
}

std::string SemVer::to_string() const {
    std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
    // Writes lead before the first identifier and '.' before each later one; an empty list writes
    // nothing.
    auto join = [&s](char lead, const std::vector<std::string>& ids) {
        for (size_t i = 0; i < ids.size(); ++i) {
            s += i == 0 ? lead : '.';
            s += ids[i];
        }
    };
    join('-', pre_release);
    join('+', build_metadata);
    return s;
}

}  // namespace corvanta
