// The Http group: the client table and requests inside the HTTP scope. The port only transports.
#include <algorithm>
#include <array>
#include <cstdio>

#include "bridge/call.hpp"
#include "bridge/commands.hpp"
#include "support/ascii.hpp"
#include "support/percent.hpp"
#include "support/random.hpp"
#include "support/url.hpp"

namespace corvanta::bridge::detail {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Answered when a request names a client id that is not in the table, whether that id was dropped
// or never handed out.
constexpr char kClientGone[] = "http client dropped or not initialized";

// Keeps the members in their JSON order. Every value must be a string, and the first one that is
// not fails the whole map. Repeated names are kept as separate pairs.
Result<Pairs> read_string_map(const json::Value& value) {
    if (!value.IsObject()) return json::invalid_type(value, "a map");
    Pairs out;
    for (const auto& member : value.GetObject()) {
        auto text = json::read_string(member.value);
        if (!text) return text.error();
        out.emplace_back(std::string(member.name.GetString(), member.name.GetStringLength()), std::move(text).value());
    }
    return out;
}

// Whole seconds, or {secs, nanos}.
Result<std::chrono::milliseconds> read_duration(const json::Value& value) {
    // A bare unsigned number is taken as whole seconds. An object needs both secs and nanos.
    // Anything else, including an object whose fields fail to read, yields this single mismatch
    // error rather than the field's own error.
    const Error mismatch{"data did not match any variant of untagged enum Duration"};
    uint64_t secs = 0;
    uint32_t nanos = 0;
    if (value.IsUint64()) {
        secs = value.GetUint64();
    } else if (!value.IsObject() || !json::Fields("Duration")
                                         .required<uint64_t>("secs", secs, json::read_u64)
                                         .required<uint32_t>("nanos", nanos, json::read_u32)
                                         .read(value)) {
        return mismatch;
    }
    // Capping secs keeps secs * 1000 far below the 64-bit limit, so the multiplication cannot
    // wrap.
    constexpr uint64_t kLimit = uint64_t{1} << 40;  // about 35 years: no transport waits longer
    // Sub-millisecond nanos are truncated. For example, {secs: 2, nanos: 1500000} gives 2000 + 1 =
    // 2001 ms, and nanos of 999999 add nothing.
    return std::chrono::milliseconds(std::min(secs, kLimit) * 1000 + nanos / 1000000);
}

// Both fields are optional; an absent field leaves the default value HttpClientOptions was built
// with.
Result<HttpClientOptions> read_client_options(const json::Value& value) {
    HttpClientOptions options;
    auto read = json::Fields("ClientBuilder")
                    .optional<uint32_t>("maxRedirections", options.max_redirections, json::read_u32)
                    .optional<std::chrono::milliseconds>("connectTimeout", options.connect_timeout, read_duration)
                    .read(value);
    if (!read) return read.error();
    return options;
}

// When is_file is false, only text is used. When it is true, the content comes from file_path or
// file_bytes, with an optional Content-Type (mime) and file name.
struct FormPart {
    bool is_file = false;
    std::string text;
    std::optional<std::string> file_path;
    std::vector<uint8_t> file_bytes;
    std::optional<std::string> mime;
    std::optional<std::string> file_name;
};

// A JSON string is a plain text field. An object is a file part whose required "file" member is
// either a path string or bytes. Any failure while reading the object collapses into the one
// mismatch error.
Result<FormPart> read_form_part(const json::Value& value) {
    const Error mismatch{"data did not match any variant of untagged enum FormPart"};
    FormPart part;
    if (value.IsString()) {
        part.text = std::string(value.GetString(), value.GetStringLength());
        return part;
    }
    if (!value.IsObject()) return mismatch;
    part.is_file = true;
    // The reader stores the file content straight into part. The Ok slot it fills is only there
    // because Fields needs a target for each field.
    const json::Reader<Ok> file = [&part](const json::Value& v) -> Result<Ok> {
        if (v.IsString()) {
            part.file_path = std::string(v.GetString(), v.GetStringLength());
            return Ok{};
        }
        auto bytes = json::read_bytes(v);
        if (!bytes) return bytes.error();
        part.file_bytes = std::move(bytes).value();
        return Ok{};
    };
    // Receives the Ok from the file reader; its value is never used.
    Ok ignored;
    if (!json::Fields("FormPart")
             .required<Ok>("file", ignored, file)
             .optional<std::string>("mime", part.mime, json::read_string)
             .optional<std::string>("fileName", part.file_name, json::read_string)
             .read(value))
        return mismatch;
    return part;
}

// Only the members matching kind are filled: form for Form, text for Json and Text, bytes for
// Bytes.
struct Body {
    enum class Kind { Form, Json, Text, Bytes } kind = Kind::Text;
    std::vector<std::pair<std::string, FormPart>> form;
    std::string text;  // Json: the value's text; Text: the text
    std::vector<uint8_t> bytes;
};

// Reads {"type": <variant name>, "payload": <value>}. The checks run in order: missing type, type
// not a string, unknown variant, missing payload. So an unknown name is reported even when payload
// is also absent.
Result<Body> read_body(const json::Value& value) {
    static constexpr std::string_view kKinds[] = {"Form", "Json", "Text", "Bytes"};
    if (!value.IsObject()) return json::invalid_type(value, "adjacently tagged enum Body");
    const auto type = value.FindMember("type");
    if (type == value.MemberEnd()) return json::missing_field("type");
    if (!type->value.IsString()) return json::invalid_type(type->value, "variant identifier");
    const std::string_view name(type->value.GetString(), type->value.GetStringLength());
    const auto payload = value.FindMember("payload");
    if (std::find(std::begin(kKinds), std::end(kKinds), name) == std::end(kKinds))
        return json::unknown_variant(name, kKinds);
    if (payload == value.MemberEnd()) return json::missing_field("payload");
    const json::Value& p = payload->value;
    Body body;
    // The Form payload is a map whose values each go through read_form_part; the parts keep the
    // map's order.
    if (name == "Form") {
        body.kind = Body::Kind::Form;
        if (!p.IsObject()) return json::invalid_type(p, "a map");
        for (const auto& member : p.GetObject()) {
            auto part = read_form_part(member.value);
            if (!part) return part.error();
            body.form.emplace_back(std::string(member.name.GetString(), member.name.GetStringLength()),
                                   std::move(part).value());
        }
    } else if (name == "Json") {
        body.kind = Body::Kind::Json;
        // The payload is stored as serialized text, so any JSON value, not only an object, is sent
        // as the body.
        body.text = to_json(p);
    } else if (name == "Text") {
        body.kind = Body::Kind::Text;
        auto text = json::read_string(p);
        if (!text) return text.error();
        body.text = std::move(text).value();
    } else {
        body.kind = Body::Kind::Bytes;
        auto bytes = json::read_bytes(p);
        if (!bytes) return bytes.error();
        body.bytes = std::move(bytes).value();
    }
    return body;
}

// The numeric values are exactly the numbers accepted from the page.
enum class ResponseType : uint8_t { Json = 1, Text = 2, Binary = 3 };

Result<ResponseType> read_response_type(const json::Value& value) {
    auto number = json::read_u16(value);
    if (!number) return number.error();
    // After read_u16 accepts the number, anything outside 1–3 (for example 0 or 4) is rejected as
    // an invalid value.
    if (*number >= 1 && *number <= 3) return static_cast<ResponseType>(*number);
    return json::invalid_value(value, "a response type: 1 (JSON), 2 (text) or 3 (binary)");
}

// The URL is parsed without a base, so a relative address fails here.
Result<url::Url> read_url(const json::Value& value) {
    auto text = json::read_string(value);
    if (!text) return text.error();
    if (auto parsed = url::parse(*text)) return std::move(*parsed);
    return json::invalid_value(value, "an absolute URL");
}

struct RequestOptions {
    std::string method;
    std::optional<url::Url> url;
    std::optional<Pairs> query;
    std::optional<Pairs> headers;
    std::optional<Body> body;
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<ResponseType> response_type;
};

Result<RequestOptions> read_request_options(const json::Value& value) {
    RequestOptions o;
    url::Url parsed_url = *url::parse("about:blank");
    auto read = json::Fields("HttpRequestBuilder")
                    .required<std::string>("method", o.method, json::read_string)
                    .required<url::Url>("url", parsed_url, read_url)
                    .optional<Pairs>("query", o.query, read_string_map)
                    .optional<Pairs>("headers", o.headers, read_string_map)
                    .optional<Body>("body", o.body, read_body)
                    .optional<std::chrono::milliseconds>("timeout", o.timeout, read_duration)
                    .optional<ResponseType>("responseType", o.response_type, read_response_type)
                    .read(value);
    if (!read) return read.error();
    o.url = std::move(parsed_url);
    return o;
}

// Accepts only letters, digits and the listed symbols, and rejects the empty string. It is used
// for both the method and header names.
bool is_token(std::string_view text) {
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return ascii::is_alnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

// The view is given length 3 so that the NUL is part of the set; a plain literal would stop before
// it. CR, LF and NUL would let a value break out of its header line.
bool is_field_value(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// application/x-www-form-urlencoded (https://url.spec.whatwg.org/#concept-urlencoded-serializer).
void append_urlencoded(std::string& out, std::string_view text) {
    // Letters, digits and *-._ pass through, a space becomes '+', and every other byte, including
    // each byte of a multi-byte UTF-8 character, goes through percent::append_encoded_byte. For
    // example, "a b" becomes "a+b".
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ascii::is_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            percent::append_encoded_byte(out, c);
        }
    }
}

// Writes name=value pairs joined with '&' in list order. An empty list gives an empty string.
std::string urlencoded(const Pairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        if (!out.empty()) out += '&';
        append_urlencoded(out, name);
        out += '=';
        append_urlencoded(out, value);
    }
    return out;
}

