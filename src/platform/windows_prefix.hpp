// The prefix a Windows path begins with. Either separator separates, also after `\\?\`, and "UNC" is
// matched in any letter case, as the path scopes have always read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace corvanta::platform {

enum class PrefixKind : uint8_t { None, Disk, Unc, Verbatim, VerbatimDisk, VerbatimUnc, Device };

// Either slash separates the components of a Windows path.
constexpr bool is_windows_separator(char c) { return c == '/' || c == '\\'; }

struct WindowsPrefix {
    PrefixKind kind = PrefixKind::None;
    size_t length = 0;        // of the path's text that the prefix covers; what follows starts with its root
    std::string_view first;   // the drive ("C:"), the verbatim or device name, or the server
    std::string_view second;  // the share of a server form; empty for the other kinds
};

// "C:", `\\server\share`, `\\?\C:`, `\\?\UNC\server\share`, `\\?\name`, `\\.\name`; kind None (length 0)
// for any other beginning.
WindowsPrefix windows_prefix(std::string_view path);

}  // namespace corvanta::platform
