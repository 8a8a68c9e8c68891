// What a plain walk over every pattern of a scope would say: the patterns an added path stands for, written
// as glob texts, for comparing with the scope's indexed check.
#pragma once

#include <string>
#include <vector>

#include "platform/path_scope.hpp"
#include "support/glob.hpp"

namespace corvanta::testing {

inline std::vector<std::string> added_patterns(const std::string& path, platform::Added kind,
                                               const platform::PathRules& rules, const platform::FileSystem& files) {
    const platform::PathParts parts = platform::split_path(path, rules);
    std::vector<std::string> forms{platform::join_path(parts, rules)};
    const platform::Entry entry = files.probe(forms[0]);
    if (entry == platform::Entry::Present) {
        if (auto c = files.canonical(forms[0])) forms.push_back(platform::rebuild_path(*c, rules));
    } else if (entry == platform::Entry::Missing) {
        if (auto l = platform::long_path_form(parts, rules)) forms.push_back(*l);
    }
    std::vector<std::string> out;
    for (const std::string& form : forms) {
        const std::string escaped = glob::escape(form, rules.separators);
        out.push_back(escaped);
        if (kind == platform::Added::File) continue;
        const std::string folder = form.back() == rules.separator ? escaped : escaped + rules.separator;
        out.push_back(folder + (kind == platform::Added::Folder ? "*" : "**"));
    }
    return out;
}

}  // namespace corvanta::testing
