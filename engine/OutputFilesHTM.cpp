// Step 6 for HTM results: not built yet, so such a run fails instead of writing
// something else under that name.
#include <wx/log.h>

#include "Common/zwxFileCommon.h"
#include "engine/WorkerThread.h"

bool WorkerThread::OutputFilesHTM()
{
    wxLogError("HTM result files are not available in this build: %s", zsFileCommon::DisplayName(m_outputFile));
    return false;
}
