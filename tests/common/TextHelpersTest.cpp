// SPDX-License-Identifier: MIT
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/zwxFileCommon.h"

namespace
{
// Pins down the exact text that the helpers in zsFileCommon return for quoting, escaping,
// trimming, splitting and showing file names. The first part is table driven: a struct holds one
// input with its expected output, a fixture takes that struct as parameter, and its test body runs
// once per row. The name tests run one table through two entry points, DisplayNameFromBytes and
// DisplayName, which must agree. The last tests build their input in loops or from whole messages,
// and ReadShown serves them as an independent decoder. Names are compared as UTF-8 bytes through
// utf8_string, so the locale has no part in the comparison.
struct Conversion
{
    const char* input;
    const char* expected;
};

class CsvQuoteTest : public testing::TestWithParam<Conversion>
{
};

// Quotes are put around every text, even an empty one, and an inner quote is doubled. Of line ends
// only the pair CR LF changes, to LF; a CR alone stays. The result is not scanned again: CR CR LF
// loses just the CR next to the LF and ends as CR LF.
TEST_P(CsvQuoteTest, Quotes)
{
    EXPECT_EQ(zsFileCommon::CsvQuote(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CsvQuoteTest,
                         testing::Values(Conversion{"", "\"\""}, Conversion{"plain", "\"plain\""},
                                         Conversion{"a,b", "\"a,b\""},
                                         Conversion{"say \"hi\"", "\"say \"\"hi\"\"\""},
                                         Conversion{"a\r\nb\r\n", "\"a\nb\n\""},
                                         Conversion{"lone\rcr\nlf", "\"lone\rcr\nlf\""},
                                         Conversion{"\r\r\n", "\"\r\n\""}));

class EscapeMarkupTextTest : public testing::TestWithParam<Conversion>
{
};

// Only "&" and "<" are replaced. ">" and both kinds of quotes come back as they are, so these
// expectations cover text between tags, not attribute values.
TEST_P(EscapeMarkupTextTest, Escapes)
{
    EXPECT_EQ(zsFileCommon::EscapeMarkupText(GetParam().input), GetParam().expected);
}

// Outside texts are literal: an "&amp;" in a file name is escaped like any other "&".
INSTANTIATE_TEST_SUITE_P(Cases, EscapeMarkupTextTest,
                         testing::Values(Conversion{"", ""}, Conversion{"Tom & Jerry", "Tom &amp; Jerry"},
                                         Conversion{"A &amp; B", "A &amp;amp; B"},
                                         Conversion{"</title><script>", "&lt;/title>&lt;script>"},
                                         Conversion{"\"q\" 'a' > b", "\"q\" 'a' > b"}));

class EscapeHtmlTextTest : public testing::TestWithParam<Conversion>
{
};

// In a run the first inner blank stays and the others become &nbsp;, so three blanks give one
// blank and two &nbsp;. A blank at either end of the text is replaced even when it stands alone.
TEST_P(EscapeHtmlTextTest, KeepsEveryBlankVisible)
{
    EXPECT_EQ(zsFileCommon::EscapeHtmlText(GetParam().input), GetParam().expected);
}

// A browser folds blanks in a run and at the ends of a line; a single inner blank may stay.
INSTANTIATE_TEST_SUITE_P(Cases, EscapeHtmlTextTest,
                         testing::Values(Conversion{"", ""}, Conversion{"a b c", "a b c"},
                                         Conversion{"two  spaces.txt", "two &nbsp;spaces.txt"},
                                         Conversion{"a   b", "a &nbsp;&nbsp;b"},
                                         Conversion{" lead", "&nbsp;lead"}, Conversion{"trail ", "trail&nbsp;"},
                                         Conversion{" ", "&nbsp;"}, Conversion{"<a> & b", "&lt;a> &amp; b"}));

struct TrimCase
{
    const char* text;
    // A set of characters, not a prefix: with "ba", the text "abba12a" loses its first four
    // characters, stops at "1" and keeps the later "a". An empty set strips nothing.
    const char* chars;
    const char* expected;
};

class TrimLeadingTest : public testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimLeadingTest, Strips)
{
    // TrimLeading works on its argument in place, so it needs a named copy of the parameter.
    wxString text = GetParam().text;
    zsFileCommon::TrimLeading(text, GetParam().chars);
    EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrimLeadingTest,
                         testing::Values(TrimCase{"000", "0", ""}, TrimCase{"0105", "0", "105"},
                                         TrimCase{"0000001234", "0", "1234"}, TrimCase{"", "0", ""},
                                         TrimCase{"007", "", "007"}, TrimCase{"abba12a", "ba", "12a"}));

struct SplitCase
{
    const char* text;
    char separator;
    // Without quotes and with surrounding quotes removed. An empty list means no field at all,
    // which differs from a list with one empty field.
    std::vector<std::string> fields;
};

class SplitFieldsTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitFieldsTest, Splits)
{
    const wxArrayString fields = zsFileCommon::SplitFields(GetParam().text, GetParam().separator);
    // Copied to standard strings so that one comparison covers the number, order and content of
    // the fields.
    std::vector<std::string> got;
    for (const wxString& field : fields)
        got.push_back(field.utf8_string());
    EXPECT_EQ(got, GetParam().fields);
}

// A separator at the end closes the last field and opens no new one: "a;" gives one field, while
// ";a" and "a;;b" do yield an empty one. Empty text gives none. Quotes may open in mid-field, hide
// separators and are dropped, so x"y;z"w;v splits into xy;zw and v. A quote left open reaches to
// the end of the text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFieldsTest,
    testing::Values(SplitCase{"*.cpp;*.h", ';', {"*.cpp", "*.h"}}, SplitCase{"a;;b", ';', {"a", "", "b"}},
                    SplitCase{"a;", ';', {"a"}}, SplitCase{"", ';', {}}, SplitCase{";a", ';', {"", "a"}},
                    SplitCase{"\"a;b\";c", ';', {"a;b", "c"}},
                    SplitCase{"x\"y;z\"w;v", ';', {"xy;zw", "v"}},
                    SplitCase{"\"open;ended", ';', {"open;ended"}},
                    SplitCase{"one\ntwo\n", '\n', {"one", "two"}}));

