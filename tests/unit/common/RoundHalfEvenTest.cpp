// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/RoundHalfEven.h"
#include <gtest/gtest.h>
#include <limits>

struct RoundCase { double in; std::int32_t out; };

class RoundHalfEvenTest : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundHalfEvenTest, RoundsHalvesToEven)
{
    EXPECT_EQ(RoundToInt32(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundHalfEvenTest, ::testing::Values(
    RoundCase{10.5, 10}, RoundCase{11.5, 12}, RoundCase{-0.5, 0}, RoundCase{-1.5, -2},
    RoundCase{130.5, 130}, RoundCase{71.5, 72}, RoundCase{59.02, 59}, RoundCase{0.49999, 0},
    RoundCase{1e12, std::numeric_limits<std::int32_t>::max()},
    RoundCase{-1e12, std::numeric_limits<std::int32_t>::min()},
    RoundCase{std::numeric_limits<double>::quiet_NaN(), 0}));

TEST(RoundHalfEven, SixteenBitSaturates)
{
    EXPECT_EQ(RoundToInt16(32767.5), 32767);
    EXPECT_EQ(RoundToInt16(-40000.0), -32768);
    EXPECT_EQ(RoundToInt16(2.5), 2);
}
