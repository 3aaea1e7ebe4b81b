// SPDX-License-Identifier: MIT
#include "Common/FileNameBytes.h"

#include <wx/strconv.h>

// Converts file names between raw bytes and wxString, both ways through wxConvFileName and with
// explicit lengths.
wxString FileNameFromBytes(std::string_view bytes)
{
    return wxString(bytes.data(), *wxConvFileName, bytes.size());
}

std::string FileNameToBytes(const wxString& name)
{
    const wxCharBuffer buf = name.mb_str(*wxConvFileName);
    return std::string(buf.data(), buf.length());
}