struct NextFieldCase
{
    const char* text;
    char separator;
    const char* field;
    // What must be left in the text after the call: the field and its separator are gone.
    const char* rest;
};

class NextFieldTest : public testing::TestWithParam<NextFieldCase>
{
};

TEST_P(NextFieldTest, TakesFirstField)
{
    wxString text = GetParam().text;
    // This call has to come before the check of the rest, because it shortens `text` while
    // returning the field.
    EXPECT_EQ(zsFileCommon::NextField(text, GetParam().separator), GetParam().field);
    EXPECT_EQ(text, GetParam().rest);
}

// Inside quotes a doubled quote stands for one: "a""b",c gives a"b and leaves c. Where the
// separator is itself a quote, the first one still opens a quoted part and the next one ends the
// field, so ab"cd"ef gives abcd and leaves ef.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextFieldTest,
    testing::Values(NextFieldCase{"\"a\"\"b\",c", ',', "a\"b", "c"}, NextFieldCase{"", ',', "", ""},
                    NextFieldCase{"x,y,z", ',', "x", "y,z"}, NextFieldCase{",x", ',', "", "x"},
                    NextFieldCase{"\"\"\"\"", ',', "\"", ""},
                    NextFieldCase{"ab\"cd\"ef", '"', "abcd", "ef"}));

struct NameCase
{
    std::string bytes;
    // Controls and noncharacters pass through unchanged here; invalid bytes are still written as
    // \xHH.
    std::string plain;    // UTF-8
    std::string visible;  // UTF-8
};

class ShownNameTest : public testing::TestWithParam<NameCase>
{
};

TEST_P(ShownNameTest, FromBytes)
{
    using zsFileCommon::NameForm;
    EXPECT_EQ(zsFileCommon::DisplayNameFromBytes(GetParam().bytes, NameForm::Plain).utf8_string(), GetParam().plain);
    EXPECT_EQ(zsFileCommon::DisplayNameFromBytes(GetParam().bytes, NameForm::Visible).utf8_string(),
              GetParam().visible);
}

TEST_P(ShownNameTest, FromTheTextTheByteExactConverterMakes)
{
    using zsFileCommon::NameForm;
    // The size is passed along, so the conversion does not depend on a terminating NUL.
    const wxString name(GetParam().bytes.data(), *wxConvFileName, GetParam().bytes.size());
    EXPECT_EQ(zsFileCommon::DisplayName(name, NameForm::Plain).utf8_string(), GetParam().plain);
    EXPECT_EQ(zsFileCommon::DisplayName(name, NameForm::Visible).utf8_string(), GetParam().visible);
}

