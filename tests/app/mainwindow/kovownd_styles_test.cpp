// Style documents: the preview's grid and pixels, export and import through the main window.
#include "mainwindow/stylethumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kovownd_command_fixture.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_platform/process/vdp_process.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_base/foundation/vd_path.h"

namespace {

const rgb_color kPalette[] = {{255, 0, 0, 255}, {0, 160, 0, 255}, {0, 0, 255, 255},
    {255, 200, 0, 255}, {0, 200, 200, 255}, {200, 0, 200, 255}};

class StyleDocumentTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		SetStyleThumbnailTemplate(VD_Path(KOVO_SHIPPED_RESOURCES "/KovoFiles/style_thumb.zlto"));
	}
	void TearDown() override
	{
		SetStyleThumbnailTemplate(VD_Path());
		KovoWndCommandFixture::TearDown();
	}
	// A new document with count styles named "S0", "S1", ... filled from the palette.
	KovoDoc* DocumentWithStyles(int32_t count)
	{
		Command(3110);
		KovoDoc* document = fMain->CurrentDocument();
		for (int32_t i = 0; i < count; i++) {
			auto style = std::make_unique<K_Style>();
			style->fName = VD_String("S%d", i);
			style->fFillCol.SetValue(0, kPalette[i % 6]);
			document->AddStyle(std::move(style));
		}
		document->ClearDirty();
		return document;
	}
	static std::vector<std::string> Names(const KovoDoc* document)
	{
		std::vector<std::string> names;
		std::unique_ptr<VD_StringList> list = StyleNameList(document);
		for (int32_t i = 0; list != nullptr && i < list->Count(); i++)
			names.emplace_back(list->StringAt(i));
		return names;
	}
	// The pixel at x, y as red, green, blue, alpha.
	static rgb_color PixelAt(VD_BaseImage& image, int32_t x, int32_t y)
	{
		VD_PixelBuffer* buffer = image.Buffer();
		buffer->EnsureRowBytes();
		const uint32_t value
		    = reinterpret_cast<const uint32_t*>(buffer->data + ptrdiff_t(y) * buffer->rowBytes)[x];
		return rgb_color {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value),
		    uint8_t(value >> 24)};
	}
	// Whether any pixel of the square is not clear.
	static bool Painted(VD_BaseImage& image, int32_t left, int32_t top, int32_t side)
	{
		for (int32_t y = top; y < top + side && y < image.Height(); y++) {
			for (int32_t x = left; x < left + side && x < image.Width(); x++) {
				if (PixelAt(image, x, y).a != 0)
					return true;
			}
		}
		return false;
	}
};

TEST(StyleThumbnailGrid, FollowsTheCellTable)
{
	struct Case {
		int32_t styles;
		int32_t cells, columns, cell, width, height, offset;
	};
	for (const Case& c : {Case {0, 0, 1, 400, 400, 400, 0}, Case {1, 1, 1, 400, 400, 400, 0},
	         Case {2, 2, 2, 200, 400, 200, 0}, Case {3, 3, 2, 200, 400, 400, 100},
	         Case {4, 4, 2, 200, 400, 400, 0}, Case {5, 5, 3, 133, 399, 266, 66},
	         Case {6, 6, 3, 133, 399, 266, 0}, Case {7, 7, 4, 100, 400, 200, 50},
	         Case {8, 8, 4, 100, 400, 200, 0}, Case {12, 7, 4, 100, 400, 200, 0}}) {
		SCOPED_TRACE(c.styles);
		const StyleThumbnailGrid grid = StyleThumbnailGridFor(c.styles);
		EXPECT_EQ(grid.cells, c.cells);
		EXPECT_EQ(grid.columns, c.columns);
		EXPECT_EQ(grid.cellSize, c.cell);
		EXPECT_EQ(grid.width, c.width);
		EXPECT_EQ(grid.height, c.height);
		EXPECT_EQ(grid.offset, c.offset);
	}
}

