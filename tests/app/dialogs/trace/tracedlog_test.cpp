// The Trace Image dialog: the preview's preparation per mode and what the widgets show, and
// whole traces of an image layer's picture with Debian's potrace, with the program's own tracer
// and with a potrace that fails.
#include "dialogs/trace/tracedlog.h"
#include "support/skip_missing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "app_test_util.h"
#include "dialogs/trace/tracepreprocessor.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayerdialogs.h"
#include "mainlayer/tracesettings.h"
#include "samplescene.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

std::vector<std::string> sTraceDlogAlerts;
std::string sTraceDlogProgram;

int32_t TraceDlogTestAlert(VD_View*, int32_t, const char* message, const char* informative,
    const char*, const char*, const char*, const char*)
{
	sTraceDlogAlerts.push_back(std::string(message != nullptr ? message : "") + " / "
	    + (informative != nullptr ? informative : ""));
	return 0;
}

VD_Path TraceDlogTestLookup()
{
	return VD_Path(sTraceDlogProgram.c_str());
}

uint32_t& TraceDlogPixel(VD_PixelBuffer& buffer, int32_t x, int32_t y)
{
	return reinterpret_cast<uint32_t*>(buffer.data + size_t(y) * size_t(buffer.rowBytes))[x];
}

// A picture of the size: a black disc on white, or on transparency.
void TraceDlogDisc(VD_BaseImage& image, int32_t width, int32_t height, bool transparent)
{
	ASSERT_EQ(image.Allocate(width, height, 32), 0);
	VD_PixelBuffer& buffer = *image.Buffer();
	const float radius = float(std::min(width, height)) / 3.0f;
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++) {
			const float dx = float(x) - float(width) / 2.0f;
			const float dy = float(y) - float(height) / 2.0f;
			const bool inside = dx * dx + dy * dy < radius * radius;
			TraceDlogPixel(buffer, x, y)
			    = inside ? 0xFF000000u : (transparent ? 0x00000000u : 0xFFFFFFFFu);
		}
	}
}

// The trace folders left in the run's temporary folder.
int32_t TraceDlogLeftovers()
{
	int32_t count = 0;
	const VD_Path temp = GetTempFolder();
	std::error_code ignored;
	for (const auto& entry : std::filesystem::directory_iterator(temp.Buffer(), ignored)) {
		if (entry.path().filename().string().rfind("trace-", 0) == 0)
			count++;
	}
	return count;
}

class TraceDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		InitImageFiles();
		sTraceDlogAlerts.clear();
		fSavedAlert = AlertHook();
		SetAlertHook(&TraceDlogTestAlert);
		fSavedSettings = TraceSettings::Current();
		TraceSettings::Current() = TraceSettings();
		sTraceDlogProgram = "/usr/bin/potrace";
		TraceDlog::SetPotraceLookup(&TraceDlogTestLookup);

		fDocument = std::make_unique<KovoDoc>();
		fDocument->SetDimensions(640, 480);
		VD_BaseImage disc;
		TraceDlogDisc(disc, 120, 80, false);
		ASSERT_EQ(SaveImageFile(fFolder.File("photo.png").c_str(), &disc), 0);
		auto image = std::make_unique<ImageLayer>();
		image->SetName("Photo");
		fImage = image.get();
		(void)fDocument->AddLayer(std::move(image));
		fImage->SetSourceImage(fFolder.File("photo.png").c_str());
		fDocument->SetCurrentLayer(fImage);
		fDocument->DepthSort();
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		TraceDlog::SetPotraceLookup(nullptr);
		TraceSettings::Current() = fSavedSettings;
		SetAlertHook(fSavedAlert);
		WidgetFixture::TearDown();
	}

	TraceDlog& Open()
	{
		fDialog = std::make_unique<TraceDlog>(fDocument.get(), fImage, fWindow);
		fDialog->UpdateValues(false);
		return *fDialog;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	void ChooseMode(int32_t mode)
	{
		for (int32_t m = 0; m < 4; m++)
			fDialog->ModeButton(m)->SetValue(m == mode, false, false);
		Send(TraceDlog::kModeChosen);
	}
	// As Create Smart Warp Layer traces, and as OK does once the widgets are stored.
	void TraceUnseen()
	{
		fDialog = std::make_unique<TraceDlog>(fDocument.get(), fImage, fWindow);
		fDialog->UpdateValues(false);
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
	}
	std::string WriteProgram(const char* name, const char* body)
	{
		const std::string path = fFolder.File(name);
		std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
		chmod(path.c_str(), 0700);
		return path;
	}

	TempFolder fFolder;
	std::unique_ptr<KovoDoc> fDocument;
	ImageLayer* fImage = nullptr;
	std::unique_ptr<TraceDlog> fDialog;
	VD_AlertFunction fSavedAlert = nullptr;
	TraceSettings fSavedSettings;
};

