// Text to shapes: lays a text out through an outline font and feeds each glyph's outline, in
// font units, through the builder; glyph shapes come from the shared shape-building routine.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/text/textfont.h"
#include "lib_kovo/vector/createshape.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_locker.h"
#include "vd_base/foundation/vd_mutexlock.h"

namespace {

// Half away from zero; held inside the range of the pen, whatever the settings.
int64_t RoundAway(float v)
{
	constexpr float kLimit = 1e9f;
	if (!(v > -kLimit))
		return static_cast<int64_t>(-kLimit);
	if (!(v < kLimit))
		return static_cast<int64_t>(kLimit);
	return v > 0.0f ? static_cast<int64_t>(v + 0.5f) : -static_cast<int64_t>(0.5f - v);
}

VD_Vector2 ToVector(const FT_Vector* v)
{
	return VD_Vector2(static_cast<float>(v->x), static_cast<float>(v->y));
}

int MoveCallback(const FT_Vector* to, void* user)
{
	static_cast<ShapeBuilder*>(user)->MoveTo(ToVector(to));
	return 0;
}

int LineCallback(const FT_Vector* to, void* user)
{
	static_cast<ShapeBuilder*>(user)->LineTo(ToVector(to), false);
	return 0;
}

int ConicCallback(const FT_Vector* control, const FT_Vector* to, void* user)
{
	static_cast<ShapeBuilder*>(user)->QuadTo(ToVector(control), ToVector(to));
	return 0;
}

int CubicCallback(
    const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user)
{
	static_cast<ShapeBuilder*>(user)->CubicTo(
	    ToVector(control1), ToVector(control2), ToVector(to), ShapeBuilder::kExactCubic);
	return 0;
}

struct TextLine {
	int32_t first = 0;
	int32_t count = 0;
};

void SelectOnly(K_Mesh& mesh, int32_t from)
{
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		mesh.Point(i)->fSelected = i >= from;
}

// One shape over the selected points' edges, given the text's fill and outline.
void MakeTextShape(K_Mesh& mesh, const InsertTextParams& params, int32_t frame, int32_t height)
{
	// Like the scripted path, the text starts from a clear open-outline flag: no renderer has
	// drawn its glyphs.
	const int32_t index = CreateShapeFromSelection(true, nullptr, &mesh, false, frame, height, 0,
	    false, !params.Fill, !params.Stroke, false);
	if (index < 0)
		return;
	K_Shape* shape = mesh.Shape(index);
	shape->fHasFill = params.Fill;
	shape->fMyStyle.fFillCol.SetValue(frame, params.FillCol);
	shape->fHasOutline = params.Stroke;
	shape->fMyStyle.fLineCol.SetValue(frame, params.LineCol);
}

} // namespace

