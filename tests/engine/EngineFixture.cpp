#include "tests/engine/EngineFixture.h"

namespace enginetest
{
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
