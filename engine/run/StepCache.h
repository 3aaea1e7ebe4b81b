// SPDX-License-Identifier: MIT
// The job's digest cache for the length of the hashing step. However the step ends,
// what it learnt is written, and the cache's warning, if any, is logged once, on the
// worker thread, so that it lands in the run's final message.
#pragma once

#include <optional>

#include <wx/log.h>
#include <wx/string.h>

#include "Common/FileNameBytes.h"
#include "engine/cache/DigestCache.h"

class StepCache
{
public:
    StepCache() = default;
    ~StepCache()
    {
        if (!m_cache)
            return;
        m_cache->Finish();
        if (const auto warning = m_cache->Warning())
            wxLogWarning("%s", *warning);
    }
    StepCache(const StepCache&) = delete;
    StepCache& operator=(const StepCache&) = delete;

    // Opens the cache at `file`; an empty name is a job without a cache.
    void Open(const wxString& file)
    {
        if (!file.empty())
            m_cache.emplace(FileNameToBytes(file));
    }

    // None when the job has no cache or it cannot be used.
    DigestCache* Get() { return m_cache && m_cache->Enabled() ? &*m_cache : nullptr; }

private:
    std::optional<DigestCache> m_cache;
};
