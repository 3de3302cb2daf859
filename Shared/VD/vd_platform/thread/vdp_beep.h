#pragma once

#include <cstdint>

// The system sounds are requests recorded here, with no effect on the system.
namespace vdp {

// Kind 1 is the warning sound, any other kind the default sound.
void Beep(int kind);
// How many sounds were requested since the process started, and the kind of the latest.
uint32_t BeepCount();
int LastBeepKind();

} // namespace vdp
