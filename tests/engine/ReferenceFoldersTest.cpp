// SPDX-License-Identifier: MIT
// Several folders and reference folders, through the real twinlode-cli: which folders
// a command line searches and in which roles, the usage errors, and what each result
// format says of the references.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/engine/EngineFixture.h"
#include "tests/support/ReadBack.h"

using namespace enginetest;
using testfiles::WriteFile;

namespace
{
// Builds a small tree of known contents, runs the real command-line program on it and compares
// what it prints and writes with expectations built here. One test varies the folders on the
// command line; the others go through Run, which fixes the command and varies only the output
// file, whose ending differs by format. Groups states the expected result once, and the CSV, text
// and JSON tests each render it in their own layout. A hard link to a reference counts as another
// name of that file, not as a copy, and files that match only inside a reference folder are not
// reported.
class ReferenceFoldersTest : public EngineTest
{
protected:
    // The tree: a reference folder `ref`, a searched folder `tree` holding a hard link
    // to a reference file and the nested reference folder `tree/keep`, and two files of
    // `ref` that only have each other.
    void SetUp() override
    {
        WriteFile(Out("ref/r1"), "alpha!");
        WriteFile(Out("ref/g1"), "gamma");
        WriteFile(Out("ref/g2"), "gamma");
        WriteFile(Out("tree/a"), "alpha!");
        // Needs ref/r1 to exist already. Linking also updates the inode's ctime, so it has to
        // happen before the search for the key in the JSON report to match a later stat.
        ASSERT_EQ(link(Out("ref/r1").c_str(), Out("tree/h1").c_str()), 0);
        WriteFile(Out("tree/keep/k"), "beta");
        WriteFile(Out("tree/b"), "beta");
        WriteFile(Out("tree/c1"), "delta");
        WriteFile(Out("tree/c2"), "delta");
    }

    struct Streams
    {
        // No exit status is negative, so -1 cannot pass for a real one.
        int status = -1;
        std::string out, err;
    };
    // Runs from the temp folder so that args can use short relative names such as "tree". The
    // shell splits args into words, so a name with a space would need its own quotes. Standard
    // error goes to a file beside the searched folders, which keeps it apart from the output and
    // out of the file counts.
    Streams Cli(const std::string& args)
    {
        Streams s;
        s.out = testfiles::RunCommand("cd " + Out("") + " && " TWINLODE_CLI " " + args + " 2>" + Out("err.txt"),
                                      &s.status);
        s.err = testfiles::ReadFile(Out("err.txt"));
        return s;
    }
    // Returns the content of the report written to `output`, a name relative to the temp folder.
    // The second --reference comes after the searched folder on purpose: options and folders may
    // be mixed.
    std::string Run(const std::string& output)
    {
        const Streams run = Cli("-q --reference ref tree --reference tree/keep " + Out(output));
        EXPECT_EQ(run.status, 0) << run.err;
        // Nine names are searched: three in ref and six under tree, the hard link included. The
        // six duplicates are the entries of the three groups, two each; the link and the two
        // "gamma" files add none.
        EXPECT_EQ(run.out, "Searched 9 Files.\nFound 6 duplicates.\n");
        return testfiles::ReadFile(Out(output));
    }

    // The groups expected, in the results' order (by digest): each file as its path
    // below the temp folder, whether it is a reference, and its other name, if any.
    struct File
    {
        std::string path;
        bool reference;
        std::string otherName = {};
    };
    struct Group
    {
        // The content itself; the tests derive both the digest and the size from it.
        std::string bytes;
        std::vector<File> files;
    };
    static std::vector<Group> Groups()
    {
        std::vector<Group> groups = {
            {"alpha!", {{"ref/r1", true, "tree/h1"}, {"tree/a", false}}},
            {"beta", {{"tree/keep/k", true}, {"tree/b", false}}},
            {"delta", {{"tree/c1", false}, {"tree/c2", false}}},
        };
        // The list above is written by content, while reports order groups by digest, so it is
        // sorted the same way here. Within a group the reference stays first.
        std::sort(groups.begin(), groups.end(),
                  [](const Group& x, const Group& y) { return Sha256Hex(x.bytes) < Sha256Hex(y.bytes); });
        return groups;
    }
    // Pads with zeros to ten digits, as the CSV size column does: 6 becomes 0000000006.
    static std::string Size10(std::size_t size)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%010zu", size);
        return text;
    }
};
} // namespace

