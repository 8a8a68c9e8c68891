/*
 * Decides whether a path lies inside an allow list and outside a deny list, after first bringing
 * the path to the form the disk resolves it to. build compiles the configured glob patterns, with
 * base-folder variables expanded and canonical and long-path twins added. insert adds exact paths
 * and folder prefixes at run time. allowed_form, allowed_entry and allowed_if_canonical each turn
 * a candidate into the form to test and ask admits, where a deny match always wins. Each pattern
 * set has its own reader-writer lock, so checks can run while entries are added.
 */
#include "platform/path_scope.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include "support/utf8.hpp"

namespace corvanta::platform {

namespace {

class RealFileSystem final : public FileSystem {
public:
    // Uses lstat, so a link counts as present even when its target is gone. ENOENT and ENOTDIR
    // mean nothing is there. Any other failure, such as EACCES, is Unknown, and tested_form
    // refuses such a path.
    Entry probe(const std::string& path) const override {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) return Entry::Present;
        return errno == ENOENT || errno == ENOTDIR ? Entry::Missing : Entry::Unknown;
    }

    // Every asset request resolves its path here. realpath(3) reads each component as a possible link (two
    // calls per component); the kernel resolves the whole path in one open and names what it reached.
    std::optional<std::string> canonical(const std::string& path) const override {
        // The kernel's name is tried first. realpath covers every case named_by_kernel declines,
        // and when realpath fails too (for example a dangling link) the answer is none.
        if (auto named = named_by_kernel(path)) return named;
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (!resolved) return std::nullopt;
        std::string out(resolved);
        ::free(resolved);
        return out;
    }

private:
    // Falls back (nullopt) wherever the name could differ from realpath's: no /proc, a deleted entry, a name
    // that is not an absolute path or does not fit.
    static std::optional<std::string> named_by_kernel(const std::string& path) {
        // With no O_NOFOLLOW the open follows a final link, as realpath does, so the name read
        // back is the target's.
        const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
        if (fd < 0) return std::nullopt;
        char link[32];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char name[PATH_MAX];
        // readlink does not terminate the name, so the string is built from n. A result that fills
        // the whole buffer may have been cut short, so only n below PATH_MAX is taken. The
        // descriptor is closed before any check, so no early return leaves it open.
        const ssize_t n = ::readlink(link, name, sizeof name);
        ::close(fd);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof name || name[0] != '/') return std::nullopt;
        std::string out(name, static_cast<size_t>(n));
        if (out.ends_with(" (deleted)")) return std::nullopt;
        return out;
    }
};

// A long-path form written as a pattern: the "?" of `\\?\` is literal.
std::string long_form_pattern(const std::string& long_form) { return "\\\\[?]\\" + long_form.substr(4); }

}  // namespace

PathRules windows_path_rules() {
    // On Windows both slashes separate components, and backslash is the separator written back.
    return {PathStyle::Windows, false, glob::Separators::SlashAndBackslash, '\\', true};
}

PathRules linux_path_rules() { return {PathStyle::Posix, true, glob::Separators::Slash, '/', false}; }

// Every platform other than Windows gets the POSIX rules.
PathRules path_rules(Platform platform) {
    return platform == Platform::Windows ? windows_path_rules() : linux_path_rules();
}

PathParts split_path(std::string_view path, const PathRules& rules) {
    PathParts parts;
    const size_t n = path.size();
    auto sep = [&](size_t i) { return glob::is_separator(static_cast<unsigned char>(path[i]), rules.separators); };

    size_t i = 0;
    // The Windows prefix is rebuilt from its pieces with backslashes, so spellings that differ
    // only in slashes compare equal once rebuilt.
    if (rules.style == PathStyle::Windows) {
        const WindowsPrefix prefix = windows_prefix(path);
        parts.kind = prefix.kind;
        i = prefix.length;
        const std::string first(prefix.first);
        switch (prefix.kind) {
        case PrefixKind::None: break;
        case PrefixKind::Disk: parts.prefix = first; break;
        case PrefixKind::Unc:
            parts.prefix = "\\\\" + first;
            if (!prefix.second.empty()) parts.prefix += "\\" + std::string(prefix.second);
            break;
        case PrefixKind::VerbatimUnc: parts.prefix = "\\\\?\\UNC\\" + first + "\\" + std::string(prefix.second); break;
        case PrefixKind::Verbatim:
        case PrefixKind::VerbatimDisk: parts.prefix = "\\\\?\\" + first; break;
        case PrefixKind::Device: parts.prefix = "\\\\.\\" + first; break;
        }
    }
    // root means a separator directly after the prefix. On POSIX, "/a//./b/" gives root and ["a",
    // "b"]. A leading "." is dropped as well, and ".." is kept for callers to judge.
    parts.root = i < n && sep(i);
    while (i < n) {
        const size_t start = i;
        while (i < n && !sep(i)) ++i;
        const std::string_view name = path.substr(start, i - start);
        if (!name.empty() && name != ".") parts.names.emplace_back(name);
        if (i < n) ++i;
    }
    return parts;
}

