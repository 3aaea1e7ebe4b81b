// Step 6, comma-separated values: one line per file, a blank line between groups.
#include <wx/ffile.h>
#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/report/StagedFile.h"
#include "engine/run/WorkerThread.h"

bool WorkerThread::OutputFilesCSV()
{
    wxFFile file;
    bool ok = m_draft->Open(file);
    if (!ok)
        zsFileCommon::OpenFailedMessage(m_job.outputFile);

    if (ok)
        ok = file.Write("\xEF\xBB\xBF", 3) == 3 && !file.Error();
    if (ok)
    {
        wxString header = "File Hash (SHA256),File Size,Path,File Name";
        if (m_job.useFilespec && !m_job.filespec.empty())
            header += ",Filespec:," + zsFileCommon::CsvQuote(zsFileCommon::DisplayName(m_job.filespec));
        ok = file.Write(header + "\n\n", wxConvUTF8) && !file.Error();
    }
    for (std::size_t i = 0; ok && i < m_entries.size(); ++i)
    {
        if (CancelRequested())
            return false;
        // Write() of a text is false also when the encoder refused it, which Error() misses.
        if (i > 0 && m_entries.StartsGroup(i))
            ok = file.Write("\n", wxConvUTF8);
        // "%s,%s,%s,%s\n", built by appending: formatting was the main cost of this step.
        wxString line = m_entries.DigestText(i);
        line << ',' << m_entries.SizeField(i) << ',' << zsFileCommon::CsvQuote(m_entries.FolderText(i)) << ','
             << zsFileCommon::CsvQuote(m_entries.NameText(i)) << '\n';
        ok = file.Write(line, wxConvUTF8) && ok && !file.Error();
    }
    // Buffered writes may fail only here (a full disk): a result cut short must not pass.
    if (ok && file.Flush() && file.Close())
        return true;
    wxLogError("Error on output file: %s\n", zsFileCommon::DisplayName(m_job.outputFile, zsFileCommon::NameForm::Visible));
    return false;
}
