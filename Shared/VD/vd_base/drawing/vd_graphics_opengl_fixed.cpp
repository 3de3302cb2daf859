#include "vd_base/drawing/vd_graphics_opengl_fixed.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_glpixelscale.h"
#include "vd_base/drawing/vd_graphics_p.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/foundation/vd_numeric.h"

namespace {

constexpr int32_t kCurveCapacity = 32;
constexpr float kOpenglFixedArcHandle = 0.5625f;

float SquaredDistance(const VD_Vector2& a, const VD_Vector2& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return dx * dx + dy * dy;
}

// Tessellator callbacks. GLU is told the primitive type it wants; the edge-flag callback being
// registered makes it deliver independent triangles only.
void GLAPIENTRY TessBegin(GLenum)
{
	glBegin(GL_TRIANGLES);
}

void GLAPIENTRY TessEnd()
{
	glEnd();
}

void GLAPIENTRY TessVertex(void* data)
{
	glVertex3dv(static_cast<const GLdouble*>(data));
}

void GLAPIENTRY TessCombine(
    GLdouble coords[3], void* neighbours[4], GLfloat weights[4], void** out, void* polygon)
{
	*out = static_cast<VD_Graphics_OpenGL_Fixed*>(polygon)->NewCombinedVertex(coords);
}

void GLAPIENTRY TessEdgeFlag(GLboolean)
{
}

void GLAPIENTRY TessError(GLenum code)
{
	std::fprintf(
	    stderr, "Tessellation Error: %s\n", reinterpret_cast<const char*>(gluErrorString(code)));
}

template <typename Function> _GLUfuncptr Callback(Function function)
{
	return reinterpret_cast<_GLUfuncptr>(function);
}

// Blending is switched off while an image replaces what is under it.
class BlendOffScope {
public:
	explicit BlendOffScope(bool active)
	    : fRestore(active && glIsEnabled(GL_BLEND))
	{
		if (active)
			glDisable(GL_BLEND);
	}
	~BlendOffScope()
	{
		if (fRestore) {
			glEnable(GL_BLEND);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		}
	}

private:
	bool fRestore;
};

} // namespace

VD_Graphics_OpenGL_Fixed::VD_Graphics_OpenGL_Fixed() = default;

VD_Graphics_OpenGL_Fixed::VD_Graphics_OpenGL_Fixed(VD_PixelBuffer* buffer)
    : VD_Graphics(buffer)
{
}

VD_Graphics_OpenGL_Fixed::~VD_Graphics_OpenGL_Fixed()
{
	if (tessellator != nullptr)
		gluDeleteTess(tessellator);
}

// Own operations.

