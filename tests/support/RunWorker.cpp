// SPDX-License-Identifier: MIT
#include "tests/support/RunWorker.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <utility>

#include "Common/FileNameBytes.h"

namespace testfiles
{
// The callback runs before the lock is taken, so a slow action in a test does not hold the lock,
// and the report it sees is not recorded yet.
void RecordingReceiver::SetWorkerProgress(const RunProgress& progress)
{
    if (onReport)
        onReport(progress);
    wxCriticalSectionLocker lock(m_lock);
    m_result.reports.push_back(progress);
}

void RecordingReceiver::SetHashingBytes(std::uint64_t read, std::uint64_t done, std::uint64_t total)
{
    if (onHashingBytes)
        onHashingBytes(read);
    wxCriticalSectionLocker lock(m_lock);
    m_result.hashingBytes.push_back({read, done, total});
}

// Moves the records out under the lock, so they can be taken once: a second call would not find
// them.
RunResult RecordingReceiver::Take(RunOutcome outcome)
{
    wxCriticalSectionLocker lock(m_lock);
    RunResult result = std::move(m_result);
    result.outcome = std::move(outcome);
    return result;
}

// Replaces any onReport set earlier. The done flag lives inside the stored lambda, which has to be
// mutable to change it.
void AtStep(RecordingReceiver& receiver, Step step, std::function<void()> action)
{
    receiver.onReport = [step, action = std::move(action), done = false](const RunProgress& progress) mutable {
        if (done || progress.step != step)
            return;
        // Set before the action runs, so an action that throws or leads to another report of this
        // step is not repeated.
        done = true;
        action();
    };
}

RunResult RunJob(const SearchJob& job, RecordingReceiver* receiver)
{
    RecordingReceiver own;
    RecordingReceiver& r = receiver ? *receiver : own;
    std::optional<RunOutcome> outcome = RunToEnd(job, r);
    // An empty optional means the run never started. ADD_FAILURE marks the test as failed but does
    // not return, as a fatal assertion cannot be used in a function that returns a value; the
    // caller gets an empty result.
    if (!outcome)
    {
        ADD_FAILURE() << "cannot start the worker";
        return {};
    }
    return r.Take(std::move(*outcome));
}

SearchJob JobFor(const std::string& startBytes, const std::string& outputBytes)
{
    SearchJob job;
    job.startFolder = FileNameFromBytes(startBytes);
    job.outputFile = FileNameFromBytes(outputBytes);
    return job;
}

wxString OutcomeText(const RunOutcome& outcome)
{
    wxString text = outcome.Headline();
    if (!outcome.logged.empty())
        text += "\n\n";
    for (const RunOutcome::Message& message : outcome.logged)
        text += message.text + "\n";
    return text;
}

testing::AssertionResult IsSummary(const RunOutcome& outcome, std::uint64_t files, std::uint64_t duplicates)
{
    // Right counts are not enough: a single logged record also fails the check.
    if (outcome.kind == RunOutcome::Kind::Summary && outcome.filesSearched == files &&
        outcome.duplicates == duplicates && outcome.logged.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected a summary of " << files << " files, " << duplicates
                                       << " duplicates and nothing logged; the run ended:\n"
                                       << OutcomeText(outcome).utf8_string();
}

std::vector<std::string> LoggedErrors(const RunOutcome& outcome)
{
    static const std::regex stamp(R"(\d\d:\d\d:\d\d: Error: )");
    std::vector<std::string> messages;
    for (const RunOutcome::Message& record : outcome.logged)
    {
        const std::string message = record.message.utf8_string();
        const std::string text = record.text.utf8_string();
        EXPECT_EQ(record.level, wxLOG_Error) << text;
        // Length of what precedes the message: for "12:34:56: Error: x" and the message "x" it is
        // 18 - 1 = 17, the stamp. Without min, a message longer than the text would wrap the
        // subtraction; with it head is 0 and the comparison fails.
        const std::size_t head = text.size() - std::min(text.size(), message.size());
        EXPECT_TRUE(text.compare(head, std::string::npos, message) == 0 && std::regex_match(text.substr(0, head), stamp))
            << "rendered: " << text << "\nlogged: " << message;
        messages.push_back(message);
    }
    return messages;
}

std::vector<std::pair<std::string, std::string>> Skipped(const RunOutcome& outcome)
{
    std::vector<std::pair<std::string, std::string>> skipped;
    for (const SkippedItem& item : outcome.skipped)
        skipped.emplace_back(item.path, item.reason.utf8_string());
    return skipped;
}
} // namespace testfiles
