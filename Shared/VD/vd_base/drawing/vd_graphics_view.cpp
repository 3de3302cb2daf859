// Operations of the 2D renderer that the document renderer's 3D and gizmo drawing use; they need
// nothing but the renderer's own state.

#include "vd_base/drawing/vd_graphics.h"

#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

void VD_Graphics::TransformQuad(VD_Vector2 points[4]) const
{
	const VD_Matrix& m = fMatrices[fMatrixTop];
	for (int32_t i = 0; i < 4; i++)
		m.Transform(points[i]);
}

void VD_Graphics::ViewMatrix(VD_Matrix& out, bool withView) const
{
	const float w = float(fTarget.width);
	const float h = float(fTarget.height);
	VD_Matrix view;
	view.Translate(w / 2.0f, h / 2.0f, 0.0f);
	view.Scale(h / 2.0f, -h / 2.0f, 1.0f);
	if (withView) {
		view.Scale(fViewZoom, fViewZoom, 1.0f);
		view.Translate(fViewOffset.x, fViewOffset.y, 0.0f);
	}
	view.Invert();
	view.Multiply(fMatrices[fMatrixTop]);
	out = view;
}

void VD_Graphics::DrawAxisArrows(float x, float y)
{
	DrawLine(x - 0.1f, y, x + 0.1f, y);
	DrawLine(x + 0.1f, y, x + 0.08f, y + 0.02f);
	DrawLine(x + 0.1f, y, x + 0.08f, y - 0.02f);
	DrawLine(x, y - 0.1f, x, y + 0.1f);
	DrawLine(x, y + 0.1f, x + 0.02f, y + 0.08f);
	DrawLine(x, y + 0.1f, x - 0.02f, y + 0.08f);
}
