// Step 6, plain text: a header, then per group a checksum line and one path per line.
#include <wx/ffile.h>
#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/report/StagedFile.h"
#include "engine/run/WorkerThread.h"

bool WorkerThread::OutputFilesTXT()
{
    wxFFile file;
    bool ok = m_draft->Open(file);
    if (!ok)
        zsFileCommon::OpenFailedMessage(m_job.outputFile);

    if (ok)
        ok = file.Write("\xEF\xBB\xBF", 3) == 3 && !file.Error();
    if (ok)
    {
        wxString header = "Twinlode\n";
        if (m_job.useFilespec && !m_job.filespec.empty())
            header += "Filespec: " + zsFileCommon::DisplayName(m_job.filespec) + "\n";
        header += zsFileCommon::DisplayName(m_job.startFolder) + "\n";
        ok = file.Write(header, wxConvUTF8) && !file.Error();
    }
    for (std::size_t i = 0; ok && i < m_entries.size(); ++i)
    {
        if (CancelRequested())
            return false;
        if (m_entries.StartsGroup(i))
        {
            wxString size = m_entries.SizeField(i);
            zsFileCommon::TrimLeading(size, "0");
            // Write() of a text is false also when the encoder refused it, which Error() misses.
            ok = file.Write(
                wxString::Format("\nChecksum (SHA256): %s, File Size: %s\n", m_entries.DigestText(i), size),
                wxConvUTF8);
        }
        ok = file.Write(m_entries.PathText(i) + "\n", wxConvUTF8) && ok && !file.Error();
    }
    // Buffered writes may fail only here (a full disk): a result cut short must not pass.
    if (ok && file.Flush() && file.Close())
        return true;
    wxLogError("Error on output file: %s\n", zsFileCommon::DisplayName(m_job.outputFile, zsFileCommon::NameForm::Visible));
    return false;
}