void VD_Graphics_OpenGL_Fixed::UseTessellator(bool on)
{
	if (!useOpenGL) {
		tessellate = false;
		return;
	}
	tessellate = on;
	if (on && tessellator == nullptr) {
		tessellator = gluNewTess();
		if (tessellator == nullptr) {
			tessellate = false;
			return;
		}
		gluTessProperty(tessellator, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
		gluTessCallback(tessellator, GLU_TESS_BEGIN, Callback(TessBegin));
		gluTessCallback(tessellator, GLU_TESS_END, Callback(TessEnd));
		gluTessCallback(tessellator, GLU_TESS_VERTEX, Callback(TessVertex));
		gluTessCallback(tessellator, GLU_TESS_COMBINE_DATA, Callback(TessCombine));
		gluTessCallback(tessellator, GLU_TESS_EDGE_FLAG, Callback(TessEdgeFlag));
		gluTessCallback(tessellator, GLU_TESS_ERROR, Callback(TessError));
		tessVertices.clear();
		tessVertices.push_back(std::make_unique<double[]>(size_t(kBlockVertices) * 3));
	}
	tessVertexCount = 0;
	fTessBlock = 0;
}

double* VD_Graphics_OpenGL_Fixed::NewCombinedVertex(const double coords[3])
{
	auto vertex = std::make_unique<double[]>(3);
	vertex[0] = coords[0];
	vertex[1] = coords[1];
	vertex[2] = coords[2];
	fCombined.push_back(std::move(vertex));
	return fCombined.back().get();
}

void VD_Graphics_OpenGL_Fixed::EnableDimStipple()
{
	if (!useOpenGL)
		return;
	if (!dimStipple) {
		// A 4 x 4 checkerboard: 32 rows of 4 bytes.
		dimStipple = std::make_unique<uint8_t[]>(128);
		for (int32_t row = 0; row < 32; row++)
			std::memset(dimStipple.get() + row * 4, (row / 4) % 2 == 0 ? 0x0F : 0xF0, 4);
	}
	glEnable(GL_POLYGON_STIPPLE);
	glPolygonStipple(dimStipple.get());
}

void VD_Graphics_OpenGL_Fixed::DisableDimStipple()
{
	if (useOpenGL)
		glDisable(GL_POLYGON_STIPPLE);
}

void VD_Graphics_OpenGL_Fixed::_SetUpStipple()
{
	if (fMaskMode & kMaskHatchFill)
		EnableDimStipple();
	else
		DisableDimStipple();
}

// State.

void VD_Graphics_OpenGL_Fixed::SetOverlayState(bool on)
{
	if (on == fOverlayState)
		return;
	fOverlayState = on;
	if (!useOpenGL)
		return;
	if (on) {
		fBlendBeforeOverlay = glIsEnabled(GL_BLEND) == GL_TRUE;
		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	} else if (!fBlendBeforeOverlay) {
		glDisable(GL_BLEND);
	}
}

void VD_Graphics_OpenGL_Fixed::FillTriangles(const VD_Vector2* points, int32_t count)
{
	if (points == nullptr || count < 3)
		return;
	if (!useOpenGL) {
		for (int32_t i = 0; i + 2 < count; i += 3) {
			BeginShape();
			for (int32_t k = 0; k < 3; k++) {
				const VD_Vector2& a = points[i + k];
				const VD_Vector2& b = points[i + (k + 1) % 3];
				AddLine(a.x, a.y, b.x, b.y);
			}
			(void)EndShape();
		}
		return;
	}
	_SetUpStipple();
	glBegin(GL_TRIANGLES);
	for (int32_t i = 0; i + 2 < count; i += 3) {
		float corners[3][4];
		bool seen = true;
		for (int32_t k = 0; k < 3 && seen; k++) {
			Project(points[i + k].x, points[i + k].y, 0.0f, corners[k]);
			seen = corners[k][3] > 0.0f && corners[k][3] - corners[k][2] >= 0.0f;
		}
		if (!seen)
			continue;
		for (const float* c : corners)
			glVertex2f(c[0] / c[3], c[1] / c[3]);
	}
	glEnd();
	DisableDimStipple();
}

void VD_Graphics_OpenGL_Fixed::SetColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
	SetColor(rgb_color {red, green, blue, alpha});
}

void VD_Graphics_OpenGL_Fixed::SetColor(rgb_color color)
{
	VD_Graphics::SetColor(color);
	if (useOpenGL)
		glColor4ub(color.r, color.g, color.b, color.a);
}

void VD_Graphics_OpenGL_Fixed::SetPenWidth(int32_t width)
{
	VD_Graphics::SetPenWidth(width);
	if (useOpenGL)
		glLineWidth(GLfloat(GLPixelScale * width));
}

void VD_Graphics_OpenGL_Fixed::SetSmoothing(bool on)
{
	VD_Graphics::SetSmoothing(on);
	if (!useOpenGL)
		return;
	if (on)
		glEnable(GL_LINE_SMOOTH);
	else
		glDisable(GL_LINE_SMOOTH);
}

uint32_t VD_Graphics_OpenGL_Fixed::SetMaskMode(uint32_t mode)
{
	const uint32_t result = VD_Graphics::SetMaskMode(mode);
	if (useOpenGL)
		_ApplyMaskState();
	return result;
}

void VD_Graphics_OpenGL_Fixed::_ApplyMaskState()
{
	bool color = true;
	bool stencil = true;
	GLenum function = GL_ALWAYS;
	GLenum operation = GL_KEEP;
	switch (fMaskMode) {
	case kMaskInsideFill:
		function = GL_EQUAL;
		break;
	case kMaskAdd:
		color = false;
		operation = GL_REPLACE;
		break;
	case kMaskInsideFill | kMaskAdd:
		operation = GL_REPLACE;
		break;
	case kMaskRemove:
		color = false;
		operation = GL_ZERO;
		break;
	case kMaskRemove | kMaskColorFill:
	case kMaskRemove | kMaskInsideFill:
		operation = GL_ZERO;
		break;
	default:
		stencil = false;
		break;
	}
	const GLboolean write = color ? GL_TRUE : GL_FALSE;
	glColorMask(write, write, write, write);
	if (!stencil) {
		glDisable(GL_STENCIL_TEST);
		return;
	}
	glEnable(GL_STENCIL_TEST);
	glStencilFunc(function, 1, 1);
	glStencilOp(operation, operation, operation);
}

