#include "lib_kovo/shapeeffects/ss_gradient2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/bones/kovolayer_bones_p.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_shapeeffectfactory.h"
#include "lib_kovo/styles/k_shapeeffectkinds_p.h"
#include "lib_kovo/shapeeffects/ss_gradient2dlog.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The editing view fades layers other than the current one.
constexpr uint32_t kFadeUnselectedLayers = 0x1000;
// Grid cells: one per this many pixels, at most the cap, per direction.
constexpr float kEditCellPixels = 16.0f;
constexpr float kEditCellCap = 100.0f;
constexpr float kRenderCellPixels = 6.0f;
constexpr float kRenderCellCap = 500.0f;
// The grid reaches past the bounds so that bent or rotated gradients still cover the shape.
constexpr float kGridWidening = 1.15f;
// Corners of one angular triangle this far apart in value straddle the seam.
constexpr float kSeamSpread = 0.85f;

uint8_t ToByte(float value)
{
	return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

bool ActionGiven(const K_EffectContext& context)
{
	return context.actionName != nullptr && context.actionName[0] != '\0';
}

bool IsTool(const KovoDoc& document, const char* name)
{
	return std::strcmp(document.CurrentTool(), name) == 0;
}

// The gradient's geometry: the start point, the unit axis and its length.
struct GradientAxis {
	VD_Vector2 start;
	VD_Vector2 axis;
	float length = 0.0f;
	int32_t kind = SS_Gradient2::kLinear;

	float ValueAt(const VD_Vector2& point) const
	{
		const float dx = point.x - start.x;
		const float dy = point.y - start.y;
		switch (kind) {
		case SS_Gradient2::kRadial:
			return std::sqrt(dx * dx + dy * dy) / length;
		case SS_Gradient2::kReflected:
			return std::fabs(dx * axis.x + dy * axis.y) / length;
		case SS_Gradient2::kAngular: {
			const float d = std::sqrt(dx * dx + dy * dy);
			const float nx = dx / d;
			const float ny = dy / d;
			const float c = axis.x * ny - axis.y * nx;
			const float s = axis.x * nx + axis.y * ny;
			return (std::atan2(-c, -s) + kPi) / (2.0f * kPi);
		}
		default:
			return (dx * axis.x + dy * axis.y) / length;
		}
	}
};

} // namespace

SS_Gradient2::SS_Gradient2()
{
	AddStop(0, 0.0f, rgb_color {255, 255, 255, 255});
	AddStop(0, 1.0f, rgb_color {0, 0, 0, 255});
}

SS_Gradient2::SS_Gradient2(const SS_Gradient2& other)
    : K_ShapeStyle(other)
{
	*this = other;
}

SS_Gradient2& SS_Gradient2::operator=(const SS_Gradient2& other)
{
	if (&other == this)
		return *this;
	fGradientType = other.fGradientType;
	fThroughAlpha = other.fThroughAlpha;
	fStops.clear();
	for (const std::unique_ptr<GradientStop>& stop : other.fStops) {
		auto copy = std::make_unique<GradientStop>();
		copy->fSelected = stop->fSelected;
		copy->fLocation = stop->fLocation;
		copy->fColor = stop->fColor;
		fStops.push_back(std::move(copy));
	}
	fLastFrame = -1;
	fDrawDocument = nullptr;
	fDrawLayer = nullptr;
	return *this;
}

SS_Gradient2::~SS_Gradient2() = default;

K_ShapeStyle* SS_Gradient2::Clone() const
{
	return new SS_Gradient2(*this);
}

GradientStop* SS_Gradient2::Stop(int32_t index)
{
	return index >= 0 && index < CountStops() ? fStops[size_t(index)].get() : nullptr;
}

const GradientStop* SS_Gradient2::Stop(int32_t index) const
{
	return index >= 0 && index < CountStops() ? fStops[size_t(index)].get() : nullptr;
}