TEST_F(StyleDocumentTest, ThreeStylesFillTwoCellsAndOneCentredBelow)
{
	KovoDoc* document = DocumentWithStyles(3);
	std::unique_ptr<VD_BaseImage> preview = BuildStyleThumbnail(fMain, document);
	ASSERT_NE(preview, nullptr);
	EXPECT_EQ(preview->Width(), 400);
	EXPECT_EQ(preview->Height(), 400);
	EXPECT_TRUE(Painted(*preview, 0, 0, 200));
	EXPECT_TRUE(Painted(*preview, 200, 0, 200));
	// The third cell starts at the offset of 100: its left quarter and right quarter stay clear.
	EXPECT_TRUE(Painted(*preview, 100, 200, 200));
	EXPECT_FALSE(Painted(*preview, 0, 200, 90));
	EXPECT_FALSE(Painted(*preview, 310, 200, 90));
	// The sample is painted with each style's own fill.
	const rgb_color centre = PixelAt(*preview, 100, 100);
	EXPECT_GT(centre.r, 200);
	EXPECT_LT(centre.g, 60);
	const rgb_color second = PixelAt(*preview, 300, 100);
	EXPECT_GT(second.g, 100);
	EXPECT_LT(second.r, 60);
}

TEST_F(StyleDocumentTest, TwelveStylesShowSevenAndTheCount)
{
	KovoDoc* document = DocumentWithStyles(12);
	std::unique_ptr<VD_BaseImage> preview = BuildStyleThumbnail(fMain, document);
	ASSERT_NE(preview, nullptr);
	EXPECT_EQ(preview->Width(), 400);
	EXPECT_EQ(preview->Height(), 200);
	for (int32_t cell = 0; cell < 7; cell++)
		EXPECT_TRUE(Painted(*preview, (cell % 4) * 100, (cell / 4) * 100, 100)) << cell;
	// The eighth cell holds the opaque red box with the yellow count inside.
	int32_t red = 0;
	int32_t yellow = 0;
	for (int32_t y = 100; y < 200; y++) {
		for (int32_t x = 300; x < 400; x++) {
			const rgb_color pixel = PixelAt(*preview, x, y);
			red += pixel.r == 255 && pixel.g == 0 && pixel.b == 0 && pixel.a == 255;
			yellow += pixel.r > 200 && pixel.g > 200 && pixel.b < 60 && pixel.a == 255;
		}
	}
	EXPECT_GT(red, 200);
	EXPECT_GT(yellow, 10);
}

TEST_F(StyleDocumentTest, NoStylesGiveAPlainGreyPreview)
{
	KovoDoc* document = DocumentWithStyles(0);
	std::unique_ptr<VD_BaseImage> preview = BuildStyleThumbnail(fMain, document);
	ASSERT_NE(preview, nullptr);
	EXPECT_EQ(preview->Width(), 400);
	EXPECT_EQ(preview->Height(), 400);
	const rgb_color pixel = PixelAt(*preview, 200, 399);
	EXPECT_EQ(pixel.r, 207);
	EXPECT_EQ(pixel.a, 255);
	// Without the template there is no preview for styles.
	SetStyleThumbnailTemplate(VD_Path(fFolder.File("missing.zlto").c_str()));
	KovoDoc* styled = DocumentWithStyles(2);
	EXPECT_EQ(BuildStyleThumbnail(fMain, styled), nullptr);
}

TEST_F(StyleDocumentTest, ExportThenImportRestoresTheOrderAndKeepsKnownStyles)
{
	KovoDoc* source = DocumentWithStyles(4);
	const std::string target = fFolder.File("Shapes");
	fMain->ExportStylesDocument(source, target.c_str(), false, true);
	Pump();
	const std::string written = fFolder.File("Shapes.kovostyle");
	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(written.c_str());
	ASSERT_FALSE(loaded->LoadFailed());
	EXPECT_EQ(Names(loaded.get()), (std::vector<std::string> {"S3", "S2", "S1", "S0"}));

	// Into an empty document the source order comes back.
	KovoDoc* empty = DocumentWithStyles(0);
	Command(3154, written);
	EXPECT_EQ(Names(empty), (std::vector<std::string> {"S0", "S1", "S2", "S3"}));
	EXPECT_TRUE(empty->IsModified());
	EXPECT_STRNE(empty->StyleByID(0)->fUUID.Buffer(), "");
	EXPECT_STREQ(empty->StyleByID(0)->fUUID.Buffer(), source->StyleByID(0)->fUUID.Buffer());
	EXPECT_NE(empty->StyleByID(0), source->StyleByID(0));

	// Again: every style is known by its uuid, nothing is added and nothing changes.
	empty->ClearDirty();
	Command(3154, written);
	EXPECT_EQ(empty->CountStyles(), 4);
	EXPECT_FALSE(empty->IsModified());

	// A target without the extension that exists asks first; Cancel leaves the file alone.
	const std::string before = FileText(written);
	source->StyleByID(0)->fName = "Renamed";
	AnswerAlerts({1});
	fMain->ExportStylesDocument(source, target.c_str(), false, true);
	Pump();
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0].rfind("Shapes.kovostyle already exists!", 0), 0u) << fAlerts[0];
	EXPECT_EQ(FileText(written), before);
}

