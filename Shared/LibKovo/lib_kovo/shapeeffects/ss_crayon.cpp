#include "lib_kovo/shapeeffects/ss_crayon.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_crayondlog.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_numeric.h"
#include "vd_base/foundation/vd_rand15.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr float kDefaultLineWidth = 0.020576132f;
constexpr float kDefaultDensity = 0.9f;
constexpr float kTwoPi = 6.2831855f;
// Curves of the strokes are drawn this finely.
constexpr int32_t kStrokeSegments = 2048;
// A stroke is only started or ended where the tested alpha is at least this.
constexpr uint32_t kSolidAlpha = 128;
// Stored widths and densities are not trusted: a hostile file could ask for billions of strokes,
// each with as many tries for its end. These bounds keep one draw within a second or so.
constexpr int64_t kMaxStrokes = 200000;
constexpr int64_t kMaxEndTries = 1000;

// The next number of the thread's own sequence, 0 <= r < 1.
float NextRandom()
{
	return float(Rand15()) / 32768.0f;
}

bool ActionGiven(const K_EffectContext& context)
{
	return context.actionName != nullptr && context.actionName[0] != '\0';
}

uint32_t AlphaAt(const VD_PixelBuffer& buffer, int32_t x, int32_t y)
{
	const auto* row = reinterpret_cast<const uint32_t*>(buffer.data + ptrdiff_t(y) * buffer.rowBytes);
	return row[x] >> 24;
}

void ClearBuffer(VD_PixelBuffer& buffer)
{
	for (int32_t y = 0; y < buffer.height; y++)
		std::memset(buffer.data + ptrdiff_t(y) * buffer.rowBytes, 0, size_t(buffer.width) * 4);
}

// One pass of strokes: starts and ends are drawn at random inside the box and kept where they
// land on solid pixels of the test buffer.
struct StrokePass {
	VD_Graphics& graphics;
	XGraphics* brush;
	const VD_PixelBuffer& test;
	VD_Rect area;
	float minX, minY, w, h;
	float reach;
	float width;

	bool Solid(const VD_Vector2& point) const
	{
		VD_Vector2 view;
		if (!graphics.WorldToScreen(point, view))
			return false;
		const float halfWidth = float(graphics.Width()) / 2.0f;
		const float halfHeight = float(graphics.Height()) / 2.0f;
		const int32_t px = int32_t(std::floor(view.x * halfHeight + halfWidth));
		const int32_t py = int32_t(std::floor(halfHeight - view.y * halfHeight));
		if (px < area.left || px > area.right || py < area.top || py > area.bottom)
			return false;
		const int32_t x = px - area.left;
		const int32_t y = py - area.top;
		if (x >= test.width || y >= test.height)
			return false;
		return AlphaAt(test, x, y) >= kSolidAlpha;
	}

	void Run(int64_t count, float endX, float endY, float bend, bool textured) const
	{
		const int64_t tries = std::min(count, kMaxEndTries);
		for (int64_t i = 0; i < count; i++) {
			const float y = minY + h * NextRandom();
			const float x = minX + w * NextRandom();
			const VD_Vector2 p0(x, y);
			if (!Solid(p0))
				continue;
			VD_Vector2 p3;
			bool found = false;
			for (int64_t t = 0; t < tries && !found; t++) {
				const float ry = NextRandom();
				const float rx = NextRandom();
				p3 = VD_Vector2(x + endX * (2.0f * rx - 1.0f), y + endY * (2.0f * ry - 1.0f));
				found = Solid(p3);
			}
			if (!found)
				continue;
			const VD_Vector2 d(p3.x - p0.x, p3.y - p0.y);
			const VD_Vector2 q(-d.y * bend, d.x * bend);
			const float k1 = 2.0f * NextRandom() - 1.0f;
			const float k2 = 2.0f * NextRandom() - 1.0f;
			const VD_Vector2 curve[4] = {p0,
			    VD_Vector2(p0.x + 0.333f * d.x + k1 * q.x, p0.y + 0.333f * d.y + k1 * q.y),
			    VD_Vector2(p0.x + 0.667f * d.x + k2 * q.x, p0.y + 0.667f * d.y + k2 * q.y), p3};
			if (textured && brush != nullptr)
				brush->DrawBrushBezier(
				    curve, width, width, false, kTwoPi, 0.0f, 0.5f, true, 0.0f, 1.0f, -1.0f, 2.0f);
			else
				graphics.DrawFatLine(curve, width, width, -1.0f, 2.0f);
		}
	}
};

