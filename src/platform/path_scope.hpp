// Path scopes: which files on the user's disk page script may reach (the file-access scope) and the asset
// protocol may serve (the asset-protocol scope). A scope is built from glob patterns that may begin with a
// base-directory variable, and grows at run time by the files and folders that the user picks or drops.
//
// Added paths are the bulk of a scope (a dropped folder of 10,000 files adds 10,000 patterns), and each
// added pattern is a literal path, a folder's direct children or everything below a folder. Those are kept
// in hash sets keyed by the normalised path, so a check costs a few lookups whatever the scope's size; only
// the manifest's patterns are tried as globs. The verdicts are those of trying every pattern as a glob.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/base_dirs.hpp"
#include "platform/scope_patterns.hpp"
#include "platform/windows_prefix.hpp"
#include "support/glob.hpp"
#include "support/result.hpp"

namespace corvanta::platform {

enum class PathStyle : uint8_t { Windows, Posix };

struct PathRules {
    PathStyle style;
    bool case_sensitive;
    glob::Separators separators;
    char separator;         // written between the components of a rebuilt path
    bool long_path_prefix;  // canonical paths begin with `\\?\`; patterns get a prefixed twin
};

PathRules windows_path_rules();
PathRules linux_path_rules();
PathRules path_rules(Platform platform);

// A path as components. Windows prefixes: "C:", `\\server\share`, `\\?\C:`, `\\?\UNC\server\share`,
// `\\?\name`, `\\.\name`.
struct PathParts {
    PrefixKind kind = PrefixKind::None;
    std::string prefix;
    bool root = false;
    std::vector<std::string> names;  // never empty, never "."
};

PathParts split_path(std::string_view path, const PathRules& rules);
std::string join_path(const PathParts& parts, const PathRules& rules);
// Either separator becomes the rules' own; "." components and doubled or trailing separators go.
std::string rebuild_path(std::string_view path, const PathRules& rules);
// `\\?\C:\x` for "C:\x", `\\?\UNC\server\share\x` for `\\server\share\x`; none for other forms or rules.
std::optional<std::string> long_path_form(const PathParts& parts, const PathRules& rules);

enum class Entry : uint8_t { Missing, Present, Unknown };

// The file-system questions a scope asks, so both platforms' rules can be tested with a fake.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Whether anything is at path, a dangling link included (the final link is not followed). Unknown
    // when the system cannot tell (no permission, a loop, a name too long).
    virtual Entry probe(const std::string& path) const = 0;
    // The absolute path with every link, "." and ".." resolved; none when that fails.
    virtual std::optional<std::string> canonical(const std::string& path) const = 0;
};

// lstat(2) and realpath(3).
const FileSystem& real_file_system();

enum class Added : uint8_t { File, Folder, FolderRecursive };

class PathScope {
public:
    using Resolver = std::function<std::optional<std::string>(BaseDirectory)>;

    // Fails with "invalid glob pattern: " and the compiler's text when a pattern does not compile. A
    // pattern whose base directory cannot be determined is skipped. fs must outlive the scope.
    static Result<std::unique_ptr<PathScope>> build(const ScopePatterns& patterns, const PathRules& rules,
                                                    const Resolver& resolve, const FileSystem& fs);

    // Thread-safe; checks run concurrently with each other and with additions.
    bool is_allowed(std::string_view path) const { return allowed_form(path).has_value(); }

    // The tested form of an allowed path; none when the path is refused. It names no symbolic link at the
    // time of the check, so acting on it without following any link reaches what was approved or fails.
    // Reading, writing and listing follow a final link, and so does this form.
    std::optional<std::string> allowed_form(std::string_view path) const;

    // The written form of a path, rebuilt, when the scope allows it taken as canonical: an absolute POSIX
    // path with no ".." whose every component is a real entry, no link. The caller proves the last by
    // opening this form without following any link: once that open succeeds, the form is the path's
    // canonical form and allowed_form would give the same verdict and form. A failed open proves nothing,
    // and the caller asks allowed_form. This spares the disk lookups of the canonical name for a path that
    // holds no link, the common case.
    std::optional<std::string> allowed_if_canonical(std::string_view path) const;

    // For removing, renaming or creating, which act on a final link itself: the tested form of the folder
    // that holds the path, joined with the last name as written. The verdict is allowed_form's; the two
    // differ only when the last name is a link.
    std::optional<std::string> allowed_entry(std::string_view path) const;

    // The form a path is matched in, or none when it is refused before any pattern is tried: empty, holds
    // NUL, exists but cannot be made canonical, holds ".." after resolution, or is not valid UTF-8.
    //
    // A path that exists is made canonical. A path that does not is resolved through its deepest existing
    // folder, so a link on the way or a ".." cannot lead a new file out of the scope.
    std::optional<std::string> tested_form(std::string_view path) const;

    // A file adds its escaped path; a folder also its path followed by "**" (recursive) or "*". Each
    // comes with its twin (the canonical form, or on Windows rules the long-path form). On failure the
    // scope is unchanged.
    Result<Ok> add(std::string_view path, Added kind);

    // Forbids a folder and everything below it, in both its written and its canonical form; forbidden beats
    // allowed, so nothing added later reaches it. On failure the scope is unchanged.
    Result<Ok> forbid_folder(std::string_view path);

    const glob::Options& match_options() const { return options_; }
    const PathRules& rules() const { return rules_; }
    size_t allowed_pattern_count() const;

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using KeySet = std::unordered_set<std::string, Hash, std::equal_to<>>;

    struct PatternSet {
        mutable std::shared_mutex lock;
        std::vector<glob::Pattern> globs;  // the manifest's patterns and their twins
        KeySet paths;                      // added literal paths
        KeySet children_of;                // folders added without recursion, keyed with a final separator
        KeySet below;                      // folders added with recursion, keyed with a final separator
    };

    PathScope(const PathRules& rules, const glob::Options& options, const FileSystem& fs)
        : rules_(rules), options_(options), fs_(fs) {}

    Result<Ok> add_pattern(PatternSet& set, std::string_view text);
    Result<Ok> insert(PatternSet& set, std::string_view path, Added kind);
    std::string key_of(std::string_view path) const;
    // In the allowed set and not in the forbidden one.
    bool admits(const std::string& path, const std::string& key) const;
    bool matches(const PatternSet& set, const std::string& path, const std::string& key,
                 std::optional<glob::Subject>& subject) const;

    PathRules rules_;
    glob::Options options_;
    const FileSystem& fs_;
    PatternSet forbidden_;
    PatternSet allowed_;
};

// The manifest's variables resolved for one platform and application identifier.
PathScope::Resolver base_directory_resolver(Platform platform, Environment env, std::string identifier);

}  // namespace corvanta::platform
