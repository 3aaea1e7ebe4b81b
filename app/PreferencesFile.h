// SPDX-License-Identifier: MIT
// The program's one preference file, $XDG_CONFIG_HOME/Twinlode/Twinlode.conf, which
// every window reads and writes its own keys in.
#pragma once

#include <wx/fileconf.h>
#include <wx/filename.h>

// Named explicitly: the toolkit would derive ~/.Twinlode/Twinlode.conf and ignore the
// XDG layout.
wxFileName PreferencesFile();
wxFileConfig OpenPreferences(const wxFileName& file = PreferencesFile());