// Every byte that is not part of a valid scalar value shows as \xHH; the visible form
// also shows what a viewer hides or reorders as \uXXXX.
INSTANTIATE_TEST_SUITE_P(
    Names, ShownNameTest,
    testing::Values(NameCase{"plain.txt", "plain.txt", "plain.txt"},
                    NameCase{"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80",
                             "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
                    NameCase{"caf\xE9", "caf\\xE9", "caf\\xE9"},
                    // above U+10FFFF, and sequences longer than four bytes
                    NameCase{"\xF5\x80\x80\x80", "\\xF5\\x80\\x80\\x80", "\\xF5\\x80\\x80\\x80"},
                    NameCase{"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80", "\\xF4\\x90\\x80\\x80"},
                    NameCase{"\xF8\x88\x80\x80\x80", "\\xF8\\x88\\x80\\x80\\x80", "\\xF8\\x88\\x80\\x80\\x80"},
                    // an encoded surrogate, overlong forms, a cut-off sequence
                    NameCase{"\xED\xA0\x80", "\\xED\\xA0\\x80", "\\xED\\xA0\\x80"},
                    NameCase{"\xC0\xAF", "\\xC0\\xAF", "\\xC0\\xAF"},
                    NameCase{"\xE0\x80\xAF", "\\xE0\\x80\\xAF", "\\xE0\\x80\\xAF"},
                    NameCase{"a\xE6\x97", "a\\xE6\\x97", "a\\xE6\\x97"},
                    NameCase{"\xE6\x97z", "\\xE6\\x97z", "\\xE6\\x97z"},
                    // noncharacters
                    NameCase{"\xEF\xBF\xBE", "\xEF\xBF\xBE", "\\uFFFE"},
                    NameCase{"\xEF\xB7\x90", "\xEF\xB7\x90", "\\uFDD0"},
                    NameCase{"\xF0\x9F\xBF\xBF", "\xF0\x9F\xBF\xBF", "\\U0001FFFF"},
                    // controls: C0, DEL, C1
                    NameCase{"tab\there", "tab\there", "tab\\u0009here"},
                    NameCase{"new\nline", "new\nline", "new\\u000Aline"},
                    NameCase{"\x01one", "\x01one", "\\u0001one"},
                    NameCase{"x\x1B]0;PWNED\x07", "x\x1B]0;PWNED\x07", "x\\u001B]0;PWNED\\u0007"},
                    NameCase{"del\x7F", "del\x7F", "del\\u007F"},
                    NameCase{"nel\xC2\x85", "nel\xC2\x85", "nel\\u0085"},
                    // bidirectional controls and marks
                    NameCase{"invoice\xE2\x80\xAEtxt.exe", "invoice\xE2\x80\xAEtxt.exe", "invoice\\u202Etxt.exe"},
                    NameCase{"\xE2\x81\xA6x\xE2\x81\xA9", "\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},
                    NameCase{"\xE2\x80\x8F", "\xE2\x80\x8F", "\\u200F"},
                    // what stays: blanks, a no-break space, a zero-width joiner in an emoji
                    NameCase{"two  spaces.txt", "two  spaces.txt", "two  spaces.txt"},
                    NameCase{"\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
                    // a backslash that would read as the start of an escape shows doubled
                    NameCase{"x\\xFF", "x\\\\xFF", "x\\\\xFF"},
                    NameCase{"y\\u001B", "y\\\\u001B", "y\\\\u001B"},
                    NameCase{"\\U0001F600", "\\\\U0001F600", "\\\\U0001F600"},
                    NameCase{"a\\\\b", "a\\\\\\b", "a\\\\\\b"},
                    NameCase{"a\\\xFF", "a\\\\\\xFF", "a\\\\\\xFF"},
                    NameCase{"a\\\x1B", "a\\\x1B", "a\\\\\\u001B"},
                    // every other backslash stays
                    NameCase{"a\\b", "a\\b", "a\\b"},
                    NameCase{"a\\", "a\\", "a\\"},
                    NameCase{"\\X41", "\\X41", "\\X41"}));

// Reads a shown form back as a person would: \\, \xHH, \uXXXX and \UXXXXXXXX are escapes,
// any other backslash is itself.
std::string ReadShown(const std::string& shown)
{
    std::string bytes;
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        // Past the end this is NUL, which starts no escape, so a backslash at the very end counts
        // as itself.
        const char next = i + 1 < shown.size() ? shown[i + 1] : '\0';
        // Zero means that no hex escape starts here.
        const std::size_t digits = next == 'x' ? 2 : next == 'u' ? 4 : next == 'U' ? 8 : 0;
        if (shown[i] != '\\' || (next != '\\' && digits == 0))
            bytes += shown[i];
        else if (next == '\\')
            bytes += shown[++i];
        else
        {
            // Relies on a complete escape: stoul throws if no hex digit follows, which would fail
            // the calling test.
            const unsigned long code = std::stoul(shown.substr(i + 2, digits), nullptr, 16);
            bytes += digits == 2 ? std::string(1, static_cast<char>(code))
                                 : wxString(wxUniChar(static_cast<wxUint32>(code))).utf8_string();
            // Stops on the last digit, since the loop adds one more. For \xE9 that is 3 here and 1
            // there, the four characters of the escape.
            i += 1 + digits;
        }
    }
    return bytes;
}

// Every name of up to four characters from those that escape or read like an escape:
// each shown form reads back to its name alone.
TEST(ShownName, ReadsBackToItsNameAlone)
{
    const std::string alphabet[] = {"\\", "x", "u", "U", "F", "0", "\x1B", "\n", "\xFF", "a"};
    std::vector<std::string> names = {""};
    // Each round extends only the names added by the round before, those from `begin` to `end`.
    // The list grows by 10, 100, 1000 and 10000 to 11111 names with the empty one.
    for (std::size_t begin = 0, length = 1; length <= 4; ++length)
    {
        // Fixed before the inner loop appends, or the round would go on to extend its own new
        // names.
        const std::size_t end = names.size();
        for (std::size_t i = begin; i < end; ++i)
            for (const std::string& c : alphabet)
                names.push_back(names[i] + c);
        begin = end;
    }
    for (auto form : {zsFileCommon::NameForm::Plain, zsFileCommon::NameForm::Visible})
        for (const std::string& name : names)
        {
            const std::string shown = zsFileCommon::DisplayNameFromBytes(name, form).utf8_string();
            // Getting the exact name back also proves that no two names in the list share a shown
            // form.
            ASSERT_EQ(ReadShown(shown), name) << shown;
        }
}

// A message's names are shown already: showing the message keeps their backslashes.
TEST(ShownText, KeepsTheBackslashesOfShownNames)
{
    // Holds the four literal characters \xFF and, right after them, the real byte FF; the shown
    // name must keep the two apart.
    const std::string name = "/tmp/x\\xFF\xFF\n\x1B";
    const wxString message = "File is not Readable: " + zsFileCommon::DisplayNameFromBytes(name, zsFileCommon::NameForm::Visible);
    const std::string expected = "File is not Readable: /tmp/x\\\\xFF\\xFF\\u000A\\u001B";
    EXPECT_EQ(message.utf8_string(), expected);
    // Escaping the message by the rule for names would double the backslashes once more. The Plain
    // form below gives the same text, since no raw control is left in it.
    EXPECT_EQ(zsFileCommon::ShownText(message, zsFileCommon::NameForm::Terminal).utf8_string(), expected);
    EXPECT_EQ(zsFileCommon::ShownText(message, zsFileCommon::NameForm::Plain).utf8_string(), expected);
}

// Each shown form converts to UTF-8 whatever the name held; the plain form round-trips
// the valid ones byte for byte.
TEST(ShownName, AlwaysConvertsToUtf8)
{
    // Tries every byte from 80 to FF as the first, followed by zero to four more, which makes
    // valid, cut-off and overlong sequences.
    for (int lead = 0x80; lead < 0x100; ++lead)
        for (const char* tail : {"", "\x80", "\xBF\xBF", "\x90\x80\x80", "\x88\x80\x80\x80"})
        {
            const std::string bytes = std::string(1, static_cast<char>(lead)) + tail;
            for (auto form : {zsFileCommon::NameForm::Plain, zsFileCommon::NameForm::Visible})
            {
                const wxString shown = zsFileCommon::DisplayNameFromBytes(bytes, form);
                // The input is never empty, so an empty string here means that the conversion
                // failed.
                EXPECT_FALSE(shown.utf8_string().empty()) << lead;
                EXPECT_EQ(wxString::FromUTF8(shown.utf8_string()), shown) << lead;
            }
        }
}

// The terminal form keeps a message's own lines but shows every other control.
TEST(ShownName, TerminalKeepsLineEndsOnly)
{
    const std::string message = "Error - folder does not exist:\n/tmp/x\x1B]0;PWNED\x07\x1B[2J\t\xFF/out.csv";
    const wxString text(message.data(), *wxConvFileName, message.size());
    // The line feed after the colon stays, while the tab, ESC, BEL and the invalid byte are
    // written out. A line feed inside a name would stay as well, so names need the visible form
    // before they enter a message.
    EXPECT_EQ(zsFileCommon::DisplayName(text, zsFileCommon::NameForm::Terminal).utf8_string(),
              "Error - folder does not exist:\n/tmp/x\\u001B]0;PWNED\\u0007\\u001B[2J\\u0009\\xFF/out.csv");
}

// Calls DisplayName without a form, so it also covers the default. E9 would begin a three-byte
// sequence, but "-" cannot continue it, so that byte alone is shown as hex and the valid pair C3
// A9 after it stays.
TEST(DisplayName, ShowsUndecodableBytesAsHex)
{
    // Read the way names come from the disk, through the byte-exact converter.
    const wxString name(std::string("/tmp/caf\xE9-\xC3\xA9.txt").c_str(), *wxConvFileName);
    EXPECT_EQ(zsFileCommon::DisplayName(name).utf8_string(), "/tmp/caf\\xE9-\xC3\xA9.txt");
}
} // namespace
