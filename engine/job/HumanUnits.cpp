// SPDX-License-Identifier: MIT
#include "engine/job/HumanUnits.h"

#include <array>
#include <limits>

#include "Common/zwxFileCommon.h"

// Turns counts and byte sizes into text for people, and a typed size back into bytes. ByteSizeText
// takes its whole part from GroupedNumber, so large figures get their commas there. The two
// directions use different scales, powers of 1000 for output and of 1024 for input, and
// ParseByteSize refuses the text that ByteSizeText gives.
std::string GroupedNumber(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    // Working from the right leaves the positions still to be used unmoved: "1234567" becomes
    // "1234,567", then "1,234,567". Stopping at k = 3 keeps a comma from the front of "123456".
    for (std::size_t k = digits.size(); k > 3; k -= 3)
        digits.insert(k - 3, 1, ',');
    return digits;
}

std::string ByteSizeText(std::uint64_t bytes)
{
    if (bytes < 1000)
        return std::to_string(bytes) + " B";
    static constexpr std::array<const char*, 4> units = {"kB", "MB", "GB", "TB"};
    std::uint64_t unit = 1;
    for (std::size_t k = 0; k < units.size(); ++k)
    {
        unit *= 1000;
        // Tenths of the unit, rounded half up; 128 bits because bytes * 10 may not fit in 64.
        const auto tenths = static_cast<std::uint64_t>(
            (static_cast<unsigned __int128>(bytes) * 10 + unit / 2) / unit);
        // 999.96 kB rounds to 1000.0 kB: that is "1.0 MB".
        if (tenths < 10000 || k + 1 == units.size())
            return GroupedNumber(tenths / 10) + "." + std::to_string(tenths % 10) + " " + units[k];
    }
    return {};  // not reached: the last unit always returns
}

bool ParseByteSize(std::string_view text, std::uint64_t& bytes, wxString& error)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const auto fail = [&](const char* why) {
        error = wxString::Format(why, zsFileCommon::DisplayNameFromBytes(text, zsFileCommon::NameForm::Visible));
        return false;
    };
    std::size_t pos = 0;
    std::uint64_t value = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos)
    {
        const unsigned digit = static_cast<unsigned>(text[pos] - '0');
        // Tested before the multiplication, which would otherwise wrap around. A value of
        // 1844674407370955161 may still take the digit 5, giving 2^64 - 1, but not 6.
        if (value > (kMax - digit) / 10)
            return fail("size '%s' is too large");
        value = value * 10 + digit;
    }
    if (pos == 0 || text.size() - pos > 1)
        return fail("invalid size '%s': use a number of bytes, or a number followed by K, M, G or T");
    unsigned shift = 0;
    if (pos < text.size())
    {
        switch (text[pos])
        {
        case 'K': case 'k': shift = 10; break;
        case 'M': case 'm': shift = 20; break;
        case 'G': case 'g': shift = 30; break;
        case 'T': case 't': shift = 40; break;
        default: return fail("invalid size '%s': use a number of bytes, or a number followed by K, M, G or T");
        }
    }
    // The largest value that can be shifted without losing bits: for T it is 16777215, so
    // "16777216T", exactly 2^64 bytes, is refused.
    if (value > (kMax >> shift))
        return fail("size '%s' is too large");
    bytes = value << shift;
    return true;
}
