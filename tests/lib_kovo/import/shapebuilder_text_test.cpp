#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/inserttextparams.h"
#include "lib_kovo/import/shapebuilder.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_platform/fonts/vdp_fonts.h"
#include "support/skip_missing.h"

namespace {

// DejaVu Sans (Debian package fonts-dejavu-core): its scanned face name and its file. The fonts
// folder becomes the one holding it, since the scan does not descend into subfolders.
std::pair<std::string, std::string> DejaVuSans()
{
	static const std::pair<std::string, std::string> found = [] {
		std::pair<std::string, std::string> result;
		if (!InitFontLibrary())
			return result;
		vdp::FontMatch match;
		if (!vdp::MatchFont("DejaVu Sans", 12, vdp::kFontRegular, match)
		    || match.family != "DejaVu Sans")
			return result;
		const std::string folder = match.path.substr(0, match.path.rfind('/'));
		SetFontsFolder(folder.c_str());
		ScanFonts(true);
		for (int32_t i = 0; i < InstalledFontCount(); i++) {
			if (std::string(InstalledFontFileName(i).Buffer()) == "DejaVuSans.ttf")
				result = {InstalledFontFaceName(i).Buffer(), match.path};
		}
		return result;
	}();
	return found;
}

// The scanned face name and the path of the font file of that name in the system's font
// folders, scanned again here: other tests narrow the folders to one. Empty when not installed.
std::pair<std::string, std::string> SystemFace(const char* fileName)
{
	if (!InitFontLibrary())
		return {};
	SetFontsFolder(nullptr);
	ScanFonts(true);
	for (int32_t i = 0; i < InstalledFontCount(); i++) {
		if (std::string(InstalledFontFileName(i).Buffer()) != fileName)
			continue;
		for (const VD_Path& folder : GetFontsFolders()) {
			VD_Path path(folder);
			path.Append(fileName);
			if (path.IsFile())
				return {InstalledFontFaceName(i).Buffer(), path.Buffer()};
		}
	}
	return {};
}

// The shell command's standard output and whether it ended with status 0.
bool CommandOutput(const std::string& command, std::string& output)
{
	output.clear();
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return false;
	char buffer[512];
	size_t got = 0;
	while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, got);
	return pclose(pipe) == 0;
}

struct Extent {
	float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
};

Extent ExtentOf(const K_Mesh& mesh, int32_t from, int32_t to)
{
	Extent e;
	for (int32_t i = from; i < to; i++) {
		const VD_Vector2 p = mesh.Point(i)->fPos;
		e.minX = std::min(e.minX, p.x);
		e.maxX = std::max(e.maxX, p.x);
		e.minY = std::min(e.minY, p.y);
		e.maxY = std::max(e.maxY, p.y);
	}
	return e;
}

class TextOutlines : public testing::Test {
protected:
	void SetUp() override
	{
		fFace = DejaVuSans().first;
		ASSERT_FALSE(fFace.empty()) << "DejaVu Sans (fonts-dejavu-core) is not installed";
	}

	InsertTextParams Params(const char* text, int32_t justification = 0)
	{
		InsertTextParams params;
		params.FontName.Set(fFace.c_str());
		params.Text.Set(text);
		params.Justification = justification;
		params.Fill = true;
		params.FillCol = {255, 0, 0, 255};
		params.LineCol = {0, 0, 255, 255};
		return params;
	}

	// Lays the text out in font units.
	void Add(K_Mesh& mesh, const InsertTextParams& params)
	{
		ShapeBuilder builder(&mesh, 0, 1.0f);
		builder.AddText(params, 480, 0, nullptr);
	}

	int32_t PointsOf(const char* text)
	{
		K_Mesh mesh;
		Add(mesh, Params(text));
		return mesh.CountPoints();
	}

	std::string fFace;
};

TEST_F(TextOutlines, EachGlyphBecomesAFilledShapeWithTheTextColours)
{
	K_Mesh mesh;
	Add(mesh, Params("AB"));
	ASSERT_EQ(mesh.CountShapes(), 2);
	for (int32_t i = 0; i < 2; i++) {
		const K_Shape* shape = mesh.Shape(i);
		EXPECT_TRUE(shape->fHasFill);
		EXPECT_FALSE(shape->fHasOutline);
		EXPECT_FLOAT_EQ(shape->fMyStyle.fFillCol.GetValue(0).r, 1.0f);
		EXPECT_GE(shape->CountEdges(), 3);
	}
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		EXPECT_TRUE(mesh.Point(i)->fSelected);

	K_Mesh one;
	InsertTextParams params = Params("AB");
	params.OneFill = true;
	Add(one, params);
	EXPECT_EQ(one.CountShapes(), 1);
}

