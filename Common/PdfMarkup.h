// SPDX-License-Identifier: MIT
// The small XML dialect that PdfDocument::WriteXml renders, turned into styled
// paragraphs: <p align="left|center|right|justify">, <b>, <font size="pt" color="name
// or #rrggbb">, <br />, and text with the five named and the numeric character
// references. Anything else (unknown or unbalanced tags, bad references or values,
// noncharacters, which Cairo refuses to draw) makes the whole fragment invalid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PdfStyle
{
    bool bold = false;
    float sizePt = 0;         // 0: the document's font size
    std::int32_t rgb = -1;    // 0xRRGGBB; -1: black

    bool IsPlain() const { return !bold && sizePt == 0 && rgb < 0; }
    bool operator==(const PdfStyle& o) const { return bold == o.bold && sizePt == o.sizePt && rgb == o.rgb; }
};

// Byte range of a paragraph's text in one style other than plain.
struct PdfStyleRun
{
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    PdfStyle style;
};

enum class PdfAlign : std::uint8_t
{
    Left,
    Center,
    Right,
    Justify
};

// One block of text that starts on a new line. "\n" marks each forced line break;
// text outside <p> elements forms left-aligned paragraphs of its own.
struct PdfParagraph
{
    PdfAlign align = PdfAlign::Left;
    std::string text;  // valid UTF-8 when the markup was
    std::vector<PdfStyleRun> runs;
};

// Appends the paragraphs of `markup` (UTF-8) to `out`; on invalid markup returns
// false and leaves `out` as it was.
bool ParsePdfMarkup(std::string_view markup, std::vector<PdfParagraph>& out);
