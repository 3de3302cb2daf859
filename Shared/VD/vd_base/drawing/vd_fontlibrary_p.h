#pragma once

struct FT_LibraryRec_;
class VD_Locker;

// The instance, or null when it was not made. FreeType lets one instance serve several threads
// only when opening and closing faces are serialised: both run under FontLibraryLock.
FT_LibraryRec_* FontLibrary();
VD_Locker& FontLibraryLock();
