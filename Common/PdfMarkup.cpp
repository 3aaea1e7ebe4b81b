// SPDX-License-Identifier: MIT
#include "Common/PdfMarkup.h"

#include <algorithm>
#include <utility>

#include <glib.h>
#include <pango/pango.h>

namespace
{
// The elements that can enclose others. A br never stays open, so StartElement handles it
// separately.
enum class Element
{
    Paragraph,
    Bold,
    Font
};

// One entry of the stack of open elements, innermost last.
struct OpenElement
{
    Element element;
    PdfStyle outer;  // restored when the element ends
};

using Attributes = std::vector<std::pair<std::string, std::string>>;

bool IsSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Cairo refuses to draw a text that holds a noncharacter, and then the whole document
// fails: such a fragment is invalid markup instead.
bool IsNoncharacter(gunichar c)
{
    // The mask catches the last two code points of every plane, such as 1FFFE and 1FFFF. It also
    // matches the values -1 and -2 that GLib returns for malformed UTF-8, so Text refuses those
    // sequences too.
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Names are case-sensitive: "P" is unknown. `element` is set only on success.
bool ElementNamed(std::string_view name, Element& element)
{
    static const std::pair<std::string_view, Element> names[] = {
        {"p", Element::Paragraph}, {"b", Element::Bold}, {"font", Element::Font}};
    for (const auto& [n, e] : names)
        if (name == n)
        {
            element = e;
            return true;
        }
    return false;
}

bool ParseAlign(const std::string& value, PdfAlign& align)
{
    static const std::pair<const char*, PdfAlign> names[] = {
        {"left", PdfAlign::Left}, {"center", PdfAlign::Center}, {"right", PdfAlign::Right},
        {"justify", PdfAlign::Justify}};
    for (const auto& [name, a] : names)
        if (value == name)
        {
            align = a;
            return true;
        }
    return false;
}

bool ParseSize(const std::string& value, float& sizePt)
{
    // g_ascii_strtod ignores the locale: "8.5" means the same everywhere.
    char* end = nullptr;
    // The whole value must be a number: "12pt" fails because parsing stops at the p. Writing the
    // range test as a negation also refuses NaN, for which every comparison is false.
    const double size = g_ascii_strtod(value.c_str(), &end);
    if (value.empty() || end != value.c_str() + value.size() || !(size > 0 && size <= 1000))
        return false;
    sizePt = static_cast<float>(size);
    return true;
}

bool ParseColour(const std::string& value, std::int32_t& rgb)
{
    PangoColor c;
    if (!pango_color_parse(&c, value.c_str()))
        return false;
    // Pango gives 16 bits per channel and the high byte of each is kept: "red" is FFFF, 0, 0 and
    // becomes FF0000.
    rgb = (c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8);
    return true;
}

// Reads the markup once from left to right. m_pos is the read position, m_open the open elements,
// m_style the style at this point, and m_paragraph the paragraph being filled. The input is only
// viewed, so it must outlive the parser.
class MarkupParser
{
public:
    explicit MarkupParser(std::string_view in) : m_in(in) {}

    // Finished paragraphs wait in m_done and move to `out` only at the end, so invalid markup
    // leaves `out` untouched.
    bool Parse(std::vector<PdfParagraph>& out)
    {
        while (m_pos < m_in.size())
            if (!(m_in[m_pos] == '<' ? Tag() : Text()))
                return false;
        if (!m_open.empty())
            return false;
        // Text after the last paragraph element, or outside any, becomes a left-aligned paragraph
        // of its own.
        EndParagraph();
        for (auto& p : m_done)
            out.push_back(std::move(p));
        return true;
    }

private:
    // References are decoded before white space is replaced, so a line feed written as a character
    // reference becomes a space too. Runs of spaces are not collapsed.
    bool Text()
    {
        std::string text;
        while (m_pos < m_in.size() && m_in[m_pos] != '<')
        {
            if (m_in[m_pos] == '&')
            {
                if (!Reference(text))
                    return false;
            }
            else
            {
                // Only the three- and four-byte forms from EF up can be noncharacters.
                if (static_cast<unsigned char>(m_in[m_pos]) >= 0xEF &&
                    IsNoncharacter(g_utf8_get_char_validated(m_in.data() + m_pos,
                                                             static_cast<gssize>(m_in.size() - m_pos))))
                    return false;
                text += m_in[m_pos++];
            }
        }
        // Line ends in the text are white space; visible breaks come from <br />.
        for (char& c : text)
            if (IsSpace(c))
                c = ' ';
        Append(text);
        return true;
    }

    // At '&': appends the character it stands for.
    bool Reference(std::string& to)
    {
        const std::size_t semicolon = m_in.find(';', m_pos);
        // Leaves at most nine characters between '&' and ';'. The longest useful one, "#x10FFFF",
        // has eight, and the limit keeps the number far too short to overflow in stoull.
        if (semicolon == std::string_view::npos || semicolon - m_pos > 10)
            return false;
        const std::string_view name = m_in.substr(m_pos + 1, semicolon - m_pos - 1);
        m_pos = semicolon + 1;
        static const std::pair<std::string_view, char> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto& [n, c] : named)
            if (name == n)
            {
                to += c;
                return true;
            }
        if (name.size() < 2 || name[0] != '#')
            return false;
        const bool hex = name[1] == 'x';
        const std::string digits(name.substr(hex ? 2 : 1));
        // stoull throws when there are no digits and would accept a sign, so both are ruled out
        // first.
        if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                                  std::string::npos)
            return false;
        const unsigned long long code = std::stoull(digits, nullptr, hex ? 16 : 10);
        // g_unichar_validate refuses surrogates such as D800, which have no valid UTF-8 form.
        if (code == 0 || code > 0x10FFFF || !g_unichar_validate(static_cast<gunichar>(code)) ||
            IsNoncharacter(static_cast<gunichar>(code)))
            return false;
        char utf8[6];
        // The buffer is not null-terminated, so the returned length decides how much is appended.
        to.append(utf8, g_unichar_to_utf8(static_cast<gunichar>(code), utf8));
        return true;
    }

