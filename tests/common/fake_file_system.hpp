// A file system held in memory, for the Windows rules on any machine and for fuzzing. Entries are keyed by
// their rebuilt path (case-folded under case-insensitive rules, the long-path prefix removed, ".." applied
// as Win32 does before a lookup); each knows its canonical form, so a link is an entry whose canonical
// form lies elsewhere.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/path_scope.hpp"
#include "support/utf8.hpp"

namespace corvanta::testing {

class FakeFileSystem final : public platform::FileSystem {
public:
    explicit FakeFileSystem(platform::PathRules rules) : rules_(rules) {}

    // path and every folder above it; canonical forms are the long form on Windows rules.
    void add_tree(const std::string& path) {
        platform::PathParts parts = platform::split_path(path, rules_);
        const size_t depth = parts.names.size();
        for (size_t k = 0; k <= depth; ++k) {
            platform::PathParts prefix = parts;
            prefix.names.resize(k);
            const std::string p = platform::join_path(prefix, rules_);
            if (!p.empty() && !entries_.count(key(p))) entries_[key(p)] = natural(prefix);
        }
    }
    // A link at path whose target is canonical (a canonical form, or none for a dangling link).
    void add_link(const std::string& path, std::optional<std::string> canonical) {
        add_tree(path);
        entries_[key(path)] = std::move(canonical);
    }
    void add_unreadable(const std::string& path) { unreadable_[key(path)] = true; }

    platform::Entry probe(const std::string& path) const override {
        const std::string k = key(path);
        if (unreadable_.count(k)) return platform::Entry::Unknown;
        return entries_.count(k) ? platform::Entry::Present : platform::Entry::Missing;
    }

    std::optional<std::string> canonical(const std::string& path) const override {
        const auto it = entries_.find(key(path));
        if (it == entries_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::string natural(const platform::PathParts& parts) const {
        const std::string plain = platform::join_path(parts, rules_);
        if (auto long_form = platform::long_path_form(parts, rules_)) return *long_form;
        return plain;
    }

    std::string key(const std::string& path) const {
        platform::PathParts parts = platform::split_path(path, rules_);
        if (parts.kind == platform::PrefixKind::VerbatimDisk) {
            parts.kind = platform::PrefixKind::Disk;
            parts.prefix = parts.prefix.substr(4);
        } else if (parts.kind == platform::PrefixKind::VerbatimUnc) {
            parts.kind = platform::PrefixKind::Unc;
            parts.prefix = "\\\\" + parts.prefix.substr(8);
        } else {
            std::vector<std::string> names;
            for (auto& name : parts.names) {
                if (name != "..") {
                    names.push_back(std::move(name));
                } else if (!names.empty()) {
                    names.pop_back();
                }
            }
            parts.names = std::move(names);
        }
        const std::string p = platform::join_path(parts, rules_);
        return rules_.case_sensitive ? p : utf8::fold(p);
    }

    platform::PathRules rules_;
    std::map<std::string, std::optional<std::string>> entries_;
    std::map<std::string, bool> unreadable_;
};

}  // namespace corvanta::testing
