// The Brush Settings dialog driven directly: choosing brushes and what the options allow,
// validation, live changes with OK and Cancel (also when the snapshot stack is full), the
// preview, and saving a custom brush with its package.
#include "panels/style/brushdlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "samplescene.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

std::vector<std::string> sBrushDlogAlerts;
int32_t sBrushDlogAlertAnswer = 0;

int32_t BrushDlogTestAlert(VD_View*, int32_t, const char* message, const char*, const char*,
    const char*, const char*, const char*)
{
	sBrushDlogAlerts.push_back(message != nullptr ? message : "");
	return sBrushDlogAlertAnswer;
}

// The name question's answers, one per showing; the names typed with them.
std::vector<int32_t> sBrushDlogAnswers;
std::vector<std::string> sBrushDlogTyped;
std::vector<std::string> sBrushDlogProposed;

int32_t BrushDlogTestQuestion(VD_Wnd*, const char*, const char*, const char*, VD_String& name,
    const char*, const char*, const char*)
{
	sBrushDlogProposed.push_back(name.Buffer());
	if (sBrushDlogAnswers.empty())
		return BrushDlog::kCancelSave;
	const int32_t answer = sBrushDlogAnswers.front();
	sBrushDlogAnswers.erase(sBrushDlogAnswers.begin());
	if (!sBrushDlogTyped.empty()) {
		name.Set(sBrushDlogTyped.front().c_str());
		sBrushDlogTyped.erase(sBrushDlogTyped.begin());
	}
	return answer;
}

// A 16 x 16 tip: grey, or with a red half for a colour brush.
void BrushDlogWriteTip(const std::string& path, bool colored)
{
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(16, 16, 32), 0);
	VD_PixelBuffer* buffer = image.Buffer();
	for (int32_t y = 0; y < 16; y++) {
		auto* row = reinterpret_cast<uint32_t*>(buffer->data + size_t(y) * buffer->rowBytes);
		for (int32_t x = 0; x < 16; x++)
			row[x] = colored && x < 8 ? 0xFFFF0000u : 0xFF808080u;
	}
	ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0);
}

class BrushDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		InitImageFiles();
		sBrushDlogAlerts.clear();
		sBrushDlogAlertAnswer = 0;
		sBrushDlogAnswers.clear();
		sBrushDlogTyped.clear();
		sBrushDlogProposed.clear();
		fSavedAlert = AlertHook();
		SetAlertHook(&BrushDlogTestAlert);
		BrushDlog::SetNameQuestion(&BrushDlogTestQuestion);
		fSavedContent = KovoModelState::Instance().editableFilesDir;

		ClearLoadedBrushes();
		std::filesystem::create_directories(fBrushes.File("Dots"));
		BrushDlogWriteTip(fBrushes.File("Chalk_Soft.png"), false);
		BrushDlogWriteTip(fBrushes.File("Paint.png"), true);
		BrushDlogWriteTip(fBrushes.File("Dots/a.png"), false);
		BrushDlogWriteTip(fBrushes.File("Dots/b.png"), false);
		for (const char* name : {"Chalk_Soft.png", "Paint.png", "Dots"}) {
			auto brush = std::make_unique<Brush>();
			ASSERT_TRUE(brush->Load(fBrushes.File(name).c_str()));
			(void)AddLoadedBrush(std::move(brush));
		}

		fDocument = std::make_unique<KovoDoc>();
		fDocument->SetDimensions(640, 480);
		auto layer = std::make_unique<MeshLayer>();
		layer->SetDocument(fDocument.get());
		fMesh = layer->Mesh();
		KovoLayer* added = layer.get();
		(void)fDocument->AddLayer(std::move(layer));
		fDocument->SetCurrentLayer(added);
		fDocument->DepthSort();
		for (int32_t i = 0; i < 2; i++)
			fMesh->AddShape(std::make_unique<K_Shape>(0))->fSelected = i == 0;
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		ClearLoadedBrushes();
		KovoModelState::Instance().editableFilesDir = fSavedContent;
		BrushDlog::SetNameQuestion(nullptr);
		SetAlertHook(fSavedAlert);
		WidgetFixture::TearDown();
	}

	BrushDlog& Open(int32_t changeMessage = 1001)
	{
		fDialog = std::make_unique<BrushDlog>(fDocument.get(), Style(), fWindow, changeMessage);
		fDialog->UpdateValues(false);
		return *fDialog;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	void Type(VD_TextControl* field, const char* text)
	{
		field->SetValue(text, false, false);
		Send(BrushDlog::kSettingChanged);
	}
	bool PressOK()
	{
		if (!fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
		return true;
	}
	void PressCancel() { fDialog->Ended(VD_Dialog::MSG_CANCEL); }
	static int32_t CellOf(const char* name)
	{
		for (int32_t i = 0; i < CountLoadedBrushes(); i++) {
			if (std::string(LoadedBrush(i)->Name()) == name)
				return i + 1;
		}
		return -1;
	}
	static std::vector<std::string> Entries(const std::string& folder)
	{
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(folder))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}

	TempFolder fBrushes;
	TempFolder fOut;
	std::unique_ptr<KovoDoc> fDocument;
	K_Mesh* fMesh = nullptr;
	// The style edited: a shape's, found again at each use because putting the document back
	// from a snapshot makes its shapes anew, or one outside the document.
	K_Style* Style()
	{
		return fOutsideStyle != nullptr ? fOutsideStyle : &fMesh->Shape(fStyleShape)->fMyStyle;
	}
	int32_t fStyleShape = 0;
	K_Style* fOutsideStyle = nullptr;
	std::unique_ptr<BrushDlog> fDialog;
	VD_AlertFunction fSavedAlert = nullptr;
	VD_Path fSavedContent;
};

TEST_F(BrushDlogTest, OutOfRangeFieldsFailValidation)
{
	struct Case {
		const char* jitter;
		const char* drift;
		const char* spacing;
		bool valid;
	};
	const Case cases[] = {{"400", "0", "25", false}, {"10", "-20000", "25", false},
	    {"10", "0", "1001", false}, {"360", "-10000", "1000", true}, {"0", "10000", "0", true}};
	Style()->fBrushName.Set("Paint.png");
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.jitter) + " " + c.drift + " " + c.spacing);
		BrushDlog& dialog = Open(0);
		dialog.JitterField()->SetValue(c.jitter, false, false);
		dialog.DriftField()->SetValue(c.drift, false, false);
		dialog.SpacingField()->SetValue(c.spacing, false, false);
		EXPECT_EQ(dialog.OnValidate(), c.valid);
		PressCancel();
		fDialog.reset();
	}
}

TEST_F(BrushDlogTest, TheStyleLoadsInDegreesAndPercent)
{
	Style()->fBrushName.Set("Dots");
	Style()->fBrushJitter = 3.1415927f / 2.0f;
	Style()->fBrushAngleDrift = -3.1415927f;
	Style()->fBrushSpacing = 0.5f;
	Style()->fBrushRandomize = false;
	Style()->fBrushRandomOrder = true;
	BrushDlog& dialog = Open();
	EXPECT_STREQ(dialog.NameText()->Value().Buffer(), "Dots");
	EXPECT_NEAR(dialog.JitterField()->FloatValue(), 90.0f, 1e-3f);
	EXPECT_NEAR(dialog.DriftField()->FloatValue(), -180.0f, 1e-3f);
	EXPECT_NEAR(dialog.SpacingField()->FloatValue(), 50.0f, 1e-3f);
	EXPECT_TRUE(dialog.MinimizeBox()->Value());
	EXPECT_TRUE(dialog.RandomOrderBox()->IsEnabled());
	EXPECT_TRUE(dialog.RandomOrderBox()->Value());
	EXPECT_EQ(dialog.ChosenCell(), CellOf("Dots"));

	// A name no loaded brush has opens with None.
	fDialog.reset();
	Style()->fBrushName.Set("Gone");
	BrushDlog& none = Open();
	EXPECT_EQ(none.ChosenBrush(), nullptr);
	EXPECT_FALSE(none.SaveButton()->IsEnabled());
	EXPECT_FALSE(none.JitterField()->IsEnabled());
}

