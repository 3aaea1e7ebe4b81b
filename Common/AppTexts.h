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
} // namespace AppTexts
