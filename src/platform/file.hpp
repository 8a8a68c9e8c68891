// A file opened for reading by position, for answers that stream a file's content: the descriptor stays
// open while a body that refers to it is read, and several reads may share it.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <span>
#include <string>

#include "platform/no_follow.hpp"
#include "support/result.hpp"

namespace corvanta::file {

// Why a path did not open as a regular file, for callers that word the failure themselves.
struct OpenFailure {
    enum class Step : uint8_t { Open, Examine, NotRegular } step;
    int code;  // the system's error number; EISDIR for a folder, 0 for anything else that is not a file
};

class ReadOnlyFile {
public:
    // Opens path for reading, refusing anything but a regular file: a folder, a FIFO, a device or a
    // socket fails instead of blocking or reading without end. No symbolic link is followed in any
    // component, so callers pass a path they have already resolved (and checked), and a link swapped in
    // since makes the open fail.
    static Result<ReadOnlyFile, OpenFailure> open(const std::string& path);
    // The same, with the failure in words that name path.
    static Result<ReadOnlyFile> open_regular(const std::string& path);

    // The flags open_regular opens with, and its second half for a caller that opened the path itself
    // with no_follow::open and those flags: anything but a regular file is refused. path names it in errors.
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer; it has no effect on the
    // reads of a regular file.
    static constexpr int kOpenFlags = O_RDONLY | O_NOCTTY | O_NONBLOCK;
    static Result<ReadOnlyFile> adopt_regular(no_follow::Fd opened, const std::string& path);

    ReadOnlyFile(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile& operator=(ReadOnlyFile&& other) noexcept;
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    ~ReadOnlyFile();

    // The length when the file was opened.
    uint64_t size() const { return size_; }
    // For reading in order, by a caller that is the only reader.
    int descriptor() const { return fd_; }

    // Reads up to out.size() bytes at offset without moving any shared position, so concurrent readers
    // need no lock. Fewer bytes only at the end of the file; 0 at or beyond it.
    Result<size_t> read_at(uint64_t offset, std::span<uint8_t> out) const;

private:
    // What a descriptor opened with kOpenFlags turns out to be: the file, or why it is not one.
    static Result<ReadOnlyFile, OpenFailure> adopt(no_follow::Fd opened);
    ReadOnlyFile(int fd, uint64_t size) : fd_(fd), size_(size) {}

    int fd_ = -1;
    uint64_t size_ = 0;
};

}  // namespace corvanta::file