TEST_F(TextOutlines, LineBreaksCountCrLfOnceAndLfCrTwice)
{
	const int32_t a = PointsOf("A");
	ASSERT_GT(a, 0);
	float drop[2] = {};
	const char* texts[2] = {"A\r\nB", "A\n\rB"};
	for (int32_t t = 0; t < 2; t++) {
		K_Mesh mesh;
		Add(mesh, Params(texts[t]));
		ASSERT_GT(mesh.CountPoints(), a);
		drop[t] = ExtentOf(mesh, 0, a).maxY - ExtentOf(mesh, a, mesh.CountPoints()).maxY;
	}
	// A and B share their cap height: the drop is whole line heights.
	EXPECT_GT(drop[0], 0.0f);
	EXPECT_FLOAT_EQ(drop[1], 2.0f * drop[0]);
}

TEST_F(TextOutlines, JustificationAlignsLeftEndsCentresOrRightEnds)
{
	const int32_t first = PointsOf("AAAA");
	for (int32_t justification : {0, 1, 2}) {
		SCOPED_TRACE(justification);
		K_Mesh mesh;
		Add(mesh, Params("AAAA\nA", justification));
		const Extent top = ExtentOf(mesh, 0, first);
		const Extent bottom = ExtentOf(mesh, first, mesh.CountPoints());
		ASSERT_GT(top.maxX - top.minX, 2.0f * (bottom.maxX - bottom.minX));
		const float widest = top.maxX - top.minX;
		if (justification == 0) {
			EXPECT_NEAR(top.minX, bottom.minX, 1e-3f);
			EXPECT_NEAR(top.minX, -widest / 2.0f, 1e-3f);
		} else if (justification == 1) {
			EXPECT_NEAR((top.minX + top.maxX) / 2.0f, 0.0f, 1e-3f);
			EXPECT_NEAR((bottom.minX + bottom.maxX) / 2.0f, 0.0f, 1e-3f);
		} else {
			EXPECT_NEAR(top.maxX, bottom.maxX, 1e-3f);
			EXPECT_NEAR(top.maxX, widest / 2.0f, 1e-3f);
		}
	}
}

TEST_F(TextOutlines, KerningPercentAddsAQuarterEmInFontUnits)
{
	auto width = [this](int32_t kerning) {
		K_Mesh mesh;
		InsertTextParams params = Params("III");
		params.Kerning = kerning;
		Add(mesh, params);
		const Extent e = ExtentOf(mesh, 0, mesh.CountPoints());
		return e.maxX - e.minX;
	};
	// 1024 font units after each glyph; the last glyph's gap lies outside the extent.
	EXPECT_NEAR(width(100) - width(0), 2.0f * 1024.0f, 1e-2f);
}

// Pair kerning is taken in font units, like the pen it moves.
TEST_F(TextOutlines, PairKerningIsInFontUnits)
{
	const std::string file = DejaVuSans().second;
	FT_Library library = nullptr;
	ASSERT_EQ(FT_Init_FreeType(&library), 0);
	FT_Face face = nullptr;
	ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
	const FT_UInt a = FT_Get_Char_Index(face, 'A');
	const FT_UInt v = FT_Get_Char_Index(face, 'V');
	FT_Vector kern = {0, 0};
	const bool hasKerning = FT_HAS_KERNING(face)
	    && FT_Get_Kerning(face, a, v, FT_KERNING_UNSCALED, &kern) == 0 && kern.x != 0;
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	if (!hasKerning)
		GTEST_SKIP() << "the installed DejaVu Sans has no pair kerning for AV";

	auto width = [this](const char* text, int32_t kerning) {
		K_Mesh mesh;
		InsertTextParams params = Params(text);
		params.Kerning = kerning;
		Add(mesh, params);
		const Extent e = ExtentOf(mesh, 0, mesh.CountPoints());
		return e.maxX - e.minX;
	};
	const float withPair = width("AV", 0);
	// Kerning 100 scales the pair kerning by 1.25 and adds 1024 after the A; kerning read in
	// pixel units would move V by a different amount.
	const float wider = width("AV", 100);
	EXPECT_NEAR(wider - withPair, 1024.0f + 0.25f * static_cast<float>(kern.x), 1.0f);
}

TEST_F(TextOutlines, ExtremeSpacingSettingsStayFinite)
{
	K_Mesh mesh;
	InsertTextParams params = Params("AA\nA");
	params.Kerning = 2147483647;
	params.Leading = -2147483647;
	Add(mesh, params);
	ASSERT_GT(mesh.CountPoints(), 0);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		EXPECT_TRUE(std::isfinite(mesh.Point(i)->fPos.x));
		EXPECT_TRUE(std::isfinite(mesh.Point(i)->fPos.y));
	}
}

