// twinlode-cli: one duplicate search from the command line, on the desktop
// program's engine. Progress goes to stderr, the final message to stdout.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/strconv.h>
#include <wx/thread.h>

#include "Common/AppTexts.h"
#include "Common/zwxFileCommon.h"
#include "engine/FileEntries.h"
#include "engine/OutputChecks.h"
#include "engine/WorkerThread.h"

namespace
{
enum ExitStatus { kSummary = 0, kFailed = 1, kUsage = 2, kCancelled = 130 };

std::atomic<bool> g_cancelRequested{false};

extern "C" void OnInterrupt(int) { g_cancelRequested = true; }

// Every text for the terminal goes through here: a file name may hold escape
// sequences, and shown raw they would drive the terminal.
void WriteOut(FILE* stream, const wxString& text)
{
    const wxString shown = zsFileCommon::DisplayName(text, zsFileCommon::NameForm::Terminal);
    const wxScopedCharBuffer utf8 = shown.utf8_str();
    fwrite(utf8.data(), 1, utf8.length(), stream);
}

// Log messages (which quote names, also in the toolkit's own texts) on stderr, through WriteOut.
class TerminalLog : public wxLog
{
protected:
    void DoLogText(const wxString& message) override { WriteOut(stderr, message + "\n"); }
};

// Goes back to the start of the progress line and clears it.
const char* const kClearLine = "\r\033[K";

// Receives the run: keeps the latest progress and the outcome, and wakes main()
// at the end event.
class TerminalReceiver : public WorkerReceiver, public wxEvtHandler
{
public:
    void SetWorkerProgress(wxString text, int percent) override
    {
        wxCriticalSectionLocker lock(m_lock);
        m_text = text;
        m_percent = percent;
    }
    // Read by main() only after the end event, which comes after it.
    void SetWorkerOutcome(RunOutcome outcome) override { m_outcome = std::move(outcome); }
    bool IsCancelRequested() override { return g_cancelRequested; }
    wxEvtHandler* GetWorkerEventHandler() override { return this; }

    // There is no event loop here: the end event is taken as it is queued.
    void QueueEvent(wxEvent* event) override
    {
        delete event;
        m_finished.Post();
    }

    bool WaitForEnd(int milliseconds) { return m_finished.WaitTimeout(milliseconds) == wxSEMA_NO_ERROR; }
    const RunOutcome& Outcome() const { return m_outcome; }

    void Latest(wxString& text, int& percent)
    {
        wxCriticalSectionLocker lock(m_lock);
        text = m_text;
        percent = m_percent;
    }

private:
    wxCriticalSection m_lock;
    wxString m_text;
    int m_percent = 0;
    RunOutcome m_outcome;
    wxSemaphore m_finished;
};

// Progress on stderr: redrawn in place on a terminal, one line per change otherwise.
class ProgressLine
{
public:
    explicit ProgressLine(bool quiet) : m_quiet(quiet), m_tty(isatty(STDERR_FILENO) == 1) {}

    void Show(const wxString& text, int percent)
    {
        if (m_quiet || (text == m_lastText && percent == m_lastPercent))
            return;
        m_lastText = text;
        m_lastPercent = percent;
        const wxString line = wxString::Format("%3d%% %s", percent, text);
        if (m_tty)
        {
            fputs(kClearLine, stderr);
            WriteOut(stderr, line);
            m_dirty = true;
        }
        else
        {
            WriteOut(stderr, line + "\n");
        }
        fflush(stderr);
    }

