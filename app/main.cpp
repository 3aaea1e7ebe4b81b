// Entry point of the desktop program; kept apart so the tests can build MainApp
// without it. Built with NDEBUG, the macro's main() switches assertion reports off
// and drops debug and trace messages (wxDISABLE_DEBUG_SUPPORT).
#include "app/MainApp.h"

wxIMPLEMENT_APP(MainApp);
