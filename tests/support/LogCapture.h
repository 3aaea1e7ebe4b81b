// SPDX-License-Identifier: MIT
// Catches what gets logged, and what the toolkit asserts, instead of showing it.
#pragma once

#include <string>
#include <vector>

#include <wx/log.h>

namespace testsupport
{
struct LoggedMessage
{
    wxLogLevel level;
    wxString text;
};

// Everything logged while it exists: it is the active log target, and gives the
// previous one back on destruction. Scope it inside wxEntryStart/wxEntryCleanup:
// the toolkit deletes whatever target is active when it shuts down.
class LogCapture : public wxLog
{
public:
    LogCapture() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LoggedMessage>& Records() const { return m_records; }
    // The texts logged at `level`, in order, as UTF-8.
    std::vector<std::string> At(wxLogLevel level) const;
    bool Has(wxLogLevel level, const std::string& utf8) const;
    void Clear() { m_records.clear(); }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        m_records.push_back({level, msg});
    }

private:
    wxLog* m_previous;
    std::vector<LoggedMessage> m_records;
};

// A failed toolkit assertion fails the current test, instead of aborting the run or
// opening a modal box. For wxSetAssertHandler.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg);
} // namespace testsupport
