// SPDX-License-Identifier: MIT
// Sizes and counts as the command line shows and reads them.
#include <gtest/gtest.h>

#include "engine/job/HumanUnits.h"

// Pins the text made from counts and byte sizes, and the reading of sizes typed by a user. The two
// directions use different units: sizes are shown in powers of 1000 but read with suffixes that
// are powers of 1024, so 1K is read as 1024 and shown as 1.0 kB. Each test walks a table of inputs
// and expected results, up to the limits of 64 bits.
TEST(HumanUnitsTest, GroupedNumber)
{
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {3412, "3,412"}, {100000, "100,000"}, {1234567, "1,234,567"},
        {18446744073709551615ULL, "18,446,744,073,709,551,615"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(GroupedNumber(value), text) << value;
}

TEST(HumanUnitsTest, ByteSizeTextInDecimalUnitsWithOneDecimal)
{
    // The unit depends on the rounded value: 999950 would round to 1000.0 kB, so it moves up to
    // 1.0 MB. TB is the largest unit, so bigger sizes keep it and get grouped digits instead.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0 B"},
        {999, "999 B"},
        {1000, "1.0 kB"},
        {1049, "1.0 kB"},
        {1050, "1.1 kB"},  // half up
        {999949, "999.9 kB"},
        {999950, "1.0 MB"},  // not "1000.0 kB"
        {12400000000ULL, "12.4 GB"},
        {12449999999ULL, "12.4 GB"},
        {1073741824ULL, "1.1 GB"},  // 1 GiB
        {999950000000000ULL, "1,000.0 TB"},
        {1234500000000000ULL, "1,234.5 TB"},
        {18446744073709551615ULL, "18,446,744.1 TB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(ByteSizeText(bytes), text) << bytes;
}

TEST(HumanUnitsTest, ParseByteSizeTakesBytesAndBinarySuffixes)
{
    // 16777215T is the largest whole number of T that fits: 16777216 is 2^24, and 2^24 times 2^40
    // is 2^64, one past the maximum.
    const std::vector<std::pair<std::string, std::uint64_t>> cases = {
        {"0", 0},
        {"1", 1},
        {"4096", 4096},
        {"007", 7},
        {"1K", 1024},
        {"1k", 1024},
        {"10M", 10485760},
        {"10m", 10485760},
        {"3G", 3221225472ULL},
        {"2t", 2199023255552ULL},
        {"16777215T", 16777215ULL << 40},
        {"18446744073709551615", 18446744073709551615ULL},
    };
    for (const auto& [text, expected] : cases)
    {
        // A start value that no case expects shows that the result was really written, even for
        // "0".
        std::uint64_t bytes = 1234;
        wxString error;
        EXPECT_TRUE(ParseByteSize(text, bytes, error)) << text << ": " << error.utf8_string();
        EXPECT_EQ(bytes, expected) << text;
        EXPECT_TRUE(error.empty()) << text;
    }
}

TEST(HumanUnitsTest, ParseByteSizeRejectsMalformedAndOverflowingSizes)
{
    const std::string malformed = ": use a number of bytes, or a number followed by K, M, G or T";
    // Text of the wrong form and numbers out of range get different messages. Overflow can come
    // from the digits alone or only from the suffix: 18014398509481984 is 2^54, which fits, but K
    // makes it 2^64.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "invalid size ''" + malformed},
        {"K", "invalid size 'K'" + malformed},
        {"-1", "invalid size '-1'" + malformed},
        {"+1", "invalid size '+1'" + malformed},
        {" 1", "invalid size ' 1'" + malformed},
        {"1 ", "invalid size '1 '" + malformed},
        {"1.5G", "invalid size '1.5G'" + malformed},
        {"1KB", "invalid size '1KB'" + malformed},
        {"1KiB", "invalid size '1KiB'" + malformed},
        {"1P", "invalid size '1P'" + malformed},
        {"0x10", "invalid size '0x10'" + malformed},
        {"1\xFF", "invalid size '1\\xFF'" + malformed},  // shown, not raw, on the terminal
        {"1\n", "invalid size '1\\u000A'" + malformed},  // one line whatever was typed
        {"18446744073709551616", "size '18446744073709551616' is too large"},
        {"99999999999999999999999", "size '99999999999999999999999' is too large"},
        {"16777216T", "size '16777216T' is too large"},
        {"18014398509481984K", "size '18014398509481984K' is too large"},
    };
    for (const auto& [text, message] : cases)
    {
        std::uint64_t bytes = 1234;
        wxString error;
        EXPECT_FALSE(ParseByteSize(text, bytes, error)) << text;
        // A failed parse must leave the caller's value as it was.
        EXPECT_EQ(bytes, 1234u) << text;
        EXPECT_EQ(error.utf8_string(), message) << text;
    }
}
