// SPDX-License-Identifier: MIT
// A small PDF document for reports: A4 pages, text written as paragraphs of a small
// XML dialect (see PdfMarkup.h), saved in one piece.
//
// Composing keeps only the parsed paragraphs (text, style runs, font, line height)
// and the explicit page starts, so nothing touches the disk before SaveAsFile and a
// report of 100,000 lines stays a few tens of megabytes. SaveAsFile lays the
// paragraphs out with Pango (line breaking, font matching, fallback for missing
// glyphs) one after the other from the top margin, breaks pages at the bottom
// margin, and draws them on a Cairo PDF surface. Pango's layout is deterministic,
// so laying out at save time gives the pages that laying out at once would give.
//
// Page breaks keep together what a reader takes as one: the wrapped pieces of one
// line (a "\n" or <br /> ends a line), and a line that is bold from end to end (a
// heading, such as a group's checksum line) with the first line after it.
// Words are broken without inserting hyphens: the texts are file names.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <wx/defs.h>
#include <wx/string.h>

#include "Common/PdfMarkup.h"

class PdfDocument
{
public:
    // Lengths are in millimetres and the paper is A4: the only unit and format reports use.
    // Any orientation but wxLANDSCAPE gives portrait pages.
    PdfDocument(int orientation, const wxString& unit, wxPaperSize format);

    // A right margin below 0 means "the same as the left one".
    void SetMargins(double left, double top, double right = -1);
    void AddPage(int orientation, wxPaperSize format);

    // Document properties; empty ones are left out of the file.
    void SetCreator(const wxString& creator) { m_creator = creator; }
    void SetAuthor(const wxString& author) { m_author = author; }
    void SetTitle(const wxString& title) { m_title = title; }
    void SetSubject(const wxString& subject) { m_subject = subject; }

    // The font of the text that follows; `style` "B" is bold, "" regular.
    void SetFont(const wxString& family, const wxString& style, double sizePt);
    // Minimum distance between baselines, in millimetres; a taller line takes its own height.
    void SetLineHeight(double height);

    // Adds the markup's paragraphs below what is there. Invalid markup adds nothing
    // and logs an error.
    void WriteXml(const wxString& markup);

    // Polled between lines while saving, and once more when the file is complete:
    // laying out a long report takes seconds, and a user who cancels should not wait
    // for it nor get a file.
    void SetAbortCheck(std::function<bool()> aborted) { m_aborted = std::move(aborted); }

    // Writes the document to `path`. False when the file cannot be created or
    // written, or the save was aborted; then no file is left behind. Logs nothing.
    bool SaveAsFile(const wxString& path) const;

private:
    struct Font
    {
        std::string family = "Helvetica";
        bool bold = false;
        double sizePt = 10;
    };
    struct Block
    {
        PdfParagraph paragraph;
        Font font;
        double lineHeight;  // millimetres
    };
    struct PageStart
    {
        std::size_t firstBlock;
        bool landscape;
    };

    class Painter;
    bool Render(std::FILE* file) const;

    bool m_landscape;
    double m_leftMargin = 10;
    double m_topMargin = 10;
    double m_rightMargin = 10;
    Font m_font;
    double m_lineHeight = 0;
    std::vector<Block> m_blocks;
    std::vector<PageStart> m_pageStarts;
    wxString m_creator;
    wxString m_author;
    wxString m_title;
    wxString m_subject;
    std::function<bool()> m_aborted = [] { return false; };
};
