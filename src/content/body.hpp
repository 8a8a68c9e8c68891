// Bodies that the window shell streams to the web view: literal bytes and spans of one open file, in
// order. A whole-file answer is a single span, so serving a file costs a fixed, small amount of memory
// whatever its size; the bytes are read only as the web view consumes them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/file.hpp"
#include "support/result.hpp"

namespace corvanta::content {

// Bytes offset .. offset + length - 1 of the body's file.
struct FileSpan {
    uint64_t offset = 0;
    uint64_t length = 0;
};

class Body {
public:
    using Part = std::variant<std::string, FileSpan>;

    Body() = default;
    explicit Body(std::shared_ptr<const file::ReadOnlyFile> file) : file_(std::move(file)) {}

    void append(std::string bytes);
    // The span must lie inside the file as it was opened.
    void append(FileSpan span);

    uint64_t size() const { return size_; }
    const std::vector<Part>& parts() const { return parts_; }
    const std::shared_ptr<const file::ReadOnlyFile>& file() const { return file_; }

private:
    std::shared_ptr<const file::ReadOnlyFile> file_;
    std::vector<Part> parts_;
    uint64_t size_ = 0;
};

// Reads a body from start to end, in chunks of the caller's size. One reader per stream; it owns its
// body (and so keeps the file open) until it is destroyed.
class BodyReader {
public:
    explicit BodyReader(Body body) : body_(std::move(body)), remaining_(body_.size()) {}

    // Fills out as far as the body goes; 0 at the end. Fails when the file cannot be read or has become
    // shorter than a span, so a truncated file never passes for a complete answer.
    Result<size_t> read(std::span<uint8_t> out);

    uint64_t remaining() const { return remaining_; }

private:
    Body body_;
    size_t part_ = 0;
    uint64_t offset_ = 0;  // within the current part
    uint64_t remaining_;
};

// The whole body in memory, for tests and tools.
Result<std::string> read_all(const Body& body);

}  // namespace corvanta::content