TEST_F(BrushDlogTest, ChoosingNoneDisablesEveryOptionAndClearsTheName)
{
	Style()->fBrushName.Set("Paint.png");
	BrushDlog& dialog = Open();
	dialog.ChooseCell(0);
	EXPECT_STREQ(dialog.NameText()->Value().Buffer(), "");
	for (VD_View* view : std::initializer_list<VD_View*> {dialog.AlignBox(), dialog.JitterField(),
	         dialog.DriftField(), dialog.SpacingField(), dialog.MinimizeBox(), dialog.MergeBox(),
	         dialog.TintBox(), dialog.RandomOrderBox(), dialog.SaveButton()})
		EXPECT_FALSE(view->IsEnabled());
	EXPECT_STREQ(Style()->fBrushName.Buffer(), "");
	EXPECT_EQ(Style()->CachedBrush(), nullptr);
	// A brush again enables the fields too.
	dialog.ChooseCell(CellOf("Chalk_Soft.png"));
	EXPECT_TRUE(dialog.JitterField()->IsEnabled());
	EXPECT_TRUE(dialog.SaveButton()->IsEnabled());
	EXPECT_STREQ(Style()->fBrushName.Buffer(), "Chalk_Soft.png");
	ASSERT_NE(Style()->CachedBrush(), nullptr);
	EXPECT_STREQ(Style()->CachedBrush()->Name(), "Chalk_Soft.png");
}

TEST_F(BrushDlogTest, TheBrushDecidesTintAndRandomOrder)
{
	struct Case {
		const char* brush;
		bool tintEnabled;
		bool tintChecked;
		bool randomEnabled;
	};
	const Case cases[] = {{"Chalk_Soft.png", false, true, false}, {"Paint.png", true, false, false},
	    {"Dots", false, true, true}};
	BrushDlog& dialog = Open();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.brush);
		dialog.RandomOrderBox()->SetValue(true, false, false);
		dialog.ChooseCell(CellOf(c.brush));
		EXPECT_EQ(dialog.TintBox()->IsEnabled(), c.tintEnabled);
		EXPECT_EQ(dialog.TintBox()->Value(), c.tintChecked);
		EXPECT_EQ(dialog.RandomOrderBox()->IsEnabled(), c.randomEnabled);
		if (!c.randomEnabled) {
			EXPECT_FALSE(dialog.RandomOrderBox()->Value());
		}
		EXPECT_EQ(Style()->fBrushIsColor, std::string(c.brush) == "Paint.png");
	}
}

TEST_F(BrushDlogTest, BoxesWithoutAMessageWaitForAnotherChange)
{
	Style()->fBrushName.Set("Paint.png");
	BrushDlog& dialog = Open();
	const bool merged = Style()->fBrushMergedAlpha;
	const bool randomize = Style()->fBrushRandomize;
	dialog.MergeBox()->SetValue(!merged, false, true);
	dialog.MinimizeBox()->SetValue(randomize, false, true);
	EXPECT_EQ(Style()->fBrushMergedAlpha, merged);
	EXPECT_EQ(Style()->fBrushRandomize, randomize);
	Type(dialog.SpacingField(), "40");
	EXPECT_EQ(Style()->fBrushMergedAlpha, !merged);
	EXPECT_EQ(Style()->fBrushRandomize, !randomize);
	EXPECT_NEAR(Style()->fBrushSpacing, 0.4f, 1e-6f);
}

