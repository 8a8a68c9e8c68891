// Path scopes on a fake file system: the indexed check against a walk over every pattern as a glob.
// Input: one byte of rules (bit 0 Windows, bit 1 literal leading dot), then lines: "f <path>", "d <path>",
// "r <path>" add a file, a folder, a folder with recursion; any other line is a path to check.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../common/fake_file_system.hpp"
#include "../common/scope_oracle.hpp"
#include "app/manifest.hpp"
#include "platform/path_scope.hpp"

using namespace corvanta;
using namespace corvanta::platform;

namespace {

testing::FakeFileSystem make_files(const PathRules& rules) {
    testing::FakeFileSystem files(rules);
    const bool win = rules.style == PathStyle::Windows;
    const std::string app = win ? "C:\\Users\\Ann\\AppData\\Roaming\\io.corvanta.client" : "/home/ann/.local/share/io.corvanta.client";
    const std::string home = win ? "C:\\Users\\Ann" : "/home/ann";
    for (const char* rel : {"/notes.txt", "/.hidden", "/a/b/c.txt", "/assets/x.png", "/[x]/y"}) files.add_tree(app + rel);
    for (const char* rel : {"/Downloads/r.pdf", "/Downloads/sub/s.txt", "/Documents/d.txt", "/Documents/É/é.txt"}) {
        files.add_tree(home + rel);
    }
    files.add_link(app + (win ? "\\out" : "/out"), win ? "\\\\?\\C:\\Users\\Ann\\Documents" : "/home/ann/Documents");
    files.add_link(app + (win ? "\\dangling" : "/dangling"), std::nullopt);
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const PathRules rules = (data[0] & 1) ? windows_path_rules() : linux_path_rules();
    static const testing::FakeFileSystem linux_files = make_files(linux_path_rules());
    static const testing::FakeFileSystem windows_files = make_files(windows_path_rules());
    const testing::FakeFileSystem& files = (data[0] & 1) ? windows_files : linux_files;

    ScopePatterns manifest = build_manifest().bridge.fs_scope;
    manifest.require_literal_leading_dot = (data[0] & 2) != 0;
    Environment env;
    env.variable = [](std::string_view name) -> std::optional<std::string> {
        if (name == "HOME") return std::string("/home/ann");
        return std::nullopt;
    };
    env.known_folder = [](KnownFolder f) -> std::optional<std::string> {
        if (f == KnownFolder::RoamingAppData) return std::string("C:\\Users\\Ann\\AppData\\Roaming");
        if (f == KnownFolder::Downloads) return std::string("C:\\Users\\Ann\\Downloads");
        return std::nullopt;
    };
    const Platform platform = rules.style == PathStyle::Windows ? Platform::Windows : Platform::Linux;
    const auto resolve = base_directory_resolver(platform, env, kAppIdentifier);
    auto scope = PathScope::build(manifest, rules, resolve, files);
    auto manifest_only = PathScope::build(manifest, rules, resolve, files);
    if (!scope.ok() || !manifest_only.ok()) std::abort();

    std::vector<glob::Pattern> walked;
    std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        if (line.size() >= 2 && line[1] == ' ' && (line[0] == 'f' || line[0] == 'd' || line[0] == 'r')) {
            const std::string path = line.substr(2);
            const Added kind = line[0] == 'f' ? Added::File : line[0] == 'd' ? Added::Folder : Added::FolderRecursive;
            if (!(*scope)->add(path, kind).ok()) continue;
            for (const std::string& p : testing::added_patterns(path, kind, rules, files)) {
                auto compiled = glob::Pattern::compile(p, (*scope)->match_options());
                if (!compiled.ok()) {
                    std::fprintf(stderr, "added pattern does not compile: %s\n", p.c_str());
                    std::abort();
                }
                walked.push_back(std::move(compiled).value());
            }
            continue;
        }
        const auto tested = (*scope)->tested_form(line);
        bool expected = (*manifest_only)->is_allowed(line);
        for (size_t k = 0; tested && !expected && k < walked.size(); ++k) expected = walked[k].matches(*tested);
        if ((*scope)->is_allowed(line) != expected) {
            std::fprintf(stderr, "verdicts differ for [%s]\n", line.c_str());
            std::abort();
        }
    }
    return 0;
}
