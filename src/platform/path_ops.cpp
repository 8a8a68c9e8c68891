/*
 * Works on "/"-separated path text alone, never the disk: it splits a path into components,
 * resolves "." and ".." lexically, and rebuilds it. parts_of feeds dirname, extname and basename,
 * which keep ".." as an ordinary last name. resolve_dots and rebuild serve normalize, join and
 * resolve, which differ only in what they glue together first and whether a trailing separator
 * survives.
 */
#include "platform/path_ops.hpp"

namespace corvanta::platform::path_ops {
namespace {

// Components as the platform sees them: root, then the names with "" and "." dropped, except a leading "."
// of a relative path.
struct Parts {
    bool root = false;
    std::vector<std::string_view> names;
};

// Keeping a leading "." of a relative path lets dirname("./a") give "." rather than "", since
// names becomes [".", "a"]. A "." anywhere else and the empty names left by doubled separators are
// dropped; ".." is kept as written.
Parts parts_of(std::string_view path) {
    Parts p;
    p.root = !path.empty() && path.front() == '/';
    size_t i = 0;
    while (i < path.size()) {
        const size_t end = std::min(path.find('/', i), path.size());
        const std::string_view name = path.substr(i, end - i);
        if (!name.empty() && (name != "." || (!p.root && p.names.empty() && i == 0))) p.names.push_back(name);
        i = end + 1;
    }
    return p;
}

// A root with no names gives "/", and a relative path with no names gives "". Each caller turns
// that "" into "." or "./" as it needs.
std::string rebuild(bool root, const std::vector<std::string_view>& names) {
    std::string out = root ? "/" : "";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += '/';
        out += names[i];
    }
    return out;
}

// Lexical resolution of "." and "..": ".." above the root is dropped, above a relative start kept.
std::vector<std::string_view> resolve_dots(bool root, std::string_view path) {
    std::vector<std::string_view> out;
    size_t i = 0;
    // Runs up to i == size so that a path ending in a name still yields that name. ".." pops the
    // last name unless there is none or that name is itself a kept "..". Example: relative
    // "../a/.." gives [".."], while rooted "/../a" gives ["a"].
    while (i <= path.size()) {
        const size_t end = std::min(path.find('/', i), path.size());
        const std::string_view name = path.substr(i, end - i);
        if (name.empty() || name == ".") {
        } else if (name == "..") {
            if (!out.empty() && out.back() != "..") {
                out.pop_back();
            } else if (!root) {
                out.push_back(name);
            }
        } else {
            out.push_back(name);
        }
        i = end + 1;
    }
    return out;
}

}  // namespace

std::string normalize(std::string_view path) {
    if (path.empty()) return ".";
    const bool root = path.front() == '/';
    const bool trailing = path.back() == '/';
    std::string out = rebuild(root, resolve_dots(root, path));
    // "a/../" resolves to nothing, so with its trailing separator it becomes "./". "/" already
    // ends in its separator, which is why the next line checks for it.
    if (out.empty()) return root ? "/" : (trailing ? "./" : ".");
    if (trailing && out != "/") out += '/';
    return out;
}

// A part that begins with "/" does not restart the path here: ["a", "/b"] joins as "a//b" and
// normalises to "a/b".
std::string join(const std::vector<std::string>& parts) {
    std::string joined;
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined.empty() ? "." : normalize(joined);
}

// Example: cwd "/home/u" with parts ["x", "/etc", "../var/"] builds "/etc/../var/", which resolves
// to "/var" without its trailing separator.
std::string resolve(std::string_view cwd, const std::vector<std::string>& parts) {
    std::string joined(cwd);
    for (const std::string& part : parts) {
        if (part.empty()) continue;
        if (part.front() == '/') {
            joined = part;
        } else {
            joined += '/';
            joined += part;
        }
    }
    const bool root = !joined.empty() && joined.front() == '/';
    const std::string out = rebuild(root, resolve_dots(root, joined));
    return out.empty() ? (root ? "/" : ".") : out;
}

// The result is not normalised: base "a/" with path "b/../c" gives "a/b/../c".
std::string join_base(std::string_view base, std::string_view path) {
    if (path.empty()) return std::string(base);
    if (is_absolute(path)) return std::string(path);
    std::string out(base);
    if (out.empty() || out.back() != '/') out += '/';
    out += path;
    return out;
}

// Works on text only, so dirname("a/..") is "a". "a" gives "", "/a" gives "/", and "./a" gives
// ".".
std::optional<std::string> dirname(std::string_view path) {
    Parts p = parts_of(path);
    if (p.names.empty()) return std::nullopt;
    p.names.pop_back();
    return rebuild(p.root, p.names);
}

std::optional<std::string> extname(std::string_view path) {
    const Parts p = parts_of(path);
    if (p.names.empty()) return std::nullopt;
    const std::string_view name = p.names.back();
    if (name == "." || name == "..") return std::nullopt;
    // ".bashrc" begins with its only dot and so has no extension. "a.tar.gz" gives "gz" without
    // the dot, and "a." gives an empty extension rather than none.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return std::string(name.substr(dot + 1));
}

std::optional<std::string> basename(std::string_view path, const std::optional<std::string>& ext) {
    const Parts p = parts_of(path);
    if (p.names.empty()) return std::nullopt;
    const std::string_view name = p.names.back();
    if (name == "." || name == "..") return std::nullopt;
    // Example: "a.txt" with ext ".txt" gives "a", but ".txt" itself is no longer than ext and
    // stays whole.
    if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext))
        return std::string(name.substr(0, name.size() - ext->size()));
    return std::string(name);
}

bool is_absolute(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool has_parent_component(std::string_view path, std::string_view separators) {
    size_t i = 0;
    while (i <= path.size()) {
        // The path is split at any one of the separators. With separators "/" and "\", "a\..\b"
        // gives true, while "..." or "a.." gives false.
        const size_t end = std::min(path.find_first_of(separators, i), path.size());
        if (path.substr(i, end - i) == "..") return true;
        i = end + 1;
    }
    return false;
}

}  // namespace corvanta::platform::path_ops
