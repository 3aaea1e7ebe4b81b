// SPDX-License-Identifier: MIT
// The program's pictures as raw pixels, generated at build time by draw_art.py.
#pragma once

#include <cstddef>

namespace ArtData
{
struct Picture
{
    const char* name;
    int width;
    int height;
    bool hasAlpha;
    const unsigned char* rgba; // width * height pixels, 4 bytes each
};

extern const Picture kPictures[];
extern const std::size_t kPictureCount;
} // namespace ArtData
