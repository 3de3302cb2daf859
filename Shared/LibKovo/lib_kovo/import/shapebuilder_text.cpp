// Text to shapes: lays a text out through an outline font and feeds each glyph's outline, in
// font units, through the builder; glyph shapes come from the shared shape-building routine.
// Each line is split into runs of one direction (the Unicode bidirectional algorithm, through
// FriBidi) and one script, the runs are put in display order, and HarfBuzz shapes each of them
// from the face's own tables: joining, conjuncts, marks, ligatures and pair kerning, all in font
// units. Outlines are scaled by the em, with 2048 units (most TrueType faces) as the reference.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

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

// The em the outline scale was set for: documents set in TrueType faces keep their size.
constexpr float kReferenceUnitsPerEm = 2048.0f;
// Bidirectional levels a line can reach (the algorithm's maximum depth, plus one).
constexpr FriBidiLevel kMaxBidiLevel = FRIBIDI_BIDI_MAX_EXPLICIT_LEVEL + 1;

// The load both the layout and the outlines use: unscaled, unhinted, never a bitmap.
constexpr FT_Int32 kOutlineLoad = FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP;

// Glyphs come from the face's selected character map and advances from FreeType, as the
// outlines do; everything else (substitution and positioning tables) from HarfBuzz's own
// reading of the face.
hb_bool_t FaceNominalGlyph(
    hb_font_t*, void* data, hb_codepoint_t code, hb_codepoint_t* glyph, void*)
{
	FT_Face face = static_cast<FT_Face>(data);
	*glyph = face->charmap != nullptr ? FT_Get_Char_Index(face, code) : 0;
	return *glyph != 0;
}

hb_position_t FaceAdvance(hb_font_t*, void* data, hb_codepoint_t glyph, void*)
{
	FT_Fixed advance = 0;
	if (FT_Get_Advance(static_cast<FT_Face>(data), glyph, kOutlineLoad, &advance) != 0)
		return 0;
	return static_cast<hb_position_t>(advance);
}

hb_font_funcs_t* FaceFuncs()
{
	static hb_font_funcs_t* const sFuncs = [] {
		hb_font_funcs_t* funcs = hb_font_funcs_create();
		hb_font_funcs_set_nominal_glyph_func(funcs, FaceNominalGlyph, nullptr, nullptr);
		hb_font_funcs_set_glyph_h_advance_func(funcs, FaceAdvance, nullptr, nullptr);
		hb_font_funcs_make_immutable(funcs);
		return funcs;
	}();
	return sFuncs;
}

// A HarfBuzz font over the face in font units; the face's lock is held while it is used.
class ShapingFont {
public:
	explicit ShapingFont(FT_Face face)
	{
		hb_face_t* hbFace = hb_ft_face_create_referenced(face);
		hb_font_t* parent = hb_font_create(hbFace);
		hb_face_destroy(hbFace);
		fFont = hb_font_create_sub_font(parent);
		hb_font_destroy(parent);
		hb_font_set_funcs(fFont, FaceFuncs(), face, nullptr);
		fBuffer = hb_buffer_create();
	}
	~ShapingFont()
	{
		hb_buffer_destroy(fBuffer);
		hb_font_destroy(fFont);
	}
	ShapingFont(const ShapingFont&) = delete;
	ShapingFont& operator=(const ShapingFont&) = delete;

	hb_font_t* Font() const { return fFont; }
	hb_buffer_t* Buffer() const { return fBuffer; }

private:
	hb_font_t* fFont = nullptr;
	hb_buffer_t* fBuffer = nullptr;
};

// A glyph of a laid-out line, in display order: its pen advance and its offset from the pen,
// in font units; nominal is the advance the face itself gives, without pair kerning.
struct LineGlyph {
	FT_UInt index = 0;
	int32_t xOffset = 0;
	int32_t yOffset = 0;
	int32_t advance = 0;
	int32_t nominal = 0;
};

