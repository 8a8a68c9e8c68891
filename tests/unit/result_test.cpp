/*
 * Checks that a Result built from a value reports ok and dereferences to it, while one built from
 * an Error carries that error's message.
 */
#include "support/result.hpp"

#include <gtest/gtest.h>

using corvanta::Error;
using corvanta::Result;

TEST(Result, CarriesValueOrError) {
    Result<int> good = 7;
    Result<int> bad = Error{"boom"};
    ASSERT_TRUE(good.ok());
    EXPECT_EQ(*good, 7);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message, "boom");
}