TEST_F(TextOutlines, IllegalUtf8AddsNothingAndReportsDone)
{
	static std::vector<std::pair<bool, float>> sReports;
	sReports.clear();
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 1.0f);
	builder.AddText(Params("A\xC3\x28"), 480, 0,
	    [](bool done, float fraction) { sReports.emplace_back(done, fraction); });
	EXPECT_EQ(mesh.CountPoints(), 0);
	EXPECT_EQ(mesh.CountShapes(), 0);
	ASSERT_FALSE(sReports.empty());
	EXPECT_TRUE(sReports.back().first);
	EXPECT_FLOAT_EQ(sReports.back().second, 1.0f);
}

TEST(TextOutlinesWithoutFont, AnUnknownFontAddsNothingAndReportsDone)
{
	static bool sDone = false;
	sDone = false;
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 1.0f);
	InsertTextParams params;
	params.FontName.Set("No Such Face Anywhere");
	params.Text.Set("A");
	builder.AddText(params, 480, 0, [](bool done, float) { sDone = done; });
	EXPECT_TRUE(sDone);
	EXPECT_EQ(mesh.CountPoints(), 0);
}

// A face opened by FreeType on its own, for its glyphs' measures in font units.
class FaceFile {
public:
	explicit FaceFile(const std::string& path)
	{
		if (FT_Init_FreeType(&fLibrary) == 0 && FT_New_Face(fLibrary, path.c_str(), 0, &fFace) != 0)
			fFace = nullptr;
	}
	~FaceFile()
	{
		if (fFace != nullptr)
			FT_Done_Face(fFace);
		if (fLibrary != nullptr)
			FT_Done_FreeType(fLibrary);
	}
	FaceFile(const FaceFile&) = delete;
	FaceFile& operator=(const FaceFile&) = delete;

