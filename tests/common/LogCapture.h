// Collects the messages logged on this thread while it exists, instead of showing them.
#pragma once

#include <vector>

#include <wx/log.h>

namespace commontest
{
struct LoggedMessage
{
    wxLogLevel level;
    wxString text;
};

class LogCapture : public wxLog
{
public:
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LoggedMessage>& Messages() const { return m_messages; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        m_messages.push_back({level, msg});
    }

private:
    wxLog* m_previous;
    std::vector<LoggedMessage> m_messages;
};
} // namespace commontest
