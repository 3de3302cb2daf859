#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "vd_base/foundation/vd_dragdescription.h"

class DragInfo;
class VD_String;
class VD_Wnd;
namespace vdp {
class IDataObject;
}

// Small services of the desktop shell for the framework and the application. Interface thread
// only.

// Opens a file with the desktop's associated program; a PDF that cannot be opened is reported
// in a warning alert, other failures are silent.
void OpenWithShell(const char* path);
// Opens a file with the desktop's associated program and runs failed on the interface thread
// when no program opened it, afterwards (never within this call): the desktop's answer may come
// from another thread.
void OpenWithShell(const char* path, std::function<void()> failed);
// Opens a file, folder or web address with the desktop; no failure report.
void ShellOpenPath(const char* path);

// Whether the clipboard offers the kind: text, file paths, an image (a packed bitmap or TIFF
// bytes) or the registered format's data; false for any other kind.
bool ClipboardHasFormat(const VD_DragDescription::DropFormat& format);
// The data of that kind from a dropped data object, else from the clipboard (nothing when
// fromDrop is set and no data object is given): a text (kind 1), the file paths (2), an image
// (3) or the bytes of a registered format (4). Null when the data is missing or unreadable.
[[nodiscard]] std::unique_ptr<DragInfo> ReadPastedImage(
    bool fromDrop, const VD_DragDescription::DropFormat& format, vdp::IDataObject* data);

// True when the process runs with the administrator's (root's) rights.
bool IsUserAdmin();
// The framework window that holds the keyboard focus, or null.
VD_Wnd* GetFocusWindow();
// A new UUID text (36 characters, lower-case groups of 8-4-4-4-12 joined by "-"), owned by
// the caller; null when none can be made.
[[nodiscard]] VD_String* CreateUUIDString();

// FormatDateTime flags: a short or a long date, a time without or with seconds.
inline constexpr int32_t kDateShort = 1;
inline constexpr int32_t kDateLong = 2;
inline constexpr int32_t kTimeNoSeconds = 4;
inline constexpr int32_t kTimeWithSeconds = 8;
// A date and/or time in the user's locale, the time joined to a date by one blank. time is
// seconds since 1970 (taken as a signed 32-bit value) shown in local time; 0 means now.
VD_String FormatDateTime(int32_t flags, int64_t time);
// A byte count in bytes, KB, MB or GB (a gigabyte being 1000 x 1024 x 1024 bytes here).
VD_String FormatByteCount(uint64_t count);
// The modifier keys held now: 1 Shift, 2 Control, 4 Alt.
int32_t GetModifierKeys();
