#pragma once

// The desktop's wastebasket, laid out as freedesktop.org's trash standard has it: an item is moved
// into the "files" folder of a trash and described by a ".trashinfo" record (original path and
// deletion date) in its "info" folder, so a file manager can restore it.
namespace vdp {

// Moves a file, folder or link (never what a link points to) to the trash: the user's trash
// under the XDG data folder when the item is on the same file system, else the trash at the top
// of the item's own file system ("$topdir/.Trash/$uid" or "$topdir/.Trash-$uid"). Nothing is
// ever copied. False when the item does not exist or no trash can take it.
[[nodiscard]] bool MoveToTrash(const char* path);

} // namespace vdp
