#include "lib_kovo/import/epsimport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/shapebuilder.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

// Records the alerts instead of showing them.
class AlertRecorder {
public:
	AlertRecorder()
	{
		sAlerts.clear();
		fPrevious = SetEpsAlertPresenter(&AlertRecorder::_Present);
	}
	~AlertRecorder() { SetEpsAlertPresenter(fPrevious); }
	AlertRecorder(const AlertRecorder&) = delete;
	AlertRecorder& operator=(const AlertRecorder&) = delete;

	const std::vector<EpsAlert>& Alerts() const { return sAlerts; }
	static std::string sLastMessage;

private:
	static void _Present(EpsAlert alert, const char* message, const char*, const char*)
	{
		sAlerts.push_back(alert);
		sLastMessage = message;
	}
	static std::vector<EpsAlert> sAlerts;
	EpsAlertPresenter fPrevious = nullptr;
};
std::vector<EpsAlert> AlertRecorder::sAlerts;
std::string AlertRecorder::sLastMessage;

void EpsImport(const std::string& eps, K_Mesh& mesh, int32_t height = 480, bool noLimit = false)
{
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(eps.data(), static_cast<int32_t>(eps.size())), 0);
	ShapeBuilder builder(&mesh, 0, 1.0f);
	ImportIllustratorEPS(builder, stream, height, nullptr, noLimit);
}

uint32_t EpsRgb(const AnimColor& channel)
{
	const VD_ColorVector c = channel.GetValue(0);
	auto byte = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
	return byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

const char* const kTriangle = "0 0 m\n10 0 l\n10 10 l\n";

TEST(EpsReadStatement, SplitsOperandsAndOperatorsAndKeepsCommentLines)
{
	const std::string text = "%!PS-Adobe-3.0 EPSF\r\n0 0 0 1 k\n  1 2 m 3 4 L\n(a b) show\n*u\n";
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(text.data(), static_cast<int32_t>(text.size())), 0);
	std::vector<std::string> statements;
	std::string statement;
	while (EpsReadStatement(stream, statement)) {
		if (!statement.empty())
			statements.push_back(statement);
	}
	const std::vector<std::string> expected
	    = {"%!PS-Adobe-3.0 EPSF", "0 0 0 1 k", "1 2 m", "3 4 L", "(a b) show", "*u"};
	EXPECT_EQ(statements, expected);
}

