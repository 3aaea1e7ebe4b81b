// SPDX-License-Identifier: MIT
// Entry point of the desktop program; kept apart so the tests can build MainApp
// without it. --help and --version are answered before the toolkit needs a display.
// Built with NDEBUG, wxDISABLE_DEBUG_SUPPORT switches assertion reports off and drops
// debug and trace messages, as the toolkit's own main() would.
#include "app/MainApp.h"
#include "app/StartOptions.h"

wxIMPLEMENT_APP_NO_MAIN(MainApp);

int main(int argc, char** argv)
{
    if (const std::optional<int> status = AnswerStartOptions(argc, argv))
        return *status;
    wxDISABLE_DEBUG_SUPPORT();
    return wxEntry(argc, argv);
}
