#include "lib_kovo/import/svgimport.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/genericprogress.h"
#include "lib_kovo/import/shapebuilder.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

// Imports the text into the mesh with a document one pixel high, so that line widths read as
// the pixels the file gave.
void Import(const std::string& svg, K_Mesh& mesh, int32_t height = 1)
{
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(svg.data(), static_cast<int32_t>(svg.size())), 0);
	ShapeBuilder builder(&mesh, 0, 1.0f);
	ImportSVG(builder, stream, height);
}

std::string Svg(const std::string& body)
{
	return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">\n" + body
	    + "\n</svg>\n";
}

uint32_t Rgb(const AnimColor& channel)
{
	const VD_ColorVector c = channel.GetValue(0);
	auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
	return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

uint32_t AlphaByte(const AnimColor& channel)
{
	return static_cast<uint32_t>(channel.GetValue(0).a * 255.0f + 0.5f);
}

TEST(SvgParseColor, Table)
{
	const struct {
		const char* text;
		uint32_t rgb;
	} cases[] = {
	    {"#fff", 0x000FFF}, // taken as it stands, not expanded
	    {"#FF8000", 0xFF8000},
	    {"  #00ff00", 0x00FF00},
	    {"#123456789abcdef0123", 0x123456}, // a long run stops at six digits
	    {"#", 0},
	    {"rgb(300,-5,128)", 0xFF0080},
	    {"RGB( 1, 2, 3 )", 0x010203},
	    {"rgb(50%, 0, 0)", 0x320000}, // percent signs are not read
	    {"url(#g1)", 0xFFFFFF},
	    {"red", 0xFF0000},
	    {"CornflowerBlue", 0x6495ED},
	    {"grey", 0x808080},
	    {"lightgoldenrodyellow", 0xFAFAD2},
	    {"yellowgreen", 0x9ACD32},
	    {"no such colour", 0},
	};
	for (const auto& c : cases)
		EXPECT_EQ(SvgParseColor(c.text), c.rgb) << c.text;
}

TEST(ImportSVG, Table)
{
	using Check = std::function<void(K_Mesh&)>;
	const struct {
		const char* name;
		std::string svg;
		Check check;
	} cases[] = {
	    {"a short fill colour is not expanded", Svg("<rect width=\"10\" height=\"5\" fill=\"#fff\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_EQ(Rgb(mesh.Shape(0)->fMyStyle.fFillCol), 0x000FFFu);
		        EXPECT_TRUE(mesh.Shape(0)->fHasFill);
		        EXPECT_FALSE(mesh.Shape(0)->fHasOutline);
	        }},
	    {"rgb parts are clamped",
	        Svg("<rect width=\"10\" height=\"5\" style=\"fill: rgb(300,-5,128); stroke:blue\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_EQ(Rgb(mesh.Shape(0)->fMyStyle.fFillCol), 0xFF0080u);
		        EXPECT_EQ(Rgb(mesh.Shape(0)->fMyStyle.fLineCol), 0x0000FFu);
		        EXPECT_TRUE(mesh.Shape(0)->fHasOutline);
	        }},
	    {"stroke width units",
	        Svg("<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"0\" stroke=\"red\" stroke-width=\"2mm\"/>"
	            "<line x1=\"0\" y1=\"1\" x2=\"5\" y2=\"1\" stroke=\"red\" stroke-width=\"2px\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 2);
		        EXPECT_NEAR(mesh.Shape(0)->fMyStyle.fLineWidth, 7.086614f, 1e-5f);
		        EXPECT_FLOAT_EQ(mesh.Shape(1)->fMyStyle.fLineWidth, 2.0f);
		        EXPECT_FALSE(mesh.Shape(0)->fHasFill);
	        }},
	    {"rect with y turned up", Svg("<rect x=\"1\" y=\"2\" width=\"10\" height=\"5\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountPoints(), 4);
		        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.x, 1.0f);
		        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.y, -2.0f);
		        EXPECT_FLOAT_EQ(mesh.Point(2)->fPos.x, 11.0f);
		        EXPECT_FLOAT_EQ(mesh.Point(2)->fPos.y, -7.0f);
		        EXPECT_TRUE(mesh.Curve(0)->fClosed);
	        }},
	    {"a rect of no height makes nothing", Svg("<rect width=\"10\" height=\"0\"/>"),
	        [](K_Mesh& mesh) { EXPECT_EQ(mesh.CountPoints(), 0); }},
	    {"translate with one number", Svg("<rect transform=\"translate(10)\" width=\"1\" height=\"1\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountPoints(), 4);
		        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.x, 10.0f);
		        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.y, 0.0f);
	        }},
	    {"a five-number matrix is ignored",
	        Svg("<g transform=\"matrix(1 0 0 1 5)\"><rect x=\"1\" width=\"1\" height=\"1\"/></g>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountPoints(), 4);
		        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.x, 1.0f);
	        }},
	    {"rotate about a point and scale compose from the group inwards",
	        Svg("<g transform=\"rotate(90 5 5)\"><rect transform=\"scale(2)\" x=\"1\" y=\"0\" "
	            "width=\"1\" height=\"1\"/></g>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountPoints(), 4);
		        // (1, 0) scaled to (2, 0), turned about (5, 5) to (10, 2), y up.
		        EXPECT_NEAR(mesh.Point(0)->fPos.x, 10.0f, 1e-4f);
		        EXPECT_NEAR(mesh.Point(0)->fPos.y, -2.0f, 1e-4f);
	        }},
	    {"path of implicit line pairs closes into one curve",
	        Svg("<path d=\"M0 0 10 0 10 10 z\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountCurves(), 1);
		        EXPECT_TRUE(mesh.Curve(0)->fClosed);
		        EXPECT_EQ(mesh.Curve(0)->CountPoints(), 3);
		        EXPECT_EQ(mesh.CountShapes(), 1);
	        }},
	    {"an unclosed filled path is closed without an outline on the closing segment",
	        Svg("<path stroke=\"black\" d=\"M0 0 L10 0 L10 10\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountCurves(), 1);
		        const K_Curve* curve = mesh.Curve(0);
		        EXPECT_TRUE(curve->fClosed);
		        ASSERT_EQ(curve->CountSegments(), 3);
		        EXPECT_TRUE(curve->IsSegmentOn(0));
		        EXPECT_FALSE(curve->IsSegmentOn(2));
	        }},
	    {"a second move replaces a lone point", Svg("<path fill=\"none\" d=\"M0 0 M10 10 L20 20\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountCurves(), 1);
		        ASSERT_EQ(mesh.CountPoints(), 2);
		        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.x, 10.0f);
		        EXPECT_FLOAT_EQ(mesh.Point(1)->fPos.y, -20.0f);
		        EXPECT_FALSE(mesh.Curve(0)->fClosed);
	        }},
	    {"a smooth quadratic reflects its start", Svg("<path fill=\"none\" d=\"M5 5 t10 10\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountPoints(), 2);
		        EXPECT_FLOAT_EQ(mesh.Point(1)->fPos.x, 15.0f);
		        EXPECT_FLOAT_EQ(mesh.Point(1)->fPos.y, -15.0f);
	        }},
	    {"a half arc is eight points", Svg("<path fill=\"none\" d=\"M0 0 A5 5 0 0 1 10 0\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountPoints(), 9);
		        // Sweep set, y down in the file: the arc passes above the chord there, below
		        // it once y is turned up.
		        EXPECT_NEAR(mesh.Point(4)->fPos.x, 5.0f, 1e-4f);
		        EXPECT_NEAR(std::fabs(mesh.Point(4)->fPos.y), 5.0f, 1e-4f);
		        EXPECT_NEAR(mesh.Point(8)->fPos.x, 10.0f, 1e-6f);
	        }},
	    {"an arc too large to compute leaves only finite points",
	        Svg("<path fill=\"none\" d=\"M0 0 A3e38 3e38 0 1 1 3e38 -3e38\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_GE(mesh.CountPoints(), 2);
		        for (int32_t i = 0; i < mesh.CountPoints(); i++) {
			        EXPECT_TRUE(std::isfinite(mesh.Point(i)->fPos.x));
			        EXPECT_TRUE(std::isfinite(mesh.Point(i)->fPos.y));
		        }
	        }},
	    {"entities become named styles; the first is swallowed by the document type",
	        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n<!ENTITY st0 \"fill:#00FF00;\">\n"
	        "<!ENTITY st1 \"fill:#FF0000;stroke-width:3;\">\n]>\n<svg>\n"
	        "<path style=\"&st1;\" d=\"M0 0 L10 0 L10 10 z\"/>\n"
	        "<path style=\"&st0;\" d=\"M0 0 L10 0 L10 10 z\"/>\n</svg>\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 2);
		        EXPECT_EQ(Rgb(mesh.Shape(0)->fMyStyle.fFillCol), 0xFF0000u);
		        // No stroke colour declared: outlined, in black.
		        EXPECT_TRUE(mesh.Shape(0)->fHasOutline);
		        EXPECT_EQ(Rgb(mesh.Shape(0)->fMyStyle.fLineCol), 0u);
		        EXPECT_FLOAT_EQ(mesh.Shape(0)->fMyStyle.fLineWidth, 3.0f);
		        // st0 was never declared: the defaults stay.
		        EXPECT_EQ(Rgb(mesh.Shape(1)->fMyStyle.fFillCol), 0u);
		        EXPECT_FALSE(mesh.Shape(1)->fHasOutline);
	        }},
	    {"opacity multiplies through groups",
	        Svg("<g opacity=\"0.5\"><rect opacity=\"0.5\" stroke=\"red\" width=\"4\" height=\"4\"/>"
	            "</g><rect width=\"4\" height=\"4\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 2);
		        EXPECT_EQ(AlphaByte(mesh.Shape(0)->fMyStyle.fFillCol), 64u);
		        EXPECT_EQ(AlphaByte(mesh.Shape(0)->fMyStyle.fLineCol), 64u);
		        EXPECT_EQ(AlphaByte(mesh.Shape(1)->fMyStyle.fFillCol), 255u);
	        }},
	    {"nothing inside defs is imported and its groups leave the depth alone",
	        Svg("<g fill=\"red\"><defs><g><rect width=\"4\" height=\"4\"/></g></defs>"
	            "<rect width=\"4\" height=\"4\"/></g><rect width=\"4\" height=\"4\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 2);
		        EXPECT_EQ(Rgb(mesh.Shape(0)->fMyStyle.fFillCol), 0xFF0000u);
		        EXPECT_EQ(Rgb(mesh.Shape(1)->fMyStyle.fFillCol), 0u);
	        }},
	    {"circle of four exact cubics", Svg("<circle cx=\"10\" cy=\"10\" r=\"5\" fill=\"blue\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountCurves(), 1);
		        EXPECT_EQ(mesh.Curve(0)->CountPoints(), 4);
		        EXPECT_TRUE(mesh.Curve(0)->fClosed);
		        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.y, -15.0f);
	        }},
	    {"values in single quotes, and apostrophes inside double quotes",
	        Svg("<rect x='1' y='2' width='10' height='5' fill='#00ff00'/>"
	            "<rect width=\"4\" height=\"4\" style=\"font-family:'Sans'; fill:red\"/>"),
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 2);
		        EXPECT_FLOAT_EQ(mesh.Point(2)->fPos.x, 11.0f);
		        EXPECT_EQ(Rgb(mesh.Shape(0)->fMyStyle.fFillCol), 0x00FF00u);
		        EXPECT_EQ(Rgb(mesh.Shape(1)->fMyStyle.fFillCol), 0xFF0000u);
	        }},
	    {"fewer than eight bytes import nothing", "<rect/>",
	        [](K_Mesh& mesh) { EXPECT_EQ(mesh.CountPoints(), 0); }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		K_Mesh mesh;
		Import(c.svg, mesh);
		c.check(mesh);
	}
}

TEST(ImportSVG, ReportsProgressInSteps)
{
	static int32_t sReports = 0;
	sReports = 0;
	const GenericProgressHook previous
	    = SetGenericProgressHook([](bool done, float fraction) { sReports++; });
	std::string body;
	for (int32_t i = 0; i < 200; i++)
		body += "<rect x=\"" + std::to_string(i) + "\" width=\"1\" height=\"1\"/>\n";
	K_Mesh mesh;
	Import(Svg(body), mesh);
	SetGenericProgressHook(previous);
	EXPECT_EQ(mesh.CountShapes(), 200);
	EXPECT_GE(sReports, 40);
	EXPECT_LE(sReports, 51);
}

} // namespace
