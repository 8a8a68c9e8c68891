// Content types of local answers: a sniffer for the formats the web view is handed, and the extension
// table that decides when the sniffer recognises nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace corvanta::content {

// The sniffer reads at most this much, like the resource header of
// https://mimesniff.spec.whatwg.org/#read-the-resource-header; callers need read no more.
inline constexpr size_t kSniffedLength = 1445;

// What the leading bytes of a body say about its type. "text/plain" means the text carries no type of its
// own (a byte order mark, a "#!" line), so the caller decides by other means. Nothing when unrecognised.
std::optional<std::string_view> sniff_content_type(std::span<const uint8_t> body_prefix);

// The type for the text after the path's last "." (the whole path when it has none), exact case;
// "text/html" for anything not in the table.
std::string_view content_type_for_extension(std::string_view path);

// A path ending in ".svg" takes its type from the extension; any other takes the sniffed type, or the
// extension's when the sniffer recognises nothing or only plain text.
std::string_view choose_content_type(std::span<const uint8_t> body_prefix, std::string_view path);

}  // namespace corvanta::content
