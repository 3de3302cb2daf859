#include "scripting/interface/insertedtext.h"

#include <algorithm>
#include <atomic>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/inserttextparams.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_vector2.h"

void FinishInsertedText(K_Mesh& mesh, const InsertTextParams& params, int32_t firstShape,
    int32_t firstPoint, int32_t frame, bool centre)
{
	for (int32_t s = std::max(firstShape, 0); s < mesh.CountShapes(); s++) {
		K_Style& style = mesh.Shape(s)->fMyStyle;
		style.fFillCol.SetValue(0, params.FillCol);
		style.fLineCol.SetValue(0, params.LineCol);
		style.fLineWidth = params.LineWidth;
	}
	mesh.SelectNone();
	const int32_t first = std::max(firstPoint, 0);
	VD_Vector2 low(1000000.0f, 1000000.0f);
	VD_Vector2 high(-1000000.0f, -1000000.0f);
	for (int32_t i = first; i < mesh.CountPoints(); i++) {
		const VD_Vector2& p = mesh.Point(i)->fPos;
		low = VD_Vector2(std::min(low.x, p.x), std::min(low.y, p.y));
		high = VD_Vector2(std::max(high.x, p.x), std::max(high.y, p.y));
	}
	const VD_Vector2 shift = centre
	    ? VD_Vector2(-(low.x + high.x) * 0.5f, -(low.y + high.y) * 0.5f)
	    : VD_Vector2(0.0f, 0.0f);
	for (int32_t i = first; i < mesh.CountPoints(); i++) {
		K_Point* point = mesh.Point(i);
		point->fSelected = true;
		point->fPos = VD_Vector2(point->fPos.x + shift.x, point->fPos.y + shift.y);
		point->fAnimPos.SetValue(frame, point->fPos);
	}
}

namespace {

std::atomic<TextBalloonAppender> sBalloonAppender {nullptr};

} // namespace

void SetTextBalloonAppender(TextBalloonAppender appender)
{
	sBalloonAppender.store(appender, std::memory_order_release);
}

VD_BBox AppendTextBalloon(const InsertTextParams& params, K_Mesh& mesh, KovoDoc& document)
{
	if (TextBalloonAppender appender = sBalloonAppender.load(std::memory_order_acquire))
		return appender(params, mesh, document);
	// Loading a balloon replaces the mesh's content.
	VD_BBox region;
	if (mesh.CountPoints() != 0 || !params.LoadBalloon(&mesh, region))
		return VD_BBox();
	return region;
}