TEST(TraceDlogPreprocess, PreviewSizesFitFourHundred)
{
	struct Case {
		int32_t width, height, previewWidth, previewHeight;
	};
	const Case cases[] = {{1000, 500, 400, 200}, {300, 200, 300, 200}, {500, 1000, 200, 400},
	    {401, 3, 400, 3}, {400, 400, 400, 400}};
	for (const Case& c : cases) {
		int32_t w = 0, h = 0;
		TracePreprocessor::PreviewSize(c.width, c.height, w, h);
		EXPECT_EQ(w, c.previewWidth) << c.width << "x" << c.height;
		EXPECT_EQ(h, c.previewHeight) << c.width << "x" << c.height;
	}
	VD_BaseImage big;
	TraceDlogDisc(big, 1000, 500, false);
	TracePreprocessor pictures;
	ASSERT_TRUE(pictures.SetSource(*big.Buffer()));
	EXPECT_EQ(pictures.Source().Width(), 400);
	EXPECT_EQ(pictures.Work().Height(), 200);
	EXPECT_EQ(pictures.Indices().Buffer()->depth, 8u);

	EXPECT_EQ(TracePreprocessor::ColorCountFor(0), 4);
	EXPECT_EQ(TracePreprocessor::ColorCountFor(255), 10);
	EXPECT_EQ(TracePreprocessor::AlphaBorderFor(48, 400), 8);
}

TEST(TraceDlogPreprocess, TransparentPixelsAreWhitePaper)
{
	VD_BaseImage disc;
	TraceDlogDisc(disc, 60, 60, true);
	TracePreprocessor pictures;
	ASSERT_TRUE(pictures.SetSource(*disc.Buffer()));
	for (int32_t mode : {int32_t(TraceSettings::kBlackAndWhite), int32_t(TraceSettings::kAlpha)}) {
		SCOPED_TRACE(mode);
		TraceSettings settings;
		settings.mode = mode;
		settings.threshold = mode == TraceSettings::kAlpha ? 0 : 128;
		pictures.Run(settings);
		VD_PixelBuffer& work = *pictures.Work().Buffer();
		EXPECT_EQ(TraceDlogPixel(work, 0, 0) & 0xFFFFFFu, 0xFFFFFFu);
		EXPECT_EQ(TraceDlogPixel(work, 30, 30) & 0xFFFFFFu, 0u);
	}
	// Fattened lines grow the black by the fatten value.
	TraceSettings fat;
	fat.fattenLines = 2;
	pictures.Run(fat);
	VD_PixelBuffer& work = *pictures.Work().Buffer();
	EXPECT_EQ(TraceDlogPixel(work, 30, 10) & 0xFFu, 0u);
	EXPECT_EQ(TraceDlogPixel(work, 30, 5) & 0xFFu, 0xFFu);
}

TEST_F(TraceDlogTest, TheModesSetTheirDefaultsAndTheLabel)
{
	TraceDlog& dialog = Open();
	EXPECT_EQ(dialog.Pictures().Source().Width(), 120);
	ChooseMode(TraceSettings::kColor);
	dialog.ThresholdSlider()->SetValue(0, false, false);
	Send(TraceDlog::kSliderMoved);
	EXPECT_STREQ(dialog.SliderLabel()->Value().Buffer(), "Number of colors: 4");
	EXPECT_EQ(dialog.Pictures().ColorCount(), 4);
	dialog.ThresholdSlider()->SetValue(255, false, false);
	Send(TraceDlog::kSliderMoved);
	EXPECT_STREQ(dialog.SliderLabel()->Value().Buffer(), "Number of colors: 10");
	EXPECT_TRUE(dialog.OutlinesBox()->IsEnabled());
	EXPECT_EQ(dialog.DetailSlider()->Value(), 2);

	ChooseMode(TraceSettings::kPhotoEdges);
	EXPECT_EQ(dialog.ThresholdSlider()->Value(), 216);
	EXPECT_FALSE(dialog.DetailSlider()->IsEnabled());
	EXPECT_FALSE(dialog.FattenSlider()->IsEnabled());
	EXPECT_FALSE(dialog.OutlinesBox()->IsEnabled());
	EXPECT_STREQ(dialog.SliderLabel()->Value().Buffer(), "Threshold:");

	ChooseMode(TraceSettings::kBlackAndWhite);
	EXPECT_EQ(dialog.ThresholdSlider()->Value(), 128);
	EXPECT_TRUE(dialog.DetailSlider()->IsEnabled());
	EXPECT_TRUE(dialog.FattenSlider()->IsEnabled());

	ChooseMode(TraceSettings::kAlpha);
	EXPECT_FALSE(dialog.DetailSlider()->IsEnabled());
	EXPECT_FALSE(dialog.FattenSlider()->IsEnabled());

	// Storing remembers the widgets for the rest of the run.
	dialog.ThresholdSlider()->SetValue(77, false, false);
	dialog.UpdateValues(true);
	EXPECT_EQ(TraceSettings::Current().mode, TraceSettings::kAlpha);
	EXPECT_EQ(TraceSettings::Current().threshold, 77);
}