// A name inside a multipart header's quotes: the characters that would end or break it are escaped as the
// HTML standard's form encoding does.
std::string multipart_name(std::string_view name) {
    // For example, a name of a"b becomes a%22b. Other characters, including backslashes and
    // non-ASCII bytes, are copied unchanged.
    std::string out;
    for (const char c : name) {
        if (c == '"') {
            out += "%22";
        } else if (c == '\r') {
            out += "%0D";
        } else if (c == '\n') {
            out += "%0A";
        } else {
            out += c;
        }
    }
    return out;
}

// The name is compared case-insensitively, so "content-type" matches "Content-Type".
bool has_header(const HeaderList& headers, std::string_view name) {
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return ascii::iequals(h.first, name); });
}

std::vector<uint8_t> bytes_of(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The request as the transport takes it: method and headers checked, query appended, body encoded.
Result<HttpRequest> build_request(const State& state, RequestOptions& o) {
    HttpRequest request;
    // The token check comes before upper-casing, so a method such as "post" passes and becomes
    // "POST". next_hop relies on that upper-case form when it compares against "POST", "GET" and
    // "HEAD".
    if (!is_token(o.method)) return Error{"invalid HTTP method: " + o.method};
    request.method = ascii::upper(o.method);

    std::string address(o.url->without_query_and_fragment());
    std::optional<std::string> query;
    if (auto q = o.url->query()) query = std::string(*q);
    if (o.query && !o.query->empty()) query = (query && !query->empty() ? *query + "&" : "") + urlencoded(*o.query);
    if (query) address += "?" + *query;
    request.url = std::move(address);

    if (o.headers) {
        // Headers keep the caller's order, and the first invalid name or value fails the whole
        // request.
        for (auto& [name, value] : *o.headers) {
            if (!is_token(name)) return Error{"invalid header name: " + json_string(name)};
            if (!is_field_value(value)) return Error{"invalid header value for " + name};
            request.headers.emplace_back(name, value);
        }
    }
    request.timeout = o.timeout;
    // Without a body, no Content-Type is added.
    if (!o.body) return request;

    Body& body = *o.body;
    std::optional<std::string> content_type;
    switch (body.kind) {
        // Text and Bytes bodies get no Content-Type from here; only Json and Form bodies set one.
        case Body::Kind::Text: request.body = bytes_of(body.text); break;
        case Body::Kind::Bytes: request.body = std::move(body.bytes); break;
        case Body::Kind::Json:
            request.body = bytes_of(body.text);
            content_type = "application/json";
            break;
        case Body::Kind::Form: {
            // A single file part switches the whole form to multipart. Without one, the text
            // fields are URL-encoded like a query string.
            const bool has_file = std::any_of(body.form.begin(), body.form.end(), [](const auto& p) { return p.second.is_file; });
            if (!has_file) {
                Pairs pairs;
                for (const auto& [name, part] : body.form) pairs.emplace_back(name, part.text);
                request.body = bytes_of(urlencoded(pairs));
                content_type = "application/x-www-form-urlencoded";
                break;
            }
            // The boundary is the fixed prefix plus 32 lowercase hex digits from 16 random bytes.
            // If the random source fails, the request is refused rather than built with a
            // predictable boundary.
            std::array<uint8_t, 16> random_bytes{};
            if (!random::fill(random_bytes)) return Error{"failed to draw a multipart boundary"};
            std::string boundary = "----CorvantaFormBoundary";
            static constexpr char kHex[] = "0123456789abcdef";
            for (uint8_t b : random_bytes) {
                boundary += kHex[b >> 4];
                boundary += kHex[b & 15];
            }
            std::string out;
            // Each part is a delimiter line, a Content-Disposition with the escaped name, and for
            // files also a filename and a Content-Type. Then come a blank line, the content and a
            // closing CRLF.
            for (auto& [name, part] : body.form) {
                out += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + multipart_name(name) + "\"";
                if (part.is_file) {
                    // When a path is given, the file read through read_scoped_file replaces any
                    // inline bytes, and a failed read fails the whole request.
                    std::vector<uint8_t> data = std::move(part.file_bytes);
                    if (part.file_path) {
                        auto read = read_scoped_file(state, *part.file_path);
                        if (!read) return read.error();
                        data = std::move(read).value();
                    }
                    // An explicit fileName wins. Otherwise the text after the last '/' of the path
                    // is used, so "dir/a.txt" gives "a.txt", and a path without '/' is used whole
                    // because npos + 1 is 0. With neither, the name is empty.
                    std::string file_name = part.file_name.value_or(
                        part.file_path ? part.file_path->substr(part.file_path->rfind('/') + 1) : std::string());
                    out += "; filename=\"" + multipart_name(file_name) + "\"";
                    const std::string mime = part.mime.value_or("application/octet-stream");
                    // The type goes into a header line, so it must not contain CR, LF or NUL.
                    if (!is_field_value(mime)) return Error{"invalid header value for Content-Type"};
                    out += "\r\nContent-Type: " + mime + "\r\n\r\n";
                    out.append(data.begin(), data.end());
                } else {
                    // Text parts carry no Content-Type of their own.
                    out += "\r\n\r\n" + part.text;
                }
                out += "\r\n";
            }
            // The closing delimiter ends with "--" after the boundary.
            out += "--" + boundary + "--\r\n";
            request.body = bytes_of(out);
            content_type = "multipart/form-data; boundary=" + boundary;
            break;
        }
    }
    // A Content-Type supplied by the caller, in any letter case, takes precedence over the derived
    // one.
    if (content_type && !has_header(request.headers, "content-type"))
        request.headers.emplace_back("Content-Type", *content_type);
    return request;
}

// Builds the object {url, status, headers, rawHeaders, data} that the page receives.
std::string response_json(const HttpResponse& response, ResponseType type) {
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("url");
    write_string(writer, response.url);
    writer.Key("status");
    writer.Uint(response.status);

    // Names in lower case, in first-seen order; repeated fields joined with ", " in `headers`.
    std::vector<std::pair<std::string, std::vector<std::string>>> fields;
    for (const auto& [name, value] : response.headers) {
        const std::string key = ascii::lower(name);
        // For example, "Set-Cookie: a" followed by "set-cookie: b" gives headers {"set-cookie":
        // "a, b"} and rawHeaders {"set-cookie": ["a", "b"]}.
        auto found = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == key; });
        if (found == fields.end()) {
            fields.push_back({key, {value}});
        } else {
            found->second.push_back(value);
        }
    }
    writer.Key("headers");
    writer.StartObject();
    for (const auto& [name, values] : fields) {
        write_string(writer, name);
        std::string joined;
        for (size_t i = 0; i < values.size(); ++i) joined += (i > 0 ? ", " : "") + values[i];
        write_string(writer, joined);
    }
    writer.EndObject();
    writer.Key("rawHeaders");
    writer.StartObject();
    for (const auto& [name, values] : fields) {
        write_string(writer, name);
        writer.StartArray();
        for (const std::string& v : values) write_string(writer, v);
        writer.EndArray();
    }
    writer.EndObject();

    writer.Key("data");
    const std::string_view text(reinterpret_cast<const char*>(response.body.data()), response.body.size());
    std::optional<std::string> json_data;
    // A Json body is parsed and re-serialized before being written raw. A body that does not parse
    // falls through to the text branch instead of failing the request.
    if (type == ResponseType::Json) {
        if (auto parsed = parse_json(text)) json_data = to_json(*parsed);
    }
    if (json_data) {
        writer.RawValue(json_data->data(), json_data->size(), rapidjson::kObjectType);
    } else if (type == ResponseType::Binary) {
        // Binary data goes out as an array of byte values from 0 to 255.
        writer.StartArray();
        for (uint8_t b : response.body) writer.Uint(b);
        writer.EndArray();
    } else {
        // Not JSON after all, or text: the body as text (ill-formed UTF-8 is repaired when answered).
        write_string(writer, text);
    }
    writer.EndObject();
    return text_of(buffer);
}