// Folders are searched references first, each part in the order given; mistakes are
// usage errors that name the folder.
TEST_F(ReferenceFoldersTest, CommandLinesGiveTheirFoldersAndRoles)
{
    // A second name for tree, used below to show that a folder is recognised as given twice even
    // when its path is spelled differently.
    ASSERT_EQ(symlink(Out("tree").c_str(), Out("link").c_str()), 0);
    const std::string usage = "Try 'twinlode-cli --help'.\n";
    struct Case
    {
        std::string args;
        int status;
        std::string startFolders;  // the JSON member, or the message on stderr
    };
    const auto folder = [&](const std::string& name, bool reference) {
        return std::string("{\"path\": \"") + Out(name) + "\", \"reference\": " + (reference ? "true" : "false") + "}";
    };
    // Cli receives the output file as the last argument, so the folders here are what precedes it.
    // With "--reference tree/keep tree --reference ref" the expected order is tree/keep, ref,
    // tree: references keep their own order and move ahead of the searched folder. The same folder
    // in both roles is refused too, and the message names the path as given, made absolute, not
    // the link's target.
    const std::vector<Case> cases = {
        {"tree", 0, "\"start_folders\": [" + folder("tree", false) + "]"},
        {"tree ref", 0, "\"start_folders\": [" + folder("tree", false) + ", " + folder("ref", false) + "]"},
        {"tree --reference ref", 0, "\"start_folders\": [" + folder("ref", true) + ", " + folder("tree", false) + "]"},
        {"--reference tree/keep tree --reference ref", 0,
         "\"start_folders\": [" + folder("tree/keep", true) + ", " + folder("ref", true) + ", " +
             folder("tree", false) + "]"},
        {"tree tree", 2, "twinlode-cli: folder '" + Out("tree") + "' given twice\n" + usage},
        {"tree ./link/", 2, "twinlode-cli: folder '" + Out("link") + "/' given twice\n" + usage},
        {"--reference tree tree", 2, "twinlode-cli: folder '" + Out("tree") + "' given twice\n" + usage},
        {"--reference ref", 2, "twinlode-cli: only reference folders given: no folder to search for copies\n" + usage},
        {"--reference=", 2, "twinlode-cli: --reference: the folder name is empty\n" + usage},
    };
    for (const Case& c : cases)
    {
        const std::string output = Out("r.json");
        // Removes the previous case's report, so that a run that writes nothing cannot pass on an
        // old one.
        unlink(output.c_str());
        const Streams run = Cli("-q " + c.args + " " + output);
        EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
        if (c.status == 0)
            EXPECT_NE(testfiles::ReadFile(output).find(c.startFolders), std::string::npos)
                << c.args << "\n" << testfiles::ReadFile(output);
        else
            EXPECT_EQ(run.err, c.startFolders) << c.args;
    }
    // The output may lie in none of the folders.
    const Streams inside = Cli("-q ref tree " + Out("tree/keep/r.csv"));
    // Status 1, not the 2 of the usage errors above, and no report is left behind.
    EXPECT_EQ(inside.status, 1) << inside.err;
    EXPECT_FALSE(testfiles::Exists(Out("tree/keep/r.csv")));
}

TEST_F(ReferenceFoldersTest, CsvHasAReferenceColumn)
{
    std::string expected = std::string(kBom) + "File Hash (SHA256),File Size,Path,File Name,Reference\n";
    for (const Group& g : Groups())
    {
        expected += "\n";
        for (const File& f : g.files)
        {
            // Split at the last slash, because the CSV has the folder and the file name in
            // separate columns.
            const std::string path = Out(f.path);
            const std::size_t slash = path.rfind('/');
            expected += Sha256Hex(g.bytes) + "," + Size10(g.bytes.size()) + ",\"" + path.substr(0, slash) + "\",\"" +
                        path.substr(slash + 1) + "\"," + (f.reference ? "yes" : "") + "\n";
        }
    }
    // The whole file is compared, so an extra group or a line for tree/h1 would fail as well.
    EXPECT_EQ(Run("r.csv"), expected);
}

TEST_F(ReferenceFoldersTest, TextShowsTheFoldersAndMarksReferences)
{
    // Reference folders come first and carry a label; the searched folder stands bare.
    std::string expected = std::string(kBom) + "Twinlode\nReference: " + Out("ref") + "\nReference: " +
                           Out("tree/keep") + "\n" + Out("tree") + "\n";
    for (const Group& g : Groups())
    {
        expected += "\nChecksum (SHA256): " + Sha256Hex(g.bytes) + ", File Size: " + std::to_string(g.bytes.size()) +
                    "\n";
        for (const File& f : g.files)
            expected += Out(f.path) + (f.reference ? " (reference)" : "") + "\n";
    }
    EXPECT_EQ(Run("r.txt"), expected);
}

