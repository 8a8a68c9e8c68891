// Reads the compiled Windows resources (.res) back and checks them value by value. Format:
// https://learn.microsoft.com/windows/win32/menurc/resourceheader, .../vs-versioninfo,
// .../vs-fixedfileinfo, .../stringfileinfo, .../varfileinfo, .../newheader, .../resdir.
#include "app/window_icon.hpp"

#include "image_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using corvanta::Error;
using corvanta::Result;
using corvanta::test::IcoEntry;
using corvanta::test::read_file;
using Bytes = std::vector<std::uint8_t>;

// Ordinals for resource types and language ids, compared with the ordinals and LanguageId read
// from each record.
constexpr std::uint16_t kRtIcon = 3;
constexpr std::uint16_t kRtGroupIcon = 14;
constexpr std::uint16_t kRtVersion = 16;
constexpr std::uint16_t kRtManifest = 24;
constexpr std::uint16_t kEnglishUs = 1033;
constexpr std::uint16_t kNeutral = 0;

// Little-endian: the low byte comes first. The bytes are promoted to int before the shift, so
// nothing is lost. The span's operator[] does no range check, so callers must have checked that at
// + 1 lies inside b.
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Built from two 16-bit reads, the low half first: bytes 01 02 03 04 give 0x04030201.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(le16(b, at)) | static_cast<std::uint32_t>(le16(b, at + 2)) << 16;
}

// Rounds up to the next multiple of 4: 5 becomes 8, and 8 stays 8.
std::size_t align4(std::size_t at) { return (at + 3) & ~std::size_t{3}; }

// UTF-16 code units shown as ASCII; anything else turns into '?' so that it cannot compare equal.
std::string narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Reads a NUL-terminated UTF-16 string at `at`; moves `at` past the terminator.
Result<std::u16string> read_wide(std::span<const std::uint8_t> b, std::size_t& at, std::size_t end) {
    std::u16string text;
    while (true) {
        // Every read is bounded by end rather than by the span's size, so a string can never run
        // into the next field. On failure, at is left wherever the scan stopped.
        if (at + 2 > end) return Error{"unterminated UTF-16 string"};
        char16_t c = le16(b, at);
        at += 2;
        // The terminator is consumed but not stored.
        if (c == 0) return text;
        text.push_back(c);
    }
}

// A resource type or name: an ordinal, or a string.
struct ResId {
    // Set only for the 0xFFFF form; then name stays empty. For a string id, ordinal is empty and
    // name holds the text.
    std::optional<std::uint16_t> ordinal;
    std::u16string name;
};

Result<ResId> read_res_id(std::span<const std::uint8_t> b, std::size_t& at, std::size_t end) {
    // Four bytes is the size of the ordinal form; a string id is bounded word by word inside
    // read_wide instead.
    if (at + 4 > end) return Error{"resource header too short"};
    if (le16(b, at) == 0xFFFF) {
        ResId id{le16(b, at + 2), {}};
        at += 4;
        return id;
    }
    auto name = read_wide(b, at, end);
    if (!name) return name.error();
    return ResId{std::nullopt, *name};
}

// data is copied out of the file's bytes, so a Resource stays valid after the buffer it was read
// from is gone.
struct Resource {
    ResId type;
    ResId name;
    std::uint16_t language = 0;
    Bytes data;
};

