// SPDX-License-Identifier: MIT
#include "app/review/DetailsPane.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include <wx/datetime.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "Common/zwxFileCommon.h"
#include "engine/job/HumanUnits.h"
#include "engine/os/FileDescriptor.h"

namespace
{
// Enough for the pictures people keep, and read at once on a local disk.
constexpr std::size_t kImageBytes = 32 << 20;
// Limits of the text preview: at most 8192 bytes are looked at and at most 24 lines shown,
// whichever ends first.
constexpr std::size_t kTextBytes = 8 << 10;
constexpr int kTextLines = 24;
constexpr int kPreviewSide = 320;

// In local time and whole seconds; the nanoseconds are dropped.
wxString Time(const timespec& t)
{
    return wxDateTime(static_cast<time_t>(t.tv_sec)).Format("%Y-%m-%d %H:%M:%S");
}

// An id without an entry in the user or group database is shown as its number. The entries lie in
// static storage that a later lookup may overwrite, so the names are copied into the result at
// once.
wxString Owner(const struct stat& st)
{
    const passwd* user = getpwuid(st.st_uid);
    const group* grp = getgrgid(st.st_gid);
    return (user ? wxString::FromUTF8(user->pw_name) : wxString::Format("%u", st.st_uid)) + ":" +
           (grp ? wxString::FromUTF8(grp->gr_name) : wxString::Format("%u", st.st_gid));
}

// Reads up to `most` bytes from the start of the file, leaving the descriptor's own offset alone.
// A single pread may return less than asked, hence the loop.
std::string ReadHead(int fd, std::size_t most)
{
    std::string bytes(most, '\0');
    std::size_t got = 0;
    while (got < most)
    {
        const ssize_t n = pread(fd, bytes.data() + got, most - got, static_cast<off_t>(got));
        // The end of the file and an error both stop the reading; what was read until then is the
        // result, so a file that has shrunk gives a shorter head.
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// The first lines of a text: UTF-8 without NUL; a character cut at the end of the
// bytes read is left out.
std::optional<wxString> TextLines(std::string head)
{
    // A NUL byte is taken as the sign of a binary file, which gets no preview.
    if (head.find('\0') != std::string::npos)
        return std::nullopt;
    // FromUTF8 gives an empty string for invalid input. A UTF-8 character has at most four bytes,
    // so a cut one leaves at most three behind: the tries drop 0, 1, 2 and 3 bytes. If the 8192
    // bytes end in two bytes of a three-byte character, the third try converts 8190. A fault
    // further inside fails all four, and an empty head never enters the loop; both give no text.
    for (int cut = 0; cut < 4 && !head.empty(); ++cut)
    {
        const wxString text = wxString::FromUTF8(head.data(), head.size());
        if (!text.empty() || head.empty())
        {
            wxString lines;
            int count = 0;
            for (const wxUniChar c : text)
            {
                // The 24th newline ends the text and is not added itself.
                if (c == '\n' && ++count == kTextLines)
                    break;
                lines += c;
            }
            return lines;
        }
        head.pop_back();
    }
    return std::nullopt;
}
} // namespace

DetailsPane::DetailsPane(wxWindow* parent) : wxPanel(parent)
{
    // The handlers are registered for the whole program; the PNG one stands for the set, so a
    // later pane does not register them again.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    m_facts = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kPreviewSide, 130),
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP | wxBORDER_NONE);
    m_facts->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    m_image = new wxStaticBitmap(this, wxID_ANY, wxNullBitmap);
    m_text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kPreviewSide, -1),
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    m_text->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Only the text preview stretches with the pane's height. Hidden controls take no room in the
    // sizer, which is why ShowFile calls Layout on each way out after hiding or showing them.
    sizer->Add(m_facts, 0, wxEXPAND | wxBOTTOM, 6);
    sizer->Add(m_image, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 6);
    sizer->Add(m_text, 1, wxEXPAND);
    SetSizer(sizer);
    m_image->Hide();
    m_text->Hide();
}

void DetailsPane::ShowFile(const std::string& path)
{
    // The same path again is not reread, even if the file has changed since; showing another path
    // or an empty one first makes it read anew.
    if (path == m_shown)
        return;
    m_shown = path;
    // Cleared before anything can fail, so an early return leaves no preview of the former file
    // beside the new facts.
    m_image->Hide();
    m_text->Hide();
    m_facts->Clear();
    if (path.empty())
    {
        Layout();
        return;
    }
    wxString facts = zsFileCommon::DisplayNameFromBytes(path, zsFileCommon::NameForm::Visible) + "\n";
    // Never waits on a FIFO or a device, never follows a link put at the name.
    const FileDescriptor fd(OpenToRead(AT_FDCWD, path.c_str()));
    struct stat st{};
    if (!fd.valid() || fstat(fd.get(), &st) != 0)
    {
        m_facts->SetValue(facts + wxSysErrorMsgStr(errno));
        Layout();
        return;
    }
    // Tested on the open descriptor, so the answer holds for the very file that is read below,
    // whatever happens to the name meanwhile.
    if (!S_ISREG(st.st_mode))
    {
        m_facts->SetValue(facts + "not a regular file now");
        Layout();
        return;
    }
    facts += wxString::Format("Size: %s (%s bytes)\n", ByteSizeText(static_cast<std::uint64_t>(st.st_size)),
                              GroupedNumber(static_cast<std::uint64_t>(st.st_size)));
    facts += "Modified: " + Time(st.st_mtim) + "\n";
    facts += "Changed: " + Time(st.st_ctim) + "\n";
    facts += "Accessed: " + Time(st.st_atim) + "\n";
    // The mask drops the file type bits: 0100644 is shown as 0644.
    facts += "Owner: " + Owner(st) + wxString::Format(", mode %04o", st.st_mode & 07777);
    m_facts->SetValue(facts);

    const std::string head = ReadHead(fd.get(), std::min<std::size_t>(static_cast<std::size_t>(st.st_size), kImageBytes));
    wxMemoryInputStream stream(head.data(), head.size());
    wxImage image;
    {
        wxLogNull quiet;  // a file that is no picture is no error
        // A larger file was read only in part, so it is not tried as a picture.
        if (static_cast<std::size_t>(st.st_size) <= kImageBytes && wxImage::CanRead(stream))
            image.LoadFile(stream);
    }
    if (image.IsOk())
    {
        // Fits the longer side into 320 pixels and never enlarges: 1280 x 640 gives 0.25, so 320 x
        // 160. At 10240 x 16 the height would come to 0, hence the lower bound of 1.
        const double scale = std::min(1.0, double(kPreviewSide) / std::max(image.GetWidth(), image.GetHeight()));
        if (scale < 1.0)
            image.Rescale(std::max(1, int(image.GetWidth() * scale)), std::max(1, int(image.GetHeight() * scale)),
                          wxIMAGE_QUALITY_HIGH);
        m_image->SetBitmap(wxBitmap(image));
        m_image->Show();
    }
    else if (const std::optional<wxString> lines = TextLines(head.substr(0, kTextBytes)))
    {
        m_text->SetValue(*lines);
        m_text->Show();
    }
    Layout();
}

wxString DetailsPane::Facts() const { return m_facts->GetValue(); }

// ShowFile hides the control without emptying it, so its text counts only while it is shown.
wxString DetailsPane::TextPreview() const { return m_text->IsShown() ? m_text->GetValue() : wxString(); }

wxSize DetailsPane::ImageSize() const
{
    return m_image->IsShown() ? m_image->GetBitmap().GetSize() : wxSize();
}
