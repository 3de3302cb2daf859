// A vector layer's part of the scene exports: its shapes at the current frame as SVG paths (with
// gradient definitions, the clip path of a group mask and seam strokes against lower shapes),
// its 3D version for the mesh exports and its FBX node.
#include "lib_kovo/vector/meshlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/layers/svgexport_p.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "lib_kovo/vector/filledgeindex.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_matrix.h"

namespace {

// Below this layer opacity the colours' alphas are scaled by it.
constexpr float kOpaqueLayer = 0.99f;
constexpr float kSameWidth = 0.001f;
constexpr float kSamePoint = 1e-6f;
// A hundredth of a unit along the diagonal, in single precision: the probe of the layer's scale.
constexpr float kScaleProbe = 0.00707107f;
constexpr float kMostScale = 1000000.0f;
constexpr float kMostScaleBehind = 10.0f;
constexpr float kNearZeroW = 1e-6f;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
	char buffer[512];
	va_list args;
	va_start(args, format);
	const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
	va_end(args);
	if (length < 0)
		return std::string();
	if (size_t(length) < sizeof(buffer))
		return std::string(buffer, size_t(length));
	std::string text(size_t(length) + 1, '\0');
	va_start(args, format);
	std::vsnprintf(text.data(), text.size(), format, args);
	va_end(args);
	text.resize(size_t(length));
	return text;
}

std::string ColorText(const rgb_color& color)
{
	return Format("#%02x%02x%02x", color.r, color.g, color.b);
}

int32_t RoundHalfAway(float value)
{
	return static_cast<int32_t>(std::lround(value));
}

// The values of a shape after its referenced styles.
struct EffectiveStyle {
	rgb_color fill;
	rgb_color line;
	float lineWidth;
	const SS_Gradient2* gradient = nullptr;
	int32_t fillAlpha;
	int32_t lineAlpha;
};

EffectiveStyle ResolveStyle(const K_Shape& shape, float opacity)
{
	const K_Style& own = shape.fMyStyle;
	EffectiveStyle result;
	result.fill = own.fFillCol.CurRGB();
	result.line = own.fLineCol.CurRGB();
	result.lineWidth = own.fLineWidth;
	const K_Style* referenced[2] = {shape.fInheritedStyle, shape.fInheritedStyle2};
	for (const K_Style* style : referenced) {
		if (style == nullptr)
			continue;
		if (style->fDefineFillCol && !own.fDefineFillCol)
			result.fill = style->fFillCol.CurRGB();
		if (style->fDefineLineWidth && !own.fDefineLineWidth)
			result.lineWidth = style->fLineWidth;
		if (style->fDefineLineCol && !own.fDefineLineCol)
			result.line = style->fLineCol.CurRGB();
	}
	const K_Style* order[3] = {&own, shape.fInheritedStyle, shape.fInheritedStyle2};
	for (const K_Style* style : order) {
		if (style == nullptr)
			continue;
		const K_ShapeStyle* effects[2] = {style->FillEffect(), style->LineEffect()};
		for (const K_ShapeStyle* effect : effects) {
			if (effect != nullptr && effect->StyleType() == SS_Gradient2::kTypeID)
				result.gradient = static_cast<const SS_Gradient2*>(effect);
		}
	}
	result.fillAlpha = result.fill.a;
	result.lineAlpha = result.line.a;
	if (opacity < kOpaqueLayer) {
		result.fillAlpha = RoundHalfAway(float(result.fillAlpha) * opacity);
		result.lineAlpha = RoundHalfAway(float(result.lineAlpha) * opacity);
		result.fill.a = uint8_t(std::clamp(result.fillAlpha, 0, 255));
	}
	return result;
}

// The parent group when it hides everything outside its first child in drawing order.
GroupLayer* HidingParent(const KovoLayer& layer)
{
	KovoLayer* parent = layer.Parent();
	if (parent == nullptr || !parent->IsGroupType())
		return nullptr;
	auto* group = dynamic_cast<GroupLayer*>(parent);
	if (group == nullptr || group->GetGroupMask() != GROUP_MASK_HIDE_ALL)
		return nullptr;
	return group;
}

