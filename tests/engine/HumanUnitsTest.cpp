// Sizes and counts as the command line shows and reads them, and the totals of a result.
#include <gtest/gtest.h>

#include "cli/TotalsLine.h"
#include "engine/job/HumanUnits.h"
#include "engine/job/SizeRange.h"
#include "engine/model/FileEntries.h"
#include "engine/model/ResultTotals.h"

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
        EXPECT_EQ(bytes, 1234u) << text;
        EXPECT_EQ(error.utf8_string(), message) << text;
    }
}

TEST(HumanUnitsTest, SizeRangeIncludesBothBounds)
{
    const SizeRange all;
    EXPECT_TRUE(all.KeepsAll());
    EXPECT_TRUE(all.Contains(0));
    EXPECT_TRUE(all.Contains(UINT64_MAX));

    const SizeRange range{1024, 2048};
    EXPECT_FALSE(range.KeepsAll());
    const std::vector<std::pair<std::uint64_t, bool>> cases = {
        {0, false}, {1023, false}, {1024, true}, {2048, true}, {2049, false}};
    for (const auto& [size, inside] : cases)
        EXPECT_EQ(range.Contains(size), inside) << size;
    EXPECT_FALSE((SizeRange{1, UINT64_MAX}.KeepsAll()));
    EXPECT_FALSE((SizeRange{0, 5}.KeepsAll()));
}

namespace
{
// A result model of groups given as (size, number of files); each group its own digest.
FileEntries Result(const std::vector<std::pair<std::uint64_t, int>>& groups)
{
    FileEntries entries;
    const auto folder = entries.AddFolder("/t");
    std::uint8_t digest = 0;
    for (const auto& [size, count] : groups)
    {
        ++digest;
        for (int k = 0; k < count; ++k)
        {
            entries.AddFile(folder, "f" + std::to_string(entries.size()));
            entries[entries.size() - 1].size = size;
            entries[entries.size() - 1].digest.fill(digest);
        }
    }
    return entries;
}
} // namespace

TEST(ResultTotalsTest, CountsGroupsCopiesAndReclaimableBytes)
{
    struct Case
    {
        std::vector<std::pair<std::uint64_t, int>> groups;
        ResultTotals expected;
        std::string line;
    };
    const std::vector<Case> cases = {
        {{}, {0, 0, 0, 0}, "0 groups, 0 redundant copies, 0 B reclaimable"},
        {{{10, 2}}, {1, 2, 1, 10}, "1 group, 1 redundant copy, 10 B reclaimable"},
        {{{0, 3}}, {1, 3, 2, 0}, "1 group, 2 redundant copies, 0 B reclaimable"},
        {{{1000, 3}, {500, 2}}, {2, 5, 3, 2500}, "2 groups, 3 redundant copies, 2.5 kB reclaimable"},
        {{{6200000000ULL, 2}, {6200000000ULL, 2}, {7, 4}},
         {3, 8, 5, 12400000021ULL},
         "3 groups, 5 redundant copies, 12.4 GB reclaimable"},
    };
    for (const auto& c : cases)
    {
        const ResultTotals totals = ComputeTotals(Result(c.groups));
        EXPECT_EQ(totals.groups, c.expected.groups);
        EXPECT_EQ(totals.duplicates, c.expected.duplicates);
        EXPECT_EQ(totals.redundantCopies, c.expected.redundantCopies);
        EXPECT_EQ(totals.reclaimableBytes, c.expected.reclaimableBytes);
        EXPECT_EQ(TotalsLine(totals), c.line);
    }
}

TEST(ResultTotalsTest, LineGroupsLargeCounts)
{
    ResultTotals totals;
    totals.groups = 3412;
    totals.redundantCopies = 8210;
    totals.reclaimableBytes = 12400000000ULL;
    EXPECT_EQ(TotalsLine(totals), "3,412 groups, 8,210 redundant copies, 12.4 GB reclaimable");
}
