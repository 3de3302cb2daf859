#pragma once

#include <mutex>

#include "application/kovo.h"
#include "vd_base/foundation/vd_stringlist.h"

// The media files this build cannot decode: reported from any thread, read on the interface
// thread.
struct Kovo::UnsupportedMedia {
	std::mutex lock;
	VD_StringList files;
};