// An address is allowed when any pattern matches it, so an empty scope allows nothing.
bool in_scope(const State& state, std::string_view address) {
    return std::any_of(state.http_scope.begin(), state.http_scope.end(),
                       [&](const glob::Pattern& p) { return p.matches(address); });
}

Error out_of_scope(std::string_view address) {
    return Error{"url not allowed on the configured scope: " + std::string(address)};
}

// https://fetch.spec.whatwg.org/#redirect-status
bool is_redirect(uint16_t status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}


// Removes every header whose name matches any given name, ignoring letter case.
void remove_headers(HeaderList& headers, std::initializer_list<std::string_view> names) {
    std::erase_if(headers, [&](const auto& h) {
        return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return ascii::iequals(h.first, n); });
    });
}

// A redirect status without a Location header is an answer like any other, as in the Fetch standard.
std::optional<std::string> location_of(const HttpResponse& response) {
    // If several Location headers are present, the first one is used.
    for (const auto& [name, value] : response.headers)
        if (ascii::iequals(name, "location")) return value;
    return std::nullopt;
}

// Fetch's limit on a redirect chain (https://fetch.spec.whatwg.org/#http-redirect-fetch, step 5).
constexpr uint32_t kDefaultRedirectLimit = 20;

// The next request of a redirect chain (https://fetch.spec.whatwg.org/#http-redirect-fetch), or none when the
// response is the answer: not a redirect, or a client that follows none. Every hop is tested against the
// HTTP scope before it is sent, so that a server inside the scope cannot lead the client outside it.
Result<std::optional<HttpRequest>> next_hop(const State& state, const HttpRequest& sent, const HttpResponse& response,
                                            uint32_t followed, std::optional<uint32_t> max_redirections) {
    // With max_redirections set to 0, a redirect response itself becomes the answer. The scope
    // check runs before the scheme and limit checks.
    if (!is_redirect(response.status) || max_redirections == 0u) return std::optional<HttpRequest>();
    const auto location = location_of(response);
    if (!location) return std::optional<HttpRequest>();
    const auto from = url::parse(sent.url);
    // A relative Location is resolved against the URL just sent. If that URL does not parse, the
    // target is empty and the hop fails as an invalid location.
    const auto target = from ? url::parse(*location, *from) : std::nullopt;
    if (!target) return Error{"invalid redirect location: " + *location};
    if (!in_scope(state, target->href())) return out_of_scope(target->href());
    if (target->scheme() != "http" && target->scheme() != "https")
        return Error{"redirect to an address that is not HTTP: " + target->href()};
    const uint32_t limit = max_redirections.value_or(kDefaultRedirectLimit);
    // followed counts the hops already taken, so with the default limit of 20 the 21st redirect
    // fails instead of being sent.
    if (followed >= limit) return Error{"too many redirects: more than " + std::to_string(limit)};

    // The copy keeps the method, headers, body and timeout of the previous hop; only what follows
    // is changed.
    HttpRequest next = sent;
    std::string address(target->without_query_and_fragment());
    if (auto query = target->query()) address += "?" + std::string(*query);
    next.url = std::move(address);
    // Steps 12 and 13: a POST turned into a GET by 301 or 302, anything but GET or HEAD by 303, loses its
    // body and the headers that describe it; credentials stay with the origin they were meant for.
    if (((response.status == 301 || response.status == 302) && sent.method == "POST") ||
        (response.status == 303 && sent.method != "GET" && sent.method != "HEAD")) {
        next.method = "GET";
        next.body.reset();
        remove_headers(next.headers, {"Content-Encoding", "Content-Language", "Content-Location", "Content-Type"});
    }
    // Authorization, Cookie and Proxy-Authorization are also removed when the original URL cannot
    // be parsed.
    if (!from || from->origin() != target->origin())
        remove_headers(next.headers, {"Authorization", "Cookie", "Proxy-Authorization"});
    return std::optional<HttpRequest>(std::move(next));
}

