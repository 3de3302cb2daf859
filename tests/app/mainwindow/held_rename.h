#pragma once

// Holds an autosave between writing its copy and putting it in place, as a slow disk does: while
// armed, the first rename of a save's temporary file onto an autosave copy ("Autosave_...") in
// this process waits until released. Renames otherwise go through as they are.
namespace held_rename {

// Arms the hold for the next such rename.
void Arm();
// Waits until a rename is held; false when none came within a minute.
[[nodiscard]] bool WaitUntilHeld();
// Lets the held rename (or the next one) go on, and disarms.
void Release();

} // namespace held_rename