// The group's first child in drawing order (in list order while the drawing order is not built
// for every child); null while it has none.
KovoLayer* FirstByDepth(const GroupLayer& group)
{
	if (group.CountLayers() == 0)
		return nullptr;
	return group.CountLayersByDepth() == group.CountLayers() ? group.LayerByDepth(0) : group.Layer(0);
}

bool IsAddMask(int32_t mode)
{
	return mode == MM_ADD_MASK || mode == MM_ADD_MASK_INVIS;
}

VD_Vector2 Normal(const VD_Vector2& v)
{
	VD_Vector2 n(-v.y, v.x);
	const float length = std::sqrt(n.x * n.x + n.y * n.y);
	if (length > 0.0f) {
		n.x /= length;
		n.y /= length;
	}
	return n;
}

} // namespace

void MeshLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	if (IsEditOnly())
		return;
	switch (kind) {
	case kPassOBJ:
	case kPassPOVRay:
		if (f3DMode == VECTOR3D_NONE)
			return;
		Convert3D(true, nullptr);
		if (f3DVersion != nullptr)
			f3DVersion->ExportPass(stream, kind, options);
		return;
	case kPassFBX:
		if (fMesh->CountShapes() > 0)
			ExportFBX(options);
		return;
	case kPassSVG:
		if (IsShownAt(fDocument, true, false, -1, false))
			WriteSVG(stream, kind, options);
		return;
	default:
		return;
	}
}

void MeshLayer::WriteSVG(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	if (fDocument == nullptr || fMesh->CountShapes() == 0 || stream.IsReadMode())
		return;
	const bool wrapped = fDocument->CountLayers() > 1;
	if (wrapped) {
		stream.WriteText("<g id=\"");
		stream.WriteText(SvgIdText(Name()).c_str());
		stream.WriteText("\">\n");
	}

	const float width = float(fDocument->Width());
	const float height = float(fDocument->Height());
	VD_Matrix matrix;
	matrix.Translate(width / 2.0f, height / 2.0f, 0.0f);
	matrix.Scale(height / 2.0f, -height / 2.0f, 1.0f);
	VD_Matrix full;
	KovoLayer* placed = fOwnerLayer != nullptr ? fOwnerLayer : this;
	placed->GetFullTransform(fDocument->CurFrame(), full, fDocument);
	matrix.Multiply(full);

	// One index of the filled shapes' segments serves every shape's seams.
	FillEdgeIndex fillEdges;
	fillEdges.Build(*fMesh);
	fSvgFillEdges = &fillEdges;
	struct ClearIndex {
		const FillEdgeIndex*& pointer;
		~ClearIndex() { pointer = nullptr; }
	} clearIndex{fSvgFillEdges};

	GroupLayer* hiding = HidingParent(*this);
	const bool clips = hiding != nullptr && FirstByDepth(*hiding) == this && IsAddMask(MaskingMode());
	if (clips) {
		stream.WriteText("<clipPath id=\"");
		stream.WriteText(SvgIdText(hiding->UUID(), false).c_str());
		stream.WriteText("\">\n");
		for (int32_t i = 0; i < fMesh->CountShapes(); i++) {
			K_Shape* shape = fMesh->Shape(i);
			if (shape->fHasFill)
				WriteShapeSVG(stream, kind, options, shape, 0, matrix, true);
		}
		stream.WriteText("</clipPath>\n");
	}
	if (!clips || MaskingMode() != MM_ADD_MASK_INVIS) {
		for (int32_t i = 0; i < fMesh->CountShapes(); i++) {
			K_Shape* shape = fMesh->Shape(i);
			if (shape->fHasFill && shape->fHasOutline) {
				bool clean = !shape->HasVariableWidth();
				for (int32_t e = 0; clean && e < shape->CountEdges(); e++) {
					int32_t curveID = -1;
					int32_t segment = -1;
					shape->GetEdge(e, curveID, segment, -1, -1);
					const K_Curve* curve = curveID >= 0 && curveID < fMesh->CountCurves()
					    ? fMesh->Curve(curveID)
					    : nullptr;
					if (curve == nullptr || curve->CountPoints() == 0 || (shape->EdgeFlag(e) & 1) != 0
					    || !curve->IsSegmentOn(segment))
						clean = false;
					else {
						const K_Point* a = curve->Point(segment);
						const K_Point* b = curve->Point((segment + 1) % curve->CountPoints());
						clean = a != nullptr && b != nullptr && !a->fCurveEnd && !b->fCurveEnd;
					}
				}
				if (clean)
					WriteShapeSVG(stream, kind, options, shape, 2, matrix, false);
				else {
					WriteShapeSVG(stream, kind, options, shape, 0, matrix, false);
					WriteShapeSVG(stream, kind, options, shape, 1, matrix, false);
				}
			} else if (shape->fHasFill) {
				WriteShapeSVG(stream, kind, options, shape, 0, matrix, false);
			} else if (shape->fHasOutline) {
				WriteShapeSVG(stream, kind, options, shape, 1, matrix, false);
			}
		}
	}
	if (wrapped)
		stream.WriteText("</g>\n");
}

