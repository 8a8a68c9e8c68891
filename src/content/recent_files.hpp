// Files kept open for a moment after an answer, with the content type their first bytes gave, so that the
// next answer from the same file skips the open and the sniff: a web view reads a video or a large file as
// one range request after another.
//
// A kept file is used again only while its path still names it unchanged: the path is examined (one stat)
// and must show the very file that was opened (device and inode) in the state it was in then (length, mode,
// owner, modification and change times). A file replaced, rewritten, truncated, moved away, made unreadable
// or swapped for a link is opened and sniffed afresh. The body is read from the file at every answer.
//
// Not thread-safe: one thread asks and keeps. The files are shared with the answers that read them, on any
// thread, and closed when the last of those lets go.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/file.hpp"

namespace corvanta::content {

class RecentFiles {
public:
    using Clock = std::chrono::steady_clock;
    // At most this many files stay open; the least recently used goes first.
    static constexpr size_t kCapacity = 4;
    // A file not used for this long is closed by the next drop_idle() (or by any later use of the cache).
    static constexpr Clock::duration kIdle = std::chrono::seconds(2);

    struct Kept {
        std::string request;  // the path as the request named it: the type depends on its extension
        std::string path;     // the path opened, which must still name the file
        std::shared_ptr<const file::ReadOnlyFile> file;
        std::string type;
        Clock::time_point used;
    };

    // The file kept for a request of this path when the path it was opened from still names it unchanged,
    // valid until the next call; none otherwise (and then it is closed).
    const Kept* find(const std::string& request, Clock::time_point now);
    // Keeps file, opened from path for a request of that path just now, and the type the answer gave it.
    void keep(Kept kept);
    // Closes the files idle for kIdle or longer; true while any stays open.
    bool drop_idle(Clock::time_point now);
    size_t size() const { return kept_.size(); }

private:
    std::vector<Kept> kept_;  // most recently used last
};

}  // namespace corvanta::content
