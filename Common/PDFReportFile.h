// SPDX-License-Identifier: MIT
// Writes a report as a PDF document (A4, 20 mm side margins). Callers hand over
// small pieces of markup in reading order; the writer collects them and passes a
// fragment to PdfDocument::WriteXml only when no paragraph is open, so the
// renderer always sees complete elements. Nothing is escaped here: callers pass
// text that is already safe for XML. The file is written once, by Close.
#pragma once

#include <memory>

#include <wx/string.h>

#include "Common/PdfDocument.h"

class PDFReportFile
{
public:
    // `orientation`: wxPORTRAIT (1) or wxLANDSCAPE (2); anything else is portrait.
    PDFReportFile(const wxString& path, int orientation);
    ~PDFReportFile();
    PDFReportFile(const PDFReportFile&) = delete;
    PDFReportFile& operator=(const PDFReportFile&) = delete;

    // Document properties, fonts and the title paragraph; set m_title and m_creator first.
    void WriteHeader();
    void Write(const wxString& markup);
    void StartParagraph(const wxString& className);
    void EndParagraph();
    void Heading(const wxString& text);
    // Saves to m_fileName, once; true when the file could be written.
    bool Close();

    wxString m_fileName;  // emptied once a save has been attempted
    std::unique_ptr<PdfDocument> m_pdf;
    bool m_inParagraph = false;
    wxString m_title = "REPORT TITLE";
    wxString m_creator;
    wxString m_markup;  // collected, not yet rendered
    bool m_fontOpen = false;
    bool m_boldOpen = false;

private:
    // Opens a paragraph with `start` (which opens a font and bold), writes `text`, closes it.
    void BoldParagraph(const wxString& start, const wxString& text);
};