// A .res file is a sequence of RESOURCEHEADER + data records, each padded to 32 bits; the first record is
// an empty one that marks the file as 32-bit.
Result<std::vector<Resource>> read_res(std::span<const std::uint8_t> file) {
    std::vector<Resource> resources;
    std::size_t at = 0;
    bool first = true;
    while (at < file.size()) {
        // 32 bytes is the smallest header: two size words, two ordinal ids of 4 bytes each, and
        // the 16 trailing bytes.
        if (file.size() - at < 32) return Error{"record header runs past the end at " + std::to_string(at)};
        const std::size_t data_size = le32(file, at);
        const std::size_t header_size = le32(file, at + 4);
        // The checks run left to right, so header_size is known to fit before it is subtracted for
        // the data check, and the subtraction cannot wrap.
        if (header_size < 32 || header_size % 4 != 0 || header_size > file.size() - at ||
            data_size > file.size() - at - header_size) {
            return Error{"record sizes out of range at " + std::to_string(at)};
        }
        const std::size_t header_end = at + header_size;
        // Skips DataSize and HeaderSize.
        std::size_t p = at + 8;
        auto type = read_res_id(file, p, header_end);
        if (!type) return type.error();
        auto name = read_res_id(file, p, header_end);
        if (!name) return name.error();
        // A string id can end on a 2-byte boundary, so the fixed tail starts at the next 4-byte
        // boundary.
        p = align4(p);
        // DataVersion, MemoryFlags, LanguageId, Version, Characteristics.
        if (p + 16 != header_end) return Error{"record header length does not add up at " + std::to_string(at)};
        // LanguageId sits after DataVersion (4 bytes) and MemoryFlags (2 bytes).
        const std::uint16_t language = le16(file, p + 6);
        auto data = file.subspan(header_end, data_size);
        if (first) {
            // A named type or name has no ordinal, and an empty optional compares unequal to 0, so
            // it fails this check too.
            if (data_size != 0 || type->ordinal != 0 || name->ordinal != 0) return Error{"no 32-bit marker"};
            first = false;
        } else {
            resources.push_back(Resource{*type, *name, language, Bytes(data.begin(), data.end())});
        }
        // The next record starts where this one's data ends, rounded up: a header ending at 64
        // with 5 data bytes puts the next record at 72. If that lands past the end, the loop
        // simply stops.
        at = align4(header_end + data_size);
    }
    // Input of zero bytes never enters the loop, so it has no marker record and is rejected.
    if (first) return Error{"empty file"};
    return resources;
}

// One node of the VS_VERSIONINFO tree: wLength, wValueLength, wType, szKey, padding, Value, padding,
// Children. Offsets are aligned relative to the start of the resource data, which is itself aligned.
struct VersionNode {
    std::u16string key;
    std::uint16_t type = 0;  // 1 text, 0 binary
    // Counted in 16-bit words for text nodes and in bytes for binary ones (see read_version_node).
    std::uint16_t value_length = 0;
    Bytes value;
    std::vector<VersionNode> children;

    // Joins byte pairs into UTF-16 units and ignores an odd last byte. It drops trailing NULs so
    // that "1.0.0" compares without its terminator, then narrows the result.
    std::string text() const {
        std::u16string chars;
        for (std::size_t i = 0; i + 1 < value.size(); i += 2) chars.push_back(le16(value, i));
        while (!chars.empty() && chars.back() == 0) chars.pop_back();
        return narrow(chars);
    }
};

// limit is the parent's end, so a child can never claim bytes beyond its parent.
Result<VersionNode> read_version_node(std::span<const std::uint8_t> b, std::size_t at, std::size_t limit) {
    if (at + 6 > limit) return Error{"version node header runs past its parent"};
    const std::size_t length = le16(b, at);
    const std::size_t end = at + length;
    // wLength covers the whole node: header, key, value and children. Below 6 bytes not even the
    // header fits.
    if (length < 6 || end > limit) return Error{"version node length out of range at " + std::to_string(at)};
    VersionNode node;
    node.value_length = le16(b, at + 2);
    node.type = le16(b, at + 4);
    std::size_t p = at + 6;
    auto key = read_wide(b, p, end);
    if (!key) return key.error();
    node.key = *key;
    p = align4(p);
    // A text node with value_length 6 holds 12 bytes.
    const std::size_t value_bytes = node.type == 1 ? std::size_t{node.value_length} * 2 : node.value_length;
    if (value_bytes > 0) {
        if (p + value_bytes > end) return Error{"version value runs past its node: " + narrow(node.key)};
        node.value.assign(b.begin() + static_cast<std::ptrdiff_t>(p),
                          b.begin() + static_cast<std::ptrdiff_t>(p + value_bytes));
        p += value_bytes;
    }
    // Each child starts on a 4-byte boundary, and p moves on by the child's own wLength. Lengths
    // under 6 are rejected, so every pass moves p forward.
    for (p = align4(p); p < end; p = align4(p)) {
        auto child = read_version_node(b, p, end);
        if (!child) return child.error();
        p += le16(b, p);
        node.children.push_back(std::move(*child));
    }
    return node;
}

// Child keys in document order, so comparing them checks both presence and order.
std::vector<std::string> keys_of(const VersionNode& node) {
    std::vector<std::string> keys;
    for (const VersionNode& child : node.children) keys.push_back(narrow(child.key));
    return keys;
}

