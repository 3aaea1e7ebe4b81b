// SPDX-License-Identifier: MIT
#include "Common/PdfDocument.h"

#include <algorithm>
#include <memory>
#include <utility>

#include <cairo-pdf.h>
#include <pango/pangocairo.h>
#include <wx/filefn.h>
#include <wx/log.h>

namespace
{
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kA4Width = 210 * kPointsPerMm;
constexpr double kA4Height = 297 * kPointsPerMm;
// Automatic page breaks leave this much space at the foot of each page.
constexpr double kBottomMarginMm = 20;

struct Release
{
    void operator()(cairo_t* p) const { cairo_destroy(p); }
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
    void operator()(cairo_font_options_t* p) const { cairo_font_options_destroy(p); }
    void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
    void operator()(PangoAttrList* p) const { pango_attr_list_unref(p); }
    void operator()(PangoLayoutIter* p) const { pango_layout_iter_free(p); }
    void operator()(PangoFontMap* p) const { g_object_unref(p); }
    void operator()(PangoContext* p) const { g_object_unref(p); }
    void operator()(PangoLayout* p) const { g_object_unref(p); }
    void operator()(std::FILE* p) const { std::fclose(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Release>;

cairo_status_t WriteToFile(void* file, const unsigned char* data, unsigned int length)
{
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(file)) == length ? CAIRO_STATUS_SUCCESS
                                                                                  : CAIRO_STATUS_WRITE_ERROR;
}

void SetMetadata(cairo_surface_t* surface, cairo_pdf_metadata_t key, const wxString& value)
{
    if (!value.empty())
        cairo_pdf_surface_set_metadata(surface, key, value.utf8_str());
}

// `attribute` over the bytes [start, end) of a line's own text.
void AddAttribute(PangoAttrList* list, PangoAttribute* attribute, std::uint32_t start, std::uint32_t end)
{
    attribute->start_index = start;
    attribute->end_index = end;
    pango_attr_list_insert(list, attribute);
}

PangoAlignment PangoAlign(PdfAlign align)
{
    switch (align)
    {
    case PdfAlign::Center:
        return PANGO_ALIGN_CENTER;
    case PdfAlign::Right:
        return PANGO_ALIGN_RIGHT;
    default:
        return PANGO_ALIGN_LEFT;
    }
}
} // namespace

// Lays the blocks out one below the other and draws them, page by page.
//
// Each forced line of a paragraph (a "\n" in its text) gets a Pango layout of its
// own: a layout's line iterator counts characters from the start of its text for
// every line, so one layout per paragraph made a group of n paths cost n squared.
class PdfDocument::Painter
{
public:
    Painter(const PdfDocument& doc, cairo_t* cr, PangoContext* context)
        : m_doc(doc), m_cr(cr), m_context(context), m_landscape(doc.m_landscape)
    {
    }

    // False when the save was aborted.
    bool Paint()
    {
        const auto& starts = m_doc.m_pageStarts;
        std::size_t next = 0;
        for (std::size_t i = 0; i < m_doc.m_blocks.size(); ++i)
        {
            for (; next < starts.size() && starts[next].firstBlock == i; ++next)
                StartPage(starts[next].landscape);
            if (!Draw(m_doc.m_blocks[i]))
                return false;
        }
        for (; next < starts.size(); ++next)
            StartPage(starts[next].landscape);
        return true;
    }

private:
    // One forced line, broken into the lines that fit the width.
    struct LaidOut
    {
        struct Line
        {
            PangoLayoutLine* line;  // owned by the layout
            PangoRectangle extent;
            double baseline;  // points below the top of the line
            double advance;   // points down to the next line
        };
        Owned<PangoLayout> layout;
        std::vector<Line> lines;
        double height = 0;
        // All of it bold: it heads what follows, so it never ends a page on its own.
        bool heading = false;
    };

    void StartPage(bool landscape)
    {
        if (m_pageOpen)
            cairo_show_page(m_cr);
        m_pageOpen = true;
        m_landscape = landscape;
        const double height = landscape ? kA4Width : kA4Height;
        cairo_pdf_surface_set_size(cairo_get_target(m_cr), landscape ? kA4Height : kA4Width, height);
        m_top = m_doc.m_topMargin * kPointsPerMm;
        m_bottom = height - kBottomMarginMm * kPointsPerMm;
        m_y = m_top;
    }

