#include "platform/no_follow.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <string_view>

namespace corvanta::no_follow {

namespace {

std::atomic<bool> forced_walk{false};
std::atomic<bool> kernel_lacks_openat2{false};

Errno last_error() { return Errno{errno}; }

// A path cut before its last name.
struct Split {
    std::string folder;  // "" when the name is relative to the current folder
    std::string name;
    std::string tail;
};

// "a/b/./" is folder "a", name "b", tail "/./".
Split split(std::string_view path) {
    size_t end = path.size();
    while (end > 0) {
        if (path[end - 1] == '/' || (path[end - 1] == '.' && (end == 1 || path[end - 2] == '/'))) {
            --end;
        } else {
            break;
        }
    }
    if (end == 0) return {path.starts_with('/') ? "/" : ".", ".", ""};
    Split out;
    out.tail = std::string(path.substr(end));
    const std::string_view head = path.substr(0, end);
    const size_t slash = head.rfind('/');
    if (slash == std::string_view::npos) {
        out.name = std::string(head);
    } else {
        out.folder = std::string(slash == 0 ? head.substr(0, 1) : head.substr(0, slash));
        out.name = std::string(head.substr(slash + 1));
    }
    return out;
}

bool use_openat2() {
    return !forced_walk.load(std::memory_order_relaxed) && !kernel_lacks_openat2.load(std::memory_order_relaxed);
}

// The fd, or -1 with errno set. ENOSYS (an old kernel) and EPERM (a sandbox that filters the call) send the
// caller to the walk; a genuine EPERM comes back from the walk as well.
int openat2_no_symlinks(const std::string& path, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<uint64_t>(static_cast<unsigned>(flags));
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    if (fd < 0 && errno == ENOSYS) kernel_lacks_openat2.store(true, std::memory_order_relaxed);
    return static_cast<int>(fd);
}

bool walk_instead(int error) { return error == ENOSYS || error == EPERM; }

// A link met where a folder was asked for by the path's own text fails as openat2 reports it. (O_DIRECTORY
// from the caller meets a final link as open(2) does: ENOTDIR.)
Errno link_or(int folder, const std::string& name, int error) {
    struct stat info {};
    if (error == ENOTDIR && ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        return Errno{ELOOP};
    }
    return Errno{error};
}

Result<Fd, Errno> open_start(std::string_view path) {
    Fd start(::open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (start.get() < 0) return last_error();
    return start;
}

// Each component opened relative to the last; with make, a missing one is created first.
Result<Fd, Errno> walk_folders(std::string_view path, bool make) {
    if (path.size() >= PATH_MAX) return Errno{ENAMETOOLONG};
    auto opened = open_start(path);
    if (!opened) return opened;
    Fd current = std::move(opened).value();
    size_t i = 0;
    while (i < path.size()) {
        const size_t next = std::min(path.find('/', i), path.size());
        const std::string name(path.substr(i, next - i));
        i = next + 1;
        if (name.empty() || name == ".") continue;
        constexpr int kFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        Fd folder(::openat(current.get(), name.c_str(), kFlags));
        if (folder.get() < 0 && errno == ENOENT && make) {
            // EEXIST: made by someone else meanwhile; the open below tells what it is.
            if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return last_error();
            folder = Fd(::openat(current.get(), name.c_str(), kFlags));
        }
        if (folder.get() < 0) return link_or(current.get(), name, errno);
        current = std::move(folder);
    }
    return current;
}

Result<Parent, Errno> walk_parent(const Split& split) {
    auto folder = walk_folders(split.folder, false);
    if (!folder) return folder.error();
    return Parent{std::move(folder).value(), split.name, split.tail};
}

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Fd::~Fd() {
    if (fd_ >= 0) ::close(fd_);
}

int Fd::close() {
    if (fd_ < 0) return 0;
    return ::close(std::exchange(fd_, -1)) == 0 ? 0 : errno;
}

Result<Fd, Errno> open(const std::string& path, int flags, mode_t mode) {
    if (path.empty()) return Errno{ENOENT};
    if (use_openat2()) {
        const int fd = openat2_no_symlinks(path, flags | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) return Fd(fd);
        if (!walk_instead(errno)) return last_error();
    }
    auto parent = walk_parent(split(path));
    if (!parent) return parent.error();
    return open_in(*parent, flags, mode);
}

Result<Parent, Errno> open_parent(const std::string& path) {
    if (path.empty()) return Errno{ENOENT};
    Split cut = split(path);
    if (use_openat2()) {
        const int fd = openat2_no_symlinks(cut.folder.empty() ? "." : cut.folder, O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
        if (fd >= 0) return Parent{Fd(fd), std::move(cut.name), std::move(cut.tail)};
        if (!walk_instead(errno)) return last_error();
    }
    return walk_parent(cut);
}

Result<Fd, Errno> open_in(const Parent& parent, int flags, mode_t mode) {
    if (!parent.tail.empty()) {
        // As open(2): a name written as a folder cannot be created as a file.
        if ((flags & O_CREAT) != 0) return Errno{EISDIR};
        flags |= O_DIRECTORY;
    }
    Fd fd(::openat(parent.folder.get(), parent.name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode));
    if (fd.get() < 0) return parent.tail.empty() ? last_error() : link_or(parent.folder.get(), parent.name, errno);
    return fd;
}

Result<struct stat, Errno> status(const std::string& path) {
    // O_PATH with O_NOFOLLOW opens a final link itself, so this is lstat(2).
    auto opened = open(path, O_PATH);
    if (!opened) return opened.error();
    struct stat info {};
    if (::fstat(opened->get(), &info) != 0) return last_error();
    return info;
}

Result<Ok, Errno> make_folders(const std::string& path) {
    if (path.empty()) return Errno{ENOENT};
    auto made = walk_folders(path, true);
    if (!made) return made.error();
    return Ok{};
}

namespace testing {
void force_walk(bool on) { forced_walk.store(on, std::memory_order_relaxed); }
}  // namespace testing

}  // namespace corvanta::no_follow