AnimChannel* SS_Gradient2::Channel(int32_t index)
{
	GradientStop* stop = index >= 0 ? Stop(index / 2) : nullptr;
	if (stop == nullptr)
		return nullptr;
	return index % 2 == 0 ? static_cast<AnimChannel*>(&stop->fLocation) : &stop->fColor;
}

int32_t SS_Gradient2::Duration() const
{
	int32_t duration = 0;
	for (const std::unique_ptr<GradientStop>& stop : fStops)
		duration = std::max({duration, stop->fLocation.Duration(), stop->fColor.Duration()});
	return duration;
}

void SS_Gradient2::SetCurFrame(int32_t frame, bool includeMuted)
{
	if (frame == fLastFrame)
		return;
	for (std::unique_ptr<GradientStop>& stop : fStops) {
		stop->fLocation.UpdateCurValue(frame, includeMuted);
		stop->fColor.UpdateCurValue(frame, includeMuted);
	}
	fLastFrame = frame;
	SortStops();
}

void SS_Gradient2::SortStops()
{
	// Insertion: each stop moves in front of the first earlier one lying strictly beyond it.
	for (size_t i = 1; i < fStops.size(); i++) {
		const float location = fStops[i]->fLocation.CurValue();
		for (size_t j = 0; j < i; j++) {
			if (fStops[j]->fLocation.CurValue() > location) {
				std::unique_ptr<GradientStop> moved = std::move(fStops[i]);
				fStops.erase(fStops.begin() + static_cast<ptrdiff_t>(i));
				fStops.insert(fStops.begin() + static_cast<ptrdiff_t>(j), std::move(moved));
				break;
			}
		}
	}
}

GradientStop* SS_Gradient2::AddStop(int32_t frame, float location, const rgb_color& color)
{
	auto stop = std::make_unique<GradientStop>();
	stop->fLocation.SetCurFrame(frame);
	stop->fLocation.SetValue(frame, location);
	stop->fColor.SetCurFrame(frame);
	stop->fColor.SetValue(frame, color);
	GradientStop* added = stop.get();
	fStops.push_back(std::move(stop));
	SortStops();
	return added;
}

int32_t SS_Gradient2::IndexOf(const GradientStop* stop) const
{
	for (size_t i = 0; i < fStops.size(); i++) {
		if (fStops[i].get() == stop)
			return int32_t(i);
	}
	return -1;
}

void SS_Gradient2::RemoveStop(int32_t index)
{
	if (index < 0 || index >= CountStops())
		return;
	fStops.erase(fStops.begin() + static_cast<ptrdiff_t>(index));
}

void SS_Gradient2::EditSettings(
    rgb_color shapeColor, rgb_color backColor, float lineWidth, VD_Wnd* window, KovoDoc* document)
{
	SS_Gradient2Dlog dialog(window, document, shapeColor, backColor, lineWidth, this);
	if (dialog.DoModal() == VD_Dialog::MSG_OK && document != nullptr)
		document->MarkModified();
}

void SS_Gradient2::AddColourStop(K_ShapeStyle* effect, const rgb_color& color)
{
	if (effect == nullptr || effect->StyleType() != kTypeID)
		return;
	static_cast<SS_Gradient2*>(effect)->AddStop(0, 0.5f, color);
}

