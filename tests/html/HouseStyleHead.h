// SPDX-License-Identifier: MIT
// The document head of a report page, typed out independently of the writer so
// the tests notice any drift in the house style.
#pragma once

#include <string>

namespace htmltest
{
// Builds the fixed parts of the page that the tests expect. Head gives everything up to the
// opening body tag and the title heading, and kFooter gives the end of the page; a test puts its
// own body text between them. Arguments go in as they stand, so text that the page shows escaped
// must be passed in escaped. A byte order mark is not included and has to be put in front where a
// page starts with one.
inline std::string Head(const std::string& fileName, const std::string& title, const std::string& generator,
                        const std::string& background)
{
    // File name, title and generator are joined with fixed separators, for example "page.htm -
    // Results - Gen", and the generator appears again in its own meta line. Tabs, spaces and line
    // ends count, since the tests compare bytes.
    std::string head =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">\n"
        "<html>\n"
        "\t<head>\n"
        "\t\t<meta http-equiv=\"CONTENT-TYPE\" content=\"text/html; charset=UTF-8\">\n"
        "\t\t<title>" + fileName + " - " + title + " - " + generator + "</title>\n"
        "\t\t<meta name=\"GENERATOR\" content=\"" + generator + "\">\n"
        "\t\t<meta name=\"ROBOTS\" content=\"NOINDEX,NOFOLLOW\">\n"
        "\t\t<style type=\"text/css\">\n"
        "\t\t<!--\n"
        "\t\t\tbody { background:" + background + "; color:black; margin-left:80px;}\n"
        "\t\t\ttable { border: solid blue; border-width:1px; padding:0; border-spacing:0; margin-left:auto; margin-right:auto; text-align:center; float:left;}\n"
        "\t\t\ttable.nofrill { border: none;}\n"
        "\t\t\tTP,TD { border: solid black; border-width:1px; padding:2px;}\n"
        "\t\t\tTP.nofrill,TD.nofrill { border: none;}\n"
        "\t\t\tH1 { color: black; background: none; font-weight: bold; font-family: \"Arial\", sans-serif; font-size: 18pt; text-align:left; margin-top:0px; margin-bottom:6pt;}\n"
        "\t\t\tH2 { color: black; background: none; font-weight: bold; font-family: \"Arial\", sans-serif; font-size: 16pt; text-align:left; margin-top:6pt; margin-bottom:6pt; }\n"
        "\t\t\tH3 { color: black; background: none; font-weight: bold; font-family: \"Arial\", sans-serif; font-size: 10pt; text-align:left; margin-top:10pt; margin-bottom:1pt;}\n"
        "\t\t\tP { margin-top:2pt; margin-bottom:2pt; margin-left:6pt; margin-right:6pt; font-family: \"Arial\", sans-serif; font-size: 10pt; text-align:left; }\n"
        "\t\t\tTD P {text-align:left; }\n"
        "\t\t\tTD P.red {text-align:center; background-color:#e00000;}\n"
        "\t\t\tP.mid,TD P.mid {text-align:center; }\n"
        "\t\t\tP.top,TD P.top {text-align:center; font-size: 12pt; font-weight:bold;}\n"
        "\t\t\tP.ver {font-size: 8pt;}\n"
        "\t\t\tP.note {font-size: 8pt; width:700px; text-align:justify; }\n"
        "\t\t\tP.nomarg {margin-left:0px;}\n"
        "\t\t-->\n"
        "\t\t</style>\n"
        "\t</head>\n"
        "<body>\n\n";
    // An empty title leaves out the whole heading line, so the head then ends with the blank line
    // after the body tag.
    if (!title.empty())
        head += "<h1>" + title + "</h1>\n";
    return head;
}

// Holds no closing paragraph tag, so a paragraph that is open before the footer stays open in the
// expected page too.
inline const std::string kFooter = "<br>\n<br>\n\n</body>\n</html>\n";
} // namespace htmltest
