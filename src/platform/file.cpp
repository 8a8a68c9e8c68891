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

}  // namespace

Result<ReadOnlyFile> ReadOnlyFile::open_regular(const std::string& path) {
    auto opened = no_follow::open(path, kOpenFlags);
    if (!opened) return system_error("cannot open " + path, opened.error().code);
    return adopt_regular(std::move(opened).value(), path);
}

Result<ReadOnlyFile> ReadOnlyFile::adopt_regular(no_follow::Fd opened, const std::string& path) {
    struct stat st {};
    if (::fstat(opened.get(), &st) != 0) {
        const int code = errno;
        return system_error("cannot examine " + path, code);
    }
    if (!S_ISREG(st.st_mode)) return Error{"not a regular file: " + path};
    return ReadOnlyFile(opened.release(), static_cast<uint64_t>(st.st_size));
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        size_ = other.size_;
    }
    return *this;
}

ReadOnlyFile::~ReadOnlyFile() {
    if (fd_ >= 0) ::close(fd_);
}

Result<size_t> ReadOnlyFile::read_at(uint64_t offset, std::span<uint8_t> out) const {
    size_t done = 0;
    while (done < out.size()) {
        if (offset + done > static_cast<uint64_t>(INT64_MAX)) break;
        const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return system_error("cannot read", errno);
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return done;
}

}  // namespace corvanta::file
