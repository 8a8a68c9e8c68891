// Names for downloaded files: never a path, never hidden, never overwriting.
#pragma once

#include <string>
#include <string_view>

namespace corvanta {

// A safe file name from what the server or page suggested: the last path component, without control
// characters or a leading dot; "download" when nothing usable is left.
std::string download_file_name(std::string_view suggested);

// attempt 0 is the name itself; then "name (1).ext", "name (2).ext", ...
std::string numbered_file_name(const std::string& name, unsigned attempt);

}  // namespace corvanta