void VD_Graphics_OpenGL_Fixed::BeginDraw()
{
	if (!useOpenGL) {
		VD_Graphics::BeginDraw();
		return;
	}
	// OpenGL scales by GLPixelScale instead.
	fPixelScaling = 1;
	VD_Graphics::BeginDraw();
	fAxisAligned = false;
	_ApplyMaskState();
}

// Mask levels: the software bookkeeping, with a single stencil value of 1 inside the mask.

void VD_Graphics_OpenGL_Fixed::PushMask(bool initial)
{
	if (!useOpenGL) {
		VD_Graphics::PushMask(initial);
		return;
	}
	if (fMaskLevels >= kMaxMaskLevels)
		return;
	if (!fMask && fTarget.width > 0 && fTarget.height > 0)
		fMask = std::make_unique<uint8_t[]>(size_t(fTarget.width) * size_t(fTarget.height));
	fMaskLevels++;
	fLevelBit = uint8_t(1u << (fMaskLevels - 1));
	fLevelClearMask = uint8_t(~fLevelBit);
	fRequiredBits = uint8_t((1u << fMaskLevels) - 1);
	if (fMaskLevels == 1) {
		glClearStencil(initial ? 1 : 0);
		glClear(GL_STENCIL_BUFFER_BIT);
	}
}

void VD_Graphics_OpenGL_Fixed::PopMask()
{
	if (!useOpenGL) {
		VD_Graphics::PopMask();
		return;
	}
	if (fMaskLevels == 0)
		return;
	fMaskLevels--;
	if (fMaskLevels == 0) {
		(void)SetMaskMode(fMaskMode);
		glClearStencil(0);
		glClear(GL_STENCIL_BUFFER_BIT);
		return;
	}
	fLevelBit = uint8_t(1u << (fMaskLevels - 1));
	fLevelClearMask = uint8_t(~fLevelBit);
	fRequiredBits = uint8_t((1u << fMaskLevels) - 1);
}

void VD_Graphics_OpenGL_Fixed::ClearMask()
{
	if (!useOpenGL) {
		VD_Graphics::ClearMask();
		return;
	}
	if (fMaskLevels == 0)
		return;
	glClearStencil(0);
	glClear(GL_STENCIL_BUFFER_BIT);
}

void VD_Graphics_OpenGL_Fixed::Clear(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
	Clear(rgb_color {red, green, blue, alpha});
}

