#pragma once

// The script side of the document view: the class KovoView of the module KOVO, with its real
// C++ type, so that tolua.cast from a VD_View checks the object's class. Registered into the
// script package once at start, before the first script engine opens; the view's members bind
// here too.
void RegisterKovoViewBinding();