class Resources : public ::testing::Test {
protected:
    // The compiled .res is parsed once per test. A failed ASSERT here skips the test body.
    void SetUp() override {
        auto file = read_file(CORVANTA_RESOURCES_RES);
        ASSERT_TRUE(file.ok()) << file.error().message;
        auto parsed = read_res(*file);
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        resources_ = std::move(*parsed);
    }

    // The one resource of this type and name, in any language.
    const Resource* find(std::uint16_t type, std::uint16_t name) const {
        // Reports a duplicate as a non-fatal failure and returns the last match. It returns
        // nullptr when nothing matches.
        const Resource* found = nullptr;
        for (const Resource& r : resources_) {
            if (r.type.ordinal == type && r.name.ordinal == name) {
                if (found) ADD_FAILURE() << "resource " << type << "/" << name << " appears twice";
                found = &r;
            }
        }
        return found;
    }

    std::vector<Resource> resources_;
};

// Every type and name must be an ordinal. The multiset then fixes the exact count of each type:
// six icons, one group, one version and one manifest, and nothing else.
TEST_F(Resources, HoldVersionIconGroupManifestAndTheGroupsIconsOnly) {
    std::multiset<std::uint16_t> types;
    for (const Resource& r : resources_) {
        ASSERT_TRUE(r.type.ordinal.has_value()) << "named type " << narrow(r.type.name);
        ASSERT_TRUE(r.name.ordinal.has_value()) << "named resource " << narrow(r.name.name);
        types.insert(*r.type.ordinal);
    }
    EXPECT_EQ(types, (std::multiset<std::uint16_t>{kRtIcon, kRtIcon, kRtIcon, kRtIcon, kRtIcon, kRtIcon,
                                                   kRtGroupIcon, kRtVersion, kRtManifest}));

    const Resource* version = find(kRtVersion, 1);
    ASSERT_NE(version, nullptr);
    // The version resource is language-neutral, while the group, manifest and icons are US
    // English.
    EXPECT_EQ(version->language, kNeutral);
    const Resource* group = find(kRtGroupIcon, 32512);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->language, kEnglishUs);
    const Resource* manifest = find(kRtManifest, 1);
    ASSERT_NE(manifest, nullptr);
    EXPECT_EQ(manifest->language, kEnglishUs);
    for (const Resource& r : resources_) {
        if (r.type.ordinal == kRtIcon) {
            EXPECT_EQ(r.language, kEnglishUs) << "icon " << *r.name.ordinal;
        }
    }
}

TEST_F(Resources, VersionFixedPart) {
    const Resource* version = find(kRtVersion, 1);
    ASSERT_NE(version, nullptr);
    auto root = read_version_node(version->data, 0, version->data.size());
    ASSERT_TRUE(root.ok()) << root.error().message;
    // A root length equal to the resource's size leaves no bytes after the tree.
    EXPECT_EQ(le16(version->data, 0), version->data.size()) << "root length is not the resource's size";
    EXPECT_EQ(narrow(root->key), "VS_VERSION_INFO");
    EXPECT_EQ(root->type, 0);
    // ASSERT rather than EXPECT, because the field loop below reads 52 bytes of the value: 13
    // fields of 32 bits each.
    ASSERT_EQ(root->value_length, 52);
    ASSERT_EQ(root->value.size(), 52u);

    const std::span<const std::uint8_t> fixed = root->value;
    struct Field {
        const char* name;
        std::size_t offset;
        std::uint32_t value;
    };
    const Field fields[] = {
        {"signature", 0, 0xFEEF04BD},     {"struct version", 4, 0x00010000},
        {"file version MS", 8, 0x00010000}, {"file version LS", 12, 0},
        {"product version MS", 16, 0x00010000}, {"product version LS", 20, 0},
        {"flags mask", 24, 0x3F},          {"flags", 28, 0},
        {"OS", 32, 0x40004},               {"file type", 36, 1},
        {"subtype", 40, 0},                {"date MS", 44, 0},
        {"date LS", 48, 0},
    };
    // Each field is read little-endian at its byte offset within the fixed value.
    for (const Field& field : fields) {
        EXPECT_EQ(le32(fixed, field.offset), field.value) << field.name;
    }
}

