// SPDX-License-Identifier: MIT
// Writes a report as an HTML 4.01 Transitional page in the house style. Each call
// writes its piece straight to the file; nothing is assembled in memory, and
// nothing is escaped: callers pass text that is already safe for HTML.
// The writer reports nothing itself; callers test Error() after the writes whose
// failure matters to them.
#pragma once

#include <wx/ffile.h>
#include <wx/string.h>

class HTMLReportFile : public wxFFile
{
public:
    // Opens `path` for writing (created or truncated); IsOpened() tells whether it worked.
    explicit HTMLReportFile(const wxString& path);
    // Not opened: a stream is attached later (wxFFile::Attach).
    HTMLReportFile() = default;

    void WriteHeader(const wxString& background);
    void LineBreak(int count);
    void StartParagraph(const wxString& cssClass, const wxString& style);
    void EndParagraph();
    void WriteText(const wxString& text, bool bold);
    void Heading(const wxString& text, int level, const wxString& style);
    // Ends the page, then flushes and closes the file; false when the last writes,
    // the flush or the close failed.
    bool WriteFooter();

    // wxFFile::Error() with one more failure: a text that the encoder refused, which
    // wxFFile reports only through the result of that Write().
    bool Error() const { return m_refused || wxFFile::Error(); }

private:
    void Put(const wxString& text);

    bool m_refused = false;
    bool m_inParagraph = false;

public:
    // Inserted into the head as they stand.
    wxString m_title = "HTML REPORT FORMAT";
    wxString m_generator;
    wxString m_fileName;  // name and extension of the output file
};
