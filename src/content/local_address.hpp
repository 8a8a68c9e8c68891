// Which documents count as local: those whose address has the local origin's scheme, host and port. The
// bridge admits their calls and the asset protocol answers them; every other document is remote.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/url.hpp"

namespace corvanta::content {

class LocalAddress {
public:
    // local_origin as local_origin() writes it, e.g. "corvanta://localhost".
    explicit LocalAddress(std::string_view local_origin);

    // address is a document's address or the value of an Origin or Referer header. Custom schemes have
    // opaque origins in the URL standard, so the comparison is of the parts, not of serialised origins;
    // "null" and anything that does not parse are remote.
    bool contains(std::string_view address) const;

private:
    std::optional<url::Url> local_;
    std::string origin_;  // scheme "://" host [":" port], as the parse spelled them
};

}  // namespace corvanta::content
