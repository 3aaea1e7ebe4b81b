// SPDX-License-Identifier: MIT
// The program's identity texts, shared by the desktop program (MainApp), the
// command-line program and the HTML/PDF writers. The maker's texts are build settings.
#pragma once

#include <wx/string.h>

namespace AppTexts
{
inline wxString Name() { return "Twinlode"; }
inline wxString VersionText() { return "Twinlode Version 1.1"; }
inline wxString Vendor() { return TWINLODE_VENDOR; }
inline wxString ByLine() { return TWINLODE_BYLINE; }
inline wxString WebAddress() { return TWINLODE_WEB; }
inline wxString Copyright() { return TWINLODE_COPYRIGHT; }
inline wxString Licence() { return "Free Software"; }
// What --version and --help say of the licence; the About box keeps its Licence() line.
// The copyright line leads, so help2man makes the paragraph the manual page's COPYRIGHT.
inline wxString LicenceNotice()
{
    return Copyright() + "\n"
           "This is free software under the MIT License: you may use, copy, change and\n"
           "pass it on, keeping this notice. There is NO WARRANTY, to the extent permitted\n"
           "by law.\n";
}
// --version of both programs.
inline wxString VersionNotice() { return VersionText() + "\n" + LicenceNotice(); }
} // namespace AppTexts