TEST_F(BrushDlogTest, LiveChangesReachSelectedShapesAndCancelPutsTheDocumentBack)
{
	fStyleShape = 1;
	const std::string before = DocumentStateJson(*fDocument);
	const int32_t undo = fDocument->UndoPosition();
	const int32_t depth = fDocument->TempStateDepth();
	BrushDlog& dialog = Open();
	EXPECT_TRUE(dialog.SnapshotPushed());
	dialog.ChooseCell(CellOf("Paint.png"));
	Type(dialog.JitterField(), "90");
	// The selected shape took the brush; the unselected one is the style edited.
	EXPECT_STREQ(fMesh->Shape(0)->fMyStyle.fBrushName.Buffer(), "Paint.png");
	EXPECT_NEAR(fMesh->Shape(0)->fMyStyle.fBrushJitter, 3.1415927f / 2.0f, 1e-5f);
	EXPECT_STREQ(fMesh->Shape(1)->fMyStyle.fBrushName.Buffer(), "Paint.png");
	EXPECT_NE(DocumentStateJson(*fDocument), before);
	PressCancel();
	EXPECT_EQ(DocumentStateJson(*fDocument), before);
	EXPECT_EQ(fDocument->UndoPosition(), undo);
	EXPECT_EQ(fDocument->TempStateDepth(), depth);
}

TEST_F(BrushDlogTest, OKKeepsTheChangesAsOneUndoStep)
{
	const std::string before = DocumentStateJson(*fDocument);
	const int32_t undo = fDocument->UndoPosition();
	BrushDlog& dialog = Open();
	dialog.ChooseCell(CellOf("Dots"));
	Type(dialog.SpacingField(), "60");
	fDocument->ClearDirty();
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(fDocument->IsModified());
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_EQ(fDocument->TempStateDepth(), 0);
	EXPECT_STREQ(fMesh->Shape(0)->fMyStyle.fBrushName.Buffer(), "Dots");
	fDialog.reset();
	fDocument->Undo();
	EXPECT_EQ(DocumentStateJson(*fDocument), before);
}

TEST_F(BrushDlogTest, AFullSnapshotStackIsNeverRestoredOrCommittedForAnotherCaller)
{
	while (fDocument->TempStateDepth() < KovoDoc::kTempSnapshotCount)
		fDocument->PushTempState(nullptr);
	const int32_t depth = fDocument->TempStateDepth();
	const std::string before = DocumentStateJson(*fDocument);

	// Cancel: nothing changed live, nobody's snapshot restored.
	BrushDlog& dialog = Open();
	EXPECT_FALSE(dialog.SnapshotPushed());
	dialog.ChooseCell(CellOf("Paint.png"));
	EXPECT_EQ(DocumentStateJson(*fDocument), before);
	PressCancel();
	EXPECT_EQ(fDocument->TempStateDepth(), depth);
	EXPECT_EQ(DocumentStateJson(*fDocument), before);
	fDialog.reset();
	EXPECT_EQ(fDocument->TempStateDepth(), depth);

	// OK: an ordinary undo step, the others' snapshots untouched.
	const int32_t undo = fDocument->UndoPosition();
	BrushDlog& again = Open();
	again.ChooseCell(CellOf("Paint.png"));
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(fDocument->TempStateDepth(), depth);
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_STREQ(fMesh->Shape(0)->fMyStyle.fBrushName.Buffer(), "Paint.png");
	fDocument->Undo();
	EXPECT_EQ(DocumentStateJson(*fDocument), before);
}

TEST_F(BrushDlogTest, AStyleOutsideTheDocumentIsPutBackOnCancel)
{
	K_Style defaults;
	defaults.fBrushName.Set("Chalk_Soft.png");
	fOutsideStyle = &defaults;
	BrushDlog& dialog = Open();
	dialog.ChooseCell(CellOf("Paint.png"));
	EXPECT_STREQ(defaults.fBrushName.Buffer(), "Paint.png");
	PressCancel();
	EXPECT_STREQ(defaults.fBrushName.Buffer(), "Chalk_Soft.png");
	fDialog.reset();
}

