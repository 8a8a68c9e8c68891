/*
 * Holds up to kCapacity answered files in a vector ordered by last use. find drops idle entries,
 * then moves a hit to the back only while its path still shows the same identity. keep replaces
 * any entry for the same request and evicts the oldest when full.
 */
#include "content/recent_files.hpp"

#include <algorithm>
#include <utility>

namespace corvanta::content {

const RecentFiles::Kept* RecentFiles::find(const std::string& request, Clock::time_point now) {
    drop_idle(now);
    const auto it = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) { return k.request == request; });
    if (it == kept_.end()) return nullptr;
    Kept kept = std::move(*it);
    kept_.erase(it);
    const std::optional<file::Identity> named = file::identity_at(kept.path);
    // A failed stat or a changed identity discards the entry, which was already erased above.
    if (!named || *named != kept.file->identity()) return nullptr;
    kept.used = now;
    kept_.push_back(std::move(kept));
    return &kept_.back();
}

void RecentFiles::keep(Kept kept) {
    drop_idle(kept.used);
    std::erase_if(kept_, [&](const Kept& k) { return k.request == kept.request; });
    if (kept_.size() >= kCapacity) kept_.erase(kept_.begin());
    kept_.push_back(std::move(kept));
}

bool RecentFiles::drop_idle(Clock::time_point now) {
    std::erase_if(kept_, [&](const Kept& k) { return now - k.used >= kIdle; });
    return !kept_.empty();
}

}  // namespace corvanta::content