TEST_F(Resources, VersionStringTableAndTranslationExactly) {
    const Resource* version = find(kRtVersion, 1);
    ASSERT_NE(version, nullptr);
    auto root = read_version_node(version->data, 0, version->data.size());
    ASSERT_TRUE(root.ok()) << root.error().message;
    ASSERT_EQ(keys_of(*root), (std::vector<std::string>{"StringFileInfo", "VarFileInfo"}));

    const VersionNode& string_info = root->children[0];
    // Exactly one string table, keyed "000004b0".
    ASSERT_EQ(keys_of(string_info), std::vector<std::string>{"000004b0"});
    std::vector<std::pair<std::string, std::string>> strings;
    // The pairs are collected in order and compared whole, so a missing, extra or reordered string
    // fails the test.
    for (const VersionNode& entry : string_info.children[0].children) {
        EXPECT_EQ(entry.type, 1) << narrow(entry.key) << " is not text";
        EXPECT_TRUE(entry.children.empty());
        strings.emplace_back(narrow(entry.key), entry.text());
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"FileVersion", "1.0.0"},
        {"ProductName", "Corvanta"},
        {"ProductVersion", "1.0.0"},
        {"FileDescription", "Corvanta"},
    };
    EXPECT_EQ(strings, expected);

    const VersionNode& var_info = root->children[1];
    ASSERT_EQ(keys_of(var_info), std::vector<std::string>{"Translation"});
    const VersionNode& translation = var_info.children[0];
    EXPECT_EQ(translation.type, 0);
    // Language 0, code page 1200 (0x04b0): one pair of little-endian words.
    EXPECT_EQ(translation.value, (Bytes{0x00, 0x00, 0xb0, 0x04}));
}

TEST_F(Resources, IconGroupIsTheIcoFileAndItsSmallestEntryTheWindowIcon) {
    const Resource* group = find(kRtGroupIcon, 32512);
    ASSERT_NE(group, nullptr);
    const Bytes& dir = group->data;
    // A group directory is a 6-byte header followed by one 14-byte entry per icon. The size check
    // below allows no trailing bytes.
    ASSERT_GE(dir.size(), 6u);
    EXPECT_EQ(le16(dir, 0), 0);  // reserved
    EXPECT_EQ(le16(dir, 2), 1);  // icons, not cursors
    const std::size_t count = le16(dir, 4);
    ASSERT_EQ(dir.size(), 6 + 14 * count);

    auto ico_file = read_file(CORVANTA_SOURCE_DIR "/icons/icon.ico");
    ASSERT_TRUE(ico_file.ok()) << ico_file.error().message;
    auto ico = corvanta::test::read_ico(*ico_file);
    ASSERT_TRUE(ico.ok()) << ico.error().message;
    // The sides follow the order of the entries in icon.ico, and the group must list them in that
    // same order.
    const std::vector<unsigned> sides = {32, 16, 24, 48, 64, 256};
    ASSERT_EQ(count, sides.size());
    ASSERT_EQ(ico->size(), sides.size());

    std::set<std::uint16_t> icon_ids;
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("group entry " + std::to_string(i));
        const std::size_t at = 6 + 14 * i;
        // Width and height are single bytes, so a side of 256 is stored as 0.
        const unsigned side = sides[i] == 256 ? 0 : sides[i];
        EXPECT_EQ(dir[at], side);
        EXPECT_EQ(dir[at + 1], side);
        EXPECT_EQ(dir[at + 2], 0);   // colour count
        EXPECT_EQ(le16(dir, at + 4), 1);   // planes
        EXPECT_EQ(le16(dir, at + 6), 32);  // bits per pixel
        // The entry's last word names the icon resource's ordinal. The 32-bit word at +8 must
        // equal that resource's byte count.
        const std::uint16_t id = le16(dir, at + 12);
        icon_ids.insert(id);
        const Resource* icon = find(kRtIcon, id);
        ASSERT_NE(icon, nullptr) << "group names icon " << id << ", which is missing";
        EXPECT_EQ(le32(dir, at + 8), icon->data.size());
        // Each icon must be the ico entry at the same index, byte for byte, and must be a PNG.
        EXPECT_TRUE(icon->data == (*ico)[i].data) << "icon " << id << " differs from icons/icon.ico";
        EXPECT_TRUE(corvanta::test::has_png_signature(icon->data));
    }
    // A set drops repeated ids, so two entries naming the same icon make it smaller than count.
    EXPECT_EQ(icon_ids.size(), count) << "two entries share an icon";

    // The first entry's id is at 6 + 12. Going by the table above, that entry has side 32, and its
    // decoded pixels must equal kWindowIcon.
    const Resource* first = find(kRtIcon, le16(dir, 6 + 12));
    ASSERT_NE(first, nullptr);
    auto image = corvanta::test::decode_png_rgba(first->data);
    ASSERT_TRUE(image.ok()) << image.error().message;
    ASSERT_EQ(image->pixels.size(), corvanta::kWindowIcon.size());
    EXPECT_TRUE(std::equal(image->pixels.begin(), image->pixels.end(), corvanta::kWindowIcon.begin()));
}

