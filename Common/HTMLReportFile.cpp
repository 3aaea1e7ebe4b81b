// SPDX-License-Identifier: MIT
#include "Common/HTMLReportFile.h"

#include <wx/convauto.h>

#include "Common/zwxFileCommon.h"

// Text mode: on Windows each "\n" is stored as CR LF, elsewhere as LF.
HTMLReportFile::HTMLReportFile(const wxString& path)
    : wxFFile(path, "w"), m_fileName(zsFileCommon::GetFullName(path))
{
}

// The other methods send every piece of the page through here. A failed write sets m_refused,
// which no method clears, so one lost piece keeps Error() true for the rest of the report and
// WriteFooter returns false.
void HTMLReportFile::Put(const wxString& text)
{
    // UTF-8 without a byte-order mark; the caller writes one first if it wants it.
    if (!Write(text, wxConvAuto()))
        m_refused = true;
}

// Reads m_title and m_generator as they are now, so set both before the call. `background` lands
// unquoted in a style rule and must be a valid CSS colour or background value.
void HTMLReportFile::WriteHeader(const wxString& background)
{
    Put("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
        "\"http://www.w3.org/TR/html4/loose.dtd\">\n");
    Put("<html>\n");
    Put("\t<head>\n");
    Put("\t\t<meta http-equiv=\"CONTENT-TYPE\" content=\"text/html; charset=UTF-8\">\n");
    Put("\t\t<title>" + m_fileName + " - " + m_title + " - " + m_generator + "</title>\n");
    Put("\t\t<meta name=\"GENERATOR\" content=\"" + m_generator + "\">\n");
    Put("\t\t<meta name=\"ROBOTS\" content=\"NOINDEX,NOFOLLOW\">\n");
    Put("\t\t<style type=\"text/css\">\n");
    // The style rules sit inside an HTML comment, so a browser without CSS does not show them as
    // text.
    Put("\t\t<!--\n");
    Put("\t\t\tbody { background:" + background + "; color:black; margin-left:80px;}\n");
    Put("\t\t\ttable { border: solid blue; border-width:1px; padding:0; border-spacing:0; margin-left:auto; "
        "margin-right:auto; text-align:center; float:left;}\n");
    Put("\t\t\ttable.nofrill { border: none;}\n");
    Put("\t\t\tTP,TD { border: solid black; border-width:1px; padding:2px;}\n");
    Put("\t\t\tTP.nofrill,TD.nofrill { border: none;}\n");
    Put("\t\t\tH1 { color: black; background: none; font-weight: bold; font-family: \"Arial\", sans-serif; "
        "font-size: 18pt; text-align:left; margin-top:0px; margin-bottom:6pt;}\n");
    Put("\t\t\tH2 { color: black; background: none; font-weight: bold; font-family: \"Arial\", sans-serif; "
        "font-size: 16pt; text-align:left; margin-top:6pt; margin-bottom:6pt; }\n");
    Put("\t\t\tH3 { color: black; background: none; font-weight: bold; font-family: \"Arial\", sans-serif; "
        "font-size: 10pt; text-align:left; margin-top:10pt; margin-bottom:1pt;}\n");
    Put("\t\t\tP { margin-top:2pt; margin-bottom:2pt; margin-left:6pt; margin-right:6pt; font-family: \"Arial\", "
        "sans-serif; font-size: 10pt; text-align:left; }\n");
    Put("\t\t\tTD P {text-align:left; }\n");
    Put("\t\t\tTD P.red {text-align:center; background-color:#e00000;}\n");
    Put("\t\t\tP.mid,TD P.mid {text-align:center; }\n");
    Put("\t\t\tP.top,TD P.top {text-align:center; font-size: 12pt; font-weight:bold;}\n");
    Put("\t\t\tP.ver {font-size: 8pt;}\n");
    Put("\t\t\tP.note {font-size: 8pt; width:700px; text-align:justify; }\n");
    Put("\t\t\tP.nomarg {margin-left:0px;}\n");
    Put("\t\t-->\n");
    Put("\t\t</style>\n");
    Put("\t</head>\n");
    Put("<body>\n\n");
    // An empty title drops only the visible heading; the title element above is written
    // regardless.
    if (!m_title.empty())
        Put("<h1>" + m_title + "</h1>\n");
}

// A count of zero or less writes nothing.
void HTMLReportFile::LineBreak(int count)
{
    for (int i = 0; i < count; ++i)
        Put("<br>\n");
}

// Paragraphs do not nest, so an open one is closed first. An empty argument leaves its attribute
// out: class "red" with an empty style gives a p tag with the class alone.
void HTMLReportFile::StartParagraph(const wxString& cssClass, const wxString& style)
{
    if (m_inParagraph)
        EndParagraph();
    Put("<p");
    if (!cssClass.empty())
        Put(" class=\"" + cssClass + "\"");
    if (!style.empty())
        Put(" style=\"" + style + "\"");
    Put(">");
    m_inParagraph = true;
}

// Does nothing without an open paragraph, so an extra call leaves no stray end tag.
void HTMLReportFile::EndParagraph()
{
    if (m_inParagraph)
        Put("</p>\n");
    m_inParagraph = false;
}

void HTMLReportFile::WriteText(const wxString& text, bool bold)
{
    if (bold)
    {
        Put("<b>");
        Put(text);
        Put("</b>");
    }
    else
    {
        Put(text);
    }
}

// `level` goes unchecked into both tags and must be 1 to 6 for valid HTML; 2 gives h2. Text
// written afterwards stands outside any paragraph until StartParagraph is called.
void HTMLReportFile::Heading(const wxString& text, int level, const wxString& style)
{
    Put(wxString::Format("<h%i", level));
    if (!style.empty())
        Put(wxString::Format(" style=\"%s\"", style));
    Put(">");
    Put(text);
    Put(wxString::Format("</h%i>\n", level));
    // A heading ends an open paragraph implicitly.
    m_inParagraph = false;
}

// Last call for a report, since the file is closed afterwards. Flush is skipped when an error is
// already known.
bool HTMLReportFile::WriteFooter()
{
    LineBreak(2);
    // An open paragraph is closed by the end of the body.
    m_inParagraph = false;
    Put("\n</body>\n</html>\n");
    // Buffered writes fail only now when the disk is full: the caller must hear of it.
    const bool written = !Error() && Flush();
    // Close comes first in the condition so that it runs even when `written` is false; the other
    // order would leave the file open after an error.
    return Close() && written;
}
