// Arbitrary request URLs through the local origin's handler over the embedded table. Every URL gets an
// answer (the table holds the index document), whose headers and body keep their invariants.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/manifest.hpp"
#include "content/local_origin.hpp"
#include "support/utf8.hpp"

namespace {

using namespace corvanta::content;

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const LocalRequestHandler handler(
        embedded_assets(), "https://chat.example",
        {corvanta::kContentSecurityPolicy, {}, false},
        {[](std::string_view line) {
            // One line, naming a request path that is valid UTF-8.
            check(line.starts_with("Asset `") && line.ends_with(".html"));
            check(corvanta::utf8::is_valid(line));
        }});

    std::string_view url(reinterpret_cast<const char*>(data), size);
    corvanta::Result<Response> answer = handler.handle(url);
    check(answer.ok());
    const Response& response = answer.value();
    check(response.status == 200 && response.reason == "OK");
    check(response.headers.size() == 2 || response.headers.size() == 3);
    check(response.headers[0].first == "Access-Control-Allow-Origin" && response.headers[0].second == "https://chat.example");
    check(response.headers[1].first == "content-type" && !response.headers[1].second.empty());
    if (response.headers.size() == 3) {
        check(response.headers[2].first == "Content-Security-Policy");
        check(response.headers[2].second.find("script-src 'self' 'sha256-") != std::string::npos);
    }
    check(!response.body.empty());
    return 0;
}