void SS_Gradient2::ColorAt(float position, float color[4]) const
{
	if (fStops.empty())
		return;
	const auto fill = [&](const rgb_color& c) {
		color[0] = float(c.r) / 255.0f;
		color[1] = float(c.g) / 255.0f;
		color[2] = float(c.b) / 255.0f;
		color[3] = float(c.a) / 255.0f;
	};
	const size_t count = fStops.size();
	if (position < fStops[0]->fLocation.CurValue()) {
		fill(fStops[0]->fColor.CurRGB());
	} else {
		size_t i = 0;
		while (i + 1 < count && !(position < fStops[i + 1]->fLocation.CurValue()))
			i++;
		if (i + 1 >= count) {
			fill(fStops[count - 1]->fColor.CurRGB());
		} else {
			const float from = fStops[i]->fLocation.CurValue();
			const float to = fStops[i + 1]->fLocation.CurValue();
			const float t = (position - from) / (to - from);
			const rgb_color a = fStops[i]->fColor.CurRGB();
			const rgb_color b = fStops[i + 1]->fColor.CurRGB();
			const float first[4] = {float(a.r), float(a.g), float(a.b), float(a.a)};
			const float second[4] = {float(b.r), float(b.g), float(b.b), float(b.a)};
			for (int32_t c = 0; c < 4; c++)
				color[c] = ((1.0f - t) * first[c] + t * second[c]) / 255.0f;
		}
	}

	if (fDrawDocument == nullptr || fDrawLayer == nullptr
	    || (KovoModelState::Instance().DrawQualityFlags() & kFadeUnselectedLayers) == 0
	    || fDrawDocument->IsLayerSelectedDeep(fDrawLayer))
		return;
	// Layers other than the current one show grey, a quarter of the way to the background.
	const rgb_color packed = {ToByte(color[0]), ToByte(color[1]), ToByte(color[2]), ToByte(color[3])};
	const uint8_t grey = static_cast<uint8_t>((int32_t(packed.r) + packed.g + packed.b) / 3);
	const rgb_color faded = VD_ColorOps::BlendColors(
	    0.25f, rgb_color {grey, grey, grey, packed.a}, KovoModelState::Instance().viewBackColor);
	color[0] = float(faded.r) / 255.0f;
	color[1] = float(faded.g) / 255.0f;
	color[2] = float(faded.b) / 255.0f;
	color[3] = float(packed.a) / 255.0f;
}

void SS_Gradient2::_CacheStops()
{
	fCachedStops.clear();
	for (const std::unique_ptr<GradientStop>& stop : fStops) {
		const rgb_color c = stop->fColor.CurRGB();
		fCachedStops.push_back({stop->fLocation.CurValue(),
		    {float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f}});
	}
}

uint32_t SS_Gradient2::_CallbackColor(float u, float, void* userData)
{
	// Runs for every pixel while rendering: the same look-up as ColorAt over the cached stops
	// (rendering never fades), packed with rounding.
	const auto* self = static_cast<const SS_Gradient2*>(userData);
	if (self->fGradientType == kAngular && u > 1.0f)
		u -= 1.0f;
	const std::vector<_CachedStop>& stops = self->fCachedStops;
	float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
	const size_t count = stops.size();
	if (count > 0) {
		const float* from = stops[0].color;
		const float* to = from;
		float t = 0.0f;
		if (!(u < stops[0].location)) {
			size_t i = 0;
			while (i + 1 < count && !(u < stops[i + 1].location))
				i++;
			from = stops[i].color;
			to = from;
			if (i + 1 < count) {
				to = stops[i + 1].color;
				t = (u - stops[i].location) / (stops[i + 1].location - stops[i].location);
			}
		}
		for (int32_t c = 0; c < 4; c++)
			color[c] = (1.0f - t) * from[c] + t * to[c];
	}
	const auto pack = [](float value) {
		return uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
	};
	return pack(color[0]) | pack(color[1]) << 8 | pack(color[2]) << 16 | pack(color[3]) << 24;
}