TEST_F(BrushDlogTest, ClickingBeyondTheLastBrushDoesNothing)
{
	BrushDlog& dialog = Open();
	dialog.ChooseCell(CellOf("Dots"));
	const int32_t count = CountLoadedBrushes();
	EXPECT_EQ(BrushPicker::CellAt(VD_Point(33, 2)), 1);
	EXPECT_EQ(BrushPicker::CellAt(VD_Point(2, 33)), BrushPicker::kCellsPerRow);
	dialog.Picker()->MouseDown(VD_Point((count + 1) * 32 + 4, 4), 1, 0, nullptr);
	EXPECT_EQ(dialog.ChosenCell(), CellOf("Dots"));
	dialog.Picker()->MouseDown(VD_Point(4, 4), 1, 0, nullptr);
	EXPECT_EQ(dialog.ChosenBrush(), nullptr);
	EXPECT_EQ(dialog.Picker()->Height(), 32);
}

TEST_F(BrushDlogTest, PlainBrushesPreviewBlackOnWhiteAndColourBrushesInTheirColours)
{
	BrushDlog& dialog = Open(0);
	struct Case {
		const char* brush;
		bool red;
	};
	for (const Case& c :
	    {Case {nullptr, false}, Case {"Chalk_Soft.png", false}, Case {"Paint.png", true}}) {
		SCOPED_TRACE(c.brush != nullptr ? c.brush : "None");
		dialog.ChooseCell(c.brush != nullptr ? CellOf(c.brush) : 0);
		VD_BaseImage image;
		ASSERT_EQ(image.Allocate(BrushPreview::kWidth, BrushPreview::kHeight, 32), 0);
		dialog.Preview()->Render(*image.Buffer(), 1);
		const VD_PixelBuffer& pixels = *image.Buffer();
		auto at = [&](int32_t x, int32_t y) {
			return reinterpret_cast<const uint32_t*>(pixels.data + size_t(y) * pixels.rowBytes)[x];
		};
		// The corner away from the S is white; the stroke's middle is drawn.
		EXPECT_EQ(at(pixels.width - 1, 0) & 0xFFFFFF, 0xFFFFFFu);
		int32_t dark = 0;
		int32_t red = 0;
		for (int32_t y = 0; y < pixels.height; y++) {
			for (int32_t x = 0; x < pixels.width; x++) {
				const uint32_t p = at(x, y);
				const int32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
				if (r < 128 && g < 128 && b < 128)
					dark++;
				if (r > 160 && g < 100 && b < 100)
					red++;
			}
		}
		if (c.red) {
			EXPECT_GT(red, 50);
		} else {
			EXPECT_GT(dark, 50);
			EXPECT_EQ(red, 0);
		}
	}
}

TEST_F(BrushDlogTest, TransparentPartsOfATipShowTheCellsWhite)
{
	// A dark disc on a transparent square, as the factory tips are.
	VD_BaseImage tip;
	ASSERT_EQ(tip.Allocate(16, 16, 32), 0);
	VD_PixelBuffer* pixels = tip.Buffer();
	for (int32_t y = 0; y < 16; y++) {
		auto* row = reinterpret_cast<uint32_t*>(pixels->data + size_t(y) * pixels->rowBytes);
		for (int32_t x = 0; x < 16; x++)
			row[x] = (x - 8) * (x - 8) + (y - 8) * (y - 8) < 16 ? 0xFF000000u : 0u;
	}
	ASSERT_EQ(SaveImageFile(fBrushes.File("Disc.png").c_str(), &tip), 0);
	auto brush = std::make_unique<Brush>();
	ASSERT_TRUE(brush->Load(fBrushes.File("Disc.png").c_str()));
	(void)AddLoadedBrush(std::move(brush));
	BrushDlog& dialog = Open(0);

	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(BrushPicker::kCellSize * 5, BrushPicker::kCellSize, 32), 0);
	VD_Graphics graphics(image.Buffer());
	graphics.BeginDraw();
	dialog.Picker()->DrawCells(graphics);
	graphics.EndDraw();
	const VD_PixelBuffer& drawn = *image.Buffer();
	auto at = [&](int32_t x, int32_t y) {
		return reinterpret_cast<const uint32_t*>(drawn.data + size_t(y) * drawn.rowBytes)[x]
		    & 0xFFFFFFu;
	};
	const int32_t left = 4 * BrushPicker::kCellSize;
	EXPECT_EQ(at(left + 4, 6), 0xFFFFFFu);
	EXPECT_EQ(at(left + BrushPicker::kCellSize / 2, BrushPicker::kCellSize / 2), 0u);
}

