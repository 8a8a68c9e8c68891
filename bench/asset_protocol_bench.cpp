// The asset protocol serving a 1 GiB file from the page cache as 1024000-byte ranges (the cap per
// range), against plain pread(2) of the same ranges from an open descriptor, in the same run. Goal: at
// least 0.8 of the plain rate. And the peak memory of streaming a whole-file answer of that file through
// the body reader the shell's stream uses. Goal: under 64 MB.
//
// The file is written once per run under a temporary folder and removed at exit.
//
// Each answer takes the shell's path through the core: the requester's headers checked, the scope, the open
// (or the file that the answer before opened, when its path still names it unchanged), the body reader that
// the shell's stream wraps. What the shell adds around it (the GIO stream, the web
// view's reads of it) is measured end to end by asset_page.py.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/manifest.hpp"
#include "bridge/scopes.hpp"
#include "content/asset_protocol.hpp"
#include "content/local_origin.hpp"
#include "support/percent.hpp"

namespace {

using namespace corvanta;
using namespace corvanta::content;
namespace fs = std::filesystem;

constexpr uint64_t kFileSize = uint64_t{1} << 30;
constexpr uint64_t kRangeCount = kFileSize / kMaxRangeLength;

struct Fixture {
    Fixture() {
        std::string templ = (fs::temp_directory_path() / "corvanta-asset-bench-XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        root = templ;
        const std::string app = root + "/home/.local/share/" + std::string(kAppIdentifier);
        fs::create_directories(app);
        path = app + "/big.bin";
        {
            // Real bytes, not a sparse file, so reads copy pages of the page cache.
            std::vector<char> block(1 << 20);
            for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 4096);
            std::ofstream out(path, std::ios::binary);
            for (uint64_t done = 0; done < kFileSize; done += block.size()) out.write(block.data(), std::streamsize(block.size()));
        }
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) std::abort();
        std::vector<uint8_t> warm(1 << 20);  // into the page cache
        for (uint64_t at = 0; at < kFileSize; at += warm.size()) {
            if (::pread(fd, warm.data(), warm.size(), static_cast<off_t>(at)) <= 0) std::abort();
        }

        platform::Environment env;
        env.variable = [home = root + "/home"](std::string_view name) -> std::optional<std::string> {
            if (name == "HOME") return home;
            return std::nullopt;
        };
        auto built = bridge::build_scopes(build_manifest().bridge, platform::linux_path_rules(),
                                          platform::base_directory_resolver(Platform::Linux, env, kAppIdentifier),
                                          platform::real_file_system());
        if (!built.ok()) std::abort();
        scopes = std::move(built).value();
        handler.emplace(*scopes.asset_protocol, "http://127.0.0.1:47830", &recent);
        local.emplace(local_origin(false));
        url = "asset://localhost/" + percent::encode_uri_component(path);
    }
    ~Fixture() {
        ::close(fd);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    static Fixture& instance() {
        static Fixture fixture;
        return fixture;
    }

    std::string root, path, url;
    int fd = -1;
    bridge::Scopes scopes;
    RecentFiles recent;  // the shell keeps one for all its windows
    std::optional<AssetRequestHandler> handler;
    std::optional<LocalAddress> local;
    // As the shell asks: the requester's headers as a fetch from a local page sends them, checked first.
    std::string page = local_origin(false) + "/index.html";
    std::string origin = local_origin(false);

    Result<AssetResponse> handle(std::optional<std::string_view> range) const {
        const AssetRequester requester{origin, page, page};
        return handler->handle(requester, *local, url, range);
    }
};

std::string range_header(uint64_t index) {
    const uint64_t first = (index % kRangeCount) * kMaxRangeLength;
    return "bytes=" + std::to_string(first) + "-" + std::to_string(first + kMaxRangeLength - 1);
}

// One range request answered and its body read through in chunks of the given size. Returns the bytes.
uint64_t serve(Fixture& f, uint64_t index, std::vector<uint8_t>& buffer) {
    const std::string range = range_header(index);
    auto answer = f.handle(std::string_view(range));
    if (!answer.ok() || answer->status != 206) std::abort();
    BodyReader reader(std::move(answer->body));
    uint64_t total = 0;
    for (auto n = reader.read(buffer); n.ok() && *n > 0; n = reader.read(buffer)) total += *n;
    if (total != kMaxRangeLength) std::abort();
    return total;
}

// The same range read from the descriptor opened once at start, in chunks of the buffer's size.
uint64_t plain(Fixture& f, uint64_t index, std::vector<uint8_t>& buffer) {
    const uint64_t first = (index % kRangeCount) * kMaxRangeLength;
    uint64_t total = 0;
    while (total < kMaxRangeLength) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), kMaxRangeLength - total));
        const ssize_t n = ::pread(f.fd, buffer.data(), want, static_cast<off_t>(first + total));
        if (n <= 0) std::abort();
        total += static_cast<uint64_t>(n);
    }
    return total;
}

