// SPDX-License-Identifier: MIT
// Reads a JSON result as the review window and the clean-up do, and says what it
// holds or why it was refused: for measuring the reader's time and peak memory.
//
//   read_result REPORT
#include <cstdio>

#include <wx/init.h>

#include "engine/report/ReadResult.h"

int main(int argc, char** argv)
{
    wxInitializer init;
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: read_result REPORT\n");
        return 2;
    }
    SearchResult result;
    if (const Trouble why = ReadResult(argv[1], result))
    {
        std::printf("refused: %s\n", why->text.c_str());
        return 1;
    }
    std::size_t files = 0;
    for (const ReportedGroup& group : *result.groups)
        files += group.files.size();
    std::printf("%zu groups, %zu files, %zu skipped\n", result.groups->size(), files, result.skipped.size());
    return 0;
}
