// SPDX-License-Identifier: MIT
// twinlode-cli: one duplicate search from the command line, on the desktop
// program's engine. Progress, totals and messages go to stderr; stdout gets the
// final summary only, so that a script can read it.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/init.h>
#include <wx/log.h>

#include "Common/AppTexts.h"
#include "Common/FileNameBytes.h"
#include "Common/zwxFileCommon.h"
#include "cli/CommandLine.h"
#include "cli/ProgressLine.h"
#include "cli/TerminalOutput.h"
#include "cli/TerminalReceiver.h"
#include "cli/TotalsLine.h"
#include "engine/job/DigestCacheFile.h"
#include "engine/job/HumanUnits.h"
#include "engine/job/OperandPaths.h"
#include "engine/job/OutputChecks.h"
#include "engine/job/SearchFolders.h"
#include "engine/run/CleanUp.h"
#include "engine/run/RestoreFromTrash.h"
#include "engine/run/RunToEnd.h"

namespace
{
enum ExitStatus { kSummary = 0, kFailed = 1, kUsage = 2, kIncomplete = 3, kCancelled = 130 };

std::atomic<bool> g_cancelRequested{false};

extern "C" void OnInterrupt(int) { g_cancelRequested = true; }

// Messages of the run, then (unless quiet) its totals, on stderr.
void ReportRun(const RunOutcome& outcome, bool quiet)
{
    for (const RunOutcome::Message& message : outcome.logged)
        DiagnoseRunMessage(message);
    if (outcome.kind != RunOutcome::Kind::Summary)
        return;
    // Not a failure (the result is written), but seldom what was meant.
    if (outcome.filesSearched == 0)
        Diagnose(wxLOG_Message, "no file was searched");
    if (quiet)
        return;
    std::string totals = TotalsLine(outcome.totals);
    if (outcome.digestsFromCache)
        totals += ", " + GroupedNumber(*outcome.digestsFromCache) + " digests from the cache";
    WriteOut(stderr, wxString::FromUTF8(totals + "\n"));
}

// Ctrl-C, a closed terminal and a polite kill all stop a run the same way, so that it
// ends through its own clean-up: a search leaves no partial result, a clean-up stops
// between two copies.
void StopOnSignals()
{
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// One line per file whatever its name: a record a script can read line by line.
wxString Shown(const std::string& path) { return zsFileCommon::DisplayNameFromBytes(path, zsFileCommon::NameForm::Visible); }

std::string Copies(std::uint64_t count) { return GroupedNumber(count) + (count == 1 ? " copy" : " copies"); }
std::string Files(std::uint64_t count) { return GroupedNumber(count) + (count == 1 ? " file" : " files"); }

void RefuseReport(const std::string& report, const Trouble& why)
{
    wxLogError("Report refused: %s: %s", zsFileCommon::DisplayNameFromBytes(report, zsFileCommon::NameForm::Visible),
               wxString::FromUTF8(why->text));
}

// One line for a file left as it was, with the reason, after the records written so far.
void SayLeft(const std::string& file, const Problem& why)
{
    fflush(stdout);
    WriteOut(stderr, Shown(file) + ": " + wxString::FromUTF8(why.text) + "\n");
}

// "1 group has WHAT and was left alone", "2 groups have WHAT and were left alone".
std::string GroupsLeftAlone(std::uint64_t count, const std::string& what)
{
    return GroupedNumber(count) + (count == 1 ? " group has " : " groups have ") + what +
           (count == 1 ? " and was left alone" : " and were left alone");
}

// The words of a clean-up's record, per act.
struct RecordWords
{
    const char* dryRun;  // "trash COPY (keeps KEPT)"
    const char* done;    // "trashed COPY (kept KEPT)", "linked COPY to KEPT"
    const char* toKept;
    const char* end;
    const char* summary;  // "Moved 2 copies to the trash."
    const char* summaryEnd;
};

RecordWords WordsFor(CleanUpJob::Action action)
{
    switch (action)
    {
    case CleanUpJob::Action::HardLink: return {"hardlink ", "linked ", " to ", "", "Replaced ", " by hard links."};
    case CleanUpJob::Action::Dedupe: return {"dedupe ", "shared ", " with ", "", "Shared storage of ", "."};
    case CleanUpJob::Action::Trash: break;
    }
    return {"trash ", "trashed ", " (kept ", ")", "Moved ", " to the trash."};
}

// The end of a clean-up or a restore: a dry run's totals are its record, on stdout; a
// real run's go to stderr (unless quiet), and stdout ends with the summary line, which
// says when the run was stopped.
void SayTotals(bool dryRun, bool quiet, const std::string& totals, bool stopped, const std::string& summary)
{
    if (dryRun)
    {
        WriteOut(stdout, wxString::FromUTF8(totals));
        return;
    }
    if (!quiet)
        WriteOut(stderr, wxString::FromUTF8(totals));
    fflush(stderr);
    WriteOut(stdout, wxString::FromUTF8((stopped ? "Stopped. " : "") + summary + "\n"));
}

// A clean-up from a JSON result: stdout gets a record of what was done (in a dry run,
// what would be), stderr the files left alone with their reasons and the totals.
ExitStatus CleanUpFromReport(const CleanUpJob& job, bool quiet)
{
    StopOnSignals();
    const RecordWords words = WordsFor(job.action);
    CleanUpLines lines;
    lines.done = [&job, words, quiet](const std::string& copy, const std::string& kept) {
        if (quiet)
            return;
        if (job.dryRun)
            WriteOut(stdout, words.dryRun + Shown(copy) + " (keeps " + Shown(kept) + ")\n");
        else
            WriteOut(stdout, words.done + Shown(copy) + words.toKept + Shown(kept) + words.end + "\n");
        // The record of an act proven is out before the next act: a run killed later
        // still leaves it, in a file or a pipe as on a terminal.
        fflush(stdout);
    };
    lines.leftAlone = SayLeft;
    lines.alreadyShared = [](const std::string& copy, const std::string& kept) {
        fflush(stdout);
        WriteOut(stderr, Shown(copy) + ": already shares its storage with " + Shown(kept) + "\n");
    };
    lines.trashToMake = [quiet](const std::string& folder) {
        if (!quiet)
            WriteOut(stdout, "would make the trash " + Shown(folder) + "\n");
    };
    TerminalReceiver receiver(g_cancelRequested);
    const CleanUpOutcome outcome = CleanUp(job, receiver, lines);
    if (outcome.kind == CleanUpOutcome::Kind::Refused)
    {
        RefuseReport(job.report, outcome.refusal);
        return kFailed;
    }
    fflush(stdout);
    if (outcome.groupsWithoutReference > 0)
        WriteOut(stderr, wxString::FromUTF8(GroupsLeftAlone(outcome.groupsWithoutReference, "no reference file") +
                                            "; --keep first (or oldest, newest, shortest-path) picks a file to keep\n"));
    if (outcome.groupsInTrash > 0)
        WriteOut(stderr, wxString::FromUTF8(GroupsLeftAlone(outcome.groupsInTrash, "fewer than two files outside a trash") +
                                            "\n"));
    const std::string totals = Copies(outcome.handled) + ", " + ByteSizeText(outcome.handledBytes) + "; " +
                               GroupedNumber(outcome.leftAlone) + " left alone\n";
    SayTotals(job.dryRun, quiet, totals, outcome.kind == CleanUpOutcome::Kind::Interrupted,
              words.summary + Copies(outcome.handled) + words.summaryEnd);
    if (outcome.kind == CleanUpOutcome::Kind::Interrupted)
        return kCancelled;
    return outcome.leftAlone == 0 ? kSummary : kIncomplete;
}

// A restore from a JSON result: stdout gets a record of the files put back (in a dry
// run, to be), stderr the files left in the trash with their reasons and the totals.
ExitStatus RestoreReport(const RestoreJob& job, bool quiet)
{
    StopOnSignals();
    RestoreLines lines;
    lines.restored = [&job, quiet](const std::string& path) {
        if (quiet)
            return;
        WriteOut(stdout, (job.dryRun ? "restore " : "restored ") + Shown(path) + "\n");
        // As a clean-up's record: out before the next file is put back.
        fflush(stdout);
    };
    lines.leftInTrash = SayLeft;
    TerminalReceiver receiver(g_cancelRequested);
    const RestoreOutcome outcome = RestoreFromReport(job, receiver, lines);
    if (outcome.kind == RestoreOutcome::Kind::Refused)
    {
        RefuseReport(job.report, outcome.refusal);
        return kFailed;
    }
    fflush(stdout);
    const std::string totals = Files(outcome.restored) + (job.dryRun ? " to restore; " : " restored; ") +
                               GroupedNumber(outcome.leftInTrash) + " left in the trash; " +
                               GroupedNumber(outcome.notInTrash) + " not in a trash\n";
    SayTotals(job.dryRun, quiet, totals, outcome.kind == RestoreOutcome::Kind::Interrupted,
              "Restored " + Files(outcome.restored) + " from the trash.");
    if (outcome.kind == RestoreOutcome::Kind::Interrupted)
        return kCancelled;
    return outcome.leftInTrash == 0 ? kSummary : kIncomplete;
}

// A summary with errors (files or folders that could not be read) is a result, but not
// a complete one: a script must be able to tell.
ExitStatus StatusOf(const RunOutcome& outcome)
{
    switch (outcome.kind)
    {
    case RunOutcome::Kind::Summary: break;
    case RunOutcome::Kind::Cancelled: return kCancelled;
    case RunOutcome::Kind::Failed: return kFailed;
    }
    return outcome.skipped.empty() ? kSummary : kIncomplete;
}
} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    if (!init.IsOk())
    {
        fputs("twinlode-cli: cannot initialise the toolkit\n", stderr);
        return kFailed;
    }
    zsFileCommon::UseByteExactFileNames();
    wxLog::SetActiveTarget(new TerminalLog);
    wxLog::SetLogLevel(wxLOG_Info);