void MeshLayer::WriteShapeSVG(VD_IoStream& stream, int32_t /*kind*/, VD_Message& /*options*/,
    K_Shape* shape, int32_t mode, const VD_Matrix& matrix, bool clipPass)
{
	if (shape == nullptr || fDocument == nullptr || stream.IsReadMode())
		return;
	const EffectiveStyle style = ResolveStyle(*shape, fAlpha.CurValue());
	const float docHeight = float(fDocument->Height());

	// The point widths: all equal, and their average.
	const int32_t pointCount = shape->CountPoints();
	float widthSum = 0.0f;
	float firstWidth = 0.0f;
	bool widthsEqual = true;
	for (int32_t i = 0; i < pointCount; i++) {
		const K_Point* point = fMesh->Point(shape->GetPoint(i));
		const float w = point != nullptr ? point->fWidth.CurValue() : 1.0f;
		if (i == 0)
			firstWidth = w;
		else if (std::fabs(w - firstWidth) >= kSameWidth)
			widthsEqual = false;
		widthSum += w;
	}
	// The stroke width in pixels, without the average of the point widths.
	float baseWidth = style.lineWidth * docHeight;
	if (HasScaleCompensation()) {
		float probes[2][4] = {{-kScaleProbe, -kScaleProbe, 0.0f, 1.0f}, {kScaleProbe, kScaleProbe, 0.0f, 1.0f}};
		float cap = kMostScale;
		for (auto& probe : probes) {
			matrix.MultiplyVector4(probe);
			if (probe[3] - probe[2] < 0.0f)
				cap = kMostScaleBehind;
			const float factor = std::fabs(probe[3]) < kNearZeroW ? 10.0f : 1.0f / probe[3];
			for (int k = 0; k < 3; k++)
				probe[k] *= factor;
		}
		const float dx = probes[1][0] - probes[0][0];
		const float dy = probes[1][1] - probes[0][1];
		const float dz = probes[1][2] - probes[0][2];
		const float scale = std::sqrt(dx * dx + dy * dy + dz * dz) / (docHeight / 100.0f);
		baseWidth *= std::min(cap, scale) * ScaleNormalization();
	}
	float lineWidth = baseWidth;
	if (widthsEqual)
		lineWidth *= pointCount > 0 ? widthSum / float(pointCount) : 1.0f;

	std::vector<OutlineSegment> outline;
	CollectShapeOutline(shape, outline, mode != 1);
	for (OutlineSegment& record : outline) {
		for (VD_Vector2& p : record.fPoints)
			matrix.Transform(p);
	}

	// The clip reference of a sibling of the group's mask layer.
	std::string clipReference;
	if (GroupLayer* hiding = HidingParent(*this)) {
		KovoLayer* first = FirstByDepth(*hiding);
		if (first != nullptr && first != this && IsAddMask(first->MaskingMode()))
			clipReference = std::string(" clip-path=\"url(#") + SvgIdText(hiding->UUID(), false) + ")\"";
	}

	std::string gradientID;
	const int32_t shapeIndex = fMesh->ShapeIndex(shape);
	if (style.gradient != nullptr && !clipPass && mode != 1) {
		const SS_Gradient2& gradient = *style.gradient;
		gradientID = SvgIdText(UUID(), false) + Format("_%i", static_cast<int>(shapeIndex));
		VD_Vector2 low;
		VD_Vector2 high;
		shape->ShapeBounds(low, high);
		VD_Vector2 corners[4] = {low, VD_Vector2(high.x, low.y), high, VD_Vector2(low.x, high.y)};
		float minX = 1e30f;
		float minY = 1e30f;
		float maxX = -1e30f;
		float maxY = -1e30f;
		for (VD_Vector2& corner : corners) {
			matrix.Transform(corner);
			minX = std::min(minX, corner.x);
			minY = std::min(minY, corner.y);
			maxX = std::max(maxX, corner.x);
			maxY = std::max(maxY, corner.y);
		}
		const float dX = maxX - minX != 0.0f ? maxX - minX : 1.0f;
		const float dY = maxY - minY != 0.0f ? maxY - minY : 1.0f;
		VD_Vector2 handles[2] = {shape->EffectHandle1(), shape->EffectHandle2()};
		float percent[2][2];
		for (int i = 0; i < 2; i++) {
			matrix.Transform(handles[i]);
			percent[i][0] = 100.0f * (handles[i].x - minX) / dX;
			percent[i][1] = 100.0f * (handles[i].y - minY) / dY;
		}
		const bool radial = gradient.fGradientType == SS_Gradient2::kRadial
		    || gradient.fGradientType == SS_Gradient2::kAngular;
		if (radial) {
			const float r = std::max(
			    std::fabs(percent[1][0] - percent[0][0]), std::fabs(percent[1][1] - percent[0][1]));
			stream.WriteText(Format("<radialGradient id=\"%s\" cx=\"%0.2f%%\" cy=\"%0.2f%%\" r=\"%0.2f%%\">\n",
			    gradientID.c_str(), double(percent[0][0]), double(percent[0][1]), double(r))
			                     .c_str());
		} else {
			stream.WriteText(Format("<linearGradient id=\"%s\" x1=\"%0.2f%%\" y1=\"%0.2f%%\" x2=\"%0.2f%%\" "
			                        "y2=\"%0.2f%%\">\n",
			    gradientID.c_str(), double(percent[0][0]), double(percent[0][1]),
			    double(percent[1][0]), double(percent[1][1]))
			                     .c_str());
		}
		for (int32_t i = 0; i < gradient.CountStops(); i++) {
			const GradientStop* stop = gradient.Stop(i);
			const rgb_color color = stop->fColor.CurRGB();
			rgb_color written = color;
			float opacity = float(color.a) / 255.0f;
			if (color.a != 255 && !gradient.fThroughAlpha) {
				written = VD_ColorOps::BlendColors(float(color.a) / 255.0f, style.fill, color);
				opacity = float(style.fillAlpha) / 255.0f;
			}
			stream.WriteText(Format("<stop offset=\"%0.2f%%\" style=\"stop-color:rgb(%d,%d,%d);"
			                        "stop-opacity:%0.2f\" />\n",
			    double(stop->fLocation.CurValue() * 100.0f), int(written.r), int(written.g),
			    int(written.b), double(opacity))
			                     .c_str());
		}
		stream.WriteText(radial ? "</radialGradient>\n" : "</linearGradient>\n");
	}

	const auto segmentValid = [](const OutlineSegment& record) {
		return record.fSegment >= 0 && record.fSegment < record.fCurve->CountPoints();
	};
	const auto touchesCurveEnd = [](const OutlineSegment& record) {
		const K_Curve& curve = *record.fCurve;
		const K_Point* a = curve.Point(record.fSegment);
		const K_Point* b = curve.Point((record.fSegment + 1) % curve.CountPoints());
		return (a != nullptr && a->fCurveEnd) || (b != nullptr && b->fCurveEnd);
	};

	// Seams hide the anti-aliased crack along an edge shared with a lower filled shape.
	if ((mode == 0 || mode == 2) && style.fillAlpha == 255 && shapeIndex > 0) {
		FillEdgeIndex ownIndex;
		if (fSvgFillEdges == nullptr)
			ownIndex.Build(*fMesh);
		const FillEdgeIndex& fillEdges = fSvgFillEdges != nullptr ? *fSvgFillEdges : ownIndex;
		for (const OutlineSegment& record : outline) {
			if (touchesCurveEnd(record) || !segmentValid(record)
			    || !fillEdges.SharedWithEarlierFill(
			        *fMesh, shapeIndex, record.fCurveIndex, record.fSegment))
				continue;
			const VD_Vector2* p = record.fPoints;
			stream.WriteText(Format("<path fill=\"none\" stroke=\"%s\" stroke-width=\"%d\" "
			                        "stroke-linecap=\"butt\" stroke-linejoin=\"round\" d=\"M %0.3f "
			                        "%0.3f C %0.3f %0.3f %0.3f %0.3f %0.3f %0.3f \"%s/>\n",
			    ColorText(style.fill).c_str(), 1, double(p[0].x), double(p[0].y), double(p[1].x),
			    double(p[1].y), double(p[2].x), double(p[2].y), double(p[3].x), double(p[3].y),
			    clipReference.c_str())
			                     .c_str());
		}
	}

	if (mode == 1 && !widthsEqual) {
		// One filled band per segment, its sides offset by the widths at its ends.
		for (size_t j = 0; j < outline.size(); j++) {
			const OutlineSegment& record = outline[j];
			const K_Curve& curve = *record.fCurve;
			const VD_Vector2* p = record.fPoints;
			if (!curve.IsSegmentOn(record.fSegment) || !segmentValid(record)
			    || (std::fabs(p[3].x - p[0].x) < kSamePoint && std::fabs(p[3].y - p[0].y) < kSamePoint))
				continue;
			const K_Point* startPoint = curve.Point(record.fSegment);
			const K_Point* endPoint = curve.Point((record.fSegment + 1) % curve.CountPoints());
			const float startWidth = startPoint != nullptr ? startPoint->fWidth.CurValue() : 1.0f;
			const float endWidth = endPoint != nullptr ? endPoint->fWidth.CurValue() : 1.0f;
			const float w0 = 0.5f * std::max(0.0f, baseWidth * startWidth);
			const float w1 = 0.5f * std::max(0.0f, baseWidth * endWidth);
			const VD_Vector2 n0 = Normal(p[1] - p[0]);
			const VD_Vector2 n1 = Normal(p[2] - p[0]);
			const VD_Vector2 n2 = Normal(p[3] - p[1]);
			const VD_Vector2 n3 = Normal(p[3] - p[2]);
			const VD_Vector2 d0(n0.x * w0, n0.y * w0);
			const VD_Vector2 d1(n1.x * w0, n1.y * w0);
			const VD_Vector2 d2(n2.x * w1, n2.y * w1);
			const VD_Vector2 d3(n3.x * w1, n3.y * w1);
			std::string band = "<path fill=\"" + ColorText(style.line) + "\"";
			if (style.lineAlpha != 255)
				band += Format(" fill-opacity=\"%f\"", double(style.lineAlpha) / 255.0);
			band += Format(" d=\"M %0.3f %0.3f C %0.3f %0.3f %0.3f %0.3f %0.3f %0.3f L %0.3f %0.3f ",
			    double(p[0].x - d0.x), double(p[0].y - d0.y), double(p[1].x - d1.x),
			    double(p[1].y - d1.y), double(p[2].x - d2.x), double(p[2].y - d2.y),
			    double(p[3].x - d3.x), double(p[3].y - d3.y), double(p[3].x + d3.x),
			    double(p[3].y + d3.y));
			band += Format("C %0.3f %0.3f %0.3f %0.3f %0.3f %0.3f L %0.3f %0.3f Z\"",
			    double(p[2].x + d2.x), double(p[2].y + d2.y), double(p[1].x + d1.x),
			    double(p[1].y + d1.y), double(p[0].x + d0.x), double(p[0].y + d0.y),
			    double(p[0].x - d0.x), double(p[0].y - d0.y));
			band += clipReference + "/>\n";
			stream.WriteText(band.c_str());
			if (j > 0 && style.lineAlpha == 255) {
				stream.WriteText(Format("<path fill=\"none\" stroke=\"%s\" stroke-width=\"%d\" "
				                        "stroke-linecap=\"butt\" stroke-linejoin=\"round\" d=\"M %0.3f "
				                        "%0.3f L %0.3f %0.3f \"%s/>\n",
				    ColorText(style.line).c_str(), 1, double(p[0].x - d0.x), double(p[0].y - d0.y),
				    double(p[0].x + d0.x), double(p[0].y + d0.y), clipReference.c_str())
				                     .c_str());
			}
		}
		return;
	}

	std::string path = "<path";
	if (shape->Name() != nullptr && shape->Name()[0] != '\0')
		path += " id=\"" + SvgIdText(shape->Name()) + "\"";
	if (mode == 0 || mode == 2) {
		if (!gradientID.empty())
			path += " fill=\"url(#" + gradientID + ")\" fill-rule=\"evenodd\"";
		else
			path += " fill=\"" + ColorText(style.fill) + "\" fill-rule=\"evenodd\"";
		if (style.fillAlpha != 255)
			path += Format(" fill-opacity=\"%f\"", double(style.fillAlpha) / 255.0);
	} else {
		path += " fill=\"none\"";
	}
	if (mode == 1 || mode == 2) {
		path += Format(" stroke=\"%s\" stroke-width=\"%d\"", ColorText(style.line).c_str(),
		    static_cast<int>(RoundHalfAway(lineWidth)));
		if (style.lineAlpha != 255)
			path += Format(" stroke-opacity=\"%f\"", double(style.lineAlpha) / 255.0);
		if (shape->fMyStyle.fLineCaps == 1)
			path += " stroke-linecap=\"round\"";
		path += " stroke-linejoin=\"round\"";
	} else {
		path += " stroke=\"none\"";
	}
	path += " d=\"";
	bool skipped = false;
	bool wroteAny = false;
	for (const OutlineSegment& record : outline) {
		const bool skip = (mode == 0 && touchesCurveEnd(record))
		    || (mode == 1 && !record.fCurve->IsSegmentOn(record.fSegment)) || !segmentValid(record);
		if (skip) {
			skipped = true;
			continue;
		}
		const VD_Vector2* p = record.fPoints;
		if (record.fOutlineStartsContour || skipped || !wroteAny)
			path += Format("M %0.3f %0.3f ", double(p[0].x), double(p[0].y));
		path += Format("C %0.3f %0.3f %0.3f %0.3f %0.3f %0.3f ", double(p[1].x), double(p[1].y),
		    double(p[2].x), double(p[2].y), double(p[3].x), double(p[3].y));
		skipped = false;
		wroteAny = true;
	}
	if (mode == 0 || mode == 2)
		path += "Z";
	path += "\"" + clipReference + "/>\n";
	stream.WriteText(path.c_str());
}
