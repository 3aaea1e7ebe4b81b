// SPDX-License-Identifier: MIT
#include "tests/pdf/PdfTools.h"

#include <cstdlib>

#include "tests/support/ReadBack.h"
#include "tests/support/TestFiles.h"

namespace pdftest
{
namespace
{
// Makes a path one shell word. Within single quotes only the quote itself is special, so it is
// closed, escaped and opened again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& path)
{
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Trimmed(std::string text)
{
    // The form feed is in the set because pdftotext ends each page with one, which would otherwise
    // stick to the first line of the next page.
    const auto first = text.find_first_not_of(" \t\r\f");
    if (first == std::string::npos)
        return std::string();
    const auto last = text.find_last_not_of(" \t\r\f");
    return text.substr(first, last - first + 1);
}

std::string Run(const std::string& command)
{
    int status = -1;
    std::string out = testfiles::RunCommand(command, &status);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure
    // the caller still gets whatever was printed.
    EXPECT_EQ(status, 0) << command;
    return out;
}

// The value of attribute `name` in one tag of pdftotext's XHTML.
double Attribute(const std::string& tag, const std::string& name)
{
    // The leading blank makes the whole name match, not the end of a longer one. The value starts
    // after the blank, the name, the = and the quote, hence size + 3, and strtod stops at the
    // closing quote. A missing attribute gives -1.
    const auto at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? -1 : std::strtod(tag.c_str() + at + name.size() + 3, nullptr);
}

std::string Unescaped(const std::string& html)
{
    // &amp; has to be last: "&amp;lt;" stands for the text "&lt;" and would turn into "<" if the
    // ampersand were restored first.
    static const std::pair<std::string, std::string> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#39;", "'"}, {"&amp;", "&"}};
    std::string text = html;
    for (const auto& [entity, c] : entities)
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + c.size()))
            text.replace(at, entity.size(), c);
    return text;
}
} // namespace

std::map<std::string, std::string> Info(const std::string& path)
{
    std::map<std::string, std::string> fields;
    for (const std::string& line : testfiles::Lines(Run("pdfinfo -enc UTF-8 " + Quoted(path))))
    {
        // The first colon ends the field's name, so a value may have colons of its own.
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            fields[line.substr(0, colon)] = Trimmed(line.substr(colon + 1));
    }
    return fields;
}

std::vector<std::string> PageSizes(const std::string& path)
{
    std::vector<std::string> sizes;
    const std::string pages = Info(path)["Pages"];
    // Given a page range, pdfinfo prints one "Page N size:" line per page. The blank in the prefix
    // "Page " keeps the "Pages:" line out, and 6 is the length of " size:".
    for (const std::string& line :
         testfiles::Lines(Run("pdfinfo -f 1 -l " + pages + " " + Quoted(path))))
        if (line.rfind("Page ", 0) == 0 && line.find(" size:") != std::string::npos)
            sizes.push_back(Trimmed(line.substr(line.find(" size:") + 6)));
    return sizes;
}

std::vector<std::string> TextLines(const std::string& path)
{
    std::vector<std::string> lines;
    for (const std::string& line : testfiles::Lines(testfiles::PdfText(path)))
    {
        const std::string text = Trimmed(line);
        if (!text.empty())
            lines.push_back(text);
    }
    return lines;
}

std::vector<std::string> Unwrapped(const std::vector<std::string>& lines, const std::vector<std::string>& expected)
{
    std::vector<std::string> joined;
    std::size_t next = 0;
    for (std::size_t e = 0; e < expected.size() && next < lines.size(); ++e)
    {
        std::string line = lines[next++];
        const std::string& want = expected[e];
        // With "ab cd" expected and the lines "ab" and "cd", "ab" is a true start and want[2] is a
        // blank, so the result is "ab cd". A line that differs is left as it is, so the caller's
        // comparison shows it.
        while (line.size() < want.size() && want.compare(0, line.size(), line) == 0 && next < lines.size())
            line += (want[line.size()] == ' ' ? " " : "") + lines[next++];
        joined.push_back(line);
    }
    // Lines beyond the expected ones are kept, so surplus text makes the comparison fail too.
    joined.insert(joined.end(), lines.begin() + static_cast<std::ptrdiff_t>(next), lines.end());
    return joined;
}

std::vector<Word> Words(const std::string& path)
{
    std::vector<Word> words;
    // Raised at each page tag before that page's words come, so pages count from 1.
    int page = 0;
    for (const std::string& raw : testfiles::Lines(Run("pdftotext -enc UTF-8 -bbox " + Quoted(path) + " -")))
    {
        const std::string line = Trimmed(raw);
        if (line.rfind("<page ", 0) == 0)
            ++page;
        else if (line.rfind("<word ", 0) == 0)
        {
            // A > within the word is escaped, so the first one ends the opening tag.
            const auto open = line.find('>');
            const auto close = line.rfind("</word>");
            words.push_back({page, Attribute(line, "xMin"), Attribute(line, "yMin"), Attribute(line, "xMax"),
                             Attribute(line, "yMax"), Unescaped(line.substr(open + 1, close - open - 1))});
        }
    }
    return words;
}
} // namespace pdftest
