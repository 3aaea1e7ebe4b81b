// SPDX-License-Identifier: MIT
// Reading PDF documents back with poppler-utils.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <wx/log.h>

namespace pdftest
{
// The fields of `pdfinfo` ("Title", "Pages", ...), values without surrounding blanks.
std::map<std::string, std::string> Info(const std::string& path);
// "Page size" of every page, e.g. "595.276 x 841.89 pts (A4)".
std::vector<std::string> PageSizes(const std::string& path);
// The text of the document (pdftotext), as its non-empty lines without trailing blanks.
std::vector<std::string> TextLines(const std::string& path);
// `lines` with the lines that wrapping split joined again, guided by `expected`: a
// line that is the start of the expected one takes the next line, with the blank
// the break swallowed when the expected line has one there.
std::vector<std::string> Unwrapped(const std::vector<std::string>& lines, const std::vector<std::string>& expected);

// One word as pdftotext -bbox places it; points from the page's top left corner.
struct Word
{
    int page;
    double xMin, yMin, xMax, yMax;
    std::string text;
};
std::vector<Word> Words(const std::string& path);

// Sets the log level for its lifetime. The programs run at wxLOG_Info, which keeps
// the report writer's debug messages out of sight.
class ScopedLogLevel
{
public:
    explicit ScopedLogLevel(wxLogLevel level) : m_previous(wxLog::GetLogLevel()) { wxLog::SetLogLevel(level); }
    ~ScopedLogLevel() { wxLog::SetLogLevel(m_previous); }
    ScopedLogLevel(const ScopedLogLevel&) = delete;
    ScopedLogLevel& operator=(const ScopedLogLevel&) = delete;

private:
    wxLogLevel m_previous;
};
} // namespace pdftest
