// The Path group's operations on path text, by the rules of the platform the core runs on (POSIX: "/" is
// the only separator). Nothing here touches the disk except resolve(), which starts at the current folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvanta::platform::path_ops {

// "." and ".." resolved lexically, doubled separators merged; a trailing separator stays; "" is ".".
std::string normalize(std::string_view path);
// The non-empty parts joined by "/" and normalised; nothing to join is ".".
std::string join(const std::vector<std::string>& parts);
// From cwd, each part in turn: an absolute part starts over, a relative one is appended; then normalised
// without a trailing separator.
std::string resolve(std::string_view cwd, const std::vector<std::string>& parts);
// base joined with path: an absolute path replaces base; an empty one leaves it.
std::string join_base(std::string_view base, std::string_view path);

// The path without its last component ("" for a single relative component); none for "" and "/".
std::optional<std::string> dirname(std::string_view path);
// After the last "." of the last component; none when it has no ".", begins with its only ".", or is "..".
std::optional<std::string> extname(std::string_view path);
// The last component, ext removed from its end when it ends with ext and is longer; none for "", "/" and
// a path ending in "..".
std::optional<std::string> basename(std::string_view path, const std::optional<std::string>& ext);
bool is_absolute(std::string_view path);

// Whether a component of path (split at the given separators) is "..".
bool has_parent_component(std::string_view path, std::string_view separators = "/");

}  // namespace corvanta::platform::path_ops
