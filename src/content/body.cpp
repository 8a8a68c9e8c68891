/*
 * Collects a response body as an ordered list of literal byte strings and spans of one shared
 * read-only file, then streams it out. Body::append adds every length to size_ but stores only
 * non-empty parts, so each pass of the reader's loop moves at least one byte. BodyReader keeps its
 * place as part_ (which part) and offset_ (how far into it); it copies string parts and reads span
 * parts with read_at. read_all drives one reader into a buffer sized from the body's total.
 */
#include "content/body.hpp"

#include <algorithm>
#include <cstring>

namespace corvanta::content {

void Body::append(std::string bytes) {
    size_ += bytes.size();
    if (!bytes.empty()) parts_.emplace_back(std::move(bytes));
}

void Body::append(FileSpan span) {
    size_ += span.length;
    if (span.length > 0) parts_.emplace_back(span);
}

Result<size_t> BodyReader::read(std::span<uint8_t> out) {
    size_t done = 0;
    while (done < out.size() && part_ < body_.parts().size()) {
        const Body::Part& part = body_.parts()[part_];
        std::span<uint8_t> room = out.subspan(done);
        uint64_t length;
        size_t got;
        if (const auto* bytes = std::get_if<std::string>(&part)) {
            length = bytes->size();
            got = static_cast<size_t>(std::min<uint64_t>(room.size(), length - offset_));
            std::memcpy(room.data(), bytes->data() + offset_, got);
        } else {
            const FileSpan& span = std::get<FileSpan>(part);
            if (!body_.file()) return Error{"a file span without a file"};
            length = span.length;
            // Cutting room to what is left of the span keeps the read from running past the span's
            // end in the file.
            room = room.first(static_cast<size_t>(std::min<uint64_t>(room.size(), length - offset_)));
            Result<size_t> n = body_.file()->read_at(span.offset + offset_, room);
            if (!n) return n.error();
            // Failing here rather than looping keeps a file that shrank from spinning forever or
            // passing as complete.
            if (*n == 0) return Error{"the file ended before its answer did"};
            got = *n;
        }
        done += got;
        offset_ += got;
        remaining_ -= got;
        // For example, with parts "ab" and span {10, 3} and a 4-byte out: "ab" is copied and part_
        // becomes 1, then bytes 10 and 11 are read with offset_ 2; the next call starts at byte
        // 12.
        if (offset_ == length) {
            ++part_;
            offset_ = 0;
        }
    }
    return done;
}

Result<std::string> read_all(const Body& body) {
    std::string out(static_cast<size_t>(body.size()), '\0');
    BodyReader reader(body);
    size_t done = 0;
    while (done < out.size()) {
        auto n = reader.read({reinterpret_cast<uint8_t*>(out.data()) + done, out.size() - done});
        if (!n) return n.error();
        // A zero count comes only once the reader has passed the last part.
        if (*n == 0) break;
        done += *n;
    }
    return out;
}

}  // namespace corvanta::content