// The user's answer for RunBrushSettingsDialog: a brush chosen, then OK as the window runs it.
int32_t BrushDlogTestRunner(VD_Dialog* shown)
{
	auto* dialog = static_cast<BrushDlog*>(shown);
	dialog->UpdateValues(false);
	dialog->ChooseCell(2);
	int32_t answer = VD_Dialog::MSG_CANCEL;
	if (dialog->OnValidate()) {
		dialog->UpdateValues(true);
		answer = VD_Dialog::MSG_OK;
	}
	dialog->Ended(answer);
	delete dialog;
	return answer;
}

TEST_F(BrushDlogTest, TheStylePanelsEntryPointRunsTheDialog)
{
	EXPECT_FALSE(RunBrushSettingsDialog(fDocument.get(), nullptr, fWindow, 1001));
	MainLayer::SetDialogRunner(&BrushDlogTestRunner);
	const int32_t undo = fDocument->UndoPosition();
	EXPECT_TRUE(RunBrushSettingsDialog(fDocument.get(), Style(), fWindow, 1001));
	MainLayer::SetDialogRunner(nullptr);
	EXPECT_STREQ(Style()->fBrushName.Buffer(), LoadedBrush(1)->Name());
	EXPECT_EQ(fDocument->UndoPosition(), undo + 1);
	EXPECT_EQ(fDocument->TempStateDepth(), 0);
}

TEST(BrushDlogNames, TheProposedNameAndTheCleanedName)
{
	Brush plain;
	TempFolder folder;
	BrushDlogWriteTip(folder.File("Soft_Chalk_2.png"), false);
	ASSERT_TRUE(plain.Load(folder.File("Soft_Chalk_2.png").c_str()));
	EXPECT_STREQ(BrushDlog::DefaultSaveName(&plain).Buffer(), "Soft");
	EXPECT_STREQ(BrushDlog::DefaultSaveName(nullptr).Buffer(), "Brush");
	std::filesystem::create_directories(folder.File("Ink.kovobrush"));
	Brush package;
	ASSERT_TRUE(package.Load(folder.File("Ink.kovobrush").c_str()));
	EXPECT_STREQ(BrushDlog::DefaultSaveName(&package).Buffer(), "Ink");
	Brush underscoreFirst;
	std::filesystem::create_directories(folder.File("_x"));
	ASSERT_TRUE(underscoreFirst.Load(folder.File("_x").c_str()));
	EXPECT_STREQ(BrushDlog::DefaultSaveName(&underscoreFirst).Buffer(), "Brush");

	struct Case {
		const char* entered;
		const char* cleaned;
	};
	const Case cases[] = {{"my_brush", "my-brush"}, {"  a:b  ", "a_b"}, {"   ", ""},
	    {"x/y\\z*?", "x_y_z__"}, {"a<b>c|d\"e^", "a_b_c_d_e_"}};
	for (const Case& c : cases)
		EXPECT_STREQ(BrushDlog::CleanSaveName(c.entered).Buffer(), c.cleaned) << c.entered;
}