    std::string_view Name()
    {
        const std::size_t start = m_pos;
        while (m_pos < m_in.size() && IsNameChar(m_in[m_pos]))
            ++m_pos;
        return m_in.substr(start, m_pos - start);
    }

    void SkipSpace()
    {
        while (m_pos < m_in.size() && IsSpace(m_in[m_pos]))
            ++m_pos;
    }

    // False at the end of the input, so callers need no bounds check of their own.
    bool At(char c) const { return m_pos < m_in.size() && m_in[m_pos] == c; }

    // At '<'.
    bool Tag()
    {
        // Comments, declarations and processing instructions are refused, because no name follows
        // their '<'.
        ++m_pos;
        if (At('/'))
        {
            ++m_pos;
            const std::string_view name = Name();
            SkipSpace();
            if (!At('>'))
                return false;
            ++m_pos;
            return EndElement(name);
        }
        const std::string_view name = Name();
        Attributes attributes;
        bool selfClosing = false;
        return !name.empty() && ReadAttributes(attributes, selfClosing) &&
               StartElement(name, attributes, selfClosing);
    }

    // After the element name, up to and including '>' or "/>".
    bool ReadAttributes(Attributes& attributes, bool& selfClosing)
    {
        for (;;)
        {
            // Noted before the spaces are skipped: an attribute needs white space in front of it,
            // while a closing '>' does not.
            const bool spaced = m_pos < m_in.size() && IsSpace(m_in[m_pos]);
            SkipSpace();
            if (At('>') || At('/'))
            {
                selfClosing = At('/');
                // Steps over the slash only, so '>' must follow it directly.
                m_pos += selfClosing ? 1 : 0;
                if (!At('>'))
                    return false;
                ++m_pos;
                return true;
            }
            const std::string_view name = Name();
            if (!spaced || name.empty())
                return false;
            SkipSpace();
            if (!At('='))
                return false;
            ++m_pos;
            SkipSpace();
            if (!At('"') && !At('\''))
                return false;
            const char quote = m_in[m_pos++];
            std::string value;
            while (m_pos < m_in.size() && m_in[m_pos] != quote)
            {
                if (m_in[m_pos] == '<')
                    return false;
                if (m_in[m_pos] == '&')
                {
                    // A quote written as a reference is consumed here and does not end the value.
                    if (!Reference(value))
                        return false;
                }
                else
                    value += m_in[m_pos++];
            }
            if (!At(quote))
                return false;
            ++m_pos;
            attributes.emplace_back(name, std::move(value));
        }
    }