// The box around the control points of the shape's fill edges whose ends are shown.
VD_BBox FillEdgeBox(const MeshLayer& layer, const K_Shape& shape)
{
	VD_BBox box;
	const K_Mesh* mesh = layer.Mesh();
	if (mesh == nullptr)
		return box;
	for (int32_t e = 0; e < shape.CountEdges(); e++) {
		int32_t curveID = -1;
		int32_t segment = -1;
		shape.GetEdge(e, curveID, segment);
		const K_Curve* curve = mesh->Curve(curveID);
		if (curve == nullptr || segment < 0 || segment >= curve->CountPoints()
		    || (shape.EdgeFlag(e) & 1) != 0)
			continue;
		const K_Point* a = curve->Point(segment);
		const K_Point* b = curve->Point(segment + 1);
		if ((a != nullptr && a->fHidden) || (b != nullptr && b->fHidden))
			continue;
		VD_Vector2 cp[4];
		curve->GetControlPoints(segment, cp);
		for (const VD_Vector2& point : cp)
			box.AccumulatePoint(point);
	}
	return box;
}

} // namespace

SS_Crayon::SS_Crayon()
    : fLineWidth(kDefaultLineWidth)
    , fDensity(kDefaultDensity)
    , fRandSeed(Rand15())
{
}

SS_Crayon::SS_Crayon(const SS_Crayon& other)
    : K_ShapeStyle(other)
    , fLineWidth(other.fLineWidth)
    , fDensity(other.fDensity)
{
	*this = other;
}

SS_Crayon& SS_Crayon::operator=(const SS_Crayon& other)
{
	if (&other == this)
		return *this;
	fLineWidth = other.fLineWidth;
	fDensity = other.fDensity;
	fClearBackground = other.fClearBackground;
	fReduceRandomization = other.fReduceRandomization;
	fRandSeed = other.fRandSeed;
	fSkipBackgroundPass = other.fSkipBackgroundPass;
	fTexturedStrokes = other.fTexturedStrokes;
	fStrokeOpacity = other.fStrokeOpacity;
	fFlatStrokes = other.fFlatStrokes;
	fLastFrame = -1;
	return *this;
}

SS_Crayon::~SS_Crayon() = default;

K_ShapeStyle* SS_Crayon::Clone() const
{
	return new SS_Crayon(*this);
}

AnimChannel* SS_Crayon::Channel(int32_t index)
{
	switch (index) {
	case 0:
		return &fLineWidth;
	case 1:
		return &fDensity;
	default:
		return nullptr;
	}
}

float SS_Crayon::Margin() const
{
	return 2.0f * fLineWidth.CurValue();
}

void SS_Crayon::SetCurFrame(int32_t frame, bool includeMuted)
{
	if (frame == fLastFrame)
		return;
	fLineWidth.UpdateCurValue(frame, includeMuted);
	fDensity.UpdateCurValue(frame, includeMuted);
	fLastFrame = frame;
}

