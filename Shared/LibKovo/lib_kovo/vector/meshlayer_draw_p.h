#pragma once

// Opaque plain fills of the vector layer's render go straight onto the target, skipping the
// coverage buffer, wherever that paints the same pixels. Tests turn it off to compare the two.
namespace meshlayer_draw {

void SetFillsThrough(bool on);
bool FillsThrough();

} // namespace meshlayer_draw
