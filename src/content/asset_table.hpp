// The asset table: static web content compiled into the executable, Brotli-compressed, with the content
// hashes of its scripts. The build step (tools/embed_assets.cpp) generates the one instance returned by
// embedded_assets(); tests build small tables of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace corvanta::content {

// An asset key: "/" followed by the file's path inside the content directory, segments joined by "/".
struct AssetEntry {
    std::string_view key;
    std::string_view stored;  // the file's bytes, Brotli-compressed
    size_t plain_size;        // the file's size before compression
};

enum class HashKind { Script, Style };

// A content hash as a CSP source expression: "'sha256-" + Base64 of the digest + "'".
struct ContentHash {
    HashKind kind;
    std::string_view source;

    bool operator==(const ContentHash&) const = default;
};

// The hashes of one HTML document's script (and style) elements, in document order.
struct DocumentHashes {
    std::string_view key;
    std::span<const ContentHash> hashes;
};

class AssetTable {
public:
    // entries and documents must be sorted by key in byte order, keys unique.
    constexpr AssetTable(std::span<const AssetEntry> entries, std::span<const ContentHash> shared_hashes,
                         std::span<const DocumentHashes> documents)
        : entries_(entries), shared_hashes_(shared_hashes), documents_(documents) {}

    // The stored entry for a key, or nullptr.
    const AssetEntry* find(std::string_view key) const;

    // The decompressed bytes in a fresh buffer; nothing when the key is absent or its value does not
    // decompress to its recorded size.
    std::optional<std::vector<uint8_t>> get(std::string_view key) const;

    // The shared content hashes followed by those of the document under key.
    std::vector<ContentHash> hashes(std::string_view key) const;

    std::span<const AssetEntry> entries() const { return entries_; }

private:
    std::span<const AssetEntry> entries_;
    std::span<const ContentHash> shared_hashes_;
    std::span<const DocumentHashes> documents_;
};

// Decompresses a whole Brotli stream whose decompressed size is known; nothing when the stream is
// malformed, truncated, or decodes to another size.
std::optional<std::vector<uint8_t>> brotli_decompress(std::string_view stored, size_t plain_size);

// The table built from the content directory (generated source in the build folder).
const AssetTable& embedded_assets();

}  // namespace corvanta::content
