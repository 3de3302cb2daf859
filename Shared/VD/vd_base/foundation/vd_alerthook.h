#pragma once

#include <cstdint>

class VD_View;

// The alert and the localised texts belong to the widget and application layers, which sit
// above this one. They register their functions here at start-up; until then (and in headless
// runs) alerts go to the console and texts keep their default after "=".

// (parent or null, kind 0 information / 1 warning / 2 question, message, informative text,
// detail text, first, second and third button) -> index of the chosen button, or -1.
using VD_AlertFunction
    = int32_t (*)(VD_View* parent, int32_t kind, const char* message, const char* informative,
        const char* detail, const char* button1, const char* button2, const char* button3);

// ("/Path/Key=Default text") -> the text to show; the caller copies it if it keeps it.
using VD_LocalizeFunction = const char* (*)(const char* keyPath);

void SetAlertHook(VD_AlertFunction function);
VD_AlertFunction AlertHook();

// Shows the alert through the registered hook on the interface thread; with no hook, on another
// thread or from inside the hook, writes the texts to standard error and returns -1 (nobody
// chose a button).
int32_t ShowAlert(VD_View* parent, int32_t kind, const char* message, const char* informative,
    const char* detail, const char* button1, const char* button2 = nullptr,
    const char* button3 = nullptr);

void SetLocalizeHook(VD_LocalizeFunction function);

// The registered hook's text for the key path; with none, the default text after the first
// "=" (the whole text when it has none; the empty text for null).
const char* LocalizeText(const char* keyPath);
