// SPDX-License-Identifier: MIT
#include <cstdlib>

#include <gtest/gtest.h>

#include <wx/image.h>

#include "app/ui/Resources.h"

namespace
{
// Checks the bitmaps and icons that Resources gives out: their pixel sizes, the invalid result for
// an unknown name, and the vertical colour run of one background image. A table of BitmapCase
// values feeds one parameterised test, which looks up the name and compares the size, while the
// plain tests call Resources directly. The tests share no state.
struct BitmapCase
{
    const char* name;
    int width;
    int height;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside
// BitmapCase. Without it a failing case would print as raw bytes.
void PrintTo(const BitmapCase& c, std::ostream* os)
{
    *os << c.name;
}

class ResourcesBitmap : public testing::TestWithParam<BitmapCase>
{
};

TEST_P(ResourcesBitmap, HasItsSize)
{
    const wxBitmap bitmap = Resources::Bitmap(GetParam().name);
    ASSERT_TRUE(bitmap.IsOk());
    EXPECT_EQ(bitmap.GetWidth(), GetParam().width);
    EXPECT_EQ(bitmap.GetHeight(), GetParam().height);
}

// The last argument turns each bitmap name into part of the test name, so names must be unique and
// hold just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(All, ResourcesBitmap,
                         testing::Values(BitmapCase{"programiconbmp", 32, 32},
                                         BitmapCase{"aboutback", 33, 211},
                                         BitmapCase{"makerlogo", 60, 62},
                                         BitmapCase{"programicon", 16, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Resources, UnknownNameGivesInvalidBitmap)
{
    EXPECT_FALSE(Resources::Bitmap("nosuchbitmap").IsOk());
}

TEST(Resources, ProgramIconIs16Pixels)
{
    const wxIcon icon = Resources::ProgramIcon();
    ASSERT_TRUE(icon.IsOk());
    EXPECT_EQ(icon.GetWidth(), 16);
    EXPECT_EQ(icon.GetHeight(), 16);
}

TEST(Resources, ProgramIconsHold16And32Pixels)
{
    const wxIconBundle icons = Resources::ProgramIcons();
    EXPECT_EQ(icons.GetIconCount(), 2u);
    // The count alone would not tell which sizes the bundle holds, so each is asked for by itself.
    for (int size : {16, 32})
        EXPECT_EQ(icons.GetIconOfExactSize(size).GetWidth(), size);
}

// Dithering may move a channel by one step; the end rows are exact by construction.
TEST(Resources, AboutBackRunsFromNavyToDarkNavy)
{
    const wxImage image = Resources::Bitmap("aboutback").ConvertToImage();
    const int bottom = image.GetHeight() - 1;
    for (int x = 0; x < image.GetWidth(); ++x)
    {
        EXPECT_EQ(wxColour(image.GetRed(x, 0), image.GetGreen(x, 0), image.GetBlue(x, 0)),
                  wxColour(51, 72, 135));
        EXPECT_EQ(wxColour(image.GetRed(x, bottom), image.GetGreen(x, bottom),
                           image.GetBlue(x, bottom)),
                  wxColour(0, 15, 56));
    }
    // Halfway down every pixel lies within one step of the mean of the two ends.
    const int middle = bottom / 2;
    // The fraction of the way down. With 211 rows, bottom is 210, middle is 105 and t is 0.5, so
    // red is expected near 51 - 25.5 = 25.5 and both 25 and 26 pass.
    const double t = double(middle) / bottom;
    for (int x = 0; x < image.GetWidth(); ++x)
    {
        EXPECT_LE(std::abs(image.GetRed(x, middle) - (51 - 51 * t)), 1.0);
        EXPECT_LE(std::abs(image.GetGreen(x, middle) - (72 - 57 * t)), 1.0);
        EXPECT_LE(std::abs(image.GetBlue(x, middle) - (135 - 79 * t)), 1.0);
    }
}
} // namespace