// Element names in document order, and the attributes of the one assemblyIdentity element.
struct ManifestOutline {
    std::vector<std::string> elements;
    std::map<std::string, std::string> identity;
};

// A minimal scan rather than an XML parser. It records each opening tag's name, and parses
// attributes only for assemblyIdentity.
ManifestOutline outline(const std::string& xml) {
    ManifestOutline out;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        // Skips closing tags, declarations and comments or doctypes.
        if (at + 1 >= xml.size() || xml[at + 1] == '/' || xml[at + 1] == '?' || xml[at + 1] == '!') continue;
        // A name ends at whitespace, at '/' of a self-closing tag, or at '>'.
        const std::size_t name_end = xml.find_first_of(" \t\r\n/>", at + 1);
        const std::size_t tag_end = xml.find('>', at);
        // An unfinished tag at the end stops the scan.
        if (name_end == std::string::npos || tag_end == std::string::npos) break;
        const std::string name = xml.substr(at + 1, name_end - at - 1);
        out.elements.push_back(name);
        if (name != "assemblyIdentity") continue;
        const std::string tag = xml.substr(name_end, tag_end - name_end);
        // For each '=', the key runs back to the previous whitespace and the value runs between
        // matching quotes. In ` type="win32"` the key is "type" and the value is "win32".
        for (std::size_t p = 0; (p = tag.find('=', p)) != std::string::npos; ++p) {
            const std::size_t key_start = tag.find_last_of(" \t\r\n", p) + 1;
            // If there is no whitespace before the '=', find_last_of returns npos, and npos + 1
            // wraps to 0, so the key starts at the beginning of the tag.
            const char quote = tag[p + 1];
            const std::size_t value_end = tag.find(quote, p + 2);
            // An unquoted value ends attribute parsing for this tag.
            if ((quote != '"' && quote != '\'') || value_end == std::string::npos) break;
            out.identity[tag.substr(key_start, p - key_start)] = tag.substr(p + 2, value_end - p - 2);
            // Jumping to the closing quote means an '=' inside a value is never taken for a new
            // attribute.
            p = value_end;
        }
    }
    return out;
}

TEST_F(Resources, ManifestDeclaresOnlyTheCommonControlsDependency) {
    const Resource* manifest = find(kRtManifest, 1);
    ASSERT_NE(manifest, nullptr);
    auto source = read_file(CORVANTA_SOURCE_DIR "/resources/corvanta.manifest");
    ASSERT_TRUE(source.ok()) << source.error().message;
    // The compiled resource must carry the source manifest's bytes unchanged.
    EXPECT_TRUE(manifest->data == *source) << "the compiled manifest is not the file's bytes";

    const std::string xml(manifest->data.begin(), manifest->data.end());
    // rfind from position 0 only matches at the start, so this checks that the XML declaration
    // comes first.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u);
    const ManifestOutline got = outline(xml);
    // No trustInfo (execution level), application/windowsSettings (DPI) or compatibility (OS list).
    EXPECT_EQ(got.elements, (std::vector<std::string>{"assembly", "dependency", "dependentAssembly",
                                                      "assemblyIdentity"}));
    const std::map<std::string, std::string> identity = {
        {"type", "win32"},
        {"name", "Microsoft.Windows.Common-Controls"},
        {"version", "6.0.0.0"},
        {"processorArchitecture", "*"},
        {"publicKeyToken", "6595b64144ccf1df"},
        {"language", "*"},
    };
    // The whole map is compared, so any extra or changed attribute fails. A second
    // assemblyIdentity would overwrite keys it shares with the first.
    EXPECT_EQ(got.identity, identity);
}

}  // namespace
