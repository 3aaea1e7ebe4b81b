// Shared pieces of the engine tests: a temp folder per test and expected texts.
#pragma once

#include <string>

#include "tests/support/RunWorker.h"
#include "tests/support/TestFiles.h"

namespace enginetest
{
using testfiles::kBom;
using testfiles::Sha256Hex;
std::string Utf8(const wxString& text);

class EngineTest : public testing::Test
{
protected:
    testfiles::TempDir tmp;
    std::string Tree() const { return tmp / "tree"; }
    std::string Out(const std::string& name) const { return tmp / name; }
    testfiles::RunResult Run(const std::string& output, bool useFilespec = false, const std::string& filespec = "");
};
} // namespace enginetest
