// Build step: compiles the content directory into the asset table.
//
//   embed_assets <content directory> <output .cpp>
//
// Every file becomes an entry keyed by "/" + its path inside the directory, its bytes Brotli-compressed.
// Beside the entries it writes the content hashes: one shared script hash per ".js" file (over its bytes
// as stored), and per ".html" document one script hash per script element in document order (over the
// element's text exactly as written; an element that only names a source hashes the empty text). Keys
// are sorted in byte order so that lookups are a binary search.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/base64.hpp"
#include "support/sha256.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kQuality = 11;
constexpr int kWindow = 22;

struct File {
    std::string key;
    std::string plain;
    std::string stored;
};

bool read_file(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

bool compress(const std::string& plain, std::string& out) {
    size_t size = BrotliEncoderMaxCompressedSize(plain.size());
    if (size == 0) size = plain.size() + 1024;  // the bound overflowed or the input is empty
    out.resize(size);
    if (!BrotliEncoderCompress(kQuality, kWindow, BROTLI_MODE_GENERIC, plain.size(),
                               reinterpret_cast<const uint8_t*>(plain.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        return false;
    }
    out.resize(size);
    return true;
}

std::string hash_source(std::string_view text) {
    auto digest = corvanta::Sha256::of(text);
    return "'sha256-" + corvanta::base64::encode(digest) + "'";
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether text at `at` is `tag` (given in lower case), letter case ignored, followed by a character that
// ends a tag name.
bool tag_at(std::string_view text, size_t at, std::string_view tag) {
    if (text.size() < at + tag.size() + 1) return false;
    for (size_t i = 0; i < tag.size(); ++i) {
        if (lower(text[at + i]) != tag[i]) return false;
    }
    char next = text[at + tag.size()];
    return next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f' || next == '/' || next == '>';
}

// The end of the start tag that opens at `at` (the index after its ">"), attribute values in quotes
// skipped; npos when it does not close.
size_t start_tag_end(std::string_view text, size_t at) {
    char quote = 0;
    for (size_t i = at; i < text.size(); ++i) {
        char c = text[i];
        if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The text of every script element in document order. Comments are skipped; a script's text runs to the
// first "</script" (letter case ignored), as the HTML tokenizer ends script data there.
bool script_texts(std::string_view html, std::vector<std::string_view>& out, std::string& error) {
    size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (html.substr(i, 4) == "<!--") {
            size_t end = html.find("-->", i + 4);
            if (end == std::string_view::npos) return true;
            i = end + 3;
            continue;
        }
        if (!tag_at(html, i + 1, "script")) {
            ++i;
            continue;
        }
        size_t body = start_tag_end(html, i);
        if (body == std::string_view::npos) {
            error = "a <script> start tag does not close";
            return false;
        }
        size_t close = body;
        while ((close = html.find("</", close)) != std::string_view::npos && !tag_at(html, close + 2, "script")) {
            close += 2;
        }
        if (close == std::string_view::npos) {
            error = "a <script> element has no end tag";
            return false;
        }
        out.push_back(html.substr(body, close - body));
        i = close + 2;
    }
    return true;
}

// A C++ string literal of the bytes: printable ASCII as is, everything else as three-digit octal escapes
// (which, unlike hex escapes, never swallow a following digit).
void write_literal(std::ostream& out, std::string_view bytes) {
    constexpr size_t kLine = 100;
    size_t column = 0;
    out << '"';
    for (char ch : bytes) {
        auto c = static_cast<unsigned char>(ch);
        if (column >= kLine) {
            out << "\"\n    \"";
            column = 0;
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out << ch;
            column += 1;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out << escape;
            column += 4;
        }
    }
    out << '"';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: embed_assets <content directory> <output .cpp>\n";
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path output = argv[2];

    std::vector<File> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        File file;
        file.key = "/" + it->path().lexically_relative(root).generic_string();
        if (!read_file(it->path(), file.plain)) {
            std::cerr << "embed_assets: cannot read " << it->path() << "\n";
            return 1;
        }
        files.push_back(std::move(file));
    }
    if (ec) {
        std::cerr << "embed_assets: cannot walk " << root << ": " << ec.message() << "\n";
        return 1;
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });

    std::vector<std::string> shared;
    std::vector<std::pair<std::string, std::vector<std::string>>> documents;
    for (File& file : files) {
        if (!compress(file.plain, file.stored)) {
            std::cerr << "embed_assets: compressing " << file.key << " failed\n";
            return 1;
        }
        if (file.key.ends_with(".js")) shared.push_back(hash_source(file.plain));
        if (file.key.ends_with(".html")) {
            std::vector<std::string_view> texts;
            std::string error;
            if (!script_texts(file.plain, texts, error)) {
                std::cerr << "embed_assets: " << file.key << ": " << error << "\n";
                return 1;
            }
            std::vector<std::string> hashes;
            for (std::string_view text : texts) hashes.push_back(hash_source(text));
            documents.emplace_back(file.key, std::move(hashes));
        }
    }

    std::ostringstream out;
    out << "// Generated by embed_assets from the content directory; do not edit.\n"
           "#include \"content/asset_table.hpp\"\n\n"
           "namespace corvanta::content {\n\nnamespace {\n\n";
    for (size_t i = 0; i < files.size(); ++i) {
        out << "// " << files[i].key << ": " << files[i].plain.size() << " bytes, stored in "
            << files[i].stored.size() << "\nconstexpr char kStored" << i << "[] =\n    ";
        write_literal(out, files[i].stored);
        out << ";\n\n";
    }
    if (!files.empty()) {
        out << "constexpr AssetEntry kEntries[] = {\n";
        for (size_t i = 0; i < files.size(); ++i) {
            out << "    {";
            write_literal(out, files[i].key);
            out << ", {kStored" << i << ", sizeof kStored" << i << " - 1}, " << files[i].plain.size() << "},\n";
        }
        out << "};\n\n";
    }

    auto write_hashes = [&](std::string_view name, const std::vector<std::string>& hashes) {
        if (hashes.empty()) return;
        out << "constexpr ContentHash " << name << "[] = {\n";
        for (const std::string& hash : hashes) out << "    {HashKind::Script, \"" << hash << "\"},\n";
        out << "};\n\n";
    };
    write_hashes("kShared", shared);
    for (size_t i = 0; i < documents.size(); ++i) write_hashes("kDocument" + std::to_string(i), documents[i].second);

    std::string documents_span = "{}";
    if (!documents.empty()) {
        out << "constexpr DocumentHashes kDocuments[] = {\n";
        for (size_t i = 0; i < documents.size(); ++i) {
            out << "    {";
            write_literal(out, documents[i].first);
            out << ", ";
            if (documents[i].second.empty()) {
                out << "{}";
            } else {
                out << "kDocument" << i;
            }
            out << "},\n";
        }
        out << "};\n\n";
        documents_span = "kDocuments";
    }
    out << "constinit const AssetTable kTable{" << (files.empty() ? "{}" : "kEntries") << ", " << (shared.empty() ? "{}" : "kShared") << ", "
        << documents_span << "};\n\n}  // namespace\n\nconst AssetTable& embedded_assets() { return kTable; }\n\n"
        << "}  // namespace corvanta::content\n";

    // Written whole and renamed, so an interrupted build leaves no half file behind.
    fs::path temporary = output;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        if (!file.flush()) {
            std::cerr << "embed_assets: cannot write " << temporary << "\n";
            return 1;
        }
    }
    fs::rename(temporary, output, ec);
    if (ec) {
        std::cerr << "embed_assets: cannot write " << output << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}