// An empty relative path rebuilds as "", which callers treat as no path; "/" alone rebuilds as
// "/".
std::string join_path(const PathParts& parts, const PathRules& rules) {
    std::string out = parts.prefix;
    if (parts.root) out.push_back(rules.separator);
    for (size_t k = 0; k < parts.names.size(); ++k) {
        if (k > 0) out.push_back(rules.separator);
        out += parts.names[k];
    }
    return out;
}

std::string rebuild_path(std::string_view path, const PathRules& rules) {
    return join_path(split_path(path, rules), rules);
}

// Only rooted disk paths and UNC paths have a long form. For a UNC path, the two leading
// backslashes of its prefix are cut before the long-form UNC prefix is put in front.
std::optional<std::string> long_path_form(const PathParts& parts, const PathRules& rules) {
    if (!rules.long_path_prefix) return std::nullopt;
    if (parts.kind == PrefixKind::Disk && parts.root) return "\\\\?\\" + join_path(parts, rules);
    if (parts.kind == PrefixKind::Unc) return "\\\\?\\UNC\\" + join_path(parts, rules).substr(2);
    return std::nullopt;
}

// One instance, built on first use and shared by every caller.
const FileSystem& real_file_system() {
    static const RealFileSystem fs;
    return fs;
}

// ---- building ---------------------------------------------------------------------------------------

Result<std::unique_ptr<PathScope>> PathScope::build(const ScopePatterns& patterns, const PathRules& rules,
                                                    const Resolver& resolve, const FileSystem& fs) {
    // Patterns take their case sensitivity and separators from the platform rules, so a compiled
    // glob and the paths matched against it follow the same rules.
    glob::Options options;
    options.case_sensitive = rules.case_sensitive;
    options.literal_separator = true;
    options.literal_leading_dot = patterns.require_literal_leading_dot.value_or(false);
    options.separators = rules.separators;
    std::unique_ptr<PathScope> scope(new PathScope(rules, options, fs));

    // Allow patterns go into allowed_ and deny patterns into forbidden_ by the same steps. The
    // first pattern that fails to compile aborts the whole build.
    for (auto [list, set] : {std::pair{&patterns.allow, &scope->allowed_}, std::pair{&patterns.deny, &scope->forbidden_}}) {
        for (const std::string& text : *list) {
            PathParts parts = split_path(text, rules);
            std::vector<std::string> own = std::move(parts.names);
            // The clear is needed because a moved-from vector is left valid but unspecified. After
            // it, parts and literal keep only prefix and root, and own holds the names still to
            // append.
            parts.names.clear();
            size_t first_own = 0;
            PathParts literal = parts;  // the same place as plain text, to ask the disk about
            // A base folder is literal text (a home folder may be named "ann[1]"), matched in both spellings:
            // as resolved, and canonical, since checked paths are canonical (a home reached through a link,
            // /home -> /var/home, or a data folder on another disk).
            std::optional<std::string> canonical_base;
            if (parts.kind == PrefixKind::None && !parts.root && !own.empty()) {
                // A leading base-folder variable is replaced by the folder the resolver gives.
                // With no resolver, or no answer from it, the whole pattern is skipped and nothing
                // is added for it.
                if (const auto variable = base_directory_from_variable(own[0])) {
                    const std::optional<std::string> dir = resolve ? resolve(*variable) : std::nullopt;
                    if (!dir) continue;
                    literal = split_path(*dir, rules);
                    parts = literal;
                    // The resolved folder's names are escaped so that a "[" or "*" in them matches
                    // only itself. literal keeps those names plain for asking the disk.
                    for (std::string& name : parts.names) name = glob::escape(name, rules.separators);
                    if (fs.probe(*dir) == Entry::Present) {
                        if (const auto canonical = fs.canonical(*dir)) {
                            std::string escaped = glob::escape(rebuild_path(*canonical, rules), rules.separators);
                            // The canonical spelling is added only when it differs from the
                            // escaped resolved spelling, so the same glob is not compiled twice.
                            if (escaped != join_path(parts, rules)) canonical_base = std::move(escaped);
                        }
                    }
                    first_own = 1;
                }
            }
            std::string tail;
            for (size_t k = first_own; k < own.size(); ++k) {
                // ".." names in the pattern are dropped, not resolved: names a, .., b after the
                // base become a/b. tail keeps the rest, still as glob text, to put after the
                // canonical base.
                if (own[k] == "..") continue;
                tail += rules.separator + own[k];
                literal.names.push_back(own[k]);
                parts.names.push_back(std::move(own[k]));
            }
            const std::string rebuilt = join_path(parts, rules);
            if (auto added = scope->add_pattern(*set, rebuilt); !added) return added.error();
            if (canonical_base) {
                if (auto added = scope->add_pattern(*set, *canonical_base + tail); !added) return added.error();
            }

            // The twin: how the same place reads once canonical.
            const std::string place = join_path(literal, rules);
            // The place is probed as plain text, so a pattern name that holds wildcards is looked
            // up as those very characters. A present place adds its canonical form, escaped. A
            // missing place adds its long-path form when the rules have one; Unknown adds nothing.
            switch (fs.probe(place)) {
                case Entry::Present:
                    if (const auto canonical = fs.canonical(place)) {
                        const std::string twin = glob::escape(rebuild_path(*canonical, rules), rules.separators);
                        if (auto added = scope->add_pattern(*set, twin); !added) return added.error();
                    }
                    break;
                case Entry::Missing:
                    if (const auto long_form = long_path_form(parts, rules)) {
                        if (auto added = scope->add_pattern(*set, long_form_pattern(*long_form)); !added) {
                            return added.error();
                        }
                    }
                    break;
                case Entry::Unknown: break;
            }
        }
    }
    return scope;
}

