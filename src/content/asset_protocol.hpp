// The asset protocol: files from the user's disk inside the asset-protocol scope, whole or by byte
// ranges, for the pages of a window.
//
// On Linux the web view reaches the scheme directly as "asset://localhost/<encoded path>". On Windows it
// reaches it as "https://asset.localhost/<encoded path>"; the window shell intercepts those addresses
// and rewrites them to the scheme's own form before the handler sees them, as for the local origin.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/body.hpp"
#include "content/local_address.hpp"
#include "content/local_origin.hpp"
#include "content/recent_files.hpp"
#include "content/response.hpp"
#include "platform/path_scope.hpp"
#include "support/result.hpp"

namespace corvanta::content {

inline constexpr std::string_view kAssetScheme = "asset";

// At most this much file content per range of a range answer.
inline constexpr uint64_t kMaxRangeLength = 1000 * 1024;
// At most this many parts in a multipart answer (Apache's default MaxRanges); a request for more gets the
// whole file. See multipart_ranges().
inline constexpr size_t kMaxRangeParts = 200;

// The address at which a page reaches a file: "asset://localhost/" on Linux, "https://asset.localhost/"
// on Windows ("http://" with plain_http), followed by the path percent-encoded as one URI component
// (encodeURIComponent), so separators and a drive colon are encoded too.
std::string asset_address(std::string_view path, bool plain_http, Platform platform = kPlatform);

// Windows interception of the asset scheme: the request filter, and the rewrite of a request URL to the
// scheme's own form ("https://asset.localhost/x" becomes "asset://localhost/x").
std::string asset_request_filter(bool plain_http);
std::string asset_rewrite(std::string_view url, bool plain_http);

// An answer whose body the window shell streams.
using AssetResponse = BasicResponse<Body>;

// What the engine tells about the document behind an asset request. The Origin header comes with CORS
// requests (fetch, XHR, elements marked crossorigin); plain image, media and frame loads carry none and may
// carry a Referer. Either header names the requesting document itself (a frame's own, not its top's).
struct AssetRequester {
    std::optional<std::string_view> origin;   // the request's Origin header
    std::optional<std::string_view> referer;  // its Referer header
    std::string_view top_document;            // the address of the window's top document as it committed
};

// Only documents of the local origin read the user's files: every header the request carries must name
// the local origin; with neither header the window's committed top document must be local.
bool asset_requester_is_local(const AssetRequester& requester, const LocalAddress& local);

// One per window, holding its window origin; the scope is shared by every window and must outlive the
// handler, as must recent when given: the files that earlier answers opened, for this answer to use again
// while their paths still name them unchanged (see RecentFiles). Nothing else is kept between requests.
class AssetRequestHandler {
public:
    AssetRequestHandler(const platform::PathScope& scope, std::string window_origin,
                        RecentFiles* recent = nullptr);

    // url is in the scheme's own form, after the Windows rewrite; range is the value of the request's
    // "range" header when it has one. Method and body play no part.
    //
    // 403 (no headers, empty body) for a path with a ".." component or outside the scope; 416 with only
    // "content-range" for a range set that does not parse or cannot be satisfied; 200 with the whole file,
    // as without a Range header, for a set of more than kMaxRangeParts parts. Fails, so that the
    // request gets no answer at all, when the URL does not parse or the file cannot be opened or read: it
    // is missing, not a regular file, or the random source fails.
    Result<AssetResponse> handle(std::string_view url, std::optional<std::string_view> range) const;

    // The same for a request from requester: 403 (no headers, empty body) whatever the path when the
    // requester is not local.
    Result<AssetResponse> handle(const AssetRequester& requester, const LocalAddress& local, std::string_view url,
                                 std::optional<std::string_view> range) const;

    const std::string& window_origin() const { return window_origin_; }

private:
    const platform::PathScope& scope_;
    std::string window_origin_;
    RecentFiles* recent_;
};

}  // namespace corvanta::content
