// The real disk for scope checks, with a memory: once told to, it answers every question it was asked before
// as it did then. A check made after that sees the disk as it was, and the act that follows meets the disk as
// it is, which is how a link swapped in between a check and its act is shown without a timing race.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/no_follow.hpp"
#include "platform/path_scope.hpp"

namespace corvanta::testing {

class RememberingFileSystem final : public platform::FileSystem {
public:
    platform::Entry probe(const std::string& path) const override {
        std::lock_guard lock(mutex_);
        if (replaying_) {
            if (auto it = probes_.find(path); it != probes_.end()) return it->second;
        }
        return probes_[path] = platform::real_file_system().probe(path);
    }

    std::optional<std::string> canonical(const std::string& path) const override {
        std::lock_guard lock(mutex_);
        if (replaying_) {
            if (auto it = canonicals_.find(path); it != canonicals_.end()) return it->second;
        }
        return canonicals_[path] = platform::real_file_system().canonical(path);
    }

    // From now on, what was asked before gets the answer it got then.
    void replay() {
        std::lock_guard lock(mutex_);
        replaying_ = true;
    }

    void forget() {
        std::lock_guard lock(mutex_);
        replaying_ = false;
        probes_.clear();
        canonicals_.clear();
    }

private:
    mutable std::mutex mutex_;
    mutable std::map<std::string, platform::Entry> probes_;
    mutable std::map<std::string, std::optional<std::string>> canonicals_;
    bool replaying_ = false;
};

// Runs a block with paths resolved in one call (walk = false) or walked one folder at a time (true), and
// puts the default back.
class WalkMode {
public:
    explicit WalkMode(bool walk) { no_follow::testing::force_walk(walk); }
    ~WalkMode() { no_follow::testing::force_walk(false); }
    WalkMode(const WalkMode&) = delete;
    WalkMode& operator=(const WalkMode&) = delete;
};

}  // namespace corvanta::testing