    void Finish()
    {
        if (m_dirty)
            fputs(kClearLine, stderr);
        fflush(stderr);
    }

private:
    bool m_quiet;
    bool m_tty;
    bool m_dirty = false;
    wxString m_lastText;
    int m_lastPercent = -1;
};

// Arguments as wide strings that convert back to the exact bytes given (file names
// need not be valid UTF-8), whatever the locale.
std::vector<wxString> WideArguments(int argc, char** argv)
{
    std::vector<wxString> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(FileNameFromBytes(argv[i]));
    return args;
}

// An operand as an absolute path, so that the checks below and the run see one
// folder whatever the working folder. "." parts are dropped; ".." is left to the
// file system, since a link before it changes what it means.
wxString Absolute(const wxString& operand)
{
    const std::string bytes = FileNameToBytes(operand);
    if (bytes[0] == '/')
        return operand;
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return operand;
    std::string path = cwd;
    free(cwd);
    std::size_t begin = 0;
    while (begin < bytes.size())
    {
        const std::size_t end = std::min(bytes.find('/', begin), bytes.size());
        const std::string part = bytes.substr(begin, end - begin);
        if (!part.empty() && part != ".")
            path += (path.back() == '/' ? "" : "/") + part;
        begin = end + 1;
    }
    if (bytes.back() == '/' && path.back() != '/')
        path += '/';
    return FileNameFromBytes(path);
}

// The same refusals as the desktop program's EXECUTE, for a terminal; with --force
// an existing output goes before the run, as EXECUTE deletes it after asking, so a
// run that writes nothing never leaves another run's result behind.
bool CheckJob(const SearchJob& job, bool force)
{
    const wxString& outputFile = job.outputFile;
    if (!OutputChecks::OutsideSearch(job.startFolder, outputFile, job.searchSubFolders) ||
        !OutputChecks::RegularOrAbsent(outputFile) || !zsFileCommon::CanWriteFile(wxFileName(outputFile)))
        return false;
    if (!wxFileExists(outputFile))
        return true;
    if (!force)
    {
        wxLogError("File already exists:\n\n%s\n\nUse --force to overwrite it.", zsFileCommon::DisplayName(outputFile));
        return false;
    }
    // Gone already is as good: another run may have taken it first.
    if (unlink(FileNameToBytes(outputFile).c_str()) != 0 && errno != ENOENT)
    {
        wxLogSysError("Cannot delete the existing output file '%s'", zsFileCommon::DisplayName(outputFile));
        return false;
    }
    return true;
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

    static const wxCmdLineEntryDesc options[] = {
        {wxCMD_LINE_SWITCH, "h", "help", "show this help", wxCMD_LINE_VAL_NONE, wxCMD_LINE_OPTION_HELP},
        {wxCMD_LINE_SWITCH, nullptr, "version", "print the version and exit"},
        {wxCMD_LINE_SWITCH, nullptr, "no-subfolders", "search the start folder only"},
        {wxCMD_LINE_SWITCH, nullptr, "no-hidden", "skip hidden files and folders"},
        {wxCMD_LINE_OPTION, nullptr, "filespec", "only files matching these patterns, e.g. \"*.cpp;*.h\""},
        {wxCMD_LINE_SWITCH, nullptr, "landscape", "landscape pages for a PDF result"},
        {wxCMD_LINE_SWITCH, nullptr, "force", "overwrite an existing output file"},
        {wxCMD_LINE_SWITCH, "q", "quiet", "no progress on stderr"},
        {wxCMD_LINE_PARAM, nullptr, nullptr, "START_FOLDER", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_PARAM, nullptr, nullptr, "OUTPUT_FILE", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
        {wxCMD_LINE_NONE}};

    std::vector<wxString> args = WideArguments(argc, argv);
    std::vector<wxChar*> wideArgv;
    for (auto& a : args)
        wideArgv.push_back(const_cast<wxChar*>(a.wc_str()));
    wideArgv.push_back(nullptr);

    wxCmdLineParser parser(options, argc, wideArgv.data());
    parser.SetLogo(AppTexts::VersionText() +
                   " - finds files with identical content.\nThe result format follows OUTPUT_FILE's "
                   "extension: csv, htm/html, pdf, anything else plain text.");
    switch (parser.Parse())
    {
    case -1: return kSummary;  // --help
    case 0: break;
    default: return kUsage;
    }
    if (parser.Found("version"))
    {
        WriteOut(stdout, AppTexts::VersionText() + "\n");
        return kSummary;
    }
    if (parser.GetParamCount() != 2)
    {
        parser.Usage();
        return kUsage;
    }

    const wxString startOperand = parser.GetParam(0);
    const wxString outputOperand = parser.GetParam(1);
    if (startOperand.empty() || outputOperand.empty())
    {
        wxLogError(startOperand.empty() ? "Error - START_FOLDER is empty." : "Error - OUTPUT_FILE is empty.");
        return kFailed;
    }

    SearchJob job;
    job.startFolder = Absolute(startOperand);
    job.outputFile = Absolute(outputOperand);
    job.searchSubFolders = !parser.Found("no-subfolders");
    job.includeHidden = !parser.Found("no-hidden");
    job.useFilespec = parser.Found("filespec", &job.filespec);
    job.pdfOrientation = parser.Found("landscape") ? 2 : 1;
    if (!CheckJob(job, parser.Found("force")))
        return kFailed;

    // Ctrl-C, a closed terminal and a polite kill all stop the run the same way, so
    // that it ends through its own clean-up and leaves no partial result.
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);

    TerminalReceiver receiver;
    WorkerThread worker(&receiver, job);
    if (worker.Create() != wxTHREAD_NO_ERROR || worker.Run() != wxTHREAD_NO_ERROR)
    {
        wxLogError("Can't create thread!");
        return kFailed;
    }

    ProgressLine progress(parser.Found("quiet"));
    wxString text;
    int percent = 0;
    while (!receiver.WaitForEnd(100))
    {
        receiver.Latest(text, percent);
        progress.Show(text, percent);
    }
    progress.Finish();
    // The end event comes last from the run; the thread is gone once this returns.
    worker.Wait(wxTHREAD_WAIT_BLOCK);

    const RunOutcome& outcome = receiver.Outcome();
    WriteOut(stdout, outcome.FinalMessage() + "\n");
    switch (outcome.kind)
    {
    case RunOutcome::Kind::Summary: return kSummary;
    case RunOutcome::Kind::Cancelled: return kCancelled;
    case RunOutcome::Kind::Failed: break;
    }
    return kFailed;
}