// Each file's key is the file as it stands (no file changed during the run).
TEST_F(ReferenceFoldersTest, JsonGivesFoldersRolesAndKeys)
{
    const std::string json = Run("r.json");
    // The single start_folder repeats the first entry of the list, which is a reference here
    // because references are searched first.
    EXPECT_NE(json.find("\"start_folder\": \"" + Out("ref") + "\",\n  \"start_folders\": [{\"path\": \"" + Out("ref") +
                        "\", \"reference\": true}, {\"path\": \"" + Out("tree/keep") +
                        "\", \"reference\": true}, {\"path\": \"" + Out("tree") + "\", \"reference\": false}],\n"),
              std::string::npos)
        << json;
    for (const Group& g : Groups())
    {
        std::string files = "\"files\": [";
        for (const File& f : g.files)
        {
            struct stat st;
            ASSERT_EQ(stat(Out(f.path).c_str(), &st), 0);
            // Seconds and nanoseconds joined into one count: 2 s and 5 ns give 2000000005. The LL
            // factor keeps the product in 64 bits.
            const auto ns = [](const timespec& t) { return std::to_string(t.tv_sec * 1'000'000'000LL + t.tv_nsec); };
            // The text ends in '[' only before the first file; after that it ends in '}', so a
            // comma is added.
            files += std::string(files.back() == '[' ? "" : ", ") + "{\"path\": \"" + Out(f.path) +
                     "\", \"reference\": " + (f.reference ? "true" : "false") + ", \"key\": {\"device\": " +
                     std::to_string(st.st_dev) + ", \"inode\": " + std::to_string(st.st_ino) +
                     ", \"size\": " + std::to_string(st.st_size) + ", \"mtime_ns\": " + ns(st.st_mtim) +
                     ", \"ctime_ns\": " + ns(st.st_ctim) + "}" +
                     (f.otherName.empty() ? "" : ", \"other_names\": [{\"path\": \"" + Out(f.otherName) + "\"}]") + "}";
        }
        // The closing brackets are part of the match, so a further file in the group would fail.
        EXPECT_NE(json.find("{\"sha256\": \"" + Sha256Hex(g.bytes) + "\", \"size\": " + std::to_string(g.bytes.size()) +
                            ", " + files + "]}"),
                  std::string::npos)
            << files << "\n" << json;
    }
    // The two "gamma" files match each other but lie in a reference folder, with no copy in the
    // searched one, so their digest must not appear.
    EXPECT_EQ(json.find(Sha256Hex("gamma")), std::string::npos);
}

// HTML and PDF mark a reference file with a bold "(reference)" after its path.
TEST_F(ReferenceFoldersTest, HtmlAndPdfShowTheFoldersAndMarkReferences)
{
    Run("r.html");
    const std::string page = testfiles::ReadFile(Out("r.html"));
    const std::string html = testfiles::HtmlReportText(Out("r.html"));
    Run("r.pdf");
    // -raw keeps the text in the order it was drawn, so a path and its mark can be looked for as
    // one string.
    const std::string pdf = testfiles::RunCommand("pdftotext -raw -enc UTF-8 '" + Out("r.pdf") + "' -");
    for (const std::string& heading : {"Reference: " + Out("ref"), "Reference: " + Out("tree/keep")})
    {
        EXPECT_NE(html.find("h3\t" + heading + "\n"), std::string::npos) << html;
        EXPECT_NE(pdf.find(heading + "\n"), std::string::npos) << pdf;
    }
    // The path directly after the tab shows that the searched folder has no "Reference: " label.
    EXPECT_NE(html.find("h3\t" + Out("tree") + "\n"), std::string::npos) << html;
    for (const char* name : {"ref/r1", "tree/keep/k"})
    {
        EXPECT_NE(page.find(Out(name) + "<b> (reference)</b>"), std::string::npos) << page;
        EXPECT_NE(pdf.find(Out(name) + " (reference)"), std::string::npos) << pdf;
    }
    for (const std::string& text : {page, pdf})
    {
        EXPECT_EQ(text.find(Out("tree/a") + " (reference)"), std::string::npos) << text;
        // Unlike JSON, these two formats leave out a file's other names.
        EXPECT_EQ(text.find(Out("tree/h1")), std::string::npos) << text;
    }
}
