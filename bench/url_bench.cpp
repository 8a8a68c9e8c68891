// URL parsing throughput: the WHATWG conformance inputs, and addresses of the kind the application sees.
#include "support/url.hpp"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace url = corvanta::url;

namespace {

struct Case {
    std::string input;
    std::optional<url::Url> base;
};

std::vector<Case> conformance_cases() {
    std::ifstream in(std::string(CORVANTA_TESTDATA) + "/url/urltestdata.json", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    std::vector<Case> cases;
    if (doc.HasParseError() || !doc.IsArray()) return cases;
    for (const auto& row : doc.GetArray()) {
        if (!row.IsObject() || !row.HasMember("input") || !row["input"].IsString()) continue;
        Case c;
        c.input.assign(row["input"].GetString(), row["input"].GetStringLength());
        if (row.HasMember("base") && row["base"].IsString()) {
            c.base = url::parse(std::string_view(row["base"].GetString(), row["base"].GetStringLength()));
            if (!c.base) continue;  // rows about bases that do not parse
        }
        cases.push_back(std::move(c));
    }
    return cases;
}

const std::vector<std::string>& everyday_addresses() {
    static const std::vector<std::string> list = {
        "https://chat.example.com/",
        "https://chat.example.com/c/6f1d2a9e-42b7-4c2e-9a51-0d3e8f7b1c24",
        "https://chat.example.com/c/6f1d2a9e-42b7-4c2e-9a51-0d3e8f7b1c24?model=fast",
        "https://chat.example.com/?q=how+do+I+sort+a+list+in+python&hl=en",
        "https://chat.example.com/search?q=weather%20tomorrow&src=typed#results",
        "https://chat.example.com/share/3f9c?utm_source=copy&utm_medium=link",
        "https://chat.example.com/api/conversation?limit=28&offset=0&order=updated",
        "https://chat.example.com/auth/login?next=%2Fc%2F42&prompt=select_account",
        "https://cdn.chat.example.com/assets/app-4f2a9c.js",
        "https://cdn.chat.example.com/assets/styles-91b2e0.css",
        "https://cdn.chat.example.com/fonts/inter-var.woff2",
        "https://static.example.net/images/avatar/128x128/user-1234.png?v=3",
        "https://accounts.example.org/o/oauth2/auth?client_id=abc.apps&redirect_uri=https%3A%2F%2Fchat.example.com%2Fcb&response_type=code&scope=openid%20email",
        "https://www.example.com/docs/guide/getting-started.html#install",
        "https://Example.COM:443/Path/To/Page?Query=Value",
        "https://user:secret@chat.example.com/private",
        "https://chat.example.com/c/./a/../b/%2e%2E/c",
        "https://bücher.example/katalog?seite=2",
        "https://例え.テスト/パス?キー=値",
        "https://[2001:db8::1]:8443/status",
        "http://localhost:1420/",
        "http://localhost:1420/index.html",
        "http://localhost:3000/api/health",
        "http://localhost:5173/src/main.ts?t=1700000000000",
        "http://127.0.0.1:8080/events?since=42",
        "http://127.0.0.1:9222/json/version",
        "http://[::1]:8000/",
        "http://0.0.0.0:4000/",
        "ws://localhost:1420/__vite_hmr",
        "wss://chat.example.com/backend/ws?token=abc123",
        "file:///home/user/Downloads/report.pdf",
        "file:///home/user/.local/share/com.example.corvanta/notes.txt",
        "file:///C:/Users/user/AppData/Roaming/com.example.corvanta/settings.json",
        "file:///C:/Users/user/Downloads/photo%20(1).jpg",
        "file://localhost/etc/hosts",
        "file:///tmp/a/b/../c/./d.txt",
        "asset://localhost/%2Fhome%2Fuser%2FDownloads%2Fphoto.png",
        "asset://localhost/%2Fhome%2Fuser%2F.local%2Fshare%2Fcom.example.corvanta%2Fassets%2Flogo.svg",
        "asset://localhost/home/user/Downloads/clip.mp4",
        "asset://localhost/home/user/Downloads/a%20b/c.txt?download=1",
        "asset://localhost/home/user/../user/Downloads/./x.bin",
        "corvanta://localhost/index.html",
        "corvanta://localhost/assets/index-2b1c.js",
        "corvanta://localhost/",
        "data:text/plain;base64,SGVsbG8sIFdvcmxkIQ==",
        "data:image/svg+xml,%3Csvg%20xmlns%3D%22http%3A%2F%2Fwww.w3.org%2F2000%2Fsvg%22%2F%3E",
        "about:blank",
        "blob:https://chat.example.com/0b5f3c1e-8d2a-4f6b-9c7e-1a2b3c4d5e6f",
        "mailto:support@example.com?subject=Feedback",
        "javascript:void(0)",
    };
    return list;
}

void BM_ParseConformanceInputs(benchmark::State& state) {
    const auto cases = conformance_cases();
    if (cases.empty()) {
        state.SkipWithError("conformance data not found");
        return;
    }
    for (auto _ : state) {
        for (const Case& c : cases) {
            auto parsed = c.base ? url::parse(c.input, *c.base) : url::parse(c.input);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * cases.size()));
    state.counters["urls"] = static_cast<double>(cases.size());
}
BENCHMARK(BM_ParseConformanceInputs);

void BM_ParseEverydayAddresses(benchmark::State& state) {
    const auto& list = everyday_addresses();
    for (auto _ : state) {
        for (const std::string& address : list) {
            auto parsed = url::parse(address);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * list.size()));
    state.counters["urls"] = static_cast<double>(list.size());
}
BENCHMARK(BM_ParseEverydayAddresses);

// The same addresses, ASCII-only hosts: the path without ICU.
void BM_ParseEverydayAsciiAddresses(benchmark::State& state) {
    std::vector<std::string> ascii;
    for (const std::string& address : everyday_addresses()) {
        bool plain = true;
        for (char ch : address) plain = plain && static_cast<unsigned char>(ch) < 0x80;
        if (plain) ascii.push_back(address);
    }
    for (auto _ : state) {
        for (const std::string& address : ascii) {
            auto parsed = url::parse(address);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * ascii.size()));
    state.counters["urls"] = static_cast<double>(ascii.size());
}
BENCHMARK(BM_ParseEverydayAsciiAddresses);

void BM_ResolveRelative(benchmark::State& state) {
    const auto base = url::parse("https://chat.example.com/c/6f1d2a9e/messages?page=2");
    const std::vector<std::string> refs = {"../assets/app.js", "?page=3", "#bottom", "/api/conversation",
                                           "//cdn.example.net/font.woff2", "img/avatar.png"};
    for (auto _ : state) {
        for (const std::string& ref : refs) {
            auto parsed = url::parse(ref, *base);
            benchmark::DoNotOptimize(parsed);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * refs.size()));
}
BENCHMARK(BM_ResolveRelative);

}  // namespace