    CommandLine line;
    wxString problem;
    switch (ParseCommandLine(argc, argv, line, problem))
    {
    case Request::Help: WriteOut(stdout, HelpText() + "\n" + AppTexts::LicenceNotice()); return kSummary;
    case Request::Version: WriteOut(stdout, AppTexts::VersionNotice()); return kSummary;
    case Request::UsageError: ReportUsageError(problem); return kUsage;
    case Request::CleanUp: return CleanUpFromReport(line.cleanUp, line.quiet);
    case Request::Restore: return RestoreReport(line.restore, line.quiet);
    case Request::Run: break;
    }

    SearchJob& job = line.job;
    const auto folderEmpty = [](const SearchFolder& folder) { return folder.path.empty(); };
    const std::vector<SearchFolder> given = job.FoldersSearched();
    if (std::any_of(given.begin(), given.end(), folderEmpty) || job.outputFile.empty())
    {
        wxLogError(job.outputFile.empty() ? "Error - OUTPUT_FILE is empty." : "Error - START_FOLDER is empty.");
        return kFailed;
    }
    // A folder that cannot be searched is a mistake in the command: nothing runs, and
    // an existing output stays as it is.
    if (const std::optional<wxString> refused =
            SetSearchFolders(job, job.folders.empty() ? given : job.folders))
    {
        ReportUsageError(*refused);
        return kUsage;
    }
    // A script reads the result whatever the run found.
    job.writeEmptyResult = true;
    job.outputFile = AbsolutePath(job.outputFile);
    if (line.defaultCache)
    {
        job.digestCacheFile = FileNameFromBytes(DefaultDigestCacheFile());
        if (job.digestCacheFile.empty())
        {
            wxLogError("No place for the digest cache: HOME is not set. Use --cache-file FILE.");
            return kFailed;
        }
    }
    // With --force an existing output goes before the run, as the window deletes it
    // after asking.
    const auto mayReplace = [&line, &job] {
        if (!line.force)
            wxLogError("File already exists: %s (use --force to overwrite it)",
                       zsFileCommon::DisplayName(job.outputFile, zsFileCommon::NameForm::Visible));
        return line.force;
    };
    const auto insideSearch = [&job](const wxString& folder) {
        wxLogError("the output file %s lies in the searched folder %s", QuotedName(FileNameToBytes(job.outputFile)),
                   QuotedName(FileNameToBytes(folder)));
    };
    if (!OutputChecks::PrepareOutput(job, mayReplace, insideSearch))
        return kFailed;

    StopOnSignals();

    TerminalReceiver receiver(g_cancelRequested);
    ProgressLine progress(line.quiet, isatty(STDERR_FILENO) == 1);
    const std::optional<RunOutcome> run =
        RunToEnd(job, receiver, [&] { progress.Show(receiver.Latest(), ProgressLine::Clock::now()); });
    progress.Finish();
    if (!run)
        return kFailed;

    const RunOutcome& outcome = *run;
    ReportRun(outcome, line.quiet);
    fflush(stderr);
    WriteOut(stdout, outcome.Headline() + "\n");
    return StatusOf(outcome);
}
