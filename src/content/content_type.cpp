#include "content/content_type.hpp"

#include <algorithm>
#include <array>

#include "support/ascii.hpp"

namespace corvanta::content {

namespace {

using Bytes = std::span<const uint8_t>;

bool starts_with(Bytes bytes, std::string_view magic, size_t at = 0) {
    if (bytes.size() < at + magic.size()) return false;
    return std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; });
}

// https://mimesniff.spec.whatwg.org/#signature-for-mp4
bool is_mp4(Bytes bytes) {
    if (bytes.size() < 12) return false;
    size_t box_size = size_t{bytes[0]} << 24 | size_t{bytes[1]} << 16 | size_t{bytes[2]} << 8 | bytes[3];
    if (bytes.size() < box_size || box_size % 4 != 0) return false;
    if (!starts_with(bytes, "ftyp", 4)) return false;
    if (starts_with(bytes, "mp4", 8)) return true;
    // The compatible brands follow the minor version.
    for (size_t at = 16; at + 3 <= box_size; at += 4) {
        if (starts_with(bytes, "mp4", at)) return true;
    }
    return false;
}

// An EBML header whose document type is "webm". The header is short; its DocType element (ID 0x4282)
// holds the text.
bool is_webm(Bytes bytes) {
    if (!starts_with(bytes, "\x1A\x45\xDF\xA3")) return false;
    size_t end = std::min<size_t>(bytes.size(), 64);
    for (size_t at = 4; at + 2 < end; ++at) {
        if (bytes[at] != 0x42 || bytes[at + 1] != 0x82) continue;
        // The size is a variable-length integer; its leading zero bits say how many bytes follow.
        uint8_t first = bytes[at + 2];
        size_t length = 1;
        while (length <= 8 && (first & (0x80 >> (length - 1))) == 0) ++length;
        if (length > 8) return false;
        return starts_with(bytes, "webm", at + 2 + length);
    }
    return false;
}

// An MPEG audio frame header (ISO/IEC 11172-3, 2.4.1.3): sync bits, a defined layer, a usable bitrate and
// sampling rate.
bool is_mp3_frame(Bytes bytes) {
    if (bytes.size() < 4 || bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
    int version = (bytes[1] >> 3) & 3;
    int layer = (bytes[1] >> 1) & 3;
    int bitrate = bytes[2] >> 4;
    int sampling = (bytes[2] >> 2) & 3;
    return version != 1 && layer != 0 && bitrate != 0 && bitrate != 15 && sampling != 3;
}

// https://mimesniff.spec.whatwg.org/#rules-for-identifying-an-unknown-mime-type, the patterns whose
// matches are HTML: after leading whitespace, one of these, letter case ignored, then a space or ">".
constexpr std::array<std::string_view, 17> kHtmlOpenings = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",    "<BODY",   "<BR", "<P",  "<!--",
};

bool matches_ignoring_case(Bytes bytes, size_t at, std::string_view pattern) {
    if (bytes.size() < at + pattern.size()) return false;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (ascii::upper(static_cast<char>(bytes[at + i])) != pattern[i]) return false;
    }
    return true;
}

std::optional<std::string_view> sniff_text(Bytes bytes) {
    size_t at = 0;
    while (at < bytes.size() && ascii::is_whitespace(bytes[at])) ++at;
    for (std::string_view opening : kHtmlOpenings) {
        if (!matches_ignoring_case(bytes, at, opening)) continue;
        size_t next = at + opening.size();
        if (next < bytes.size() && (bytes[next] == ' ' || bytes[next] == '>')) return "text/html";
    }
    if (starts_with(bytes, "<?xml", at)) return "text/xml";
    return std::nullopt;
}

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const uint8_t> body_prefix) {
    Bytes b = body_prefix.first(std::min(body_prefix.size(), kSniffedLength));

    // Pictures.
    if (starts_with(b, "\x89PNG\r\n\x1A\n")) return "image/png";
    if (starts_with(b, "\xFF\xD8\xFF")) return "image/jpeg";
    if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return "image/gif";
    if (starts_with(b, "RIFF") && starts_with(b, "WEBPVP", 8)) return "image/webp";
    // "BM", the file size, then two reserved fields that are zero; the check on them keeps text that
    // happens to begin with "BM" from passing as a picture.
    if (starts_with(b, "BM") && starts_with(b, std::string_view("\0\0\0\0", 4), 6)) return "image/bmp";
    if (starts_with(b, std::string_view("\0\0\1\0", 4)) || starts_with(b, std::string_view("\0\0\2\0", 4))) {
        return "image/vnd.microsoft.icon";
    }

    // Documents and archives.
    if (starts_with(b, "%PDF-")) return "application/pdf";
    if (starts_with(b, "PK\x03\x04")) return "application/zip";
    if (starts_with(b, "\x1F\x8B\x08")) return "application/gzip";

    // Fonts.
    if (starts_with(b, "wOFF") || starts_with(b, "wOF2")) return "application/font-woff";
    if (starts_with(b, std::string_view("\0\1\0\0", 4)) || starts_with(b, "OTTO")) {
        return "application/font-sfnt";
    }

    // Audio and video.
    if (is_mp4(b)) return "video/mp4";
    if (is_webm(b)) return "video/webm";
    if (starts_with(b, "ID3") || is_mp3_frame(b)) return "audio/mpeg";
    if (starts_with(b, std::string_view("OggS\0", 5))) return "application/ogg";
    if (starts_with(b, "RIFF") && starts_with(b, "WAVE", 8)) return "audio/wav";

    // Text that names no type of its own: a byte order mark, or a script's "#!" line (a JavaScript module
    // may begin with one, and must keep the type its extension gives).
    if (starts_with(b, "\xEF\xBB\xBF") || starts_with(b, "\xFE\xFF") || starts_with(b, "\xFF\xFE")) {
        return "text/plain";
    }
    if (starts_with(b, "#!")) return "text/plain";

    return sniff_text(b);
}

std::string_view content_type_for_extension(std::string_view path) {
    size_t dot = path.rfind('.');
    std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
    struct Row {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Row kTable[] = {
        {"bin", "application/octet-stream"},
        {"css", "text/css"},
        {"less", "text/css"},
        {"sass", "text/css"},
        {"styl", "text/css"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"json", "application/json"},
        {"jsonld", "application/ld+json"},
        {"mp4", "video/mp4"},
        {"rtf", "application/rtf"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
    };
    for (const Row& row : kTable) {
        if (row.extension == extension) return row.type;
    }
    return "text/html";
}

std::string_view choose_content_type(std::span<const uint8_t> body_prefix, std::string_view path) {
    if (path.ends_with(".svg")) return content_type_for_extension(path);
    std::optional<std::string_view> sniffed = sniff_content_type(body_prefix);
    if (!sniffed || *sniffed == "text/plain") return content_type_for_extension(path);
    return *sniffed;
}

}  // namespace corvanta::content
