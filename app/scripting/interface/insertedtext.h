#pragma once

#include <cstdint>

class K_Mesh;
struct InsertTextParams;

// The end of laying a text out into a mesh: the shapes from firstShape on take the text's fill
// and line colours (at frame 0) and line width; the points from firstPoint on become the mesh's
// whole selection, moved, with centre, so that their bounding box is centred on the origin, and
// their positions are keyed at the frame.
void FinishInsertedText(K_Mesh& mesh, const InsertTextParams& params, int32_t firstShape,
    int32_t firstPoint, int32_t frame, bool centre);
