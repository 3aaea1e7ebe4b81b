// SPDX-License-Identifier: MIT
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace testsupport
{
// Searches the captured records by exact level, comparing and returning texts as UTF-8, and turns
// failed toolkit assertions into test failures.
std::vector<std::string> LogCapture::At(wxLogLevel level) const
{
    std::vector<std::string> texts;
    for (const LoggedMessage& record : m_records)
        if (record.level == level)
            texts.push_back(record.text.utf8_string());
    return texts;
}

// The whole text must match, not a part of it.
bool LogCapture::Has(wxLogLevel level, const std::string& utf8) const
{
    for (const LoggedMessage& record : m_records)
        if (record.level == level && record.text.utf8_string() == utf8)
            return true;
    return false;
}

// The failure is not fatal: the code after the assertion still runs, so one test can report
// several.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE() << "wx assertion " << cond.utf8_string() << " (" << msg.utf8_string() << ") at "
                  << file.utf8_string() << ":" << line << " in " << func.utf8_string();
}
} // namespace testsupport