void SS_Gradient2::Draw(VD_Graphics& graphics, VD_PixelBuffer& region, VD_Rect area,
    const VD_BBox& bounds, VD_PixelBuffer& scratch, KovoDoc* document, MeshLayer* layer, float,
    K_Shape* shape, bool rendering, VD_BaseImage*)
{
	if (region.data == nullptr || scratch.data == nullptr || document == nullptr)
		return;
	VD_PixelBuffer* target = graphics.TargetBuffer();
	if (target == nullptr || target->data == nullptr)
		return;
	VD_PixelBuffer scratchArea;
	if (scratch.SubBuffer(area, scratchArea, false) != 0)
		return;

	VD_Matrix toBone;
	toBone.Identity();
	bool followsCurve = false;
	if (layer != nullptr) {
		SetCurFrame(layer->CurFrame(), false);
		followsCurve = layer->IsCurveFollowingInEffect();
		layer->GetTransformToBoneLayer(document->CurFrame(), toBone, document);
	}
	graphics.Push();
	const int32_t pixelScaling = graphics.ViewPixelScaling();
	const int32_t scaleDivisor = graphics.VectorScaleDivisor();
	graphics.SetViewPixelScaling(1);
	graphics.SetVectorScaleDivisor(scaleDivisor);

	if (!rendering || fThroughAlpha) {
		const size_t rowBytes = size_t(scratchArea.width) * size_t(scratchArea.bytesPerPixel);
		for (int32_t y = 0; y < scratchArea.height; y++)
			std::memset(scratchArea.data + ptrdiff_t(y) * scratchArea.rowBytes, 0, rowBytes);
	} else {
		region.Blit(scratchArea, 0, 0);
	}

	_CacheStops();
	VD_Raster raster;
	raster.AttachBuffer(scratch);
	raster.SetColorCallback(&SS_Gradient2::_CallbackColor, this);
	fDrawDocument = rendering ? nullptr : document;
	fDrawLayer = rendering ? nullptr : layer;

	const float width = float(area.Width());
	const float height = float(area.Height());
	const float cellPixels = rendering ? kRenderCellPixels : kEditCellPixels;
	const float cellCap = rendering ? kRenderCellCap : kEditCellCap;
	const float across = std::min(width / cellPixels, cellCap);
	const float down = std::min(height / cellPixels, cellCap);
	const float du = across >= 1.0f ? 1.0f / across : 1.0f;
	const float dv = down >= 1.0f ? 1.0f / down : 1.0f;

	const float cx = (bounds.fMin.x + bounds.fMax.x) / 2.0f;
	const float cy = (bounds.fMin.y + bounds.fMax.y) / 2.0f;
	GradientAxis gradient;
	gradient.kind = fGradientType;
	VD_Vector2 end;
	if (shape != nullptr) {
		gradient.start = shape->EffectHandle1();
		end = shape->EffectHandle2();
	} else if (fGradientType == kRadial || fGradientType == kAngular) {
		gradient.start = VD_Vector2(cx, cy);
		end = VD_Vector2(cx, bounds.fMax.y);
	} else if (fGradientType == kReflected) {
		gradient.start = VD_Vector2(cx, cy);
		end = VD_Vector2(bounds.fMax.x, cy);
	} else {
		gradient.start = VD_Vector2(bounds.fMin.x, cy);
		end = VD_Vector2(bounds.fMax.x, cy);
	}
	const float ax = end.x - gradient.start.x;
	const float ay = end.y - gradient.start.y;
	gradient.length = std::sqrt(ax * ax + ay * ay);
	gradient.axis = VD_Vector2(ax / gradient.length, ay / gradient.length);

	const int32_t docFrame = document->CurFrame();
	K_Skeleton* skeleton = nullptr;
	bool bends = false;
	if (layer != nullptr) {
		const bool boneTool = IsTool(*document, "VD_ManipulateBones")
		    || IsTool(*document, "VD_OffsetBone") || IsTool(*document, "VD_BoneStrength");
		if (layer->LayerParentBone() == -1 && (docFrame != 0 || boneTool))
			skeleton = kovolayer_bones::SkeletonOf(layer->ControllingBoneLayer());
		bends = followsCurve && (docFrame != 0 || IsTool(*document, "VD_FollowCurve"));
		layer->ApplyFlexiBoneSubset();
	}
	VD_Matrix fromBone = toBone;
	fromBone.Invert();

	const int32_t kind = !rendering ? kRasterGouraudAlpha
	    : fThroughAlpha            ? kRasterCallbackColor
	                               : kRasterCallbackBlend;
	const float left = cx - kGridWidening * (bounds.fMax.x - bounds.fMin.x) / 2.0f;
	const float spanX = kGridWidening * (bounds.fMax.x - bounds.fMin.x);
	const float top = cy + kGridWidening * (bounds.fMax.y - bounds.fMin.y) / 2.0f;
	const float spanY = kGridWidening * (bounds.fMax.y - bounds.fMin.y);

	// One corner: its value and colour, and its place in the rasteriser's units.
	struct Corner {
		float value;
		VD_RasterVertex vertex;
	};
	const auto corner = [&](float u, float v, Corner& out) {
		VD_Vector2 p(left + u * spanX, top - v * spanY);
		out.value = gradient.ValueAt(p);
		if (skeleton != nullptr) {
			VD_Vector3 q(p.x, p.y, 0.0f);
			toBone.TransformPoint3(q);
			VD_Vector2 moved;
			skeleton->DeformPoint(VD_Vector2(q.x, q.y), moved);
			VD_Vector3 back(moved.x, moved.y, 0.0f);
			fromBone.TransformPoint3(back);
			p = VD_Vector2(back.x, back.y);
		}
		if (bends)
			p = layer->CurveFollowPosition(p);
		VD_Vector2 screen;
		if (!graphics.WorldToScreen(p, screen))
			return false;
		out.vertex = VD_RasterVertex {};
		out.vertex.x = screen.x;
		out.vertex.y = screen.y;
		return true;
	};
	const auto draw = [&](const Corner* const* corners, float low, float high) {
		VD_RasterPolygon polygon;
		polygon.Clear();
		polygon.kind = static_cast<uint8_t>(kind);
		polygon.count = 3;
		const bool seam = fGradientType == kAngular && high - low > kSeamSpread;
		for (int32_t i = 0; i < 3; i++) {
			VD_RasterVertex& vertex = polygon.vertices[i];
			vertex = corners[i]->vertex;
			float value = corners[i]->value;
			if (seam && value < 0.5f)
				value += 1.0f;
			vertex.u = value;
			if (kind == kRasterGouraudAlpha) {
				float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
				ColorAt(corners[i]->value, color);
				vertex.red = color[0];
				vertex.green = color[1];
				vertex.blue = color[2];
				vertex.alpha = color[3];
			}
		}
		(void)raster.FillPolygonInterpolated(polygon);
	};

	for (float v = 0.0f; v < 0.9999f; v += dv) {
		for (float u = 0.0f; u < 0.9999f; u += du) {
			Corner c0;
			Corner c1;
			Corner c2;
			Corner c3;
			if (!corner(u, v, c0) || !corner(u + du, v + dv, c1) || !corner(u + du, v, c2))
				continue;
			float low = std::min({c0.value, c1.value, c2.value});
			float high = std::max({c0.value, c1.value, c2.value});
			const Corner* first[3] = {&c0, &c1, &c2};
			draw(first, low, high);
			if (!corner(u, v + dv, c3))
				continue;
			low = std::min(low, c3.value);
			high = std::max(high, c3.value);
			const Corner* second[3] = {&c0, &c1, &c3};
			draw(second, low, high);
		}
	}
	if (layer != nullptr)
		layer->ReleaseFlexiBoneSubset();
	fDrawDocument = nullptr;
	fDrawLayer = nullptr;

	graphics.Pop();
	graphics.SetViewPixelScaling(pixelScaling);
	graphics.SetVectorScaleDivisor(scaleDivisor);

	VD_Rect clamped = area;
	clamped.Normalize();
	clamped.left = std::clamp(clamped.left, 0, target->width - 1);
	clamped.right = std::clamp(clamped.right, 0, target->width - 1);
	clamped.top = std::clamp(clamped.top, 0, target->height - 1);
	clamped.bottom = std::clamp(clamped.bottom, 0, target->height - 1);
	VD_PixelBuffer part;
	if (target->SubBuffer(clamped, part, false) != 0)
		return;
	if (!rendering)
		scratch.CompositeAtop(part, -clamped.left, -clamped.top);
	else if (fThroughAlpha)
		scratch.CopyLowerAlpha(part, -clamped.left, -clamped.top);
	else
		scratch.CompositeOnto(part, -clamped.left, -clamped.top, false);
}

