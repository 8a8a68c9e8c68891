// Acting on a path without following a symbolic link in any of its components.
//
// A scope check approves the resolved form of a path, which names no link at the time of the check. If that
// form is then opened the ordinary way, a link swapped into any component in between leads the open to a
// file the check never saw. Opened through here, the same swap makes the open fail (ELOOP, or ENOTDIR for a
// folder on the way) instead.
//
// Linux resolves the whole path in one call (openat2 with RESOLVE_NO_SYMLINKS). Where the kernel lacks that
// call or a sandbox forbids it, the path is walked from "/" (or the current folder) one folder at a time,
// each opened relative to the last with O_NOFOLLOW. Both ways fail with the errors open(2) would give for
// any path that holds no link.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <utility>

#include "support/result.hpp"

namespace corvanta::no_follow {

// A failure: the errno of the call that failed.
struct Errno {
    int code = 0;
};

// A file descriptor, closed when dropped.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes now; close(2)'s errno, or 0.
    int close();

private:
    int fd_ = -1;
};

// open(2) with O_CLOEXEC and O_NOFOLLOW added, following no link anywhere in path. A path that ends in "/"
// or "/." names a folder, as for open(2).
Result<Fd, Errno> open(const std::string& path, int flags, mode_t mode = 0);

// The folder that holds a path's last name, opened (O_PATH) without following a link, and that name.
struct Parent {
    Fd folder;
    std::string name;  // the last name; "." for a path that has none ("/")
    std::string tail;  // the separators and "." components written after it: it must then be a folder

    // For mkdirat, unlinkat and renameat: they never follow the last name, and a tail makes them require a
    // folder exactly as the path itself would.
    std::string written() const { return name + tail; }
};
Result<Parent, Errno> open_parent(const std::string& path);

// openat(2) of parent.name in parent.folder, with O_CLOEXEC and O_NOFOLLOW added and the tail's meaning.
Result<Fd, Errno> open_in(const Parent& parent, int flags, mode_t mode = 0);

// What lstat(2) says of path, no link on the way followed.
Result<struct stat, Errno> status(const std::string& path);

// Every missing folder of path created (mode 0777 before the umask), as `mkdir -p` does; an existing folder
// is no failure, anything else in the way is ENOTDIR.
Result<Ok, Errno> make_folders(const std::string& path);

namespace testing {
// Makes every call walk its path one folder at a time, as on a kernel without openat2.
void force_walk(bool on);
}  // namespace testing

}  // namespace corvanta::no_follow