TEST_F(BrushDlogTest, SavingTwiceNumbersTheImagesAndThePackages)
{
	BrushDlog& dialog = Open();
	dialog.ChooseCell(CellOf("Chalk_Soft.png"));
	Type(dialog.JitterField(), "90");
	dialog.AlignBox()->SetValue(true, false, false);
	dialog.MinimizeBox()->SetValue(true, false, false);
	dialog.SetSaveName("Mine");
	ASSERT_EQ(dialog.CopyBrushFiles(fOut.Path().c_str()), BrushDlog::kCopyDone);
	ASSERT_EQ(dialog.CopyBrushFiles(fOut.Path().c_str()), BrushDlog::kCopyDone);
	EXPECT_EQ(Entries(fOut.Path()),
	    (std::vector<std::string> {
	        "Mine 1.kovobrush", "Mine.0.png", "Mine.kovobrush", "Mine.png"}));

	// The package carries the dialog's settings in their order and lists its own image.
	Brush saved;
	ASSERT_TRUE(saved.Load(fOut.File("Mine 1.kovobrush").c_str()));
	EXPECT_TRUE(saved.fAlign);
	EXPECT_FALSE(saved.fRandomize);
	EXPECT_NEAR(saved.fJitter, 3.1415927f / 2.0f, 1e-5f);
	ASSERT_EQ(saved.CountImageFiles(), 1);
	EXPECT_EQ(std::string(saved.ImageFile(0)), fOut.File("Mine.0.png"));
	const std::string json
	    = ToolOutput("unzip -p " + ShellQuoted(fOut.File("Mine.kovobrush")) + " brush.json");
	std::vector<size_t> places;
	for (const char* key :
	    {"\"version\"", "\"align\"", "\"jitter\"", "\"spacing\"", "\"angleDrift\"", "\"randomize\"",
	        "\"randomOrder\"", "\"mergedAlpha\"", "\"brushFiles\""}) {
		places.push_back(json.find(key));
		EXPECT_NE(places.back(), std::string::npos) << key << " in " << json;
	}
	EXPECT_TRUE(std::is_sorted(places.begin(), places.end())) << json;
	EXPECT_EQ(json.find("tint"), std::string::npos);
}

TEST_F(BrushDlogTest, ABrushOfSeveralTipsIsCopiedAsNumberedFolders)
{
	BrushDlog& dialog = Open();
	dialog.ChooseCell(CellOf("Dots"));
	dialog.SetSaveName("Spots");
	ASSERT_EQ(dialog.CopyBrushFiles(fOut.Path().c_str()), BrushDlog::kCopyDone);
	ASSERT_EQ(dialog.CopyBrushFiles(fOut.Path().c_str()), BrushDlog::kCopyDone);
	EXPECT_EQ(Entries(fOut.Path()),
	    (std::vector<std::string> {"Spots", "Spots 1.kovobrush", "Spots.1", "Spots.kovobrush"}));
	EXPECT_EQ(Entries(fOut.File("Spots.1")), (std::vector<std::string> {"a.png", "b.png"}));
	// The package names the copied tips, so it loads as a brush of several tips.
	Brush saved;
	ASSERT_TRUE(saved.Load(fOut.File("Spots 1.kovobrush").c_str()));
	EXPECT_EQ(saved.CountImageFiles(), 2);
	EXPECT_EQ(std::string(saved.ImageFile(1)), fOut.File("Spots.1/b.png"));

	// A sub-folder in the source is no tip: the copy fails, keeping what it copied.
	std::filesystem::create_directories(fBrushes.File("Dots/zz"));
	EXPECT_EQ(dialog.CopyBrushFiles(fOut.Path().c_str()), BrushDlog::kFileSystemFailed);
	EXPECT_TRUE(std::filesystem::is_directory(fOut.File("Spots.2")));
}

