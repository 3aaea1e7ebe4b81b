// What one run searches and where it writes its result. A face (the main window,
// the command line, a test) fills one and hands it to the WorkerThread whole, so a
// new option is a field here with its default, read where the run needs it.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "engine/job/SizeRange.h"

// The pages of a PDF result; the values are the toolkit's wxPORTRAIT and wxLANDSCAPE.
enum class PageOrientation : std::int32_t
{
    Portrait = 1,
    Landscape = 2,
};

struct SearchJob
{
    wxString startFolder;
    wxString outputFile;  // its extension selects the result format (ResultFormatOf)
    bool searchSubFolders = true;
    bool includeHidden = true;
    bool useFilespec = false;
    wxString filespec;                // patterns separated by ';', e.g. *.cpp;*.h
    PageOrientation pdfOrientation = PageOrientation::Portrait;

    // Options beyond the main window's, set from the command line. Their defaults
    // leave a run exactly as it is without them.
    std::vector<wxString> excludes;  // globs; a name, or with '/' a path below the start folder
    SizeRange sizeRange;             // files of other sizes are not searched
    bool oneFileSystem = false;      // folders on another file system are not entered
    wxString digestCacheFile;        // the digest cache's database; empty: no cache
    // A run that finds no duplicates writes its result all the same (headings, no groups),
    // for a script that reads it; the window opens no result then, so it writes none.
    bool writeEmptyResult = false;
};