	FT_Face Face() const { return fFace; }
	float Em() const { return static_cast<float>(fFace->units_per_EM); }
	// The exact box of the glyph's outline; false for a glyph without one.
	bool Box(FT_UInt glyph, FT_BBox& box) const
	{
		if (FT_Load_Glyph(fFace, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0
		    || fFace->glyph->format != FT_GLYPH_FORMAT_OUTLINE
		    || fFace->glyph->outline.n_points < 2)
			return false;
		return FT_Outline_Get_BBox(&fFace->glyph->outline, &box) == 0;
	}

private:
	FT_Library fLibrary = nullptr;
	FT_Face fFace = nullptr;
};

InsertTextParams GlyphParams(const std::string& face, const char* text)
{
	InsertTextParams params;
	params.FontName.Set(face.c_str());
	params.Text.Set(text);
	params.Justification = 1;
	params.Fill = true;
	params.FillCol = {0, 0, 0, 255};
	return params;
}

// The extent of the points of the shape's curves.
Extent ShapeExtent(const K_Mesh& mesh, int32_t index)
{
	Extent e;
	const K_Shape* shape = mesh.Shape(index);
	for (int32_t edge = 0; edge < shape->CountEdges(); edge++) {
		int32_t curveID = 0;
		int32_t segment = 0;
		shape->GetEdge(edge, curveID, segment);
		const K_Curve* curve = mesh.Curve(curveID);
		for (int32_t i = 0; curve != nullptr && i < curve->CountPoints(); i++) {
			const VD_Vector2 p = curve->Point(i)->fPos;
			e.minX = std::min(e.minX, p.x);
			e.maxX = std::max(e.maxX, p.x);
			e.minY = std::min(e.minY, p.y);
			e.maxY = std::max(e.maxY, p.y);
		}
	}
	return e;
}

// Outlines are scaled by the em with 2048 units as the reference: an H takes the same share of
// the em in a face of 1000 units as in one of 2048, and so does the Kerning setting's spacing.
TEST(TextOutlinesByTheEm, GlyphsAndSpacingAreScaledToTheReferenceEm)
{
	const struct {
		const char* file;
		const char* package;
	} faces[] = {{"NotoSans-Regular.ttf", "fonts-noto-core"},
	    {"DejaVuSans.ttf", "fonts-dejavu-core"}, {"LiberationSans-Regular.ttf", "fonts-liberation"}};
	for (const auto& row : faces) {
		SCOPED_TRACE(row.file);
		const auto [face, path] = SystemFace(row.file);
		if (face.empty())
			KOVO_SKIP_MISSING() << row.file << " (" << row.package << ") is not installed";
		FaceFile file(path);
		ASSERT_NE(file.Face(), nullptr);
		FT_BBox box;
		ASSERT_TRUE(file.Box(FT_Get_Char_Index(file.Face(), 'H'), box));
		const float units = 2048.0f / file.Em();

		K_Mesh mesh;
		ShapeBuilder builder(&mesh, 0, 1.0f);
		builder.AddText(GlyphParams(face, "H"), 480, 0, nullptr);
		const Extent e = ExtentOf(mesh, 0, mesh.CountPoints());
		EXPECT_NEAR(e.maxY - e.minY, static_cast<float>(box.yMax - box.yMin) * units, 0.5f);
		EXPECT_NEAR(e.maxX - e.minX, static_cast<float>(box.xMax - box.xMin) * units, 0.5f);

		auto width = [&faceName = face](int32_t kerning) {
			K_Mesh spaced;
			InsertTextParams params = GlyphParams(faceName, "III");
			params.Kerning = kerning;
			ShapeBuilder builder(&spaced, 0, 1.0f);
			builder.AddText(params, 480, 0, nullptr);
			const Extent e = ExtentOf(spaced, 0, spaced.CountPoints());
			return e.maxX - e.minX;
		};
		EXPECT_NEAR(width(100) - width(0), 2.0f * 1024.0f, 2.0f * units);
	}
}

// The glyphs, their order and their places are the ones HarfBuzz's hb-shape gives for a run of
// one script: ligatures and pair kerning, the joined forms of Arabic and Hebrew right to left,
// Devanagari's conjuncts and vowel signs.
TEST(TextOutlinesShaped, GlyphsSitWhereHbShapePutsThem)
{
	const struct {
		const char* file;
		const char* package;
		const char* text;
	} cases[] = {
	    {"DejaVuSans.ttf", "fonts-dejavu-core", "office AVA"},
	    {"DejaVuSans.ttf", "fonts-dejavu-core", "\u05E9\u05DC\u05D5\u05DD \u05D0\u05D1\u05D2"},
	    {"NotoSansArabic-Regular.ttf", "fonts-noto-core",
	        "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
	    {"NotoSansDevanagari-Regular.ttf", "fonts-noto-core",
	        "\u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F \u0939\u093F\u0928\u094D\u0926\u0940"},
	};
	std::string version;
	if (!CommandOutput("hb-shape --version", version))
		KOVO_SKIP_MISSING() << "hb-shape (libharfbuzz-bin) is not installed";
	for (const auto& row : cases) {
		SCOPED_TRACE(row.text);
		const auto [face, path] = SystemFace(row.file);
		if (face.empty())
			KOVO_SKIP_MISSING() << row.file << " (" << row.package << ") is not installed";
		std::string shaped;
		ASSERT_TRUE(CommandOutput("hb-shape --no-glyph-names --output-format=json '" + path
		                              + "' '" + row.text + "'",
		    shaped));
		FaceFile file(path);
		ASSERT_NE(file.Face(), nullptr);
		const float units = 2048.0f / file.Em();

		// Where each glyph with an outline starts, in the display order hb-shape lists them.
		std::vector<float> expected;
		float pen = 0.0f;
		for (size_t at = shaped.find("{\"g\":"); at != std::string::npos;
		     at = shaped.find("{\"g\":", at + 1)) {
			int glyph = 0, cluster = 0, dx = 0, dy = 0, ax = 0, ay = 0;
			ASSERT_EQ(std::sscanf(shaped.c_str() + at,
			              "{\"g\":%d,\"cl\":%d,\"dx\":%d,\"dy\":%d,\"ax\":%d,\"ay\":%d", &glyph,
			              &cluster, &dx, &dy, &ax, &ay),
			    6)
			    << shaped;
			FT_BBox box;
			if (file.Box(FT_UInt(glyph), box))
				expected.push_back((pen + float(dx) + float(box.xMin)) * units);
			pen += float(ax);
		}
		ASSERT_GT(expected.size(), 2u) << shaped;

		K_Mesh mesh;
		ShapeBuilder builder(&mesh, 0, 1.0f);
		builder.AddText(GlyphParams(face, row.text), 480, 0, nullptr);
		ASSERT_EQ(static_cast<size_t>(mesh.CountShapes()), expected.size()) << shaped;
		const float origin = ShapeExtent(mesh, 0).minX - expected[0];
		for (size_t i = 0; i < expected.size(); i++) {
			SCOPED_TRACE(i);
			EXPECT_NEAR(ShapeExtent(mesh, int32_t(i)).minX - origin, expected[i], 8.0f);
		}
	}
}

} // namespace
