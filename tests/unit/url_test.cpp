/*
 * Runs every object row of the WHATWG URL conformance data as its own parameterised test: the base
 * is parsed first, the input is parsed against it, each getter the row lists is compared, and the
 * resulting href must parse to itself again. Rows are loaded once when the suite is instantiated;
 * a file that cannot be read becomes one row carrying load_error, so the run fails visibly instead
 * of holding no tests.
 */
#include "support/url.hpp"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace url = corvanta::url;

namespace {

// One row of the WHATWG URL conformance data (tests/testdata/url/urltestdata.json).
struct Row {
    // Counts only object rows, so each test gets a name that skips the data's comment strings.
    size_t index = 0;  // among the file's objects
    std::string input;
    std::optional<std::string> base;
    bool failure = false;
    // Expected getter values; absent in the file means not checked.
    std::optional<std::string> href, protocol, username, password, host, hostname, port, pathname, search,
        hash, origin;
    std::string load_error;  // set on a single row when the file could not be read
};

// googletest finds this through argument-dependent lookup and uses it to describe a row in failure
// output, showing a missing base as null.
void PrintTo(const Row& row, std::ostream* os) {
    *os << "#" << row.index << " input \"" << row.input << "\" base "
        << (row.base ? "\"" + *row.base + "\"" : std::string("null"));
}

std::vector<Row> load_rows() {
    const std::string file = std::string(CORVANTA_TESTDATA) + "/url/urltestdata.json";
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    // A file that did not open, text that is not JSON, or a top level other than an array all give
    // the single broken row.
    if (!in || doc.HasParseError() || !doc.IsArray()) {
        Row broken;
        broken.load_error = "cannot read " + file;
        return {broken};
    }
    std::vector<Row> rows;
    for (const auto& item : doc.GetArray()) {
        if (!item.IsObject()) continue;  // comments
        Row row;
        row.index = rows.size();
        // Missing members and non-string values, such as a null base, read as empty; the length is
        // taken explicitly so strings holding NUL keep their full length.
        auto text_of = [&](const char* key) -> std::optional<std::string> {
            const auto it = item.FindMember(key);
            if (it == item.MemberEnd() || !it->value.IsString()) return std::nullopt;
            return std::string(it->value.GetString(), it->value.GetStringLength());
        };
        row.input = text_of("input").value_or("");
        row.base = text_of("base");
        const auto failure = item.FindMember("failure");
        // A row expects failure only if its failure member is literally true.
        row.failure = failure != item.MemberEnd() && failure->value.IsTrue();
        row.href = text_of("href");
        row.protocol = text_of("protocol");
        row.username = text_of("username");
        row.password = text_of("password");
        row.host = text_of("host");
        row.hostname = text_of("hostname");
        row.port = text_of("port");
        row.pathname = text_of("pathname");
        row.search = text_of("search");
        row.hash = text_of("hash");
        row.origin = text_of("origin");
        rows.push_back(std::move(row));
    }
    return rows;
}

// Parses from an exact-size heap copy, so that a read past the end is a sanitizer finding.
std::optional<url::Url> parse_copy(const std::string& input, const url::Url* base = nullptr) {
    // new char[0] is valid for an empty input, and the view never points into the caller's string.
    const std::unique_ptr<char[]> copy(new char[input.size()]);
    std::memcpy(copy.get(), input.data(), input.size());
    const std::string_view view(copy.get(), input.size());
    return base != nullptr ? url::parse(view, *base) : url::parse(view);
}

class UrlConformance : public testing::TestWithParam<Row> {};

TEST_P(UrlConformance, MatchesExpectedComponents) {
    const Row& row = GetParam();
    ASSERT_TRUE(row.load_error.empty()) << row.load_error;

    std::optional<url::Url> base;
    if (row.base) {
        base = parse_copy(*row.base);
        if (!base) {
            // Only rows that expect failure may have a base that does not parse.
            EXPECT_TRUE(row.failure) << "base does not parse";
            return;
        }
    }
    const auto parsed = parse_copy(row.input, base ? &*base : nullptr);
    if (row.failure) {
        // googletest builds this message only when the expectation fails, which is exactly when
        // parsed holds a value.
        EXPECT_FALSE(parsed.has_value()) << "parsed as " << parsed->href();
        return;
    }
    ASSERT_TRUE(parsed.has_value()) << "failed to parse";
    const url::Url& u = *parsed;
    auto check = [](const char* getter, const std::optional<std::string>& expected, std::string_view actual) {
        if (expected) {
            EXPECT_EQ(actual, *expected) << getter;
        }
    };
    check("href", row.href, u.href());
    check("protocol", row.protocol, u.protocol());
    check("username", row.username, u.username());
    check("password", row.password, u.password());
    // The WHATWG host getter includes the port while hostname does not, hence host_with_port here.
    check("host", row.host, u.host_with_port());
    check("hostname", row.hostname, u.hostname());
    // Matches the port getter: an empty string when there is no port, else its decimal digits.
    check("port", row.port, u.port() ? std::to_string(*u.port()) : "");
    check("pathname", row.pathname, u.path());
    check("search", row.search, u.search());
    check("hash", row.hash, u.hash());
    check("origin", row.origin, u.origin());

    // The serialisation is a fixed point of the parser.
    const auto again = parse_copy(u.href());
    ASSERT_TRUE(again.has_value()) << "href does not parse again";
    EXPECT_EQ(again->href(), u.href());
}

INSTANTIATE_TEST_SUITE_P(WhatwgData, UrlConformance, testing::ValuesIn(load_rows()),
                         [](const testing::TestParamInfo<Row>& row_info) {
                             return "row" + std::to_string(row_info.param.index);
                         });

}  // namespace
