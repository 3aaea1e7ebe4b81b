#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/zwxFileCommon.h"

namespace
{
struct Conversion
{
    const char* input;
    const char* expected;
};

class CsvQuoteTest : public testing::TestWithParam<Conversion>
{
};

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

class EscapeAmpersandsTest : public testing::TestWithParam<Conversion>
{
};

TEST_P(EscapeAmpersandsTest, Escapes)
{
    EXPECT_EQ(zsFileCommon::EscapeAmpersands(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EscapeAmpersandsTest,
                         testing::Values(Conversion{"", ""}, Conversion{"Tom & Jerry", "Tom &amp; Jerry"},
                                         Conversion{"A &amp; B", "A &amp; B"}, Conversion{"&&", "&amp;&amp;"},
                                         Conversion{"a < b > \"c\" 'd'", "a < b > \"c\" 'd'"},
                                         Conversion{"&lt;", "&amp;lt;"}, Conversion{"&amp;amp;", "&amp;amp;"}));

class EscapeMarkupTextTest : public testing::TestWithParam<Conversion>
{
};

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

struct TrimCase
{
    const char* text;
    const char* chars;
    const char* expected;
};

class TrimLeadingTest : public testing::TestWithParam<TrimCase>
{
};

TEST_P(TrimLeadingTest, Strips)
{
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
    std::vector<std::string> fields;
};

class SplitFieldsTest : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitFieldsTest, Splits)
{
    const wxArrayString fields = zsFileCommon::SplitFields(GetParam().text, GetParam().separator);
    std::vector<std::string> got;
    for (const wxString& field : fields)
        got.push_back(field.utf8_string());
    EXPECT_EQ(got, GetParam().fields);
}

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
    const char* rest;
};

class NextFieldTest : public testing::TestWithParam<NextFieldCase>
{
};

TEST_P(NextFieldTest, TakesFirstField)
{
    wxString text = GetParam().text;
    EXPECT_EQ(zsFileCommon::NextField(text, GetParam().separator), GetParam().field);
    EXPECT_EQ(text, GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NextFieldTest,
    testing::Values(NextFieldCase{"\"a\"\"b\",c", ',', "a\"b", "c"}, NextFieldCase{"", ',', "", ""},
                    NextFieldCase{"x,y,z", ',', "x", "y,z"}, NextFieldCase{",x", ',', "", "x"},
                    NextFieldCase{"\"\"\"\"", ',', "\"", ""},
                    NextFieldCase{"ab\"cd\"ef", '"', "abcd", "ef"}));

TEST(DisplayName, ShowsUndecodableBytesAsHex)
{
    // Read the way names come from the disk, through the byte-exact converter.
    const wxString name(std::string("/tmp/caf\xE9-\xC3\xA9.txt").c_str(), *wxConvFileName);
    EXPECT_EQ(zsFileCommon::DisplayName(name).utf8_string(), "/tmp/caf\\xE9-\xC3\xA9.txt");
}
} // namespace
