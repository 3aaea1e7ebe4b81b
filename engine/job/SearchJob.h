// SPDX-License-Identifier: MIT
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

// A folder a run searches; the files of a reference folder are the copies to keep.
struct SearchFolder
{
    wxString path;
    bool reference = false;
};

struct SearchJob
{
    // The first folder searched (FoldersSearched().front()): every face that searches
    // one folder sets this alone.
    wxString startFolder;
    // Its extension selects the result format (ResultFormatOf); empty with keepGroups:
    // no file is written, the outcome's groups are the result.
    wxString outputFile;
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
    // The desktop's trash folders met below a searched folder are entered (see
    // TrashFolders); the window's search has always looked into them.
    bool searchTrash = true;
    wxString digestCacheFile;        // the digest cache's database; empty: no cache
    // A run that finds no duplicates, or no file to search, writes its result all the same
    // (headings, no groups) and ends with a summary, for a script that reads it; the
    // window opens no result then, so it writes none, and nothing to search is a failure.
    bool writeEmptyResult = false;
    // The outcome carries the result's groups (RunOutcome::groups), for a face that
    // reviews them after the run whatever the format of the file written.
    bool keepGroups = false;
    // The folders as given, when there are several or some are references; empty:
    // startFolder alone, searched for copies.
    std::vector<SearchFolder> folders;

    // The folders in the order searched: the reference folders first, then the others,
    // each part in the order given. A file reached from several of them is kept at
    // its first path, so a file hard-linked into a reference folder stays a reference.
    std::vector<SearchFolder> FoldersSearched() const
    {
        if (folders.empty())
            return {SearchFolder{startFolder, false}};
        std::vector<SearchFolder> searched;
        for (const bool reference : {true, false})
            for (const SearchFolder& folder : folders)
                if (folder.reference == reference)
                    searched.push_back(folder);
        return searched;
    }
    bool HasReferences() const
    {
        for (const SearchFolder& folder : folders)
            if (folder.reference)
                return true;
        return false;
    }
};