Result<Ok> PathScope::add_pattern(PatternSet& set, std::string_view text) {
    // The pattern is compiled outside the lock, so the exclusive hold covers only the append.
    auto compiled = glob::Pattern::compile(text, options_);
    if (!compiled) return Error{"invalid glob pattern: " + compiled.error().message};
    std::unique_lock lock(set.lock);
    set.globs.push_back(std::move(compiled).value());
    return Ok{};
}

PathScope::Resolver base_directory_resolver(Platform platform, Environment env, std::string identifier) {
    // platform, env and identifier are captured by value, so the resolver can outlive the
    // arguments it was made from.
    return [platform, env = std::move(env), identifier = std::move(identifier)](BaseDirectory dir) {
        return resolve_base_directory(dir, platform, env, identifier);
    };
}

// ---- checking ---------------------------------------------------------------------------------------

std::optional<std::string> PathScope::tested_form(std::string_view path) const {
    // An empty path, or one holding a NUL, gives none.
    if (path.empty() || path.find('\0') != std::string_view::npos) return std::nullopt;
    const PathParts parts = split_path(path, rules_);
    const std::string rebuilt = join_path(parts, rules_);
    // A path made only of "." components and separators rebuilds as "" and is refused.
    if (rebuilt.empty()) return std::nullopt;

    std::string resolved = rebuilt;
    switch (fs_.probe(rebuilt)) {
        case Entry::Present: {
            const auto canonical = fs_.canonical(rebuilt);
            if (!canonical) return std::nullopt;
            resolved = rebuild_path(*canonical, rules_);
            break;
        }
        // A path that cannot be examined is refused rather than guessed at.
        case Entry::Unknown: return std::nullopt;
        case Entry::Missing:
            // Climbs to the nearest existing ancestor and puts the missing names after that
            // ancestor's canonical form. The first pass has depth one below the name count, since
            // the whole path is already known to be missing. Example: for "/srv/new/a.txt" with
            // only "/srv" present and canonical as "/data", depth 2 is Missing and depth 1 gives
            // "/data/new/a.txt".
            for (size_t depth = parts.names.size(); depth-- > 0;) {
                PathParts ancestor{parts.kind, parts.prefix, parts.root,
                                   {parts.names.begin(), parts.names.begin() + static_cast<ptrdiff_t>(depth)}};
                const std::string ancestor_path = join_path(ancestor, rules_);
                // At depth 0 a relative path has no ancestor left (""), so the walk stops and the
                // path stays relative as written.
                if (ancestor_path.empty()) break;
                const Entry entry = fs_.probe(ancestor_path);
                if (entry == Entry::Missing) continue;
                if (entry == Entry::Unknown) return std::nullopt;
                const auto canonical = fs_.canonical(ancestor_path);
                if (!canonical) return std::nullopt;
                PathParts joined = split_path(*canonical, rules_);
                joined.names.insert(joined.names.end(), parts.names.begin() + static_cast<ptrdiff_t>(depth),
                                    parts.names.end());
                resolved = join_path(joined, rules_);
                break;
            }
            break;
    }
    // Canonical forms hold no ".."; a ".." left among the written names makes the answer none.
    for (const std::string& name : split_path(resolved, rules_).names) {
        if (name == "..") return std::nullopt;
    }
    if (!utf8::is_valid(resolved)) return std::nullopt;
    return resolved;
}