TEST_F(TraceDlogTest, PotraceTracesTheDiscIntoANewLayerAsOneUndoStep)
{
	if (!VD_Path("/usr/bin/potrace").IsFile())
		KOVO_SKIP_MISSING() << "Debian's potrace is not installed";
	const int32_t undo = fDocument->UndoPosition();
	const int32_t layers = fDocument->CountLayers();
	TraceUnseen();
	EXPECT_TRUE(sTraceDlogAlerts.empty()) << sTraceDlogAlerts[0];
	ASSERT_EQ(fDocument->CountLayers(), layers + 1);
	KovoLayer* traced = fDocument->CurrentLayer();
	ASSERT_NE(traced, nullptr);
	ASSERT_EQ(traced->LayerType(), LT_VECTOR);
	EXPECT_STREQ(traced->Name(), "Photo (Traced)");
	EXPECT_GE(static_cast<MeshLayer*>(traced)->Mesh()->CountShapes(), 1);
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_EQ(fDocument->TempStateDepth(), 0);
	EXPECT_EQ(TraceDlogLeftovers(), 0);
}

TEST_F(TraceDlogTest, WithoutPotraceTheProgramsTracerMakesTheLayer)
{
	sTraceDlogProgram.clear();
	TraceSettings::Current().mode = TraceSettings::kAlpha;
	TraceSettings::Current().threshold = 48;
	VD_BaseImage disc;
	TraceDlogDisc(disc, 400, 200, true);
	ASSERT_EQ(SaveImageFile(fFolder.File("wide.png").c_str(), &disc), 0);
	fImage->SetSourceImage(fFolder.File("wide.png").c_str());
	const int32_t undo = fDocument->UndoPosition();
	TraceUnseen();
	EXPECT_TRUE(sTraceDlogAlerts.empty()) << sTraceDlogAlerts[0];
	EXPECT_FLOAT_EQ(fDialog->Pictures().Scale(), 1.08f);
	KovoLayer* traced = fDocument->CurrentLayer();
	ASSERT_NE(traced, nullptr);
	ASSERT_EQ(traced->LayerType(), LT_VECTOR);
	EXPECT_STREQ(traced->Name(), "Photo (Traced)");
	K_Mesh& mesh = *static_cast<MeshLayer*>(traced)->Mesh();
	EXPECT_GE(mesh.CountShapes(), 1);
	// The points lie within the image's size, scaled by the border.
	const float half = fImage->ImageWidth() * 1.08f / 2.0f;
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		EXPECT_LE(std::fabs(mesh.Point(i)->fPos.x), half + 1e-4f);
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_EQ(TraceDlogLeftovers(), 0);
}

