// SPDX-License-Identifier: MIT
#include "Common/PDFReportFile.h"

#include <wx/log.h>

// Collects report markup and turns it into a PDF that is saved once. Pieces gather in m_markup
// while a paragraph is open, and EndParagraph hands the whole fragment to the document.
// WriteHeader belongs before the body, because it sets the fonts that later text takes. Close
// saves, and the destructor calls it for a caller that did not.
PDFReportFile::PDFReportFile(const wxString& path, int orientation)
    : m_fileName(path), m_pdf(std::make_unique<PdfDocument>(orientation, "mm", wxPAPER_A4))
{
    m_pdf->SetMargins(20, 15, -1);
    m_pdf->AddPage(orientation, wxPAPER_A4);
}

PDFReportFile::~PDFReportFile()
{
    Close();
}

void PDFReportFile::Write(const wxString& markup)
{
    m_markup += markup;
    if (m_inParagraph)
        return;
    wxLogDebug("\n=====================================\n");
    wxLogDebug("%s", m_markup);
    m_pdf->WriteXml(m_markup);
    m_markup.clear();
}

void PDFReportFile::StartParagraph(const wxString& className)
{
    struct Style
    {
        const char* name;
        const char* piece;
        bool font;
        bool bold;
    };
    static const Style styles[] = {
        {"red", "<p><font color=\"red\">", true, false},
        {"mid", "<p align=\"center\">", false, false},
        {"midred", "<p align=\"center\"><font color=\"red\">", true, false},
        {"top", "<p align=\"center\"><font size=\"12\"><b>", true, true},
        {"ver", "<p><font size=\"8\">", true, false},
        {"note", "<p align=\"justify\"><font size=\"8\">", true, false},
    };
    if (m_inParagraph)
        EndParagraph();
    // Set before the first Write, or the start tag would be rendered alone and rejected as
    // unclosed.
    m_inParagraph = true;
    for (const Style& style : styles)
        if (className == style.name)
        {
            Write(style.piece);
            m_fontOpen = style.font;
            m_boldOpen = style.bold;
            return;
        }
    // An unlisted class name gives a plain paragraph.
    Write("<p>");
}

void PDFReportFile::EndParagraph()
{
    // Bold was opened inside the font, so it closes first; the parser accepts only properly nested
    // tags.
    if (m_boldOpen)
        Write("</b>");
    if (m_fontOpen)
        Write("</font>");
    if (m_inParagraph)
        Write("</p>");
    m_fontOpen = false;
    m_boldOpen = false;
    m_inParagraph = false;
    // With the flag now cleared, this empty write renders what was collected.
    Write(wxString());
}

void PDFReportFile::Heading(const wxString& text)
{
    BoldParagraph("<p align=\"left\"><font size=\"10\"><b>", text);
}

void PDFReportFile::BoldParagraph(const wxString& start, const wxString& text)
{
    if (m_inParagraph)
        EndParagraph();
    m_inParagraph = true;
    Write(start);
    m_fontOpen = true;
    m_boldOpen = true;
    Write(text);
    EndParagraph();
}

void PDFReportFile::WriteHeader()
{
    m_pdf->SetCreator(m_creator);
    m_pdf->SetAuthor(m_creator);
    m_pdf->SetTitle(m_title);
    m_pdf->SetSubject(m_title);
    m_pdf->SetFont("Helvetica", "B", 18);
    if (!m_title.empty())
        BoldParagraph("<p align=\"left\"><font size=\"18\"><b>", m_title);
    // Each paragraph keeps the font set when it was rendered, so this leaves the title at 18
    // points.
    m_pdf->SetFont("Helvetica", "", 10);
    m_pdf->SetLineHeight(4);
}

bool PDFReportFile::Close()
{
    if (m_fileName.empty() || !m_pdf)
        return false;
    // An unfinished paragraph is completed so that its text reaches the file.
    if (!m_markup.empty())
        EndParagraph();
    bool saved;
    {
        wxLogNull quiet;
        saved = m_pdf->SaveAsFile(m_fileName);
    }
    // Cleared even after a failed save, so the destructor does not try again.
    m_fileName.clear();
    return saved;
}
