/*
 * Holds a read-only descriptor of a regular file with the stat snapshot taken when it was adopted.
 * open goes through no_follow::open and adopt, and the _regular variants word an OpenFailure as an
 * Error; identity_at takes the same snapshot from a path for comparison with a kept file.
 */
#include "platform/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/no_follow.hpp"

namespace corvanta::file {

namespace {

Error system_error(std::string what, int code) { return Error{std::move(what) + ": " + std::strerror(code)}; }

// Device and inode name the file; mode, owners, length and both times to the nanosecond record its
// state.
Identity identity_of(const struct stat& st) {
    Identity id;
    id.device = static_cast<uint64_t>(st.st_dev);
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.mode = st.st_mode;
    id.owner = st.st_uid;
    id.group = st.st_gid;
    id.size = static_cast<uint64_t>(st.st_size);
    id.modified_sec = st.st_mtim.tv_sec;
    id.modified_nsec = st.st_mtim.tv_nsec;
    id.changed_sec = st.st_ctim.tv_sec;
    id.changed_nsec = st.st_ctim.tv_nsec;
    return id;
}

}  // namespace

Result<ReadOnlyFile, OpenFailure> ReadOnlyFile::adopt(no_follow::Fd opened) {
    struct stat st {};
    if (::fstat(opened.get(), &st) != 0) return OpenFailure{OpenFailure::Step::Examine, errno};
    // Only a regular file is kept; a directory reports EISDIR and any other kind a code of 0,
    // which in_words does not use.
    if (!S_ISREG(st.st_mode)) return OpenFailure{OpenFailure::Step::NotRegular, S_ISDIR(st.st_mode) ? EISDIR : 0};
    return ReadOnlyFile(opened.release(), identity_of(st));
}

std::optional<Identity> identity_at(const std::string& path) {
    struct stat st {};
    // With AT_SYMLINK_NOFOLLOW a link at the path yields the link's own identity, not that of the
    // file opened, and a failed stat yields none.
    if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
    return identity_of(st);
}

static Error in_words(const OpenFailure& failure, const std::string& path) {
    switch (failure.step) {
        case OpenFailure::Step::Open: return system_error("cannot open " + path, failure.code);
        case OpenFailure::Step::Examine: return system_error("cannot examine " + path, failure.code);
        // NotRegular falls through to the message below, which carries no system error text.
        case OpenFailure::Step::NotRegular: break;
    }
    return Error{"not a regular file: " + path};
}

Result<ReadOnlyFile, OpenFailure> ReadOnlyFile::open(const std::string& path) {
    auto opened = no_follow::open(path, kOpenFlags);
    if (!opened) return OpenFailure{OpenFailure::Step::Open, opened.error().code};
    return adopt(std::move(opened).value());
}

Result<ReadOnlyFile> ReadOnlyFile::open_regular(const std::string& path) {
    auto file = open(path);
    if (!file) return in_words(file.error(), path);
    return std::move(file).value();
}

Result<ReadOnlyFile> ReadOnlyFile::adopt_regular(no_follow::Fd opened, const std::string& path) {
    auto file = adopt(std::move(opened));
    if (!file) return in_words(file.error(), path);
    return std::move(file).value();
}

// The moved-from object gets -1, so its destructor closes nothing and the descriptor is closed
// once.
ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), identity_(other.identity_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        identity_ = other.identity_;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<size_t> ReadOnlyFile::read_at(uint64_t offset, std::span<uint8_t> out) const {
    size_t done = 0;
    while (done < out.size()) {
        // Stops before an offset that off_t cannot hold, returning the bytes read so far.
        if (offset + done > static_cast<uint64_t>(INT64_MAX)) break;
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error("cannot read", errno);
        }
        // End of file ends the read short: done may be less than out.size() without an error.
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

}  // namespace corvanta::file