TEST(ImportIllustratorEPS, Table)
{
	using Check = std::function<void(K_Mesh&)>;
	const struct {
		const char* name;
		std::string eps;
		Check check;
	} cases[] = {
	    {"k without process colours: white", std::string("0 0 0 1 k\n") + kTriangle + "f\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_EQ(EpsRgb(mesh.Shape(0)->fMyStyle.fFillCol), 0xFFFFFFu);
		        EXPECT_TRUE(mesh.Shape(0)->fHasFill);
		        EXPECT_FALSE(mesh.Shape(0)->fHasOutline);
	        }},
	    {"k in black-only mode",
	        std::string("%%DocumentProcessColors: Black\n0 0 0 1 k\n") + kTriangle + "f\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_EQ(EpsRgb(mesh.Shape(0)->fMyStyle.fFillCol), 0u);
	        }},
	    {"k in CMYK mode",
	        std::string("%%DocumentProcessColors: Cyan Magenta Yellow Black\n0 0 0 1 k\n0 1 1 0 K\n")
	            + kTriangle + "b\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_EQ(EpsRgb(mesh.Shape(0)->fMyStyle.fFillCol), 0u);
		        EXPECT_EQ(EpsRgb(mesh.Shape(0)->fMyStyle.fLineCol), 0xFF0000u);
		        EXPECT_TRUE(mesh.Shape(0)->fHasOutline);
	        }},
	    {"K sets the stroke, k the fill", std::string("0 0 0 1 K\n1 0 1 0 k\n") + kTriangle + "b\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_EQ(EpsRgb(mesh.Shape(0)->fMyStyle.fLineCol), 0xFFFFFFu);
		        EXPECT_EQ(EpsRgb(mesh.Shape(0)->fMyStyle.fFillCol), 0x00FF00u);
	        }},
	    {"Xa fills, XA strokes", std::string("1 0 0 Xa\n0 0 1 XA\n") + kTriangle + "b\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_EQ(EpsRgb(mesh.Shape(0)->fMyStyle.fFillCol), 0xFF0000u);
		        EXPECT_EQ(EpsRgb(mesh.Shape(0)->fMyStyle.fLineCol), 0x0000FFu);
	        }},
	    {"the bounding box scales line widths",
	        std::string("%%BoundingBox: 0 0 612 791\n2 w\n") + kTriangle + "S\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_FLOAT_EQ(mesh.Shape(0)->fMyStyle.fLineWidth, 2.0f / 792.0f);
		        EXPECT_FALSE(mesh.Shape(0)->fHasFill);
		        EXPECT_TRUE(mesh.Shape(0)->fHasOutline);
		        ASSERT_EQ(mesh.CountCurves(), 1);
		        EXPECT_FALSE(mesh.Curve(0)->fClosed);
		        EXPECT_EQ(mesh.Shape(0)->CountEdges(), 2);
	        }},
	    {"a filled path is closed", std::string(kTriangle) + "f\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        ASSERT_EQ(mesh.CountCurves(), 1);
		        EXPECT_TRUE(mesh.Curve(0)->fClosed);
		        EXPECT_EQ(mesh.Shape(0)->CountEdges(), 3);
	        }},
	    {"a compound path is one shape",
	        "*u\n0 0 m\n10 0 l\n10 10 l\nf\n20 20 m\n30 20 l\n30 30 l\nf\n*U\n0 0 m\n5 0 l\n5 5 l\nf\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 2);
		        EXPECT_EQ(mesh.Shape(0)->CountEdges(), 6);
		        EXPECT_EQ(mesh.Shape(1)->CountEdges(), 3);
	        }},
	    {"prolog and setup paths are skipped",
	        std::string("%%BeginProlog\n") + kTriangle + "f\n%%EndProlog\n%%BeginSetup\n" + kTriangle
	            + "f\n%%EndSetup\n20 20 m\n30 20 l\n30 30 l\nf\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        ASSERT_EQ(mesh.CountPoints(), 3);
		        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.x, 20.0f);
	        }},
	    {"rlineto is relative", "10 20 moveto\n5 0 rlineto\n0 5 rlineto\n1 setgray\nfill\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountPoints(), 3);
		        EXPECT_FLOAT_EQ(mesh.Point(1)->fPos.x, 15.0f);
		        EXPECT_FLOAT_EQ(mesh.Point(1)->fPos.y, 20.0f);
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_EQ(EpsRgb(mesh.Shape(0)->fMyStyle.fFillCol), 0xFFFFFFu);
	        }},
	    {"a miter limit reads as a move that the next move replaces", "4 M\n0 0 m\n10 0 l\nS\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountPoints(), 2);
		        EXPECT_FLOAT_EQ(mesh.Point(0)->fPos.x, 0.0f);
	        }},
	    {"guides ended with N join the next painted shape",
	        "0 0 m\n10 0 l\nN\n20 20 m\n30 20 l\n30 30 l\nf\n",
	        [](K_Mesh& mesh) {
		        ASSERT_EQ(mesh.CountShapes(), 1);
		        EXPECT_EQ(mesh.CountCurves(), 2);
		        EXPECT_EQ(mesh.Shape(0)->CountEdges(), 4);
	        }},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		AlertRecorder alerts;
		K_Mesh mesh;
		EpsImport(c.eps, mesh);
		c.check(mesh);
		EXPECT_TRUE(alerts.Alerts().empty());
	}
}

TEST(ImportIllustratorEPS, PdfIsRefusedThroughThePresenter)
{
	AlertRecorder alerts;
	K_Mesh mesh;
	EpsImport(std::string("%PDF-1.4\n") + kTriangle + "f\n", mesh);
	EXPECT_EQ(mesh.CountPoints(), 0);
	ASSERT_EQ(alerts.Alerts().size(), 1u);
	EXPECT_EQ(alerts.Alerts()[0], EpsAlert::kTooNew);
	EXPECT_EQ(AlertRecorder::sLastMessage, "This file can't be imported.");
}