void SS_Gradient2::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.String("type", "SS_Gradient2");
	writer.Int("gradient_type", fGradientType);
	writer.Bool("through_alpha", fThroughAlpha);
	writer.StartArray("gradients");
	for (const std::unique_ptr<GradientStop>& stop : fStops) {
		writer.StartObject();
		writer.Key("location");
		stop->fLocation.WriteJSON(writer, true, false);
		writer.Key("color");
		stop->fColor.WriteJSON(writer, true, false);
		writer.EndObject();
	}
	writer.EndArray();
	writer.EndObject();
}

bool SS_Gradient2::ReadJSON(VD_JSONDocReader& reader, const K_EffectContext& context)
{
	fStops.clear();
	reader.GetInt("gradient_type", fGradientType, false);
	reader.GetBool("through_alpha", fThroughAlpha, false);
	reader.ForEachInArray("gradients", [&](int32_t) {
		auto stop = std::make_unique<GradientStop>();
		reader.WithObjectMember(
		    "location", [&] { return stop->fLocation.ReadJSON(reader, false, false); });
		reader.WithObjectMember(
		    "color", [&] { return stop->fColor.ReadJSON(reader, false, false); });
		if (ActionGiven(context)) {
			stop->fLocation.ActivateAction(context.actionName);
			stop->fColor.ActivateAction(context.actionName);
		}
		fStops.push_back(std::move(stop));
		return true;
	});
	fLastFrame = -1;
	return true;
}