std::string PathScope::key_of(std::string_view path) const {
    // Folding under case-insensitive rules lets the exact and prefix tables match keys whatever
    // their case. Globs are matched against the unfolded path under their own case option.
    return rules_.case_sensitive ? std::string(path) : utf8::fold(path);
}

bool PathScope::admits(const std::string& path, const std::string& key) const {
    // The glob subject is built at most once and shared by both sets. forbidden_ is tried first,
    // so a deny match wins whatever allowed_ holds.
    std::optional<glob::Subject> subject;  // built once, by whichever set tries its globs first
    return !matches(forbidden_, path, key, subject) && matches(allowed_, path, key, subject);
}

bool PathScope::matches(const PatternSet& set, const std::string& path, const std::string& key,
                        std::optional<glob::Subject>& subject) const {
    std::shared_lock lock(set.lock);
    // Lookups run from cheapest to dearest: the exact key, then a direct child of a Folder entry,
    // then a descendant of a recursive entry, then the globs.
    if (set.paths.contains(key)) return true;

    const char sep = rules_.separator;
    const bool literal_dot = options_.literal_leading_dot;
    // Only the last separator can end the folder whose direct children match "<folder>/*".
    if (const size_t last = key.rfind(sep); last != std::string::npos && !set.children_of.empty()) {
        const std::string_view name = std::string_view(key).substr(last + 1);
        if (set.children_of.contains(std::string_view(key).substr(0, last + 1)) &&
            !(literal_dot && name.starts_with('.'))) {
            return true;
        }
    }
    if (!set.below.empty()) {
        // Each prefix ending in a separator is tried, shortest first. A hidden component below one
        // prefix only skips that prefix, so a deeper prefix may still match. Example: with below
        // holding "/data/", key "/data/a/.git/x" counts as hidden below it under a literal leading
        // dot.
        for (size_t i = key.find(sep); i != std::string::npos; i = key.find(sep, i + 1)) {
            if (!set.below.contains(std::string_view(key).substr(0, i + 1))) continue;
            if (!literal_dot) return true;
            // With a literal leading dot, "**" covers no name that begins with ".".
            bool hidden = key.size() > i + 1 && key[i + 1] == '.';
            for (size_t j = key.find(sep, i + 1); j != std::string::npos && !hidden; j = key.find(sep, j + 1)) {
                hidden = key.size() > j + 1 && key[j + 1] == '.';
            }
            if (!hidden) return true;
        }
    }
    if (!set.globs.empty()) {
        // The subject is made from the path, not the folded key.
        if (!subject) subject.emplace(path, options_);
        for (const glob::Pattern& pattern : set.globs) {
            if (pattern.matches(*subject)) return true;
        }
    }
    return false;
}

// The path is checked in the form it resolves to, and that same form is returned, so the caller
// acts on the very form that was approved.
std::optional<std::string> PathScope::allowed_form(std::string_view path) const {
    std::optional<std::string> tested = tested_form(path);
    if (!tested) return std::nullopt;
    const std::string key = key_of(*tested);
    if (!admits(*tested, key)) return std::nullopt;
    return tested;
}

std::optional<std::string> PathScope::allowed_if_canonical(std::string_view path) const {
    // Windows rules check the long-path twin of a canonical path, which no written form stands for.
    if (rules_.style != PathStyle::Posix || !path.starts_with('/')) return std::nullopt;
    // split_path and join_path in one pass: every answer comes through here.
    std::string form;
    form.reserve(path.size());
    // Nothing on the disk is consulted: the path is only tidied and checked as written. Example:
    // "//a/./b/" becomes "/a/b"; any ".." or NUL gives none, and only separators and "." leave the
    // root.
    for (size_t i = 0; i < path.size();) {
        const size_t end = std::min(path.find('/', i), path.size());
        const std::string_view name = path.substr(i, end - i);
        i = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == ".." || name.find('\0') != std::string_view::npos) return std::nullopt;
        form += '/';
        form += name;
    }
    if (form.empty()) form = "/";
    if (!utf8::is_valid(form)) return std::nullopt;
    // Under case-sensitive rules the form itself is the key, so no folded copy is made.
    const std::string folded = rules_.case_sensitive ? std::string() : key_of(form);
    const std::string& key = rules_.case_sensitive ? form : folded;
    if (!admits(form, key)) return std::nullopt;
    return form;
}

