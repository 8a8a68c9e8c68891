// SHA-256 (FIPS 180-4), used at build time for the content hashes of the asset table and in tests to
// check them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace corvanta {

class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    void update(std::span<const uint8_t> bytes);
    void update(std::string_view text);
    // Pads and returns the digest; the object must not be updated afterwards.
    Digest finish();

    static Digest of(std::span<const uint8_t> bytes);
    static Digest of(std::string_view text);

private:
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> buffer_{};
    size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes hashed so far
};

}  // namespace corvanta
