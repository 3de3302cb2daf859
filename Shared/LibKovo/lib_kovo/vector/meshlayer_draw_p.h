#pragma once

// Opaque plain fills of the vector layer's render go straight onto the target, skipping the
// coverage buffer, wherever that paints the same pixels. Tests turn it off to compare the two.
namespace meshlayer_draw {

void SetFillsThrough(bool on);
bool FillsThrough();

// Passes whose coverage nothing else works on draw it into the renderer's store of the pass's
// region only, never into the renderer's own (padded) buffer. Tests turn it off to compare.
void SetCoverageInStore(bool on);
bool CoverageInStore();

} // namespace meshlayer_draw