void SS_Crayon::Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area,
    const VD_BBox& bounds, VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer,
    float scale, K_Shape* shape, bool, VD_BaseImage*)
{
	if (region.data == nullptr || region.depth != 32 || scratch.data == nullptr
	    || scratch.depth != 32 || document == nullptr || graphics.TargetBuffer()->data == nullptr)
		return;
	if (layer != nullptr)
		SetCurFrame(layer->CurFrame(), false);
	auto* renderer = dynamic_cast<XGraphics*>(&graphics);
	// Without the brush the strokes are drawn plain; a brush whose picture cannot be read gives
	// its blank stand-in, and its strokes leave nothing.
	const std::shared_ptr<Brush> brush = FindBrushByName(kBrushName);
	VD_BaseImage* tip = brush != nullptr ? brush->GetImage(Brush::kTipImage) : nullptr;
	if (tip != nullptr && !tip->HasPixels())
		return;
	const bool textured = fTexturedStrokes && renderer != nullptr && tip != nullptr;
	VD_PixelBuffer scratchArea;
	if (scratch.SubBuffer(area, scratchArea, false) != 0 || scratchArea.width < region.width
	    || scratchArea.height < region.height)
		return;
	region.EnsureRowBytes();
	scratchArea.EnsureRowBytes();

	const float lineWidth = fLineWidth.CurValue();
	const float o = float(document->Height()) * lineWidth;
	const int32_t segments = graphics.SegmentLimit();
	if (fReduceRandomization) {
		SeedRand15(uint32_t(fRandSeed));
		if (renderer != nullptr)
			renderer->SeedRandom(uint32_t(fRandSeed));
	}
	VD_BBox box = bounds;
	if (layer != nullptr && shape != nullptr)
		box = FillEdgeBox(*layer, *shape);
	if (box.IsEmpty())
		return;
	const float minX = box.fMin.x;
	const float minY = box.fMin.y;
	const float w = box.fMax.x - box.fMin.x;
	const float h = box.fMax.y - box.fMin.y;

	graphics.SetSegmentLimit(kStrokeSegments);
	if (textured) {
		renderer->SetTexture(tip->Buffer());
		renderer->SetSmoothTexture(false);
		renderer->SetTint(rgb_color {255, 255, 255, 255});
	}
	const float reach = (w + h) * 0.5f * 0.25f;
	int64_t n = 0;
	if (reach > 0.0f && lineWidth > 0.0f) {
		const double strokes = double(h) * double(w) / (double(reach) * double(lineWidth))
		    * (double(fDensity.CurValue()) * 3.0) * double(scale);
		n = std::isfinite(strokes) ? int64_t(std::clamp(strokes, 0.0, double(kMaxStrokes))) : 0;
	}

	VD_BaseImage strokeImage;
	if (strokeImage.Allocate(region.width, region.height, 32) != 0) {
		graphics.SetSegmentLimit(std::max(segments, 2));
		return;
	}
	VD_PixelBuffer& strokes = *strokeImage.Buffer();
	strokes.EnsureRowBytes();
	region.Blit(strokes, 0, 0);
	if (fClearBackground) {
		scratchArea.Fill(document->BackCol());
		region.ErodeAlpha(scratchArea, int32_t(o));
	}
	region.ErodeAlpha(strokes, std::max(1, Round(o * 0.125f)));

	StrokePass pass {graphics, renderer, scratchArea, area, minX, minY, w, h, reach, o};
	if (fClearBackground && !fSkipBackgroundPass) {
		ClearBuffer(region);
		graphics.SetColor(255, 255, 255, 255);
		pass.Run(n, reach, reach, 0.25f, textured);
		region.CopyAlphaTo(scratchArea);
	}

	ClearBuffer(region);
	graphics.SetColor(255, 255, 255, uint8_t(std::clamp(fStrokeOpacity, 0, 255)));
	StrokePass colour {graphics, renderer, strokes, area, minX, minY, w, h, reach, o};
	if (fFlatStrokes)
		colour.Run(n, 2.0f * reach, 0.1f * reach, 0.05f, textured);
	else
		colour.Run(n, reach, reach, 0.25f, textured);
	if (fStrokeOpacity < 255) {
		for (int32_t y = 0; y < region.height; y++) {
			auto* row = reinterpret_cast<uint32_t*>(region.data + ptrdiff_t(y) * region.rowBytes);
			for (int32_t x = 0; x < region.width; x++)
				row[x] = (row[x] << 8) & 0xFF000000u;
		}
	}
	// The shape's own colours with the strokes' coverage.
	region.CopyAlphaTo(strokes);
	if (fClearBackground) {
		for (int32_t y = 0; y < region.height; y++) {
			const auto* top = reinterpret_cast<const uint32_t*>(
			    strokes.data + ptrdiff_t(y) * strokes.rowBytes);
			auto* under = reinterpret_cast<uint32_t*>(
			    scratchArea.data + ptrdiff_t(y) * scratchArea.rowBytes);
			for (int32_t x = 0; x < region.width; x++) {
				const uint32_t s = top[x];
				const uint32_t b = under[x];
				if ((b >> 24) == 0) {
					under[x] = s;
					continue;
				}
				const float a = float(s >> 24) / 255.0f;
				uint32_t out = 0;
				for (int32_t shift = 0; shift < 24; shift += 8) {
					const float mixed = float((s >> shift) & 0xFF) * a
					    + float((b >> shift) & 0xFF) * (1.0f - a);
					out |= uint32_t(std::lround(mixed)) << shift;
				}
				const float alpha = float(s >> 24) + float(b >> 24) * (1.0f - a);
				under[x] = out | uint32_t(std::lround(std::min(alpha, 255.0f))) << 24;
			}
		}
		scratchArea.Blit(region, 0, 0);
	} else {
		strokes.Blit(region, 0, 0);
	}

	if (textured) {
		renderer->SetTexture(nullptr);
		renderer->ClearTint();
	}
	graphics.SetSegmentLimit(std::max(segments, 2));
	graphics.SetColor(255, 255, 255, 255);
}