    bool StartElement(std::string_view name, const Attributes& attributes, bool selfClosing)
    {
        if (name == "br")
        {
            // A br must close itself; a bare start tag is invalid.
            if (!selfClosing || !attributes.empty())
                return false;
            Append("\n");
            return true;
        }
        Element element;
        if (!ElementNamed(name, element))
            return false;
        // Starts from the surrounding style, so bold inside a 12-point font keeps the 12 points.
        PdfStyle style = m_style;
        PdfAlign align = PdfAlign::Left;
        if (element == Element::Paragraph)
        {
            for (const auto& [key, value] : attributes)
                if (key != "align" || !ParseAlign(value, align))
                    return false;
            // Paragraphs cannot nest, not even with bold or font elements in between.
            if (m_inParagraph)
                return false;
        }
        else if (element == Element::Bold)
        {
            if (!attributes.empty())
                return false;
            style.bold = true;
        }
        else
        {
            for (const auto& [key, value] : attributes)
                if (!(key == "size" && ParseSize(value, style.sizePt)) &&
                    !(key == "color" && ParseColour(value, style.rgb)))
                    return false;
        }

        // An empty element has its attributes checked but changes nothing; an empty p does not
        // even split the text around it.
        if (selfClosing)
            return true;
        m_open.push_back({element, m_style});
        m_style = style;
        if (element == Element::Paragraph)
        {
            // Must come before `align` is stored, because it resets m_paragraph.
            EndParagraph();  // the text before it
            m_inParagraph = true;
            m_paragraph.align = align;
        }
        return true;
    }

    bool EndElement(std::string_view name)
    {
        Element element;
        // Only the innermost open element may end, so overlapping tags make the markup invalid.
        if (!ElementNamed(name, element) || m_open.empty() || m_open.back().element != element)
            return false;
        m_style = m_open.back().outer;
        m_open.pop_back();
        if (element == Element::Paragraph)
        {
            EndParagraph();
            m_inParagraph = false;
        }
        return true;
    }

    // Run offsets count bytes, not characters. A plain "a" followed by a bold two-byte letter
    // gives the text three bytes and one run from 1 to 3. Plain text gets no run.
    void Append(std::string_view text)
    {
        if (text.empty())
            return;
        std::string& to = m_paragraph.text;
        auto& runs = m_paragraph.runs;
        const auto start = static_cast<std::uint32_t>(to.size());
        to += text;
        const auto end = static_cast<std::uint32_t>(to.size());
        if (m_style.IsPlain())
            return;
        // Adjacent pieces of equal style share one run: bold "ab", a break and bold "cd" give a
        // single run from 0 to 5.
        if (!runs.empty() && runs.back().end == start && runs.back().style == m_style)
            runs.back().end = end;
        else
            runs.push_back({start, end, m_style});
    }

    // A paragraph's last line break only ends its last line: "<p>a<br /></p>" takes
    // one line, "<br />" alone is one empty line. A paragraph without content
    // takes no space at all.
    void EndParagraph()
    {
        PdfParagraph& p = m_paragraph;
        if (!p.text.empty())
        {
            if (p.text.back() == '\n')
            {
                p.text.pop_back();
                // Only the last run can reach the end of the text.
                if (!p.runs.empty())
                {
                    auto& last = p.runs.back();
                    // A bold "a" with its break had the run 0 to 2, which becomes 0 to 1. A break
                    // alone leaves 0 to 0, and that empty run is dropped.
                    last.end = std::min(last.end, static_cast<std::uint32_t>(p.text.size()));
                    if (last.start == last.end)
                        p.runs.pop_back();
                }
            }
            m_done.push_back(std::move(p));
        }
        // Gives the next paragraph empty text, no runs and default alignment after the move.
        p = PdfParagraph();
    }

    std::string_view m_in;
    std::size_t m_pos = 0;
    std::vector<OpenElement> m_open;
    PdfStyle m_style;
    bool m_inParagraph = false;
    PdfParagraph m_paragraph;
    std::vector<PdfParagraph> m_done;
};
} // namespace

// Each call uses a fresh parser, so no open element or style carries over between fragments. Empty
// markup succeeds and adds nothing.
bool ParsePdfMarkup(std::string_view markup, std::vector<PdfParagraph>& out)
{
    return MarkupParser(markup).Parse(out);
}