// Opening a style document adds its styles to the current document after asking; an export
// profile starts the exporter on it.
TEST_F(StyleDocumentTest, OpeningAStyleDocumentOrAnExportProfileActsOnIt)
{
	KovoDoc* source = DocumentWithStyles(2);
	const std::string written = fFolder.File("look.kovostyle");
	fMain->ExportStylesDocument(source, written.c_str(), false, true);
	Pump();
	KovoDoc* target = DocumentWithStyles(0);
	AnswerAlerts({0});
	fMain->OpenFile(written.c_str(), false);
	Pump();
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0].rfind("Import styles from 'look.kovostyle' ?", 0), 0u) << fAlerts[0];
	EXPECT_EQ(fMain->CurrentDocument(), target);
	std::vector<std::string> names = Names(target);
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string> {"S0", "S1"}));

	std::vector<std::vector<std::string>> started;
	vdp::SetProgramStarter([&started](const std::vector<std::string>& argv) {
		started.push_back(argv);
		return true;
	});
	const std::string profile = fFolder.Write("movie.kovoexport", "{}");
	const int32_t documents = fMain->CountDocuments();
	fMain->OpenFile(profile.c_str(), false);
	vdp::SetProgramStarter({});
	ASSERT_EQ(started.size(), 1u);
	EXPECT_EQ(started[0], (std::vector<std::string> {GetApplicationPath().Buffer(), "-exporter", profile}));
	EXPECT_EQ(fMain->CountDocuments(), documents);
}

TEST_F(StyleDocumentTest, RefusalsAlertAndChangeNothing)
{
	// Export Styles without a document only beeps.
	const uint32_t beeps = vdp::BeepCount();
	Command(3153, fFolder.File("x.kovostyle"));
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);

	// Importing with no document open, and from a file that is not there.
	KovoDoc* source = DocumentWithStyles(2);
	const std::string written = fFolder.File("two.kovostyle");
	fMain->ExportStylesDocument(source, written.c_str(), false, true);
	Pump();
	Command(3112);
	AnswerAlerts({0, 0});
	fMain->ImportStylesFromFile(written.c_str(), false);
	fMain->ImportStylesFromFile(fFolder.File("absent.kovostyle").c_str(), false);
	Pump();
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_NE(fAlerts[0].find("'two.kovostyle' cannot be imported"), std::string::npos)
	    << fAlerts[0];
	EXPECT_EQ(fAlerts[1].rfind("The file does not exist.", 0), 0u) << fAlerts[1];

	// A document without styles has none to export.
	KovoDoc* plain = DocumentWithStyles(0);
	AnswerAlerts({0});
	fMain->ExportStylesDocument(plain, fFolder.File("none.kovostyle").c_str(), false, true);
	Pump();
	ASSERT_EQ(fAlerts.size(), 3u);
	EXPECT_EQ(fAlerts[2].rfind("There are no styles available to export.", 0), 0u);
	EXPECT_FALSE(VD_Path(fFolder.File("none.kovostyle").c_str()).Exists());
}

TEST_F(StyleDocumentTest, ExportSelectedOnlyTakesTheStylesOfTheSelectedLayer)
{
	KovoDoc* source = DocumentWithStyles(3);
	// Nothing on the selected layer uses a style: the document holds none.
	const std::string written = fFolder.File("selected.kovostyle");
	fMain->ExportStylesDocument(source, written.c_str(), true, false);
	Pump();
	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(written.c_str());
	ASSERT_FALSE(loaded->LoadFailed());
	EXPECT_EQ(loaded->CountStyles(), 0);
}

} // namespace
