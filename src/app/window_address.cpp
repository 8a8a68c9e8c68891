/*
 * Resolves a window's start address to a URL, either as given or joined to the local base, and
 * refuses data URLs.
 */
#include "app/window_address.hpp"

namespace corvanta {

Result<url::Url> resolve_start_address(const WindowUrl& start, std::string_view base_address) {
    std::optional<url::Url> resolved;
    if (const auto* absolute = start.external()) {
        resolved = *absolute;
    } else {
        const std::string& path = *start.app_path();
        auto base = url::parse(base_address);
        // The base is parsed only for a path, so an unparsable base fails only windows that start
        // at a path.
        if (!base) return Error{"invalid local base address"};
        resolved = path == "index.html" ? base : url::parse(path, *base);
        if (!resolved) return Error{"cannot join the path `" + path + "` to the local origin"};
    }
    // This check follows both branches, so a data URL given as an external address is refused too.
    if (resolved->scheme() == "data") {
        return Error{"data URLs are not supported as window addresses"};
    }
    return *std::move(resolved);
}

}  // namespace corvanta
