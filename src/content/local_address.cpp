#include "content/local_address.hpp"

namespace corvanta::content {

LocalAddress::LocalAddress(std::string_view local_origin) : local_(url::parse(local_origin)) {}

bool LocalAddress::contains(std::string_view address) const {
    if (!local_) return false;
    const auto parsed = url::parse(address);
    return parsed && parsed->scheme() == local_->scheme() && parsed->host() == local_->host() &&
           parsed->port() == local_->port();
}

}  // namespace corvanta::content