TEST(ImportIllustratorEPS, TooManyPointsStopUnlessLifted)
{
	std::string eps = "0 0 m\n";
	for (int32_t i = 1; i <= kMaxEpsPoints + 50; i++)
		eps += std::to_string(i) + " " + std::to_string(i % 7) + " l\n";
	eps += "S\n";
	{
		AlertRecorder alerts;
		K_Mesh mesh;
		EpsImport(eps, mesh);
		ASSERT_EQ(alerts.Alerts().size(), 1u);
		EXPECT_EQ(alerts.Alerts()[0], EpsAlert::kTooBig);
		EXPECT_EQ(mesh.CountPoints(), kMaxEpsPoints + 1);
		EXPECT_EQ(mesh.CountShapes(), 0);
	}
	{
		AlertRecorder alerts;
		K_Mesh mesh;
		EpsImport(eps, mesh, 480, true);
		EXPECT_TRUE(alerts.Alerts().empty());
		EXPECT_EQ(mesh.CountPoints(), kMaxEpsPoints + 51);
		EXPECT_EQ(mesh.CountShapes(), 1);
	}
}

// Real tracer output: two black discs traced by the potrace program.
TEST(ImportIllustratorEPS, TracedDiscsBecomeFilledShapesOfTheirSize)
{
	const std::filesystem::path folder
	    = std::filesystem::temp_directory_path() / ("kovo_eps_" + std::to_string(::getpid()));
	std::filesystem::create_directories(folder);
	const int32_t width = 60;
	const int32_t height = 30;
	struct Disc {
		float cx, cy, r;
	};
	const Disc discs[2] = {{14.5f, 14.5f, 9.0f}, {44.5f, 12.5f, 7.0f}};
	{
		std::ofstream pbm(folder / "discs.pbm");
		pbm << "P1\n" << width << " " << height << "\n";
		for (int32_t y = 0; y < height; y++) {
			for (int32_t x = 0; x < width; x++) {
				bool black = false;
				for (const Disc& d : discs)
					black = black || (x - d.cx) * (x - d.cx) + (y - d.cy) * (y - d.cy) <= d.r * d.r;
				pbm << (black ? '1' : '0');
			}
			pbm << "\n";
		}
	}
	const std::string command = "potrace -e -c -q -u 1 -o '" + (folder / "discs.eps").string()
	    + "' '" + (folder / "discs.pbm").string() + "'";
	ASSERT_EQ(std::system(command.c_str()), 0) << command;

	VD_FileStream stream;
	ASSERT_EQ(stream.Open((folder / "discs.eps").string().c_str(), "rb"), 0);
	K_Mesh mesh;
	ShapeBuilder builder(&mesh, 0, 1.0f);
	AlertRecorder alerts;
	ImportIllustratorEPS(builder, stream, height, nullptr, true);
	(void)stream.Close();
	std::filesystem::remove_all(folder);

	ASSERT_EQ(mesh.CountShapes(), 2);
	mesh.SetCurFrame(0);
	for (int32_t i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		K_Shape* shape = mesh.Shape(i);
		EXPECT_TRUE(shape->fHasFill);
		EXPECT_EQ(EpsRgb(shape->fMyStyle.fFillCol), 0u);
		VD_Vector2 low, high;
		shape->ShapeBounds(low, high);
		// Pixel rows count down from the top; PostScript y counts up from the bottom.
		const Disc& d = discs[i];
		EXPECT_NEAR(low.x, d.cx - d.r, 1.0f);
		EXPECT_NEAR(high.x, d.cx + d.r + 1.0f, 1.0f);
		EXPECT_NEAR(low.y, height - (d.cy + d.r + 1.0f), 1.0f);
		EXPECT_NEAR(high.y, height - (d.cy - d.r), 1.0f);
	}
}

} // namespace
