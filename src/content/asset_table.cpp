#include "content/asset_table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <memory>

namespace corvanta::content {

namespace {

template <typename T>
const T* find_by_key(std::span<const T> sorted, std::string_view key) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), key,
                               [](const T& item, std::string_view k) { return item.key < k; });
    if (it == sorted.end() || it->key != key) return nullptr;
    return &*it;
}

}  // namespace

std::optional<std::vector<uint8_t>> brotli_decompress(std::string_view stored, size_t plain_size) {
    // One call into a buffer of the recorded size. Streaming through 4096-byte buffers is as fast only when
    // the body is reserved to that size anyway, and half as slow again when it grows as it goes
    // (bench/local_origin_bench.cpp).
    std::vector<uint8_t> out(plain_size);
    size_t decoded = plain_size;
    // The decoder does not accept a null output pointer, even for an empty result.
    uint8_t spare = 0;
    uint8_t* target = plain_size > 0 ? out.data() : &spare;
    BrotliDecoderResult result = BrotliDecoderDecompress(
        stored.size(), reinterpret_cast<const uint8_t*>(stored.data()), &decoded, target);
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != plain_size) return std::nullopt;
    return out;
}

const AssetEntry* AssetTable::find(std::string_view key) const { return find_by_key(entries_, key); }

std::optional<std::vector<uint8_t>> AssetTable::get(std::string_view key) const {
    const AssetEntry* entry = find(key);
    if (entry == nullptr) return std::nullopt;
    return brotli_decompress(entry->stored, entry->plain_size);
}

std::vector<ContentHash> AssetTable::hashes(std::string_view key) const {
    std::vector<ContentHash> out(shared_hashes_.begin(), shared_hashes_.end());
    if (const DocumentHashes* document = find_by_key(documents_, key)) {
        out.insert(out.end(), document->hashes.begin(), document->hashes.end());
    }
    return out;
}

}  // namespace corvanta::content
