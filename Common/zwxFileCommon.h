// Stateless file and text helpers shared by the engine, the writers and both front ends.
// Everything here runs on any thread and needs wxBase only; the choosers and the
// overwrite prompt, which show dialogs, are declared in zwxFileCommonDialogs.h.
#pragma once

#include <wx/arrstr.h>
#include <wx/filename.h>
#include <wx/string.h>

namespace zsFileCommon
{
// --- text helpers -------------------------------------------------------------

// Removes the first field (quote-aware) from `text` and returns it.
wxString NextField(wxString& text, wxChar separator);
// Cuts `text` into fields with NextField; a trailing separator adds no empty field.
wxArrayString SplitFields(wxString text, wxChar separator);
// Always-quoted CSV field: CR LF -> LF, inner quotes doubled.
wxString CsvQuote(wxString text);
// "&" -> "&amp;" without doubling an "&amp;" that is already there.
wxString EscapeAmpersands(wxString text);
// A text from outside (a path, a typed pattern) as HTML or XML element content:
// every "&" becomes "&amp;" (a name holding "&amp;" means those five characters)
// and every "<" becomes "&lt;".
wxString EscapeMarkupText(wxString text);
// Strips leading characters that occur in `chars`.
void TrimLeading(wxString& text, wxString chars);

// --- path helpers (full normalization first; empty when that fails) ----------
wxString GetFolder(wxString path);
wxString GetFullName(wxString path);
wxString GetExtension(wxString path);

// --- file names that are not valid UTF-8 -------------------------------------

// Makes wxConvFileName the UTF-8 converter that maps undecodable bytes to
// private-use characters and back, so a name read from the disk reaches the
// same file again whatever the locale. Call once at start-up, before any
// file name is converted.
void UseByteExactFileNames();
// A path (or any text holding one) as a person reads it: each byte that was
// not valid UTF-8 is shown as \xHH.
wxString DisplayName(const wxString& text);

// --- output file checks and messages -----------------------------------------

// True when `file` may be written; otherwise logs why (once) and returns false.
bool CanWriteFile(wxFileName file);
void OpenFailedMessage(wxString path);
void DefaultViewerFailMessage(wxString path);
} // namespace zsFileCommon