// Read sizes: what the web view asks of a stream (8 KiB), a middle size, and the whole range at once.
void ReadSizes(benchmark::internal::Benchmark* b) { b->Arg(8 << 10)->Arg(64 << 10)->Arg(kMaxRangeLength); }

void BM_AssetRanges(benchmark::State& state) {
    Fixture& f = Fixture::instance();
    std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
    uint64_t index = 0, bytes = 0;
    for (auto _ : state) {
        bytes += serve(f, index++, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_AssetRanges)->Apply(ReadSizes)->Unit(benchmark::kMicrosecond);

void BM_PlainPread(benchmark::State& state) {
    Fixture& f = Fixture::instance();
    std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
    uint64_t index = 0, bytes = 0;
    for (auto _ : state) {
        bytes += plain(f, index++, buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PlainPread)->Apply(ReadSizes)->Unit(benchmark::kMicrosecond);

// What a request costs beside its bytes: URL, scope check, open, the sniffed prefix, one byte of body.
void BM_AssetOneByte(benchmark::State& state) {
    Fixture& f = Fixture::instance();
    std::vector<uint8_t> buffer(8 << 10);
    for (auto _ : state) {
        auto answer = f.handle(std::string_view("bytes=5000-5000"));
        if (!answer.ok() || answer->status != 206) std::abort();
        BodyReader reader(std::move(answer->body));
        benchmark::DoNotOptimize(reader.read(buffer));
    }
}
BENCHMARK(BM_AssetOneByte)->Unit(benchmark::kMicrosecond);

double thread_seconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Both, interleaved range by range with the same read size, so that they meet the same machine state;
// "ratio" is the asset protocol's rate over the plain rate (goal: at least 0.8). Each reads its own half
// of the file, so neither finds the range the other just read in the CPU caches. Timed in the thread's
// CPU time, which other processes on a busy machine do not inflate; "wall_ratio" for comparison.
void BM_AssetOverPlain(benchmark::State& state) {
    Fixture& f = Fixture::instance();
    std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
    using Clock = std::chrono::steady_clock;
    double asset_cpu = 0, plain_cpu = 0, asset_wall = 0, plain_wall = 0;
    uint64_t index = 0;
    for (auto _ : state) {
        const double c0 = thread_seconds();
        const auto w0 = Clock::now();
        serve(f, index, buffer);
        const double c1 = thread_seconds();
        const auto w1 = Clock::now();
        plain(f, index + kRangeCount / 2, buffer);
        const double c2 = thread_seconds();
        const auto w2 = Clock::now();
        asset_cpu += c1 - c0;
        plain_cpu += c2 - c1;
        asset_wall += std::chrono::duration<double>(w1 - w0).count();
        plain_wall += std::chrono::duration<double>(w2 - w1).count();
        ++index;
        benchmark::DoNotOptimize(buffer.data());
    }
    const double bytes = static_cast<double>(index * kMaxRangeLength);
    state.counters["asset_GBps"] = bytes / asset_cpu / 1e9;
    state.counters["plain_GBps"] = bytes / plain_cpu / 1e9;
    state.counters["ratio"] = plain_cpu / asset_cpu;
    state.counters["wall_ratio"] = plain_wall / asset_wall;
}
BENCHMARK(BM_AssetOverPlain)->Apply(ReadSizes)->Unit(benchmark::kMicrosecond)->MinTime(2);

// Peak resident memory (VmHWM) while a whole-file answer of the 1 GiB file streams through the body
// reader in the chunks the web view asks of the shell's stream (8 KiB). The peak is reset just before.
int64_t resident_peak_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6));
    }
    return -1;
}

void BM_WholeFileStreamMemory(benchmark::State& state) {
    Fixture& f = Fixture::instance();
    std::vector<uint8_t> chunk(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current size
        const int64_t before = resident_peak_kib();
        auto answer = f.handle(std::nullopt);
        if (!answer.ok() || answer->status != 200) std::abort();
        BodyReader reader(std::move(answer->body));
        uint64_t total = 0;
        for (auto n = reader.read(chunk); n.ok() && *n > 0; n = reader.read(chunk)) total += *n;
        if (total != kFileSize) std::abort();
        const int64_t after = resident_peak_kib();
        state.counters["peak_rss_MB"] = static_cast<double>(after) / 1024.0;
        state.counters["growth_MB"] = static_cast<double>(after - before) / 1024.0;
        state.SetBytesProcessed(static_cast<int64_t>(total));
    }
}
BENCHMARK(BM_WholeFileStreamMemory)->Arg(8 << 10)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
