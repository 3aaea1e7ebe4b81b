// SPDX-License-Identifier: MIT
// Results read back by the tools a reader would use, as text to search.
#pragma once

#include <string>

namespace testfiles
{
// The text of a PDF document as pdftotext gives it (UTF-8); fails the test when
// pdftotext cannot read the document.
std::string PdfText(const std::string& path);

// An HTML result as tests/html/read_report.py reads it: one line per element of
// interest ("title\t...", "h3\t...", "path\t..."). The reader decodes strictly, so a
// page that is not UTF-8 fails the test.
std::string HtmlReportText(const std::string& path);
} // namespace testfiles
