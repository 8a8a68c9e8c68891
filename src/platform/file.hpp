// A file opened for reading by position, for answers that stream a file's content: the descriptor stays
// open while a body that refers to it is read, and several reads may share it.
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <optional>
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

// What tells one file from another, and one state of a file from the next: a write, a change of length,
// mode or owner each move the change time as well.
struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;
    uint32_t owner = 0;
    uint32_t group = 0;
    uint64_t size = 0;
    int64_t modified_sec = 0, modified_nsec = 0;
    int64_t changed_sec = 0, changed_nsec = 0;
    bool operator==(const Identity&) const = default;
};

// The identity of what path names now, its last component not followed (a link there is itself examined);
// none when it cannot be examined.
std::optional<Identity> identity_at(const std::string& path);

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
    uint64_t size() const { return identity_.size; }
    // The file as it was when it was opened.
    const Identity& identity() const { return identity_; }
    // For reading in order, by a caller that is the only reader.
    int descriptor() const { return fd_; }

    // Reads up to out.size() bytes at offset without moving any shared position, so concurrent readers
    // need no lock. Fewer bytes only at the end of the file; 0 at or beyond it.
    Result<size_t> read_at(uint64_t offset, std::span<uint8_t> out) const;

private:
    // What a descriptor opened with kOpenFlags turns out to be: the file, or why it is not one.
    static Result<ReadOnlyFile, OpenFailure> adopt(no_follow::Fd opened);
    ReadOnlyFile(int fd, const Identity& identity) : fd_(fd), identity_(identity) {}

    int fd_ = -1;
    Identity identity_;
};

}  // namespace corvanta::file
