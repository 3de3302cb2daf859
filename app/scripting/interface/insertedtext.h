#pragma once

#include <cstdint>

class K_Mesh;
class KovoDoc;
class VD_BBox;
struct InsertTextParams;

// How a text's word balloon is appended to a mesh that may hold a drawing already: the
// application registers it (null: none). Answers the balloon's text region, empty when no
// balloon was added.
using TextBalloonAppender = VD_BBox (*)(
    const InsertTextParams& params, K_Mesh& mesh, KovoDoc& document);
void SetTextBalloonAppender(TextBalloonAppender appender);
// The registered appender; without one, only an empty mesh can take the balloon.
VD_BBox AppendTextBalloon(const InsertTextParams& params, K_Mesh& mesh, KovoDoc& document);

// The end of laying a text out into a mesh: the shapes from firstShape on take the text's fill
// and line colours (at frame 0) and line width; the points from firstPoint on become the mesh's
// whole selection, moved, with centre, so that their bounding box is centred on the origin, and
// their positions are keyed at the frame.
void FinishInsertedText(K_Mesh& mesh, const InsertTextParams& params, int32_t firstShape,
    int32_t firstPoint, int32_t frame, bool centre);
