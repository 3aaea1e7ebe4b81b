#include "tests/engine/EngineFixture.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/sha.h>

namespace enginetest
{
const std::string kBom = "\xEF\xBB\xBF";

std::string Sha256Hex(const std::string& bytes)
{
    CryptoPP::SHA256 sha;
    std::string hex;
    CryptoPP::StringSource source(bytes, true,
                                  new CryptoPP::HashFilter(sha, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true)));
    return hex;
}

std::string Utf8(const wxString& text) { return text.utf8_string(); }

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
