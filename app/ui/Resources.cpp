// SPDX-License-Identifier: MIT
#include "app/ui/Resources.h"

#include <cstring>

#include <wx/image.h>

#include "app/ui/art/ArtData.h"

namespace
{
// Turns the raw RGBA pictures of ArtData into wxWidgets bitmaps and icons. The icon functions go
// through Bitmap, which looks the picture up here by exact name and converts it with ToImage; an
// unknown name gives nullptr here and an invalid bitmap there.
const ArtData::Picture* Find(const wxString& name)
{
    for (std::size_t i = 0; i < ArtData::kPictureCount; ++i)
        if (name == ArtData::kPictures[i].name)
            return &ArtData::kPictures[i];
    return nullptr;
}

wxImage ToImage(const ArtData::Picture& picture)
{
    // The new image is left uncleared (false), since the loop below writes each pixel.
    wxImage image(picture.width, picture.height, false);
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = nullptr;
    if (picture.hasAlpha)
    {
        // wxImage keeps alpha in a buffer apart from the colours, and GetAlpha gives null until
        // InitAlpha has made it.
        image.InitAlpha();
        alpha = image.GetAlpha();
    }
    const std::size_t count = std::size_t(picture.width) * picture.height;
    for (std::size_t i = 0; i < count; ++i)
    {
        std::memcpy(rgb + 3 * i, picture.rgba + 4 * i, 3);
        if (alpha)
            alpha[i] = picture.rgba[4 * i + 3];
    }
    return image;
}

wxIcon IconOf(const wxString& name)
{
    wxIcon icon;
    icon.CopyFromBitmap(Resources::Bitmap(name));
    return icon;
}
} // namespace

namespace Resources
{
wxIcon ProgramIcon()
{
    return IconOf("programicon");
}

wxIconBundle ProgramIcons()
{
    wxIconBundle icons(ProgramIcon());
    icons.AddIcon(IconOf("programiconbmp"));
    return icons;
}

wxBitmap Bitmap(const wxString& name)
{
    const ArtData::Picture* picture = Find(name);
    return picture ? wxBitmap(ToImage(*picture)) : wxBitmap();
}
} // namespace Resources
