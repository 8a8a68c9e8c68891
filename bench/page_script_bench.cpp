// Assembling the bridge script for a window, and the scripts that deliver an event, for payloads from a
// resize to a file drop of many paths.
#include <benchmark/benchmark.h>

#include <string>

#include "bridge/page_script.hpp"

namespace {

using namespace corvanta::bridge;

void BM_PageScripts(benchmark::State& state) {
    PageScriptValues values;
    values.invoke_key = "x7&Q}@p3=Z(k]9!a#Lm";
    values.window_labels = {"quenvale"};
    values.current_label = "quenvale";
    size_t bytes = 0;
    for (auto _ : state) {
        auto scripts = page_scripts(values);
        bytes = scripts->all_frames.size() + scripts->top_frame.size();
        benchmark::DoNotOptimize(scripts);
    }
    state.counters["script_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_PageScripts);

// A "file-drop" payload of state.range(0) paths of about 60 bytes each.
void BM_EventDelivery(benchmark::State& state) {
    std::string payload = "[";
    for (int64_t i = 0; i < state.range(0); ++i) {
        if (i > 0) payload += ',';
        payload += "\"/home/ada/Documents/projects/corvanta/notes/file-" + std::to_string(i) + ".txt\"";
    }
    payload += ']';
    for (auto _ : state) {
        auto script = event_delivery_script("2ecdddfa-54bc-4db6-9e0a-dfba774fe900", "corvanta://file-drop",
                                            "quenvale", payload);
        benchmark::DoNotOptimize(script);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_EventDelivery)->Arg(1)->Arg(100)->Arg(10000);

}  // namespace
