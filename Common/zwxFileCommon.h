// SPDX-License-Identifier: MIT
// Stateless file and text helpers shared by the engine, the writers and both front ends.
// Everything here runs on any thread and needs wxBase only; the choosers and the
// overwrite prompt, which show dialogs, are declared in zwxFileCommonDialogs.h.
#pragma once

#include <string>
#include <string_view>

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
// Always-quoted CSV field, in UTF-8: CR LF -> LF, inner quotes doubled.
std::string CsvQuote(std::string_view text);
// A text from outside (a path, a typed pattern) as HTML or XML element content:
// every "&" becomes "&amp;" (a name holding "&amp;" means those five characters)
// and every "<" becomes "&lt;".
wxString EscapeMarkupText(wxString text);
// EscapeMarkupText for an HTML page, where a browser folds a run of blanks into one
// and drops a blank at either end of a line: each blank a reader would miss that way
// becomes "&nbsp;".
wxString EscapeHtmlText(const wxString& text);
// Strips leading characters that occur in `chars`.
void TrimLeading(wxString& text, wxString chars);

// --- path helpers (full normalization first; empty when that fails) ----------
wxString GetFolder(wxString path);
wxString GetFullName(wxString path);
wxString GetExtension(wxString path);

// --- file names as a person reads them -----------------------------------------

// Makes wxConvFileName the UTF-8 converter that maps undecodable bytes to
// private-use characters and back, so a name read from the disk reaches the
// same file again whatever the locale. Call once at start-up, before any
// file name is converted.
void UseByteExactFileNames();

// The shown form of a name is built from its bytes with a strict UTF-8 check: each
// byte that is not part of a valid sequence (a stray or cut-off byte, an overlong form,
// an encoded surrogate, anything above U+10FFFF) shows as \xHH. A backslash of the name
// that would read as the start of such an escape (one before x, u, U, another backslash
// or a character shown escaped) shows doubled, as \\; every other backslash stays. So
// two different names never show alike. The result always converts to UTF-8 again, so
// no encoder downstream can refuse it.
enum class NameForm
{
    // Every valid character as it is: CSV and text results, JSON, text fields.
    Plain,
    // Also each character that a viewer hides or that reorders the text around it
    // shows as \uXXXX (\UXXXXXXXX above U+FFFF): C0 and C1 controls and DEL, the
    // bidirectional controls and marks, and the noncharacters. HTML and PDF results,
    // and every name inside a message, whose own line ends are then the only ones.
    Visible,
    // As Visible, but a line end stays one: for a message (ShownText), whose names are
    // shown already. Whatever the terminal gets is in this form.
    Terminal,
};
// From the bytes the file system gave.
wxString DisplayNameFromBytes(std::string_view bytes, NameForm form = NameForm::Plain);
// A name (bytes) between quotes, as a message shows it: 'name'.
wxString QuotedName(std::string_view bytes);
// The same, as UTF-8 bytes: for a writer that writes bytes.
std::string DisplayNameUtf8(std::string_view bytes, NameForm form = NameForm::Plain);
// From a text that may hold a name read through the byte-exact converter (each
// undecodable byte as a private-use character).
wxString DisplayName(const wxString& text, NameForm form = NameForm::Plain);
// A text whose names are shown already (a message, a progress line), made safe to show
// the same way; its backslashes are its names' and stay as they are, so applying it
// again changes nothing.
wxString ShownText(const wxString& text, NameForm form);

// --- output file checks and messages -----------------------------------------

// True when `file` may be written; otherwise logs why (once) and returns false.
bool CanWriteFile(wxFileName file);
void OpenFailedMessage(wxString path);
void DefaultViewerFailMessage(wxString path);
} // namespace zsFileCommon