void SS_Gradient2::WriteLegacy(VD_IoStream& stream, const K_EffectContext&) const
{
	stream.WriteInt(fGradientType);
	stream.WriteSpace();
	stream.WriteBool(fThroughAlpha);
	stream.WriteSpace();
	stream.WriteInt(CountStops());
	stream.WriteNewline();
	for (const std::unique_ptr<GradientStop>& stop : fStops) {
		stop->fLocation.WriteLegacy(stream, true, false);
		stream.WriteTab();
		stream.WriteTab();
		stop->fColor.WriteLegacy(stream, true, false);
		stream.WriteTab();
		stream.WriteTab();
	}
}

bool SS_Gradient2::ReadLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	fStops.clear();
	fLastFrame = -1;
	int32_t kind = 0;
	int32_t count = 0;
	if (!stream.ReadLong(kind))
		return false;
	fGradientType = kind;
	fThroughAlpha = false;
	if (stream.Version() >= 28 && !stream.ReadBool(fThroughAlpha))
		return false;
	if (!stream.ReadLong(count) || count < 0)
		return false;
	// Stops are read one by one, so a huge stored count ends at the first missing stop.
	for (int32_t i = 0; i < count; i++) {
		auto stop = std::make_unique<GradientStop>();
		if (!stop->fLocation.ReadLegacy(stream, true, false)
		    || !stop->fColor.ReadLegacy(stream, true, false))
			return false;
		if (ActionGiven(context)) {
			stop->fLocation.ActivateAction(context.actionName);
			stop->fColor.ActivateAction(context.actionName);
		}
		fStops.push_back(std::move(stop));
	}
	return true;
}

void RegisterGradient2Effect()
{
	SetShapeEffectCreator(SS_Gradient2::kTypeID, []() -> K_ShapeStyle* { return new SS_Gradient2(); });
}