// Characters of one embedding level and one script, in the line's logical order.
struct DirectionRun {
	int32_t start = 0;
	int32_t length = 0;
	FriBidiLevel level = 0;
	hb_script_t script = HB_SCRIPT_COMMON;
};

bool IsSharedScript(hb_script_t script)
{
	return script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED
	    || script == HB_SCRIPT_UNKNOWN;
}

// Each character's script; spaces, digits, punctuation and marks belong to the script before
// them (the first script of the line for those that lead it).
std::vector<hb_script_t> LineScripts(const std::vector<uint32_t>& line)
{
	hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
	std::vector<hb_script_t> scripts(line.size(), HB_SCRIPT_COMMON);
	hb_script_t current = HB_SCRIPT_COMMON;
	for (size_t i = 0; i < line.size(); i++) {
		const hb_script_t script = hb_unicode_script(unicode, line[i]);
		if (!IsSharedScript(script))
			current = script;
		scripts[i] = current;
	}
	size_t lead = 0;
	while (lead < scripts.size() && IsSharedScript(scripts[lead]))
		lead++;
	for (size_t i = 0; i < lead && lead < scripts.size(); i++)
		scripts[i] = scripts[lead];
	return scripts;
}

// The line's runs in display order, left to right: levels from the bidirectional algorithm
// with the direction taken from the line's first strong character, then every sequence of runs
// at or above each odd level reversed, from the highest level down.
std::vector<DirectionRun> DisplayRuns(const std::vector<uint32_t>& line)
{
	const auto length = static_cast<FriBidiStrIndex>(line.size());
	std::vector<FriBidiCharType> types(line.size());
	std::vector<FriBidiBracketType> brackets(line.size());
	std::vector<FriBidiLevel> levels(line.size(), 0);
	fribidi_get_bidi_types(line.data(), length, types.data());
	fribidi_get_bracket_types(line.data(), length, types.data(), brackets.data());
	FriBidiParType direction = FRIBIDI_PAR_ON;
	if (fribidi_get_par_embedding_levels_ex(
	        types.data(), brackets.data(), length, &direction, levels.data())
	    == 0)
		std::fill(levels.begin(), levels.end(), FriBidiLevel(0));

	const std::vector<hb_script_t> scripts = LineScripts(line);
	std::vector<DirectionRun> runs;
	for (int32_t i = 0; i < length; i++) {
		const FriBidiLevel level = std::min(levels[size_t(i)], kMaxBidiLevel);
		if (runs.empty() || runs.back().level != level || runs.back().script != scripts[size_t(i)])
			runs.push_back({i, 0, level, scripts[size_t(i)]});
		runs.back().length++;
	}
	FriBidiLevel highest = 0;
	FriBidiLevel lowestOdd = kMaxBidiLevel + 1;
	for (const DirectionRun& run : runs) {
		highest = std::max(highest, run.level);
		if (run.level % 2 == 1)
			lowestOdd = std::min(lowestOdd, run.level);
	}
	for (int32_t level = highest; level >= lowestOdd; level--) {
		for (size_t i = 0; i < runs.size();) {
			if (runs[i].level < level) {
				i++;
				continue;
			}
			size_t end = i;
			while (end < runs.size() && runs[end].level >= level)
				end++;
			std::reverse(runs.begin() + ptrdiff_t(i), runs.begin() + ptrdiff_t(end));
			i = end;
		}
	}
	return runs;
}

