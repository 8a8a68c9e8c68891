// The content type sent for a body and a request path.
#include <gtest/gtest.h>

#include <string>

#include "content/content_type.hpp"

namespace corvanta::content {
namespace {

std::string_view choose(const std::string& body, std::string_view path) {
    return choose_content_type(std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()), path);
}

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out += static_cast<char>(b);
    return out;
}

TEST(ContentType, SniffedSignaturesWinOverTheExtension) {
    const std::string png = bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'});
    // An MP4 file type box: size 24, "ftyp", major brand "isom", minor version, compatible brand "mp41".
    const std::string mp4 = bytes({0, 0, 0, 24}) + "ftypisom" + bytes({0, 0, 2, 0}) + "isommp41";
    // An EBML header whose DocType element (0x4282, one-byte size 0x84) says "webm".
    const std::string webm = bytes({0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x86, 0x81, 0x01, 0x42, 0x82, 0x84}) + "webm";
    const struct {
        std::string body;
        std::string_view path;
        std::string_view type;
    } cases[] = {
        {png, "assets/a.png", "image/png"},
        {png, "notes.txt", "image/png"},
        {"wOFF" + bytes({0, 1, 0, 0}), "assets/f.woff", "application/font-woff"},
        {"wOF2" + bytes({0, 1, 0, 0}), "assets/f.woff2", "application/font-woff"},
        {bytes({0, 1, 0, 0, 0, 13}), "assets/f.ttf", "application/font-sfnt"},
        {"OTTO" + bytes({0, 10}), "f.otf", "application/font-sfnt"},
        {bytes({0xFF, 0xD8, 0xFF, 0xE0}), "p", "image/jpeg"},
        {"GIF89a", "p", "image/gif"},
        {"RIFF" + bytes({0, 0, 0, 0}) + "WEBPVP8 ", "p", "image/webp"},
        {"BM" + bytes({0x3A, 0, 0, 0, 0, 0, 0, 0, 0x36, 0}), "p", "image/bmp"},
        {bytes({0, 0, 1, 0, 1, 0}), "favicon", "image/vnd.microsoft.icon"},
        {"%PDF-1.7\n", "doc", "application/pdf"},
        {"PK" + bytes({3, 4, 20, 0}), "a.json", "application/zip"},
        {bytes({0x1F, 0x8B, 0x08, 0}), "a.json", "application/gzip"},
        {mp4, "clip", "video/mp4"},
        {webm, "clip", "video/webm"},
        {"ID3" + bytes({4, 0, 0}), "song", "audio/mpeg"},
        {bytes({0xFF, 0xFB, 0x90, 0x64}), "song", "audio/mpeg"},
        {"OggS" + bytes({0, 2}), "song", "application/ogg"},
        {"RIFF" + bytes({0, 0, 0, 0}) + "WAVEfmt ", "song", "audio/wav"},
        {"<?xml version=\"1.0\"?><a/>", "data.json", "text/xml"},
    };
    for (const auto& c : cases) EXPECT_EQ(choose(c.body, c.path), c.type) << c.path;
}

TEST(ContentType, HtmlByItsOpening) {
    const struct {
        std::string body;
        bool html;
    } cases[] = {
        {"<!DOCTYPE html>\n<html>", true},
        {"<!doctype HTML>", true},
        {" \t\r\n<HtMl lang=en>", true},
        {"<!-- a comment -->", true},
        {"<!-->", true},
        {"<p>text", true},
        {"<br>", true},
        {"<a href=x>", true},
        {"<script>", true},
        {"<pre>", false},        // not one of the openings
        {"<htmlx>", false},      // the tag must end with a space or ">"
        {"<html\n>", false},
        {"<html", false},        // nothing after it
        {"x<html>", false},      // only at the start
        {"\xEF\xBB\xBF<html>", false},  // a byte order mark is plain text, so the extension decides
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose(c.body, "styles.css"), c.html ? "text/html" : "text/css") << c.body;
    }
}

TEST(ContentType, PlainTextAndUnknownBodiesTakeTheExtension) {
    const struct {
        std::string body;
        std::string_view path;
        std::string_view type;
    } cases[] = {
        {"#!/usr/bin/env node\nexport {};", "assets/cli.mjs", "text/javascript"},  // a hashbang module stays JS
        {"#!/bin/sh\n", "run", "text/html"},
        {"true", "flag.json", "application/json"},     // not a font
        {"BMW cars", "cars.txt", "text/plain"},        // not a picture
        {"", "empty.txt", "text/plain"},
        {"body{}", "a.css", "text/css"},
        {"x", "a.less", "text/css"},
        {"x", "a.sass", "text/css"},
        {"x", "a.styl", "text/css"},
        {"x", "a.csv", "text/csv"},
        {"x", "a.html", "text/html"},
        {"x", "a.ico", "image/vnd.microsoft.icon"},
        {"x", "a.js", "text/javascript"},
        {"x", "a.mjs", "text/javascript"},
        {"x", "a.json", "application/json"},
        {"x", "a.jsonld", "application/ld+json"},
        {"x", "a.mp4", "video/mp4"},
        {"x", "a.rtf", "application/rtf"},
        {"x", "a.txt", "text/plain"},
        {"x", "a.bin", "application/octet-stream"},
        {"x", "a.JS", "text/html"},                     // exact case
        {"x", "a.woff2", "text/html"},                  // anything else
        {"x", "settings", "text/html"},                 // no "." at all: the whole path is the extension
        {"x", "js", "text/javascript"},
        {"x", "archive.tar.csv", "text/csv"},           // the last "."
    };
    for (const auto& c : cases) EXPECT_EQ(choose(c.body, c.path), c.type) << c.path;
}

// ".svg" never reaches the sniffer, whatever the body looks like.
TEST(ContentType, SvgByExtension) {
    EXPECT_EQ(choose("<?xml version=\"1.0\"?><svg/>", "logo.svg"), "image/svg+xml");
    EXPECT_EQ(choose("<!DOCTYPE html><html>", "logo.svg"), "image/svg+xml");
    EXPECT_EQ(choose("<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "corvanta.svg"), "image/svg+xml");
    EXPECT_EQ(choose("<?xml version=\"1.0\"?><svg/>", "logo.SVG"), "text/xml");
}

}  // namespace
}  // namespace corvanta::content