// Sends one hop and, while the answer is a redirect to follow, the next; answers the page with the last.
void send_hops(std::shared_ptr<State> state, State::Client client, HttpRequest request, uint32_t followed,
               ResponseType type, Reply reply) {
    // request is moved into the transport, but next_hop still needs it in the callback, so a
    // shared copy is captured there.
    auto sent = std::make_shared<HttpRequest>(request);
    client.transport->send(std::move(request), [state, client, sent, followed, type,
                                                reply](Result<HttpResponse> response) {
        if (!response) return reply.fail(response.error().message);
        auto next = next_hop(*state, *sent, *response, followed, client.max_redirections);
        if (!next) return reply.fail(next.error().message);
        // Each followed redirect re-enters send_hops with followed + 1. state, client and reply
        // are captured by value, so they stay alive across the asynchronous hops.
        if (*next) return send_hops(state, client, std::move(**next), followed + 1, type, reply);
        auto shared = std::make_shared<HttpResponse>(std::move(response).value());
        // The response is converted to JSON inside a task given to port.spawn, and the reply is
        // then handed back through port.post.
        state->port.spawn([state, reply, type, shared] {
            std::string json = response_json(*shared, type);
            state->port.post([reply, json = std::move(json)] { reply.succeed(json); });
        });
    });
}