void VD_Graphics_OpenGL_Fixed::Clear(rgb_color color)
{
	if (!useOpenGL) {
		VD_Graphics::Clear(color);
		return;
	}
	glClearColor(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Shapes.

void VD_Graphics_OpenGL_Fixed::BeginShape()
{
	if (!useOpenGL) {
		VD_Graphics::BeginShape();
		return;
	}
	fClipPointCount = 0;
	fCurveCount = 0;
	if (fCollectCurvesAllowed) {
		fCollectingCurves = true;
		if (!fCurves) {
			fCurves = std::make_unique<CurveRecord[]>(kCurveCapacity);
			fCurveCapacity = kCurveCapacity;
		}
	}
	_SetUpStipple();
	if (tessellate && tessellator != nullptr) {
		tessVertexCount = 0;
		fTessBlock = 0;
		fCombined.clear();
		fContourOpen = false;
		gluTessBeginPolygon(tessellator, this);
		gluTessBeginContour(tessellator);
	} else {
		glBegin(GL_POLYGON);
	}
}

void VD_Graphics_OpenGL_Fixed::AddEdge(
    const VD_Vector2& p1, const VD_Vector2& p2, float t1, float t2)
{
	if (!useOpenGL) {
		VD_Graphics::AddEdge(p1, p2, t1, t2);
		return;
	}
	if (!(tessellate && tessellator != nullptr)) {
		glVertex2f(p2.x, p2.y);
		return;
	}
	// An edge that does not continue the last one starts a contour of its own: joined into one
	// contour, the two jumps between separate outlines would enclose a region of their own.
	if (fContourOpen && SquaredDistance(p1, fContourEnd) > 1e-6f) {
		gluTessEndContour(tessellator);
		gluTessBeginContour(tessellator);
	}
	fContourOpen = true;
	fContourEnd = p2;
	// A full block is followed by a new one: the tessellator keeps the addresses it was given
	// until the polygon ends.
	if (tessVertexCount + 3 > kBlockVertices * 3) {
		fTessBlock++;
		if (size_t(fTessBlock) >= tessVertices.size())
			tessVertices.push_back(std::make_unique<double[]>(size_t(kBlockVertices) * 3));
		tessVertexCount = 0;
	}
	double* vertex = tessVertices[size_t(fTessBlock)].get() + tessVertexCount;
	vertex[0] = p2.x;
	vertex[1] = p2.y;
	vertex[2] = 0.0;
	gluTessVertex(tessellator, vertex, vertex);
	tessVertexCount += 3;
}

void VD_Graphics_OpenGL_Fixed::AddBezierEdges(const VD_Vector2 curve[4])
{
	VD_Graphics::AddBezierEdges(curve);
}

bool VD_Graphics_OpenGL_Fixed::BeginCompositeThrough(
    VD_PixelBuffer& dest, int32_t dx, int32_t dy, const VD_Rect& box, uint32_t rgb)
{
	return !useOpenGL && VD_Graphics::BeginCompositeThrough(dest, dx, dy, box, rgb);
}

bool VD_Graphics_OpenGL_Fixed::BeginWindow(const VD_Rect& box, VD_PixelBuffer& window)
{
	return !useOpenGL && VD_Graphics::BeginWindow(box, window);
}

bool VD_Graphics_OpenGL_Fixed::EndShape()
{
	if (!useOpenGL)
		return VD_Graphics::EndShape();
	if (fCollectingCurves) {
		ChainCurves();
		fCollectingCurves = false;
		for (int32_t i = 0; i < fCurveCount; i++)
			AddCurve(fCurves[i].points);
	}
	if (tessellate && tessellator != nullptr) {
		gluTessEndContour(tessellator);
		gluTessEndPolygon(tessellator);
		fCombined.clear();
	} else {
		glEnd();
	}
	DisableDimStipple();
	return true;
}

void VD_Graphics_OpenGL_Fixed::SelectionRect(const VD_Rect& rect, bool invert)
{
	if (!useOpenGL) {
		VD_Graphics::SelectionRect(rect, invert);
		return;
	}
	const rgb_color color = fColor;
	const int32_t pen = fPenWidth;
	SetColor(0, 0, 0, 128);
	SetPenWidth(1);
	VD_Rect r = rect;
	const int32_t s = fPixelScaling;
	if (s > 1)
		r.Set(rect.left * s, rect.top * s, s * (rect.right + 1) - 1, s * (rect.bottom + 1) - 1);
	if (invert) {
		FillRect(r);
	} else {
		SetColor(0, 0, 0, 64);
		BeginShape();
		const VD_Vector2 corners[4]
		    = {{float(r.left), float(r.top)}, {float(r.right), float(r.top)},
		        {float(r.right), float(r.bottom)}, {float(r.left), float(r.bottom)}};
		for (int i = 0; i < 4; i++)
			AddEdge(corners[i], corners[(i + 1) % 4], -1.0f, -1.0f);
		EndShape();
		SetColor(0, 0, 0, 128);
		FillSpan(r.left, r.right, r.top);
		FillSpan(r.left, r.right, r.bottom);
		FillVerticalSpan(r.top, r.bottom, r.left);
		FillVerticalSpan(r.top, r.bottom, r.right);
	}
	SetColor(color);
	SetPenWidth(pen);
}

void VD_Graphics_OpenGL_Fixed::DimRect(const VD_Rect& rect)
{
	if (!useOpenGL) {
		VD_Graphics::DimRect(rect);
		return;
	}
	glBegin(GL_QUADS);
	glVertex2i(rect.left, rect.top);
	glVertex2i(rect.right + 1, rect.top);
	glVertex2i(rect.right + 1, rect.bottom + 1);
	glVertex2i(rect.left, rect.bottom + 1);
	glEnd();
}

// Strokes.

void VD_Graphics_OpenGL_Fixed::DrawFatLine(
    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to)
{
	const bool allowed = fCollectCurvesAllowed;
	fCollectCurvesAllowed = false;
	if (useOpenGL) {
		if (startWidth < 1.5f && endWidth < 1.5f) {
			startWidth = 1.5f;
			endWidth = 1.5f;
		}
		if (fSmoothing && !fHighQuality) {
			startWidth += 1.0f;
			endWidth += 1.0f;
		}
		// The software stroke builds a shape, which reaches OpenGL through the shape operations.
		fSoftwareStroke = true;
	}
	VD_Graphics::DrawFatLine(curve, startWidth, endWidth, from, to);
	fSoftwareStroke = false;
	fCollectCurvesAllowed = allowed;
}

void VD_Graphics_OpenGL_Fixed::StrokeBezier(const VD_Vector2 curve[4])
{
	if (!useOpenGL) {
		VD_Graphics::StrokeBezier(curve);
		return;
	}
	float minX = curve[0].x;
	float maxX = curve[0].x;
	float minY = curve[0].y;
	float maxY = curve[0].y;
	for (int i = 1; i < 4; i++) {
		minX = std::min(minX, curve[i].x);
		maxX = std::max(maxX, curve[i].x);
		minY = std::min(minY, curve[i].y);
		maxY = std::max(maxY, curve[i].y);
	}
	if (Round(maxX) < fClipRect.left || Round(minX) > fClipRect.right || Round(maxY) < fClipRect.top
	    || Round(minY) > fClipRect.bottom)
		return;
	const int32_t n = BezierSegmentCount(curve, fBezierTolerance, fSegmentLimit);
	glBegin(GL_LINE_STRIP);
	glVertex2f(curve[0].x, curve[0].y);
	for (int32_t i = 1; i <= n; i++) {
		const VD_Vector2 p = CubicPoint(curve, float(i) / float(n));
		glVertex2f(p.x, p.y);
	}
	glEnd();
}

void VD_Graphics_OpenGL_Fixed::FillBezierStroke(
    const VD_Vector2 curve[4], float startWidth, float endWidth, float from, float to)
{
	if (!useOpenGL || fSoftwareStroke) {
		VD_Graphics::FillBezierStroke(curve, startWidth, endWidth, from, to);
		return;
	}
	bool left = true;
	bool above = true;
	bool right = true;
	bool below = true;
	for (int i = 0; i < 4; i++) {
		left = left && curve[i].x < 0.0f;
		above = above && curve[i].y < 0.0f;
		right = right && curve[i].x > float(fTarget.width);
		below = below && curve[i].y > float(fTarget.height);
	}
	if (left || above || right || below)
		return;

	_SetUpStipple();
	glBegin(GL_QUAD_STRIP);
	const bool partial = from > kGraphicsEpsilon || to < 0.999999f;
	int32_t n
	    = partial ? 2 * fSegmentLimit : BezierSegmentCount(curve, fBezierTolerance, fSegmentLimit);
	if (fRoundStartCap || fRoundEndCap)
		n = std::max(n, 10);
	// Without smoothing OpenGL fills a pixel only where the strip covers its centre: at least a
	// pixel wide, so that no run of the outline is lost.
	const float narrowest = fSmoothing ? 0.0f : 1.0f;
	const float h0 = std::max(narrowest, startWidth - 1.0f) / 2.0f;
	const float h1 = std::max(narrowest, endWidth - 1.0f) / 2.0f;
	float floats[8];
	CurveFloats(curve, floats);

	std::vector<VD_Vector2> points(size_t(n) + 1);
	for (int32_t k = 0; k <= n; k++)
		points[size_t(k)] = k == 0 ? curve[0]
		    : k == n               ? curve[3]
		                           : CubicPoint(curve, float(k) / float(n));
	const auto pairAt = [&](int32_t k, VD_Vector2& plus, VD_Vector2& minus) {
		VD_Vector2 direction;
		if (k == 0)
			direction = fExactStartTangent ? BezierTangent(0.0f, floats) : curve[1] - curve[0];
		else if (k < n)
			direction = points[size_t(k + 1)] - points[size_t(k)];
		else
			direction = fExactEndTangent ? BezierTangent(1.0f, floats) : curve[3] - curve[2];
		VD_Vector2 side = direction.GetOrthogonal();
		side.NormMe();
		const float t = float(k) / float(n);
		const float half = h0 + (h1 - h0) * (3.0f * t * t - 2.0f * t * t * t);
		plus = points[size_t(k)] + side * half;
		minus = points[size_t(k)] - side * half;
	};

	bool emitted = false;
	VD_Vector2 first[2];
	VD_Vector2 last[2];
	const auto emit = [&](int32_t k) {
		VD_Vector2 plus;
		VD_Vector2 minus;
		pairAt(k, plus, minus);
		glVertex2f(plus.x, plus.y);
		glVertex2f(minus.x, minus.y);
		if (!emitted) {
			first[0] = plus;
			first[1] = minus;
		}
		last[0] = plus;
		last[1] = minus;
		emitted = true;
	};
	if (from <= kGraphicsEpsilon)
		emit(0);
	for (int32_t k = 1; k <= n; k++) {
		const float t = float(k) / float(n);
		if (t > to)
			break;
		if (t < from)
			continue;
		if (!emitted)
			emit(k - 1);
		emit(k);
	}
	glEnd();

	if (emitted && (fRoundStartCap || fRoundEndCap)) {
		const bool rough = fRoughEdges;
		fRoughEdges = false;
		if (fRoundStartCap)
			_FilledCircle(first[0], first[1]);
		if (fRoundEndCap)
			_FilledCircle(last[0], last[1]);
		fRoughEdges = rough;
	}
	DisableDimStipple();
}

void VD_Graphics_OpenGL_Fixed::_FilledCircle(const VD_Vector2& left, const VD_Vector2& right)
{
	const VD_Vector2 c = (left + right) / 2.0f;
	const float r = (left - right).Mag() / 2.0f;
	const float k = r * kOpenglFixedArcHandle;
	const VD_Vector2 arcs[4][4] = {
	    {{c.x - r, c.y}, {c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r}},
	    {{c.x, c.y - r}, {c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y}},
	    {{c.x + r, c.y}, {c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r}},
	    {{c.x, c.y + r}, {c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y}},
	};
	BeginShape();
	for (const auto& arc : arcs)
		AddBezierEdges(arc);
	EndShape();
}

void VD_Graphics_OpenGL_Fixed::LineToPixel(int32_t x, int32_t y)
{
	if (!useOpenGL) {
		VD_Graphics::LineToPixel(x, y);
		return;
	}
	glBegin(GL_LINES);
	glVertex2i(fPixelPosition.x, fPixelPosition.y);
	glVertex2i(x, y);
	glEnd();
	fPixelPosition = VD_Point(x, y);
}

void VD_Graphics_OpenGL_Fixed::DrawSmoothLine(float x1, float y1, float x2, float y2)
{
	if (!useOpenGL) {
		VD_Graphics::DrawSmoothLine(x1, y1, x2, y2);
		return;
	}
	glBegin(GL_LINES);
	glVertex2f(x1, y1);
	glVertex2f(x2, y2);
	glEnd();
}

void VD_Graphics_OpenGL_Fixed::FillSpan(int32_t x1, int32_t x2, int32_t y)
{
	if (!useOpenGL) {
		VD_Graphics::FillSpan(x1, x2, y);
		return;
	}
	const VD_Rect& clip = fClipRect;
	if (y < clip.top || y > clip.bottom || (x1 < clip.left && x2 < clip.left)
	    || (x1 > clip.right && x2 > clip.right))
		return;
	glBegin(GL_LINES);
	glVertex2i(x1, y);
	glVertex2i(x2, y);
	glEnd();
}

void VD_Graphics_OpenGL_Fixed::FillVerticalSpan(int32_t y1, int32_t y2, int32_t x)
{
	if (!useOpenGL) {
		VD_Graphics::FillVerticalSpan(y1, y2, x);
		return;
	}
	const VD_Rect& clip = fClipRect;
	if (x < clip.left || x > clip.right || (y1 < clip.top && y2 < clip.top)
	    || (y1 > clip.bottom && y2 > clip.bottom))
		return;
	glBegin(GL_LINES);
	glVertex2i(x, y1);
	glVertex2i(x, y2);
	glEnd();
}

// Markers.

bool VD_Graphics_OpenGL_Fixed::_ProjectPoint(
    float x, float y, float z, int32_t& outX, int32_t& outY) const
{
	float p[4];
	Project(x, y, z, p);
	if (p[3] <= 0.0f)
		return false;
	outX = Round(p[0] / p[3]);
	outY = Round(p[1] / p[3]);
	return true;
}

void VD_Graphics_OpenGL_Fixed::_Quad(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
	glBegin(GL_QUADS);
	glVertex2i(x1, y1);
	glVertex2i(x2, y1);
	glVertex2i(x2, y2);
	glVertex2i(x1, y2);
	glEnd();
}

void VD_Graphics_OpenGL_Fixed::DrawMarker3D(float x, float y, float z)
{
	if (!useOpenGL) {
		VD_Graphics::DrawMarker3D(x, y, z);
		return;
	}
	int32_t px;
	int32_t py;
	if (!_ProjectPoint(x, y, z, px, py))
		return;
	if (px < fClipRect.left - 2 || px > fClipRect.right + 2 || py < fClipRect.top - 2
	    || py > fClipRect.bottom + 2)
		return;
	_Quad(px - 2, py - 2, px + 2, py + 2);
}

void VD_Graphics_OpenGL_Fixed::DrawMarker(float x, float y)
{
	if (!useOpenGL) {
		VD_Graphics::DrawMarker(x, y);
		return;
	}
	DrawMarker3D(x, y, 0.0f);
}

void VD_Graphics_OpenGL_Fixed::FillMarker3D(float x, float y, float z, float half)
{
	if (!useOpenGL) {
		VD_Graphics::FillMarker3D(x, y, z, half);
		return;
	}
	int32_t px;
	int32_t py;
	if (!_ProjectPoint(x, y, z, px, py))
		return;
	const int32_t h = Round(half);
	_Quad(px - h, py - h, px + h - 1, py + h - 1);
}

void VD_Graphics_OpenGL_Fixed::DrawFatMarker(float x, float y, float half)
{
	if (!useOpenGL) {
		VD_Graphics::DrawFatMarker(x, y, half);
		return;
	}
	FillMarker3D(x, y, 0.0f, half);
}

bool VD_Graphics_OpenGL_Fixed::DrawRasterPolygon(VD_RasterPolygon& polygon, bool projected)
{
	if (!useOpenGL)
		return VD_Graphics::DrawRasterPolygon(polygon, projected);
	if (!fRaster) {
		fRaster = std::make_unique<VD_Raster>();
		if (fTarget.data != nullptr)
			fRaster->AttachBuffer(fTarget, GetDefaultPalette());
	}
	fRaster->SetColor(fColor.r, fColor.g, fColor.b);
	if (polygon.count != 3 && polygon.count != 4)
		return false;
	const float halfWidth = fHalfWidth;
	const float halfHeight = fHalfHeight;
	if (!projected) {
		if (halfHeight <= 0.0f)
			return false;
		for (int32_t i = 0; i < polygon.count; i++) {
			VD_RasterVertex& v = polygon.vertices[i];
			float p[4];
			Project(v.x, v.y, 0.0f, p);
			if (p[3] <= 0.0f)
				return false;
			v.x = (p[0] / p[3] - halfWidth) / halfHeight;
			v.y = (halfHeight - p[1] / p[3]) / halfHeight;
		}
	}
	glBegin(polygon.count == 3 ? GL_TRIANGLES : GL_QUADS);
	for (int32_t i = 0; i < polygon.count; i++) {
		const VD_RasterVertex& v = polygon.vertices[i];
		if (polygon.kind > 4)
			glTexCoord2f(v.u, v.v);
		glVertex2f(halfHeight * v.x + halfWidth, halfHeight - halfHeight * v.y);
	}
	glEnd();
	return true;
}

// Images and text.

void VD_Graphics_OpenGL_Fixed::_TransferImage(
    VD_PixelBuffer* buffer, int32_t x, int32_t y, float zoomX, float zoomY, bool replace)
{
	BlendOffScope blend(replace);
	glRasterPos2i(x, y);
	glPixelZoom(zoomX, zoomY);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
	const uint8_t* start = buffer->rowBytes > 0
	    ? buffer->data
	    : buffer->data + ptrdiff_t(buffer->height - 1) * buffer->rowBytes;
	glDrawPixels(buffer->width, buffer->height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, start);
	glPixelZoom(1.0f, 1.0f);
}

void VD_Graphics_OpenGL_Fixed::DrawImage(VD_PixelBuffer* buffer, float x, float y)
{
	if (!useOpenGL) {
		VD_Graphics::DrawImage(buffer, x, y);
		return;
	}
	if (buffer == nullptr || buffer->data == nullptr || buffer->depth != 32)
		return;
	int32_t px;
	int32_t py;
	if (!_ProjectPoint(x, y, 0.0f, px, py))
		return;
	_TransferImage(buffer, px, py, float(GLPixelScale), -float(GLPixelScale), true);
}

void VD_Graphics_OpenGL_Fixed::CompositeImage(
    VD_PixelBuffer* buffer, float x, float y, bool accumulateAlpha)
{
	if (!useOpenGL) {
		VD_Graphics::CompositeImage(buffer, x, y, accumulateAlpha);
		return;
	}
	if (buffer == nullptr || buffer->data == nullptr || buffer->depth != 32)
		return;
	int32_t px;
	int32_t py;
	if (!_ProjectPoint(x, y, 0.0f, px, py))
		return;
	_TransferImage(buffer, px, py, float(GLPixelScale), -float(GLPixelScale), false);
}

void VD_Graphics_OpenGL_Fixed::DrawImageInRect(
    VD_PixelBuffer* buffer, float x, float y, float width, float height, bool smooth)
{
	if (!useOpenGL) {
		VD_Graphics::DrawImageInRect(buffer, x, y, width, height, smooth);
		return;
	}
	_ImageInRect(buffer, x, y, width, height, true);
}

void VD_Graphics_OpenGL_Fixed::CompositeImageInRect(VD_PixelBuffer* buffer, float x, float y,
    float width, float height, bool smooth, bool accumulateAlpha)
{
	if (!useOpenGL) {
		VD_Graphics::CompositeImageInRect(buffer, x, y, width, height, smooth, accumulateAlpha);
		return;
	}
	_ImageInRect(buffer, x, y, width, height, false);
}

void VD_Graphics_OpenGL_Fixed::_ImageInRect(
    VD_PixelBuffer* buffer, float x, float y, float width, float height, bool replace)
{
	if (buffer == nullptr || buffer->data == nullptr || buffer->depth != 32 || buffer->width < 1
	    || buffer->height < 1)
		return;
	int32_t px;
	int32_t py;
	if (!_ProjectPoint(x, y, 0.0f, px, py))
		return;
	float w = width;
	float h = height;
	if (fAxisAligned) {
		// The rectangle's far corner through the current matrix, as the software placement does.
		int32_t qx;
		int32_t qy;
		if (!_ProjectPoint(x + width, y + height, 0.0f, qx, qy))
			return;
		w = float(qx - px);
		h = float(qy - py);
	}
	const float zoomX = float(GLPixelScale) * w / float(buffer->width);
	float zoomY = -float(GLPixelScale) * h / float(buffer->height);
	if (buffer->rowBytes <= 0)
		zoomY = -zoomY;
	_TransferImage(buffer, px, py, zoomX, zoomY, replace);
}

void VD_Graphics_OpenGL_Fixed::DrawTextInRect(
    const char* text, const VD_Rect& rect, int32_t horizontal, int32_t vertical)
{
	VD_Graphics::DrawTextInRect(text, rect, horizontal, vertical);
}

void VD_Graphics_OpenGL_Fixed::DrawText(const char* text, int32_t horizontal, int32_t vertical)
{
	if (!useOpenGL) {
		VD_Graphics::DrawText(text, horizontal, vertical);
		return;
	}
	if (fFont == nullptr || text == nullptr)
		return;
	int32_t x;
	int32_t y;
	if (!_ProjectPoint(fCurrentPoint.x, fCurrentPoint.y, 0.0f, x, y))
		return;
	const int32_t ascent = fFont->Ascent();
	if (vertical == 3)
		y += ascent - ascent / 8;
	else if (vertical == 4)
		y += ascent / 2 - ascent / 8;
	const int32_t height = fFont->Height();
	if (y < -height || y > fTarget.height + height)
		return;
	const int32_t width = fFont->StringWidth(text);
	if (horizontal == 0)
		x -= width;
	else if (horizontal == 4)
		x -= width / 2;
	if (width < 1 || height < 1)
		return;
	if (!scratchImage.HasPixels() || scratchImage.Width() < width
	    || scratchImage.Height() < height) {
		if (scratchImage.Allocate(
		        std::max(width, scratchImage.Width()), std::max(height, scratchImage.Height()), 32)
		    != 0)
			return;
	}
	VD_PixelBuffer& scratch = *scratchImage.Buffer();
	for (int32_t row = 0; row < scratch.height; row++)
		std::memset(scratch.data + ptrdiff_t(row) * scratch.rowBytes, 0, size_t(scratch.width) * 4);
	fFont->DrawString(scratch, text, 0, ascent, rgb_color {255, 255, 255, 255});
	// The glyphs' coverage becomes the alpha of the current colour.
	const uint32_t color = (uint32_t(fColor.r) << 16) | (uint32_t(fColor.g) << 8) | fColor.b;
	for (int32_t row = 0; row < scratch.height; row++) {
		uint32_t* pixel
		    = reinterpret_cast<uint32_t*>(scratch.data + ptrdiff_t(row) * scratch.rowBytes);
		for (int32_t column = 0; column < scratch.width; column++)
			pixel[column] = ((pixel[column] >> 16 & 0xFF) << 24) | color;
	}
	_TransferImage(&scratch, x, y - ascent, float(GLPixelScale), -float(GLPixelScale), false);
}
