/*
 * Checks build_startup_context: called with no arguments it turns its built-in texts into typed
 * values, and given one overridden text through designated initializers it fails on that text
 * alone.
 */
#include "app/startup_context.hpp"

#include <gtest/gtest.h>

using namespace corvanta;

TEST(StartupContext, ConvertsItsTexts) {
    auto ctx = build_startup_context();
    ASSERT_TRUE(ctx.ok()) << ctx.error().message;
    EXPECT_EQ(ctx->package.name, "Corvanta");
    EXPECT_EQ(ctx->package.version, (SemVer{1, 0, 0, {}, {}}));
    EXPECT_EQ(ctx->package.version.to_string(), "1.0.0");
    EXPECT_EQ(ctx->package.authors, "brenwick");
    EXPECT_EQ(ctx->package.description, "Corvanta.0更智能");
    // Only the icon's length in bytes is compared, not its contents.
    EXPECT_EQ(ctx->window_icon.size(), 4096u);
    EXPECT_EQ(ctx->dev_server.href(), "http://localhost:8080/");
    EXPECT_EQ(ctx->dev_server.port(), 8080);
    EXPECT_TRUE(ctx->shell_commands.empty());
    EXPECT_FALSE(ctx->tray_icon);
    EXPECT_EQ(ctx->bridge_pattern, "brownfield");
}

TEST(StartupContext, EachConversionCanFail) {
    EXPECT_FALSE(build_startup_context({.dev_server = "not a url"}).ok());
    auto bad_version = build_startup_context({.version = "1.0"});
    ASSERT_FALSE(bad_version.ok());
    // The version parser's own message is passed through unchanged; "1.0" ends before a patch
    // number.
    EXPECT_EQ(bad_version.error().message, "unexpected end of input while parsing patch version number");
    EXPECT_FALSE(build_startup_context({.shell_open_pattern = "(unclosed"}).ok());
}
