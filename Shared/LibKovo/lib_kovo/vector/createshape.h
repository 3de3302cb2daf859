#pragma once

#include <cstdint>

class KovoLayer;
class K_Mesh;

// Builds one shape from the selected edges of a mesh (segments whose two points are selected),
// styled like every new shape: the colours of new shapes, a line width of one pixel, then the
// style panel's new-shape properties and edit style (from KovoModelState). An existing shape
// with the same edges is restyled and selected instead. layer may be null (no closed-fill test,
// no frame refresh). keyFrame is where the style is keyed; from startFrame to keyFrame the new
// shape is invisible. keepFill and keepLine keep the new shape's own fill or line settings when
// the new-shape properties are copied. Gives the shape's index, or -1 when no shape is made (no
// selected edge, fewer than two inner edges for a filled shape, an unclosed filled shape).
// openOutlineSeen is the flag of the renderer that drew the selection since its caller cleared
// it (VD_Graphics::OpenOutlineSeen): a filled shape then only matches the mesh's first shape and
// is never added.
[[nodiscard]] int32_t CreateShapeFromSelection(bool filled, KovoLayer* layer, K_Mesh* mesh,
    bool behindOutlines, int32_t keyFrame, int32_t documentHeight, int32_t startFrame,
    bool matchUnfilled, bool keepFill, bool keepLine, bool openOutlineSeen = false);

class K_Shape;

// The style every new shape gets: the colours of new shapes, a line width of one pixel, then the
// style panel's new-shape properties (keepFill and keepLine keep the shape's own fill or line
// settings) and edit style; the colours keep only a key at keyFrame. In a mesh, the shape last
// edited in the style panel lends its style in place of the new-shape properties when it is one
// of the mesh's shapes.
void StyleNewShape(K_Shape& shape, int32_t keyFrame, int32_t documentHeight, bool keepFill,
    bool keepLine, const K_Mesh* mesh = nullptr);
// The shape last made current in the style panel: a shape of a mesh, or the new-shape
// properties; null when none. It may point into a mesh that is gone, so it is only read through
// LastEditedShapeIn, which finds it in a mesh by address first.
K_Shape* LastEditedShape();
void SetLastEditedShape(K_Shape* shape);
// lastEditedShape when it is the new-shape properties or one of the mesh's shapes, else the
// new-shape properties.
K_Shape* LastEditedShapeIn(const K_Mesh* mesh);
// A new shape invisible from startFrame until keyFrame: transparent step keys at startFrame.
void HideNewShapeUntil(K_Shape& shape, int32_t keyFrame, int32_t startFrame);
// Whether the two shapes have the same edges (curve and segment) in the same order.
[[nodiscard]] bool ShapesHaveSameEdges(const K_Shape& a, const K_Shape& b);