void SS_Crayon::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Crayon");
	writer.Key("line_width");
	fLineWidth.WriteJSON(writer, true, false);
	writer.Key("density");
	fDensity.WriteJSON(writer, true, false);
	writer.Bool("clear_background", fClearBackground);
	writer.Bool("reduce_randomization", fReduceRandomization);
	writer.Int("rand_seed", fRandSeed);
	writer.EndObject();
}

bool SS_Crayon::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	reader.WithObjectMember("line_width", [&] { return fLineWidth.ReadJSON(reader, false, false); });
	reader.WithObjectMember("density", [&] { return fDensity.ReadJSON(reader, false, false); });
	reader.GetBool("clear_background", fClearBackground, false);
	reader.GetBool("reduce_randomization", fReduceRandomization, false);
	reader.GetInt("rand_seed", fRandSeed, false);
	if (ActionGiven(context)) {
		fLineWidth.ActivateAction(context.actionName);
		fDensity.ActivateAction(context.actionName);
	}
	fLastFrame = -1;
	return true;
}

void SS_Crayon::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	fLineWidth.WriteLegacy(stream, true, false);
	stream.WriteTab();
	stream.WriteTab();
	fDensity.WriteLegacy(stream, true, false);
	stream.WriteTab();
	stream.WriteTab();
	stream.WriteBool(fClearBackground);
	stream.WriteSpace();
	stream.WriteBool(fReduceRandomization);
	stream.WriteSpace();
	stream.WriteInt(fRandSeed);
	stream.WriteSpace();
}

bool SS_Crayon::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	fLastFrame = -1;
	if (!fLineWidth.ReadLegacy(stream, true, false) || !fDensity.ReadLegacy(stream, true, false)
	    || !stream.ReadBool(fClearBackground))
		return false;
	fReduceRandomization = false;
	if (stream.Version() >= 29 && !stream.ReadBool(fReduceRandomization))
		return false;
	// Older files keep the seed made at construction.
	if (stream.Version() >= 31 && !stream.ReadLong(fRandSeed))
		return false;
	if (ActionGiven(context)) {
		fLineWidth.ActivateAction(context.actionName);
		fDensity.ActivateAction(context.actionName);
	}
	return true;
}

void SS_Crayon::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_CrayonDlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void RegisterCrayonEffect()
{
	SetShapeEffectCreator(SS_Crayon::kTypeID, []() -> K_ShapeStyle* { return new SS_Crayon(); });
}