TEST_F(BrushDlogTest, CopyFailuresAndTheirAlert)
{
	BrushDlog& dialog = Open();
	dialog.ChooseCell(CellOf("Chalk_Soft.png"));
	EXPECT_EQ(dialog.CopyBrushFiles(fOut.Path().c_str()), BrushDlog::kNoNameOrFolder);
	dialog.SetSaveName("Mine");
	EXPECT_EQ(dialog.CopyBrushFiles(fOut.File("missing").c_str()), BrushDlog::kNoNameOrFolder);

	// A name whose image fits the file system but whose package name does not: the image stays
	// and the user hears of the failure.
	const std::string longName(248, 'n');
	dialog.SetSaveName(longName.c_str());
	VD_Message save(BrushDlog::kSaveBrush);
	save.Set("path", fOut.Path().c_str());
	dialog.HandleMessage(&save);
	ASSERT_EQ(sBrushDlogAlerts.size(), 1u);
	EXPECT_EQ(sBrushDlogAlerts[0], "A file system error prevented saving the brush.");
	EXPECT_EQ(Entries(fOut.Path()), (std::vector<std::string> {longName + ".png"}));
}

TEST_F(BrushDlogTest, TheNameQuestionAsksAgainUntilTheNameIsUsable)
{
	BrushDlog& dialog = Open();
	dialog.ChooseCell(CellOf("Chalk_Soft.png"));
	KovoModelState::Instance().editableFilesDir = fOut.Path().c_str();
	sBrushDlogAnswers = {BrushDlog::kSaveToContentFolder, BrushDlog::kSaveToContentFolder};
	sBrushDlogTyped = {"   ", "my_chalk"};
	sBrushDlogAlertAnswer = 0;
	Send(BrushDlog::kSaveBrush);
	ASSERT_EQ(sBrushDlogProposed.size(), 2u);
	EXPECT_EQ(sBrushDlogProposed[0], "Chalk");
	ASSERT_GE(sBrushDlogAlerts.size(), 1u);
	EXPECT_EQ(sBrushDlogAlerts[0], "Please enter a valid name for your brush");
	EXPECT_STREQ(dialog.SaveName().Buffer(), "my-chalk");
	// The brushes folder was made in the content folder; Not Now keeps the dialog open.
	EXPECT_EQ(Entries(fOut.File("Brushes")),
	    (std::vector<std::string> {"my-chalk.kovobrush", "my-chalk.png"}));
	ASSERT_EQ(sBrushDlogAlerts.size(), 2u);
	EXPECT_FALSE(dialog.ReloadRequested());

	// Reload Brushes asks for the reload.
	sBrushDlogAnswers = {BrushDlog::kSaveToContentFolder};
	sBrushDlogAlertAnswer = 1;
	bool reload = false;
	dialog.SetReloadNote(&reload);
	Send(BrushDlog::kSaveBrush);
	EXPECT_TRUE(dialog.ReloadRequested());
	EXPECT_TRUE(reload);

	// Cancel saves nothing.
	sBrushDlogAnswers = {BrushDlog::kCancelSave};
	const size_t entries = Entries(fOut.File("Brushes")).size();
	Send(BrushDlog::kSaveBrush);
	EXPECT_EQ(Entries(fOut.File("Brushes")).size(), entries);
}

TEST_F(BrushDlogTest, NoContentFolderStopsTheSaveWithItsAlert)
{
	BrushDlog& dialog = Open();
	dialog.ChooseCell(CellOf("Chalk_Soft.png"));
	KovoModelState::Instance().editableFilesDir = fOut.File("none").c_str();
	sBrushDlogAnswers = {BrushDlog::kSaveToContentFolder};
	Send(BrushDlog::kSaveBrush);
	ASSERT_EQ(sBrushDlogAlerts.size(), 1u);
	EXPECT_EQ(sBrushDlogAlerts[0], "Save failed! The brushes folder could not be created!");
	EXPECT_TRUE(Entries(fOut.Path()).empty());
}

} // namespace
