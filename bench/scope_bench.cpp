// A check against scopes that hold 4 to 100,000 added patterns (half from files, half from folders), on
// Linux rules with a file system where nothing exists, so the figures are the matching alone. The goal: a
// check with 100,000 patterns costs at most 3 times one with 4.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/manifest.hpp"
#include "platform/path_scope.hpp"
#include "support/glob.hpp"

using namespace corvanta::platform;

namespace {

class NothingOnDisk final : public FileSystem {
public:
    Entry probe(const std::string&) const override { return Entry::Missing; }
    std::optional<std::string> canonical(const std::string&) const override { return std::nullopt; }
};

const NothingOnDisk kDisk;

std::string file_path(int64_t i) {
    return "/home/ann/Documents/project" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".txt";
}
std::string folder_path(int64_t i) { return "/home/ann/Pictures/album" + std::to_string(i); }

// patterns / 2 files (one pattern each) and patterns / 4 folders (two each), built once per size.
PathScope& scope_with(int64_t patterns) {
    static std::map<int64_t, std::unique_ptr<PathScope>> scopes;
    auto& slot = scopes[patterns];
    if (!slot) {
        auto resolve = [](BaseDirectory dir) -> std::optional<std::string> {
            if (dir == BaseDirectory::AppData) return "/home/ann/.local/share/io.corvanta.client";
            if (dir == BaseDirectory::Download) return "/home/ann/Downloads";
            return std::nullopt;
        };
        slot = std::move(PathScope::build(corvanta::build_manifest().bridge.fs_scope, linux_path_rules(), resolve, kDisk))
                   .value();
        for (int64_t i = 0; i < patterns / 2; ++i) (void)slot->add(file_path(i), Added::File);
        for (int64_t i = 0; i < patterns / 4; ++i) {
            (void)slot->add(folder_path(i), i % 2 ? Added::Folder : Added::FolderRecursive);
        }
    }
    return *slot;
}

void run(benchmark::State& state, const std::string& path, bool expected) {
    PathScope& scope = scope_with(state.range(0));
    for (auto _ : state) {
        const bool allowed = scope.is_allowed(path);
        benchmark::DoNotOptimize(allowed);
        if (allowed != expected) state.SkipWithError("unexpected verdict");
    }
    state.counters["patterns"] = static_cast<double>(scope.allowed_pattern_count());
}

void CheckAddedFile(benchmark::State& state) { run(state, file_path(state.range(0) / 4), true); }
void CheckInAddedFolder(benchmark::State& state) {
    run(state, folder_path(0) + "/2024/holiday/beach.jpg", true);
}
void CheckManifestPattern(benchmark::State& state) {
    run(state, "/home/ann/.local/share/io.corvanta.client/cache/data.bin", true);
}
void CheckRefused(benchmark::State& state) {
    run(state, "/home/ann/Pictures/elsewhere/2024/holiday/trip/day1/beach.jpg", false);
}

// For comparison: the same refused check as a walk over every pattern compiled as a glob.
void WalkEveryGlob(benchmark::State& state) {
    const PathScope& scope = scope_with(state.range(0));
    std::vector<corvanta::glob::Pattern> globs;
    auto add = [&](const std::string& text) {
        globs.push_back(std::move(corvanta::glob::Pattern::compile(text, scope.match_options())).value());
    };
    for (const char* text : {"/home/ann/.local/share/io.corvanta.client/*", "/home/ann/.local/share/io.corvanta.client/**/*",
                             "/home/ann/.local/share/io.corvanta.client/assets/*", "/home/ann/Downloads/*"}) {
        add(text);
    }
    for (int64_t i = 0; i < state.range(0) / 2; ++i) add(corvanta::glob::escape(file_path(i), corvanta::glob::Separators::Slash));
    for (int64_t i = 0; i < state.range(0) / 4; ++i) {
        add(folder_path(i));
        add(folder_path(i) + (i % 2 ? "/*" : "/**"));
    }
    const std::string path = "/home/ann/Pictures/elsewhere/2024/holiday/trip/day1/beach.jpg";
    for (auto _ : state) {
        const corvanta::glob::Subject subject(path, scope.match_options());
        bool allowed = false;
        for (const auto& g : globs) allowed = allowed || g.matches(subject);
        benchmark::DoNotOptimize(allowed);
    }
    state.counters["patterns"] = static_cast<double>(globs.size());
}

}  // namespace

BENCHMARK(CheckAddedFile)->Arg(4)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(CheckInAddedFolder)->Arg(4)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(CheckManifestPattern)->Arg(4)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(CheckRefused)->Arg(4)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(WalkEveryGlob)->Arg(4)->Arg(1000)->Arg(10000)->Arg(100000);
