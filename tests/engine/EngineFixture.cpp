#include "tests/engine/EngineFixture.h"

#include <cctype>

namespace enginetest
{
std::string Utf8(const wxString& text) { return text.utf8_string(); }

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes)
        hex += {digits[c >> 4], digits[c & 15]};
    return hex;
}

std::string DigestHex(const Sha256Digest& digest)
{
    std::string hex = Hex(std::string(digest.begin(), digest.end()));
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

std::vector<std::string> ReadJsonResult(const std::string& json, const std::string& csv)
{
    int status = -1;
    const std::string out = testfiles::RunCommand(
        "python3 " TWINLODE_TEST_DIR "/read_json_result.py '" + json + "'" + (csv.empty() ? "" : " '" + csv + "'"),
        &status);
    EXPECT_EQ(status, 0) << testfiles::ReadFile(json);
    return testfiles::Lines(out);
}

testfiles::RunResult EngineTest::Run(const std::string& output, bool useFilespec, const std::string& filespec)
{
    testfiles::Job job;
    job.startFolder = Tree();
    job.outputFile = output;
    job.useFilespec = useFilespec;
    job.filespec = filespec;
    return testfiles::RunJob(job);
}
} // namespace enginetest