TEST_F(TraceDlogTest, AColourTraceMakesOnePassPerColourWithBlackOutlines)
{
	if (!VD_Path("/usr/bin/potrace").IsFile())
		KOVO_SKIP_MISSING() << "Debian's potrace is not installed";
	VD_BaseImage picture;
	TraceDlogDisc(picture, 120, 80, false);
	VD_PixelBuffer& buffer = *picture.Buffer();
	// The disc's left half red, so the palette finds a colour beside black and white.
	for (int32_t y = 0; y < buffer.height; y++) {
		for (int32_t x = 0; x < 60; x++) {
			if (TraceDlogPixel(buffer, x, y) == 0xFF000000u)
				TraceDlogPixel(buffer, x, y) = 0xFFFF0000u;
		}
	}
	ASSERT_EQ(SaveImageFile(fFolder.File("red.png").c_str(), &picture), 0);
	fImage->SetSourceImage(fFolder.File("red.png").c_str());
	TraceSettings::Current().mode = TraceSettings::kColor;
	TraceSettings::Current().threshold = 128;
	const int32_t undo = fDocument->UndoPosition();
	TraceUnseen();
	EXPECT_TRUE(sTraceDlogAlerts.empty()) << sTraceDlogAlerts[0];
	EXPECT_EQ(fDialog->Pictures().ColorCount(), TracePreprocessor::ColorCountFor(128));
	KovoLayer* traced = fDocument->CurrentLayer();
	ASSERT_NE(traced, nullptr);
	ASSERT_EQ(traced->LayerType(), LT_VECTOR);
	K_Mesh& mesh = *static_cast<MeshLayer*>(traced)->Mesh();
	ASSERT_GE(mesh.CountShapes(), 2);
	// Each pass fills with its palette entry, black among them.
	std::set<uint32_t> fills;
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		K_Shape& shape = *mesh.Shape(i);
		EXPECT_TRUE(shape.fHasOutline);
		EXPECT_FLOAT_EQ(shape.fMyStyle.fLineWidth, 1.0f / 480.0f);
		const rgb_color fill = AnimColor::ToRGB(shape.fMyStyle.fFillCol.GetValue(0));
		fills.insert((uint32_t(fill.r) << 16) | (uint32_t(fill.g) << 8) | fill.b);
	}
	std::set<uint32_t> entries;
	for (int32_t k = 0; k < fDialog->Pictures().ColorCount(); k++)
		entries.insert(fDialog->Pictures().Palette().ColorAt(uint8_t(k)) & 0xFFFFFFu);
	EXPECT_GE(fills.size(), 2u);
	for (uint32_t fill : fills)
		EXPECT_EQ(entries.count(fill), 1u) << std::hex << fill;
	EXPECT_EQ(fills.count(0u), 1u);
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_EQ(TraceDlogLeftovers(), 0);
}

TEST_F(TraceDlogTest, AFailingPotraceLeavesTheDocumentAndNoFiles)
{
	struct Case {
		const char* name;
		const char* body;
		const char* says;
	};
	const Case cases[] = {{"fails.sh", "exit 3", "exit status 3"},
	    {"silent.sh", "exit 0", "wrote no outline"}, {"missing", nullptr, "could not be started"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		sTraceDlogAlerts.clear();
		sTraceDlogProgram = c.body != nullptr ? WriteProgram(c.name, c.body) : fFolder.File(c.name);
		const std::string before = DocumentStateJson(*fDocument);
		const int32_t undo = fDocument->UndoPosition();
		const int32_t layers = fDocument->CountLayers();
		TraceUnseen();
		ASSERT_EQ(sTraceDlogAlerts.size(), 1u);
		EXPECT_NE(sTraceDlogAlerts[0].find(c.says), std::string::npos) << sTraceDlogAlerts[0];
		EXPECT_EQ(fDocument->CountLayers(), layers);
		EXPECT_EQ(fDocument->UndoPosition(), undo);
		EXPECT_EQ(fDocument->TempStateDepth(), 0);
		EXPECT_EQ(DocumentStateJson(*fDocument), before);
		EXPECT_EQ(TraceDlogLeftovers(), 0);
		fDialog.reset();
		fImage = static_cast<ImageLayer*>(fDocument->LayerByName("Photo"));
		ASSERT_NE(fImage, nullptr);
	}
}

TEST_F(TraceDlogTest, TheMakerMakesTheDialogForImageLayersOnly)
{
	TraceDlog::RegisterMaker();
	mainlayerdialog::Request request;
	request.document = fDocument.get();
	request.layer = fImage;
	request.window = fWindow;
	std::unique_ptr<VD_Dialog> made(mainlayerdialog::Make(mainlayerdialog::kTraceImage, request));
	EXPECT_NE(dynamic_cast<TraceDlog*>(made.get()), nullptr);
	auto vector = std::make_unique<MeshLayer>();
	request.layer = vector.get();
	EXPECT_EQ(mainlayerdialog::Make(mainlayerdialog::kTraceImage, request), nullptr);
	mainlayerdialog::SetMaker(mainlayerdialog::kTraceImage, nullptr);
}

} // namespace
