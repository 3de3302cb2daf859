#pragma once

// The program-wide progress display of long imports. The model only reports; the application
// registers the display that shows it. Without one, a report does nothing.
using GenericProgressHook = void (*)(bool done, float fraction);

// Moves the display's bar to the fraction (0 .. 1); done closes the display.
void GenericProgressReport(bool done, float fraction);
// Replaces the display (null: none). Gives the one it replaced.
GenericProgressHook SetGenericProgressHook(GenericProgressHook hook);
