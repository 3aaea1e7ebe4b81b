// SPDX-License-Identifier: MIT
// The question a PDF result asks before it is written: portrait or landscape pages.
#pragma once

#include "engine/job/SearchJob.h"

class wxTopLevelWindow;

PageOrientation AskPageOrientation(wxTopLevelWindow* parent);
