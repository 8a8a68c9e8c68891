#include "content/asset_protocol.hpp"

#include <algorithm>
#include <memory>
#include <span>

#include "content/byte_range.hpp"
#include "content/content_type.hpp"
#include "platform/no_follow.hpp"
#include "support/percent.hpp"
#include "support/random.hpp"
#include "support/url.hpp"

namespace corvanta::content {

namespace {

// The path is taken as a Windows path, so both separators split it.
bool has_parent_component(std::string_view path) {
    while (true) {
        const size_t end = path.find_first_of("/\\");
        if (path.substr(0, end) == "..") return true;
        if (end == std::string_view::npos) return false;
        path.remove_prefix(end + 1);
    }
}

// What a header value must be for its text to be read at all: visible ASCII, spaces and tabs.
bool is_plain_visible_text(std::string_view value) {
    return std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
}

AssetResponse bare(int status) {
    AssetResponse response;
    response.status = status;
    response.reason = std::string(reason_phrase(status));
    return response;
}

AssetResponse not_satisfiable(uint64_t length) {
    AssetResponse response = bare(416);
    response.headers.emplace_back("content-range", "bytes */" + std::to_string(length));
    return response;
}

std::string content_range(const ByteRange& range, uint64_t length) {
    return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" + std::to_string(length);
}

// 30 bytes from the secure source, each in lowercase hex without leading zeros.
Result<std::string> multipart_boundary() {
    uint8_t bytes[30];
    if (!random::fill(bytes)) return Error{"the random source failed"};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string boundary;
    for (uint8_t b : bytes) {
        if (b >= 0x10) boundary += kDigits[b >> 4];
        boundary += kDigits[b & 0x0f];
    }
    return boundary;
}

// A file that an answer reads, and what is known of it beforehand.
struct Opened {
    std::shared_ptr<const file::ReadOnlyFile> file;
    std::string literal;               // the path it was opened by as written, which RecentFiles may keep
    std::optional<std::string> type;   // the type its first bytes gave, when a recent answer sniffed them
};

// The file at path when the scope allows it; none when it refuses. The scope checks the resolved form
// (every link followed), and that same form is opened without following any link, so a link swapped into
// the path in between makes the open fail instead of leading it elsewhere. Only a regular file is opened: a
// FIFO or a device in the scope must not hang or stream the request.
//
// A path that holds no link is its own resolved form: opened as written without following any link, it
// has the verdict on its written form, and the disk is not asked for its resolved name first. Such a file
// may be one that a recent answer opened, while the path still names it unchanged. Every other path takes
// the long way.
std::optional<Result<Opened>> open_allowed(const platform::PathScope& scope, const std::string& path,
                                           RecentFiles* recent) {
    if (std::optional<std::string> literal = scope.allowed_if_canonical(path)) {
        if (recent) {
            if (const RecentFiles::Kept* kept = recent->find(path, RecentFiles::Clock::now())) {
                return Result<Opened>(Opened{kept->file, std::string(), kept->type});
            }
        }
        if (auto fd = no_follow::open(*literal, file::ReadOnlyFile::kOpenFlags)) {
            Result<file::ReadOnlyFile> file = file::ReadOnlyFile::adopt_regular(std::move(fd).value(), *literal);
            if (!file) return Result<Opened>(file.error());
            return Result<Opened>(Opened{std::make_shared<const file::ReadOnlyFile>(std::move(file).value()),
                                         std::move(*literal), std::nullopt});
        }
    }
    const std::optional<std::string> resolved = scope.allowed_form(path);
    if (!resolved) return std::nullopt;
    Result<file::ReadOnlyFile> file = file::ReadOnlyFile::open_regular(*resolved);
    if (!file) return Result<Opened>(file.error());
    return Result<Opened>(Opened{std::make_shared<const file::ReadOnlyFile>(std::move(file).value()), std::string(),
                                 std::nullopt});
}

}  // namespace

std::string asset_address(std::string_view path, bool plain_http, Platform platform) {
    const std::string origin = platform == Platform::Windows
                                   ? std::string(plain_http ? "http://" : "https://") + std::string(kAssetScheme) + ".localhost"
                                   : std::string(kAssetScheme) + "://localhost";
    return origin + "/" + percent::encode_uri_component(path);
}

std::string asset_request_filter(bool plain_http) { return windows_request_filter(kAssetScheme, plain_http); }

std::string asset_rewrite(std::string_view url, bool plain_http) { return windows_rewrite(url, kAssetScheme, plain_http); }

bool asset_requester_is_local(const AssetRequester& requester, const LocalAddress& local) {
    if (!requester.origin && !requester.referer) return local.contains(requester.top_document);
    return (!requester.origin || local.contains(*requester.origin)) &&
           (!requester.referer || local.contains(*requester.referer));
}

AssetRequestHandler::AssetRequestHandler(const platform::PathScope& scope, std::string window_origin,
                                         RecentFiles* recent)
    : scope_(scope), window_origin_(std::move(window_origin)), recent_(recent) {}

Result<AssetResponse> AssetRequestHandler::handle(const AssetRequester& requester, const LocalAddress& local,
                                                  std::string_view url, std::optional<std::string_view> range) const {
    if (!asset_requester_is_local(requester, local)) return bare(403);
    return handle(url, range);
}

Result<AssetResponse> AssetRequestHandler::handle(std::string_view url_text, std::optional<std::string_view> range) const {
    // The URL rules resolve dot segments of the path here, before anything is decoded.
    const std::optional<url::Url> url = url::parse(url_text);
    if (!url) return Error{"not a URL: " + std::string(url_text)};

    // Any host other than localhost leaves an empty path, which no scope allows.
    static const std::string prefix = std::string(kAssetScheme) + "://localhost/";
    const std::string_view head = url->without_query_and_fragment();
    const std::string_view raw_path = head.starts_with(prefix) ? head.substr(prefix.size()) : std::string_view();
    const std::string path = percent::decode_utf8(raw_path);

    // An encoded ".." survives the URL rules; refuse it before the scope resolves it into the scope.
    if (has_parent_component(path)) return bare(403);

    std::optional<Result<Opened>> opened = open_allowed(scope_, path, recent_);
    if (!opened) return bare(403);
    if (!*opened) return opened->error();
    const std::shared_ptr<const file::ReadOnlyFile> file = (*opened)->file;
    const uint64_t length = file->size();

    // The leading bytes, unless a recent answer sniffed this very file: for the type, and the whole body of
    // a file that fits in them, which is then served from them.
    uint8_t prefix_bytes[kSniffedLength];
    std::span<uint8_t> leading;
    const bool sniffed_before = (*opened)->type.has_value();
    std::string type;
    if (sniffed_before) {
        type = std::move(*(*opened)->type);
    } else {
        leading = std::span<uint8_t>(prefix_bytes, static_cast<size_t>(std::min<uint64_t>(length, kSniffedLength)));
        Result<size_t> read = file->read_at(0, leading);
        if (!read) return read.error();
        if (*read != leading.size()) return Error{"the file shrank while it was read: " + path};
        type = std::string(choose_content_type(leading, path));
        if (recent_ && !(*opened)->literal.empty()) {
            recent_->keep({path, std::move((*opened)->literal), file, type, RecentFiles::Clock::now()});
        }
    }

    const bool in_memory = !sniffed_before && leading.size() == length;
    AssetResponse response;
    if (!in_memory) response.body = Body(file);
    auto append = [&](uint64_t first, uint64_t count) {
        if (in_memory) {
            const auto part = leading.subspan(static_cast<size_t>(first), static_cast<size_t>(count));
            response.body.append(std::string(part.begin(), part.end()));
        } else {
            response.body.append(FileSpan{first, count});
        }
    };
    response.headers.emplace_back("Access-Control-Allow-Origin", window_origin_);
    response.headers.emplace_back("content-type", type);

    auto whole_file = [&]() -> AssetResponse {
        response.status = 200;
        response.reason = std::string(reason_phrase(200));
        response.headers.emplace_back("content-length", std::to_string(length));
        append(0, length);
        return std::move(response);
    };
    if (!range || !is_plain_visible_text(*range)) return whole_file();

    const std::optional<std::vector<ByteRange>> ranges = parse_byte_ranges(*range, length);
    if (!ranges) return not_satisfiable(length);

    auto partial = [&] {
        response.headers.emplace_back("accept-ranges", "bytes");
        response.status = 206;
        response.reason = std::string(reason_phrase(206));
    };

    if (ranges->size() == 1) {
        ByteRange part = ranges->front();
        if (!is_satisfiable(part, length)) return not_satisfiable(length);
        part.last = part.first + std::min(part.last - part.first, kMaxRangeLength - 1);
        partial();
        response.headers.emplace_back("content-range", content_range(part, length));
        response.headers.emplace_back("content-length", std::to_string(part.length()));
        append(part.first, part.length());
        return response;
    }

    std::vector<ByteRange> kept;
    for (ByteRange part : *ranges) {
        if (!is_satisfiable(part, length)) continue;
        part.last = part.first + std::min(part.last - part.first, kMaxRangeLength - 1);
        kept.push_back(part);
    }
    // Past the bound the Range header is ignored: the whole file, streamed like any other answer.
    const std::optional<std::vector<ByteRange>> parts = multipart_ranges(std::move(kept), kMaxRangeLength, kMaxRangeParts);
    if (!parts) return whole_file();
    partial();

    Result<std::string> boundary = multipart_boundary();
    if (!boundary) return boundary.error();
    response.headers[1].second = "multipart/byteranges; boundary=" + *boundary;
    for (const ByteRange& part : *parts) {
        response.body.append("\r\n--" + *boundary + "\r\ncontent-type: " + type + "\r\ncontent-range: " +
                             content_range(part, length) + "\r\n\r\n");
        append(part.first, part.length());
    }
    response.body.append("\r\n--" + *boundary + "--\r\n");
    return response;
}

}  // namespace corvanta::content
