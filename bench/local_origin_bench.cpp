// The local origin serving the script bundle, against a plain Brotli decode of the same stored bytes.
// Goal: the handler at most 1.10 times the bare decode.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <cstdint>
#include <vector>

#include "app/manifest.hpp"
#include "content/local_origin.hpp"

namespace {

using namespace corvanta::content;

constexpr const char* kBundle = "/assets/index-La-kQqQl.js";

const AssetEntry& bundle() {
    static const AssetEntry* entry = embedded_assets().find(kBundle);
    return *entry;
}

const uint8_t* stored_bytes(const AssetEntry& entry) { return reinterpret_cast<const uint8_t*>(entry.stored.data()); }

// The decoder alone, writing into a buffer allocated once outside the loop.
void BM_BareDecode(benchmark::State& state) {
    const AssetEntry& entry = bundle();
    std::vector<uint8_t> out(entry.plain_size);
    for (auto _ : state) {
        size_t size = out.size();
        if (BrotliDecoderDecompress(entry.stored.size(), stored_bytes(entry), &size, out.data()) !=
            BROTLI_DECODER_RESULT_SUCCESS) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * entry.plain_size));
}
BENCHMARK(BM_BareDecode)->Unit(benchmark::kMillisecond);

// The other way to fill a fresh body: the streaming decoder through a 4096-byte buffer, appended.
void BM_StreamingDecode4096(benchmark::State& state) {
    const AssetEntry& entry = bundle();
    for (auto _ : state) {
        BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
        std::vector<uint8_t> body;
        body.reserve(static_cast<size_t>(state.range(0)) != 0 ? entry.plain_size : 0);
        uint8_t buffer[4096];
        size_t available_in = entry.stored.size();
        const uint8_t* next_in = stored_bytes(entry);
        BrotliDecoderResult result;
        do {
            size_t available_out = sizeof buffer;
            uint8_t* next_out = buffer;
            result = BrotliDecoderDecompressStream(decoder, &available_in, &next_in, &available_out, &next_out, nullptr);
            body.insert(body.end(), buffer, next_out);
        } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
        BrotliDecoderDestroyInstance(decoder);
        if (result != BROTLI_DECODER_RESULT_SUCCESS) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * entry.plain_size));
}
BENCHMARK(BM_StreamingDecode4096)->Arg(0)->Arg(1)->ArgName("reserve")->Unit(benchmark::kMillisecond);

// The table's lookup: a fresh buffer of the recorded size, one decoder call.
void BM_TableLookup(benchmark::State& state) {
    const AssetTable& table = embedded_assets();
    for (auto _ : state) {
        auto body = table.get(kBundle);
        benchmark::DoNotOptimize(body->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bundle().plain_size));
}
BENCHMARK(BM_TableLookup)->Unit(benchmark::kMillisecond);

LocalRequestHandler make_handler() {
    LocalOriginConfig config{corvanta::kContentSecurityPolicy, {}, false};
    return LocalRequestHandler(embedded_assets(), "https://chat.example", std::move(config), {[](std::string_view) {}});
}

// The whole answer for the bundle: path handling, lookup, content type, headers.
void BM_HandlerBundle(benchmark::State& state) {
    LocalRequestHandler handler = make_handler();
    for (auto _ : state) {
        auto answer = handler.handle("corvanta://localhost/assets/index-La-kQqQl.js?v=1");
        benchmark::DoNotOptimize(answer->body.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bundle().plain_size));
}
BENCHMARK(BM_HandlerBundle)->Unit(benchmark::kMillisecond);

// The index document: policy parsed and extended on every answer.
void BM_HandlerIndex(benchmark::State& state) {
    LocalRequestHandler handler = make_handler();
    for (auto _ : state) {
        auto answer = handler.handle("corvanta://localhost/");
        benchmark::DoNotOptimize(answer->body.data());
    }
}
BENCHMARK(BM_HandlerIndex)->Unit(benchmark::kMicrosecond);

// A path not in the table: four lookups, the last one served.
void BM_HandlerFallback(benchmark::State& state) {
    LocalRequestHandler handler = make_handler();
    for (auto _ : state) {
        auto answer = handler.handle("corvanta://localhost/settings/profile");
        benchmark::DoNotOptimize(answer->body.data());
    }
}
BENCHMARK(BM_HandlerFallback)->Unit(benchmark::kMicrosecond);

}  // namespace