// Uses the low 32 bits of a random u64. 0 is never handed out, and up to 16 draws are tried before
// giving up. A failing random source or 16 collisions give no id. The caller holds clients_lock,
// so a check and the following insert cannot race.
std::optional<uint32_t> fresh_client_id(const State& state) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto n = random::u64();
        if (!n) return std::nullopt;
        const auto id = static_cast<uint32_t>(*n);
        if (id != 0 && !state.clients.contains(id)) return id;
    }
    return std::nullopt;
}

}  // namespace

// createClient and dropClient are handled by name. Any other command is read as a request on an
// existing client, checked against the scope, built, and then sent hop by hop in a MainStep.
Outcome run_http(const Invocation& call, std::string_view command, const json::Value& message) {
    const std::shared_ptr<State>& state = call.state;

    if (command == "createClient") {
        std::optional<HttpClientOptions> options;
        if (auto read = json::Fields("CreateClient")
                            .optional<HttpClientOptions>("options", options, read_client_options)
                            .read(message);
            !read)
            return Answer(read.error());
        // The transport is created inside the main step, with the parsed options or the defaults
        // when none were given.
        return MainStep([state, options = options.value_or(HttpClientOptions{})](Reply reply) {
            auto client = state->port.create_http_client(options);
            if (!client) return reply.fail("failed to create an HTTP client");
            // The id is drawn and the client inserted under one lock, so two concurrent creations
            // cannot receive the same id.
            std::lock_guard guard(state->clients_lock);
            const auto id = fresh_client_id(*state);
            if (!id) return reply.fail("failed to draw a client id");
            state->clients.emplace(*id, State::Client{std::move(client), options.max_redirections});
            reply.succeed(json_uint(*id));
        });
    }

    uint32_t client = 0;
    if (command == "dropClient") {
        if (auto read = json::Fields("DropClient").required<uint32_t>("client", client, json::read_u32).read(message);
            !read)
            return Answer(read.error());
        std::lock_guard guard(state->clients_lock);
        // Erasing an unknown id is not an error; the answer is null either way.
        state->clients.erase(client);
        return Answer(json_null());
    }

    RequestOptions options;
    if (auto read = json::Fields("HttpRequest")
                        .required<uint32_t>("client", client, json::read_u32)
                        .required<RequestOptions>("options", options, read_request_options)
                        .read(message);
        !read)
        return Answer(read.error());

    // The scope is checked before the client lookup and body building, so an address outside the
    // scope fails before any form file is read.
    if (!in_scope(*state, options.url->href())) return Answer(out_of_scope(options.url->href()));

    State::Client transport;
    {
        std::lock_guard guard(state->clients_lock);
        const auto found = state->clients.find(client);
        if (found == state->clients.end()) return Answer(Error{kClientGone});
        transport = found->second;
    }
    auto request = build_request(*state, options);
    if (!request) return Answer(request.error());
    // Without a responseType, the body is treated as JSON.
    const ResponseType type = options.response_type.value_or(ResponseType::Json);

    // mutable lets the captured request be moved into send_hops.
    return MainStep([state, transport, request = std::move(request).value(), type](Reply reply) mutable {
        send_hops(state, transport, std::move(request), 0, type, reply);
    });
}

}  // namespace corvanta::bridge::detail
