#include "content/local_address.hpp"

namespace corvanta::content {

LocalAddress::LocalAddress(std::string_view local_origin) : local_(url::parse(local_origin)) {
    if (!local_) return;
    origin_ = std::string(local_->scheme()) + "://" + std::string(local_->host());
    if (local_->port()) origin_ += ":" + std::to_string(*local_->port());
}

bool LocalAddress::contains(std::string_view address) const {
    if (!local_) return false;
    // The origin as the parse spells it, then nothing or a path, query or fragment: what follows the host
    // cannot make the URL fail to parse or name another origin. Every other spelling is parsed.
    if (address.starts_with(origin_) &&
        (address.size() == origin_.size() || std::string_view("/?#").find(address[origin_.size()]) != std::string_view::npos)) {
        return true;
    }
    const auto parsed = url::parse(address);
    return parsed && parsed->scheme() == local_->scheme() && parsed->host() == local_->host() &&
           parsed->port() == local_->port();
}

}  // namespace corvanta::content
