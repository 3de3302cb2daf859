#pragma once

// The document view's members for scripts (the class KovoView of the module KOVO) and what
// tracing and the tracing snapshot of the script interface read of a view. Registered once at
// start, before the first script engine opens.
void RegisterKovoViewScripting();