// Shapes one line (no line breaks) into its glyphs in display order.
void ShapeLine(ShapingFont& font, const std::vector<uint32_t>& line, std::vector<LineGlyph>& out)
{
	out.clear();
	if (line.empty())
		return;
	hb_buffer_t* buffer = font.Buffer();
	for (const DirectionRun& run : DisplayRuns(line)) {
		hb_buffer_clear_contents(buffer);
		// The whole line is the context, so that letters join across a run's ends.
		hb_buffer_add_utf32(buffer, line.data(), int(line.size()), unsigned(run.start), run.length);
		hb_buffer_set_direction(buffer, run.level % 2 == 1 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
		hb_buffer_set_script(buffer, run.script);
		hb_shape(font.Font(), buffer, nullptr, 0);
		unsigned count = 0;
		const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
		const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
		for (unsigned i = 0; i < count; i++) {
			LineGlyph glyph;
			glyph.index = infos[i].codepoint;
			glyph.xOffset = positions[i].x_offset;
			glyph.yOffset = positions[i].y_offset;
			glyph.advance = positions[i].x_advance;
			glyph.nominal = hb_font_get_glyph_h_advance(font.Font(), infos[i].codepoint);
			out.push_back(glyph);
		}
	}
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

	// The pen counts font units; wide enough for any drop, leading or kerning setting. The
	// outlines are scaled to the reference em, and so is the spacing the Kerning setting adds;
	// without em scaling every face counts as having the reference em.
	const float em = fEmScaled && face->units_per_EM > 0 ? static_cast<float>(face->units_per_EM)
	                                                     : kReferenceUnitsPerEm;
	const float savedScale = fScale;
	struct ScaleRestorer {
		float& scale;
		float saved;
		~ScaleRestorer() { scale = saved; }
	} restoreScale {fScale, savedScale};
	fScale = savedScale * (kReferenceUnitsPerEm / em);
	const int64_t spacing = RoundAway(k * 4096.0f * (em / kReferenceUnitsPerEm));
	const int64_t lineHeight = face->height;
	int64_t x = 0;
	int64_t y = firstLineDrop > 0 ? -(static_cast<int64_t>(firstLineDrop) * lineHeight) : 0;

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
	ShapingFont shaping(face);
	std::vector<uint32_t> codes;
	std::vector<LineGlyph> glyphs;
	size_t i = 0;
	while (i <= count) {
		const size_t lineStart = i;
		while (i < count && text[i] != U'\r' && text[i] != U'\n')
			i++;
		codes.assign(text.begin() + ptrdiff_t(lineStart), text.begin() + ptrdiff_t(i));
		ShapeLine(shaping, codes, glyphs);
		for (size_t g = 0; g < glyphs.size(); g++) {
			const LineGlyph& placed = glyphs[g];
			if (FT_Load_Glyph(face, placed.index, kOutlineLoad) != 0)
				continue;
			FT_Glyph copy = nullptr;
			if (FT_Get_Glyph(face->glyph, &copy) != 0)
				continue;
			if (copy->format == FT_GLYPH_FORMAT_OUTLINE) {
				fOffset = VD_Vector2(static_cast<float>(x + placed.xOffset) * fScale,
				    static_cast<float>(y + placed.yOffset) * fScale);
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
			// The pair kerning HarfBuzz folded into the advance grows with the setting; marks,
			// which take no room of their own, are placed by their offsets alone.
			if (placed.advance != 0) {
				const int64_t kerned = int64_t(placed.advance) - placed.nominal;
				x += placed.advance + RoundAway(static_cast<float>(kerned) * k) + spacing;
			}
			if (!params.OneFill) {
				SelectOnly(*fMesh, glyphStart);
				MakeTextShape(*fMesh, params, fFrame, fDocumentHeight);
				glyphStart = fMesh->CountPoints();
			}
			const float done = static_cast<float>(lineStart)
			    + static_cast<float>(i - lineStart) * static_cast<float>(g + 1)
			        / static_cast<float>(glyphs.size());
			report(false, done / static_cast<float>(count));
		}
		if (i >= count)
			break;
		// A line break: CR LF counts once.
		lines[line].count = fMesh->CountPoints() - lines[line].first;
		if (text[i] == U'\r' && i + 1 < count && text[i + 1] == U'\n')
			i++;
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
