// A fresh folder under the system's temporary folder, named from prefix, as its canonical path (the
// temporary folder may itself be reached through a link, which path scopes resolve).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace corvanta::testing {

inline std::string make_temp_folder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder from " + pattern);
    return std::filesystem::canonical(pattern).string();
}

}  // namespace corvanta::testing
