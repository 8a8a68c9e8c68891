// Builds a small asset table in memory for tests: files compressed like the build step does, optional
// content hashes, and values that can be spoiled to check how lookups treat them.
#pragma once

#include <brotli/encode.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/asset_table.hpp"

namespace corvanta::content::testing {

inline std::string brotli(const std::string& plain) {
    std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 16, '\0');
    size_t size = out.size();
    BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, plain.size(), reinterpret_cast<const uint8_t*>(plain.data()),
                          &size, reinterpret_cast<uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

struct TestTableOptions {
    std::vector<std::string> shared_hashes = {};
    std::map<std::string, std::vector<ContentHash>> document_hashes = {};
    std::set<std::string> truncated = {};  // keys whose stored value loses its last bytes
};

class TestTable {
public:
    using Options = TestTableOptions;

    explicit TestTable(std::map<std::string, std::string> files, Options options = {})
        : files_(std::move(files)), options_(std::move(options)) {
        for (const auto& [key, plain] : files_) {
            std::string stored = brotli(plain);
            if (options_.truncated.count(key) != 0) stored.resize(stored.size() / 2);
            stored_.push_back(std::move(stored));
        }
        size_t i = 0;
        for (const auto& [key, plain] : files_) entries_.push_back({key, stored_[i++], plain.size()});
        for (const std::string& hash : options_.shared_hashes) shared_.push_back({HashKind::Script, hash});
        for (const auto& [key, hashes] : options_.document_hashes) documents_.push_back({key, hashes});
        table_.emplace(entries_, shared_, documents_);
    }

    TestTable(const TestTable&) = delete;
    TestTable& operator=(const TestTable&) = delete;

    const AssetTable& table() const { return *table_; }

private:
    std::map<std::string, std::string> files_;  // sorted by key, as the table needs
    Options options_;
    std::vector<std::string> stored_;
    std::vector<AssetEntry> entries_;
    std::vector<ContentHash> shared_;
    std::vector<DocumentHashes> documents_;
    std::optional<AssetTable> table_;
};

}  // namespace corvanta::content::testing
