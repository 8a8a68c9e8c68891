// The local origin: the asset table served under the local scheme, with the window's origin as the
// allowed origin and the content security policy applied to HTML documents.
//
// On Linux the web view reaches the scheme directly as "corvanta://localhost/...". On Windows the web
// view reaches it as "https://corvanta.localhost/..."; the window shell intercepts those addresses with a
// request filter and rewrites them to the scheme's own form before the handler sees them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "content/asset_table.hpp"
#include "content/csp.hpp"
#include "content/response.hpp"
#include "platform/platform.hpp"
#include "support/result.hpp"

namespace corvanta::content {

inline constexpr std::string_view kLocalScheme = "corvanta";


// What the local origin reads from the application manifest.
struct LocalOriginConfig {
    std::optional<std::string> policy;  // the content security policy; nothing sends no policy header
    CspModificationSwitch modification;
    bool plain_http = false;            // Windows: reach custom schemes over "http://" instead of "https://"
};

// The parts of a window's start address that decide its origin. host is the serialised host ("[::1]" for
// IPv6); port is set only when the address names a port other than the scheme's default.
struct StartAddress {
    std::string_view scheme;
    std::string_view host;
    std::optional<uint16_t> port;
};

// "null" for "data"; scheme://host[:port] for "http" and "https"; for any other scheme the address the
// web view reaches that scheme at: "https://<scheme>.localhost" ("http://" with plain_http) on Windows,
// "<scheme>://localhost" on Linux.
std::string window_origin(const StartAddress& start, bool plain_http, Platform platform = kPlatform);

// The local origin's own address.
std::string local_origin(bool plain_http, Platform platform = kPlatform, std::string_view scheme = kLocalScheme);

// Windows interception of a custom scheme: the web view's request filter, "https://<scheme>.*"
// ("http://" with plain_http), and the rewrite of every "https://<scheme>." in the URL to "<scheme>://".
std::string windows_request_filter(std::string_view scheme, bool plain_http);
std::string windows_rewrite(std::string_view url, std::string_view scheme, bool plain_http);

// The web view's filter matching: "*" matches any run of characters, "?" any one character.
bool wildcard_matches(std::string_view pattern, std::string_view text);

// A candidate path as an asset key: segments split at "/" and "\", empty and "." segments dropped, ".."
// kept, joined with "/" after a leading "/". A Windows drive or device prefix ("C:", "\\?\", "\\.\")
// stays at the front, so such a path matches no key; a server form ("\\server\share") is plain segments.
std::string normalise_asset_key(std::string_view candidate);

// Receives diagnostic lines (without line end).
using DiagnosticSink = std::function<void(std::string_view line)>;

// Writes the line to standard error; drops it when standard error is absent.
void write_to_stderr(std::string_view line);

struct LocalOriginHooks {
    DiagnosticSink diagnostics = write_to_stderr;
    NonceSource nonce = secure_nonce;
};

// One per window: answers requests for the local scheme from the asset table. The request's method,
// headers and body play no part, so only its URL is taken.
class LocalRequestHandler {
public:
    LocalRequestHandler(const AssetTable& table, std::string window_origin, LocalOriginConfig config,
                        LocalOriginHooks hooks = {}, std::string scheme = std::string(kLocalScheme));

    // url is in the scheme's own form ("corvanta://localhost/..."), after the Windows rewrite. Fails when
    // no candidate is in the table (only when the table lacks "/index.html") or the random source fails.
    Result<Response> handle(std::string_view url) const;

    const std::string& window_origin() const { return window_origin_; }

private:
    const AssetTable& table_;
    std::string window_origin_;
    LocalOriginConfig config_;
    LocalOriginHooks hooks_;
    std::string scheme_;
};

}  // namespace corvanta::content