    // False when the save was aborted.
    bool Draw(const Block& block)
    {
        const std::string& text = block.paragraph.text;
        Owned<PangoFontDescription> font(pango_font_description_new());
        pango_font_description_set_family(font.get(), block.font.family.c_str());
        pango_font_description_set_weight(font.get(), block.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_size(font.get(), pango_units_from_double(block.font.sizePt));

        std::size_t firstRun = 0;
        std::size_t start = 0;
        std::size_t end = LineEnd(text, start);
        LaidOut current = LayOut(block, font.get(), start, end, firstRun);
        for (;;)
        {
            if (m_doc.m_aborted())
                return false;
            const bool last = end == text.size();
            LaidOut next;
            if (!last)
            {
                start = end + 1;
                end = LineEnd(text, start);
                next = LayOut(block, font.get(), start, end, firstRun);
            }
            // A heading and the first line after it go on one page, and so do the
            // pieces of one wrapped line, as long as they fit on a page at all.
            const double together = current.height + (current.heading && !last ? next.lines.front().advance : 0);
            if (m_pageOpen && m_y + together > m_bottom && m_y > m_top && together <= m_bottom - m_top)
                StartPage(m_landscape);
            Show(current);
            if (last)
                return true;
            current = std::move(next);
        }
    }

    static std::size_t LineEnd(const std::string& text, std::size_t start)
    {
        const std::size_t end = text.find('\n', start);
        return end == std::string::npos ? text.size() : end;
    }

    // Lays out the bytes [start, end) of the block's text. `firstRun` is the first style
    // run that may reach this line; lines come in order, so it only moves forward.
    LaidOut LayOut(const Block& block, const PangoFontDescription* font, std::size_t start, std::size_t end,
                   std::size_t& firstRun) const
    {
        const PdfParagraph& paragraph = block.paragraph;
        LaidOut out;
        out.layout.reset(pango_layout_new(m_context));
        PangoLayout* layout = out.layout.get();
        const double left = m_doc.m_leftMargin * kPointsPerMm;
        const double width = (m_landscape ? kA4Height : kA4Width) - left - m_doc.m_rightMargin * kPointsPerMm;
        pango_layout_set_width(layout, pango_units_from_double(width));
        // A path without spaces still wraps, anywhere, rather than running off the page.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, PangoAlign(paragraph.align));
        pango_layout_set_justify(layout, paragraph.align == PdfAlign::Justify);
        pango_layout_set_font_description(layout, font);

        Owned<PangoAttrList> attributes(pango_attr_list_new());
        // A hyphen at a break would read as part of a file name.
        AddAttribute(attributes.get(), pango_attr_insert_hyphens_new(FALSE), 0, PANGO_ATTR_INDEX_TO_TEXT_END);
        const auto& runs = paragraph.runs;
        while (firstRun < runs.size() && runs[firstRun].end <= start)
            ++firstRun;
        std::size_t boldUpTo = start;  // the line is bold from its start up to here
        for (std::size_t r = firstRun; r < runs.size() && runs[r].start < end; ++r)
        {
            const PdfStyle& s = runs[r].style;
            const auto from = static_cast<std::uint32_t>(std::max<std::size_t>(runs[r].start, start) - start);
            const auto to = static_cast<std::uint32_t>(std::min<std::size_t>(runs[r].end, end) - start);
            if (s.bold)
            {
                AddAttribute(attributes.get(), pango_attr_weight_new(PANGO_WEIGHT_BOLD), from, to);
                if (runs[r].start <= boldUpTo)
                    boldUpTo = std::max<std::size_t>(boldUpTo, runs[r].end);
            }
            if (s.sizePt > 0)
                AddAttribute(attributes.get(), pango_attr_size_new(pango_units_from_double(s.sizePt)), from, to);
            if (s.rgb >= 0)
                AddAttribute(attributes.get(),
                             pango_attr_foreground_new((s.rgb >> 16 & 0xFF) * 257, (s.rgb >> 8 & 0xFF) * 257,
                                                       (s.rgb & 0xFF) * 257),
                             from, to);
        }
        out.heading = end > start && boldUpTo >= end;
        pango_layout_set_attributes(layout, attributes.get());
        pango_layout_set_text(layout, paragraph.text.data() + start, static_cast<int>(end - start));

        const double lineHeight = block.lineHeight * kPointsPerMm;
        Owned<PangoLayoutIter> line(pango_layout_get_iter(layout));
        do
        {
            LaidOut::Line box;
            box.line = pango_layout_iter_get_line_readonly(line.get());
            pango_layout_iter_get_line_extents(line.get(), nullptr, &box.extent);
            box.baseline = pango_units_to_double(pango_layout_iter_get_baseline(line.get()) - box.extent.y);
            box.advance = std::max(lineHeight, pango_units_to_double(box.extent.height));
            out.height += box.advance;
            out.lines.push_back(box);
        } while (pango_layout_iter_next_line(line.get()));
        return out;
    }

    void Show(const LaidOut& laidOut)
    {
        const double left = m_doc.m_leftMargin * kPointsPerMm;
        for (const LaidOut::Line& box : laidOut.lines)
        {
            // A line taller than the whole page goes on a fresh page all the same.
            if (!m_pageOpen || (m_y + box.advance > m_bottom && m_y > m_top))
                StartPage(m_landscape);
            const double height = pango_units_to_double(box.extent.height);
            cairo_move_to(m_cr, left + pango_units_to_double(box.extent.x),
                          m_y + (box.advance - height) / 2 + box.baseline);
            pango_cairo_show_layout_line(m_cr, box.line);
            m_y += box.advance;
        }
    }

    const PdfDocument& m_doc;
    cairo_t* m_cr;
    PangoContext* m_context;
    bool m_landscape;
    bool m_pageOpen = false;
    double m_top = 0;
    double m_bottom = 0;
    double m_y = 0;
};

PdfDocument::PdfDocument(int orientation, const wxString& unit, wxPaperSize format)
    : m_landscape(orientation == wxLANDSCAPE)
{
    wxASSERT_MSG(unit == "mm" && format == wxPAPER_A4, "PdfDocument knows A4 in millimetres only");
}

void PdfDocument::SetMargins(double left, double top, double right)
{
    m_leftMargin = left;
    m_topMargin = top;
    m_rightMargin = right < 0 ? left : right;
}

void PdfDocument::AddPage(int orientation, wxPaperSize format)
{
    wxASSERT_MSG(format == wxPAPER_A4, "PdfDocument knows A4 only");
    m_pageStarts.push_back({m_blocks.size(), orientation == wxLANDSCAPE});
}

void PdfDocument::SetFont(const wxString& family, const wxString& style, double sizePt)
{
    m_font = {family.utf8_string(), style.Upper().Contains("B"), sizePt};
}

void PdfDocument::SetLineHeight(double height)
{
    m_lineHeight = height;
}

void PdfDocument::WriteXml(const wxString& markup)
{
    // utf8_str() is always valid UTF-8, which Pango needs to draw anything at all.
    const wxScopedCharBuffer utf8 = markup.utf8_str();
    std::vector<PdfParagraph> paragraphs;
    if (!ParsePdfMarkup(std::string_view(utf8.data(), utf8.length()), paragraphs))
    {
        wxLogError("PdfDocument::WriteXml: Markup invalid.");
        return;
    }
    for (PdfParagraph& p : paragraphs)
        m_blocks.push_back({std::move(p), m_font, m_lineHeight});
}

bool PdfDocument::SaveAsFile(const wxString& path) const
{
    Owned<std::FILE> file(wxFopen(path, "wb"));
    if (!file)
        return false;
    // Cairo does not always pass a failed write on to the surface's status.
    bool ok = Render(file.get()) && !std::ferror(file.get());
    ok = std::fclose(file.release()) == 0 && ok;
    // Only a file of our making goes: a device or fifo given as the path stays.
    if (!ok && wxFileExists(path))
        wxRemoveFile(path);
    return ok;
}

bool PdfDocument::Render(std::FILE* file) const
{
    Owned<cairo_surface_t> surface(cairo_pdf_surface_create_for_stream(WriteToFile, file, kA4Width, kA4Height));
    SetMetadata(surface.get(), CAIRO_PDF_METADATA_TITLE, m_title);
    SetMetadata(surface.get(), CAIRO_PDF_METADATA_AUTHOR, m_author);
    SetMetadata(surface.get(), CAIRO_PDF_METADATA_SUBJECT, m_subject);
    SetMetadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, m_creator);

    Owned<cairo_t> cr(cairo_create(surface.get()));
    // A font map of our own, released with the save, rather than the per-thread default
    // that stays until the (worker) thread ends.
    Owned<PangoFontMap> fonts(pango_cairo_font_map_new());
    Owned<PangoContext> context(pango_font_map_create_context(fonts.get()));
    pango_cairo_update_context(cr.get(), context.get());
    // One layout unit per point, positions unhinted and unrounded: a PDF is scaled by its viewer.
    pango_cairo_context_set_resolution(context.get(), 72);
    Owned<cairo_font_options_t> options(cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context.get(), options.get());
    pango_context_set_round_glyph_positions(context.get(), FALSE);

    const bool drawn = Painter(*this, cr.get(), context.get()).Paint() && cairo_status(cr.get()) == CAIRO_STATUS_SUCCESS;
    cr.reset();
    cairo_surface_finish(surface.get());
    // Finishing writes most of the file; an abort asked for meanwhile still counts.
    return drawn && cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS && !m_aborted();
}