std::optional<std::string> PathScope::allowed_entry(std::string_view path) const {
    if (path.find('\0') != std::string_view::npos) return std::nullopt;
    PathParts parts = split_path(path, rules_);
    // When there is no name to split off, or the last name is "..", the whole path is resolved the
    // way allowed_form does it.
    if (parts.names.empty() || parts.names.back() == "..") return allowed_form(path);
    std::string name = std::move(parts.names.back());
    parts.names.pop_back();
    // A single relative name stays relative to the current folder, as the check took it.
    if (parts.names.empty() && !parts.root && parts.prefix.empty()) {
        // The check resolves the name, through a link to its target, but the name is returned as
        // written.
        if (!allowed_form(path)) return std::nullopt;
        return name;
    }
    // Only the folder is resolved, so the returned path reaches the entry itself, even when it is
    // a link, rather than what it points to. Example: "/tmp/x/l", with "/tmp/x" canonical as
    // "/private/tmp/x", gives "/private/tmp/x/l".
    const std::optional<std::string> folder = tested_form(join_path(parts, rules_));
    if (!folder) return std::nullopt;
    PathParts entry = split_path(*folder, rules_);
    entry.names.push_back(std::move(name));
    std::string joined = join_path(entry, rules_);
    // The verdict is on the entry's own tested form (the link's target when the name is a link), so what
    // is acted on and what was approved come from the same resolved folder.
    if (!allowed_form(joined)) return std::nullopt;
    return joined;
}

// ---- adding -----------------------------------------------------------------------------------------

Result<Ok> PathScope::add(std::string_view path, Added kind) { return insert(allowed_, path, kind); }

// Deny entries are always recursive, so the folder and everything below it are refused.
Result<Ok> PathScope::forbid_folder(std::string_view path) { return insert(forbidden_, path, Added::FolderRecursive); }

Result<Ok> PathScope::insert(PatternSet& set, std::string_view path, Added kind) {
    // A NUL, invalid UTF-8 or an empty path is refused with an error rather than skipped.
    if (path.find('\0') != std::string_view::npos) return Error{"the path holds a NUL character"};
    if (!utf8::is_valid(path)) return Error{"the path is not valid UTF-8"};
    const PathParts parts = split_path(path, rules_);
    const std::string rebuilt = join_path(parts, rules_);
    if (rebuilt.empty()) return Error{"the path is empty"};

    // The path is stored as written and also in its canonical form when it exists, so
    // tested_form's answer meets it either way. A missing path gets its long-path form instead,
    // when the rules have one; a canonical form that is not valid UTF-8 is left out.
    std::vector<std::string> forms{rebuilt};
    switch (fs_.probe(rebuilt)) {
        case Entry::Present:
            if (const auto canonical = fs_.canonical(rebuilt)) {
                std::string twin = rebuild_path(*canonical, rules_);
                if (utf8::is_valid(twin)) forms.push_back(std::move(twin));
            }
            break;
        case Entry::Missing:
            if (auto long_form = long_path_form(parts, rules_)) forms.push_back(std::move(*long_form));
            break;
        case Entry::Unknown: break;
    }

    std::vector<std::string> keys;
    // Keys are folded before the lock is taken, so the exclusive hold covers only the table
    // updates.
    for (const std::string& form : forms) keys.push_back(key_of(form));
    std::unique_lock lock(set.lock);
    for (std::string& key : keys) {
        // Folder kinds also get a prefix key ending in a single separator: Folder puts it in
        // children_of, any other kind but File in below. Example: "/data" as Folder stores "/data"
        // and "/data/"; "/" keeps its one separator.
        if (kind != Added::File) {
            std::string folder = key;
            if (!folder.ends_with(rules_.separator)) folder.push_back(rules_.separator);
            (kind == Added::Folder ? set.children_of : set.below).insert(std::move(folder));
        }
        set.paths.insert(std::move(key));
    }
    return Ok{};
}

// Counts allowed entries only, across globs, exact paths and both prefix tables; deny entries are
// not included.
size_t PathScope::allowed_pattern_count() const {
    std::shared_lock lock(allowed_.lock);
    return allowed_.globs.size() + allowed_.paths.size() + allowed_.children_of.size() + allowed_.below.size();
}

}  // namespace corvanta::platform