void ShapeBuilder::AddText(const InsertTextParams& params, int32_t documentHeight,
    int32_t firstLineDrop, ShapeBuilderProgress progress)
{
	auto report = [progress](bool done, float fraction) {
		if (progress != nullptr)
			progress(done, fraction);
	};
	fDocumentHeight = documentHeight;
	std::unique_ptr<VD_Font> font = OpenTextFont(params.FontName.Buffer(), params.Text.Buffer());
	if (font == nullptr) {
		report(true, 1.0f);
		return;
	}
	const float k = static_cast<float>(params.Kerning) * 0.01f * 0.25f;
	const float l = static_cast<float>(params.Leading) * 0.01f;
	report(false, 0.0f);
	for (int32_t i = 0; i < fMesh->CountPoints(); i++)
		fMesh->Point(i)->fSelected = false;
	const int32_t entryCount = fMesh->CountPoints();
	FT_Face face = font->Face();
	if (face == nullptr) {
		report(true, 1.0f);
		return;
	}

	// The whole text as code points; an illegal sequence adds nothing.
	const char* source = params.Text.Buffer();
	const char* sourceEnd = source + params.Text.Length();
	std::vector<char32_t> text(static_cast<size_t>(params.Text.Length()) + 1);
	char32_t* target = text.data();
	if (ConvertUtf8ToUtf32(&source, sourceEnd, &target, text.data() + text.size())
	    != kConversionOK) {
		report(true, 1.0f);
		return;
	}
	text.resize(static_cast<size_t>(target - text.data()));

	// The pen counts font units; wide enough for any drop, leading or kerning setting.
	const int64_t lineHeight = face->height;
	int64_t x = 0;
	int64_t y = firstLineDrop > 0 ? -(static_cast<int64_t>(firstLineDrop) * lineHeight) : 0;
	FT_UInt previous = 0;
	const bool useKerning = (face->face_flags & FT_FACE_FLAG_KERNING) != 0;

	int32_t lineCount = 1;
	for (size_t i = 0; i < text.size(); i++) {
		if (text[i] == U'\r' || text[i] == U'\n') {
			lineCount++;
			if (text[i] == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
				i++;
		}
	}
	std::vector<TextLine> lines(static_cast<size_t>(lineCount));
	size_t line = 0;
	lines[0].first = entryCount;
	bool lineOpen = true;

	FT_Outline_Funcs funcs = {};
	funcs.move_to = MoveCallback;
	funcs.line_to = LineCallback;
	funcs.conic_to = ConicCallback;
	funcs.cubic_to = CubicCallback;
	funcs.shift = 0;
	funcs.delta = 0;

	int32_t glyphStart = entryCount;
	const size_t count = text.size();
	{
	VD_MutexLock hold(font->Locker().Mutex());
	for (size_t i = 0; i < count; i++) {
		const char32_t c = text[i];
		if (c == U'\r' || c == U'\n') {
			lines[line].count = fMesh->CountPoints() - lines[line].first;
			if (c == U'\r' && i + 1 < count && text[i + 1] == U'\n')
				i++;
			x = 0;
			y -= lineHeight + RoundAway(static_cast<float>(lineHeight) * l);
			if (line + 1 < lines.size()) {
				line++;
				lines[line].first = fMesh->CountPoints();
				lines[line].count = 0;
			} else {
				lineOpen = false;
			}
			continue;
		}
		const FT_UInt glyph = face->charmap != nullptr ? FT_Get_Char_Index(face, c) : 0;
		if (useKerning && previous != 0 && glyph != 0) {
			// Font units, like the pen.
			FT_Vector delta = {0, 0};
			if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &delta) == 0) {
				const int64_t kx = delta.x;
				x += kx + RoundAway(static_cast<float>(kx) * k);
			}
		}
		if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0)
			continue;
		FT_Glyph copy = nullptr;
		if (FT_Get_Glyph(face->glyph, &copy) != 0)
			continue;
		if (copy->format == FT_GLYPH_FORMAT_OUTLINE) {
			fOffset = VD_Vector2(static_cast<float>(x) * fScale, static_cast<float>(y) * fScale);
			FT_Outline* outline = &reinterpret_cast<FT_OutlineGlyph>(copy)->outline;
			if (outline->n_points > 1) {
				fMesh->fUpkeep = 0;
				(void)FT_Outline_Decompose(outline, &funcs, this);
				fMesh->fUpkeep = 1;
				RefreshMesh(*fMesh);
				CloseContour(-1.0f);
			}
			fOffset = VD_Vector2();
		}
		FT_Done_Glyph(copy);
		x += static_cast<int64_t>(face->glyph->advance.x) + RoundAway(k * 4096.0f);
		previous = glyph;
		if (!params.OneFill) {
			SelectOnly(*fMesh, glyphStart);
			MakeTextShape(*fMesh, params, fFrame, fDocumentHeight);
			glyphStart = fMesh->CountPoints();
		}
		report(false, static_cast<float>(i + 1) / static_cast<float>(count));
	}
	}
	if (lineOpen)
		lines[line].count = fMesh->CountPoints() - lines[line].first;
	font.reset();

	if (params.OneFill) {
		SelectOnly(*fMesh, entryCount);
		MakeTextShape(*fMesh, params, fFrame, fDocumentHeight);
	}

	// Justification: every line is placed by its own extent against the widest.
	float minAll = 1000000.0f;
	float maxAll = -1000000.0f;
	for (int32_t i = entryCount; i < fMesh->CountPoints(); i++) {
		minAll = std::min(minAll, fMesh->Point(i)->fPos.x);
		maxAll = std::max(maxAll, fMesh->Point(i)->fPos.x);
	}
	const float widest = maxAll - minAll;
	for (const TextLine& entry : lines) {
		const int32_t end = std::min(entry.first + entry.count, fMesh->CountPoints());
		if (entry.count <= 0 || entry.first < 0)
			continue;
		float minLine = 1000000.0f;
		float maxLine = -1000000.0f;
		for (int32_t i = entry.first; i < end; i++) {
			minLine = std::min(minLine, fMesh->Point(i)->fPos.x);
			maxLine = std::max(maxLine, fMesh->Point(i)->fPos.x);
		}
		const float centre = (minLine + maxLine) / 2.0f;
		const float width = maxLine - minLine;
		float shift = 0.0f;
		if (params.Justification == 0)
			shift = -(widest - width) / 2.0f;
		else if (params.Justification != 1)
			shift = (widest - width) / 2.0f;
		for (int32_t i = entry.first; i < end; i++) {
			K_Point* point = fMesh->Point(i);
			point->fPos.x += shift - centre;
			point->fSelected = true;
			point->fAnimPos.SetValue(fFrame, point->fPos);
		}
	}
	report(true, 1.0f);
}
