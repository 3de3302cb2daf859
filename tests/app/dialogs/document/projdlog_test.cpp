// File > Project Settings with its controls driven directly: loading, the presets and the
// proportions, validation with its alert, applying as one undo step, Cancel, the project defaults
// and the style sample.
#include "dialogs/document/projdlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "dialogs/previews/layerpreview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "lib_kovo/vector/meshlayer.h"
#include "samplescene.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

int32_t sProjDlogAlerts = 0;
std::string sProjDlogAlertText;

int32_t ProjDlogCountAlert(VD_View*, int32_t kind, const char* message, const char*, const char*,
    const char*, const char*, const char*)
{
	sProjDlogAlerts++;
	sProjDlogAlertText = message != nullptr ? message : "";
	EXPECT_EQ(kind, 1);
	return 0;
}

class ProjDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		sProjDlogAlerts = 0;
		fSavedAlert = AlertHook();
		SetAlertHook(&ProjDlogCountAlert);
		fSavedState = std::make_unique<KovoModelState>();
		CopyDefaults(KovoModelState::Instance(), *fSavedState);
		fDocument = std::make_unique<KovoDoc>();
		fDocument->SetDimensions(1280, 720);
		auto layer = std::make_unique<MeshLayer>();
		layer->SetDocument(fDocument.get());
		KovoLayer* added = layer.get();
		(void)fDocument->AddLayer(std::move(layer));
		fDocument->SetCurrentLayer(added);
		fDocument->DepthSort();
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		CopyDefaults(*fSavedState, KovoModelState::Instance());
		SetAlertHook(fSavedAlert);
		WidgetFixture::TearDown();
	}

	static void CopyDefaults(const KovoModelState& from, KovoModelState& to)
	{
		to.projWidth = from.projWidth;
		to.projHeight = from.projHeight;
		to.projFps = from.projFps;
		to.projStart = from.projStart;
		to.projEnd = from.projEnd;
		to.projBackColor = from.projBackColor;
		to.projDofEnabled = from.projDofEnabled;
		to.projDofDistance = from.projDofDistance;
		to.projDofRange = from.projDofRange;
		to.projDofBlur = from.projDofBlur;
		to.projEnable3D = from.projEnable3D;
		to.projDepthSort = from.projDepthSort;
		to.projDistanceSort = from.projDistanceSort;
		to.projAntialiasing = from.projAntialiasing;
		to.projNoise = from.projNoise;
		to.projPixelation = from.projPixelation;
		to.projRenderStyleFill = from.projRenderStyleFill;
		to.projRenderStyleLine = from.projRenderStyleLine;
		to.projRenderStyleLayer = from.projRenderStyleLayer;
	}

	ProjDlog& Open()
	{
		fDialog = std::make_unique<ProjDlog>(fDocument.get(), fWindow);
		fDialog->UpdateValues(false);
		return *fDialog;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	// Types into a field and commits it, as its message reports.
	void Type(VD_TextControl* field, const char* text)
	{
		field->SetValue(text, false, false);
		if (field->MessageCode() != 0)
			Send(field->MessageCode());
	}
	// OK as the dialog window runs it: validation, then the values stored, then the end.
	bool PressOK()
	{
		if (!fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
		return true;
	}
	static std::string Label(const VD_PopupMenu* menu)
	{
		return menu->Menu()->FirstCheckedLabel().Buffer();
	}

	std::unique_ptr<KovoDoc> fDocument;
	std::unique_ptr<ProjDlog> fDialog;
	std::unique_ptr<KovoModelState> fSavedState;
	VD_AlertFunction fSavedAlert = nullptr;
};

TEST(ProjDlogPresets, ASizeShowsTheFirstRowThatHasIt)
{
	struct Case {
		int32_t width;
		int32_t height;
		int32_t row;
	};
	const Case cases[] = {{1920, 1080, 7}, {1280, 720, 6}, {640, 480, 10}, {1000, 1000, 0},
	    {720, 534, 1}, {4096, 2160, 9}, {426, 240, 12}, {0, 0, 0}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.width);
		EXPECT_EQ(ProjDlog::PresetRowFor(c.width, c.height), c.row);
	}
}

TEST_F(ProjDlogTest, LoadingShowsTheDocument)
{
	struct Case {
		int32_t width;
		int32_t height;
		const char* preset;
	};
	const Case cases[] = {{1920, 1080, "1080p HDTV (1920x1080)"}, {1000, 1000, "Custom"},
	    {1280, 720, "720p HDV/HDTV (1280x720)"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.preset);
		fDocument->SetDimensions(c.width, c.height);
		ProjDlog& dialog = Open();
		EXPECT_EQ(Label(dialog.PresetsMenu()), c.preset);
		EXPECT_EQ(dialog.WidthField()->IntValue(), c.width);
		EXPECT_FLOAT_EQ(dialog.AspectRatio(), float(c.width) / float(c.height));
		fDialog.reset();
	}

	fDocument->SetDimensions(1280, 720);
	fDocument->SetDepthOfField(true, 3.0f, 0.5f, 12.0f / 720.0f);
	fDocument->SetBackCol(rgb_color {10, 20, 30, 40});
	fDocument->SetStereoMode(2);
	fDocument->SetStereoSeparation(0.05f);
	fDocument->GlobalRenderStyle()->fLineStyle = 3;
	ProjDlog& dialog = Open();
	EXPECT_NEAR(dialog.BlurField()->FloatValue(), 12.0f, 1e-3f);
	EXPECT_TRUE(dialog.DepthOfFieldCheck()->Value());
	EXPECT_TRUE(dialog.BlurField()->IsEnabled());
	const rgb_color back = dialog.BackColorSwatch()->Value();
	EXPECT_EQ(back.a, 255);
	EXPECT_EQ(back.r, 10);
	EXPECT_EQ(Label(dialog.StrokeStyleMenu()), "Sketchy");
	EXPECT_EQ(Label(dialog.StereoMenu()), "Side By Side (YouTube friendly)");
	EXPECT_TRUE(dialog.SeparationField()->IsEnabled());
	EXPECT_NEAR(dialog.SeparationField()->FloatValue(), 0.05f, 1e-4f);
	EXPECT_FALSE(dialog.DistanceSortCheck()->IsEnabled());
}

TEST_F(ProjDlogTest, ConstrainedProportionsFollowTheOtherSide)
{
	ProjDlog& dialog = Open();
	ASSERT_TRUE(dialog.ConstrainCheck()->Value());
	Type(dialog.WidthField(), "1000");
	EXPECT_EQ(dialog.HeightField()->IntValue(), 563);
	EXPECT_EQ(Label(dialog.PresetsMenu()), "Custom");
	Type(dialog.HeightField(), "1080");
	EXPECT_EQ(dialog.WidthField()->IntValue(), 1920);
	EXPECT_EQ(Label(dialog.PresetsMenu()), "1080p HDTV (1920x1080)");
	Send(4311);
	EXPECT_EQ(dialog.WidthField()->IntValue(), 640);
	EXPECT_EQ(dialog.HeightField()->IntValue(), 480);
	EXPECT_FLOAT_EQ(dialog.AspectRatio(), 640.0f / 480.0f);
	Send(ProjDlog::kPresetCustom);
	EXPECT_EQ(dialog.WidthField()->IntValue(), 640);
}

TEST_F(ProjDlogTest, ASizeOfZeroNeverMakesTheAspectOrTheBlurInfinite)
{
	ProjDlog& dialog = Open();
	dialog.ConstrainCheck()->SetValue(false, false, false);
	dialog.DepthOfFieldCheck()->SetValue(true, false, false);
	Type(dialog.WidthField(), "0");
	Type(dialog.HeightField(), "0");
	EXPECT_TRUE(std::isfinite(dialog.AspectRatio()));
	EXPECT_GT(dialog.AspectRatio(), 0.0f);
	Type(dialog.BlurField(), "50");
	float distance = 0.0f;
	float range = 0.0f;
	float blur = 0.0f;
	EXPECT_TRUE(fDocument->GetDepthOfField(distance, range, blur));
	EXPECT_TRUE(std::isfinite(blur));
	EXPECT_TRUE(std::isfinite(distance));
	dialog.ConstrainCheck()->SetValue(true, false, false);
	Type(dialog.WidthField(), "100");
	EXPECT_GT(dialog.HeightField()->IntValue(), 0);
	EXPECT_LT(dialog.HeightField()->IntValue(), 1000);
}

TEST_F(ProjDlogTest, ValidationClampsEachFieldAndAlertsOnce)
{
	struct Case {
		const char* name;
		VD_TextControl* (ProjDlog::*field)() const;
		const char* typed;
		float expected;
		bool valid;
	};
	const Case cases[] = {
	    {"width 7", &ProjDlog::WidthField, "7", 8.0f, false},
	    {"width 9001", &ProjDlog::WidthField, "9001", 9000.0f, false},
	    {"end 0", &ProjDlog::EndField, "0", 0.0f, true},
	    {"fps 200", &ProjDlog::FpsField, "200", 120.0f, false},
	    {"fps 0.5", &ProjDlog::FpsField, "0.5", 1.0f, false},
	    {"pixelation 1", &ProjDlog::PixelationField, "1", 0.0f, false},
	    {"pixelation 2", &ProjDlog::PixelationField, "2", 2.0f, true},
	    {"pixelation 2000", &ProjDlog::PixelationField, "2000", 1024.0f, false},
	    {"blur 300", &ProjDlog::BlurField, "300", 256.0f, false},
	    {"noise 129", &ProjDlog::NoiseField, "129", 128.0f, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		ProjDlog& dialog = Open();
		sProjDlogAlerts = 0;
		VD_TextControl* field = (dialog.*c.field)();
		field->SetValue(c.typed, false, false);
		EXPECT_EQ(dialog.OnValidate(), c.valid);
		EXPECT_NEAR(field->FloatValue(), c.expected, 1e-4f);
		EXPECT_EQ(sProjDlogAlerts, c.valid ? 0 : 1);
		fDialog.reset();
	}

	ProjDlog& dialog = Open();
	dialog.StartField()->SetValue("50", false, false);
	dialog.EndField()->SetValue("20", false, false);
	EXPECT_FALSE(dialog.OnValidate());
	EXPECT_EQ(dialog.EndField()->IntValue(), 50);
	EXPECT_EQ(sProjDlogAlertText, "Some settings you entered were outside the valid range.");
}

TEST_F(ProjDlogTest, OKWritesTheFieldsAsOneUndoStep)
{
	float blurBefore = 0.0f;
	{
		float distance = 0.0f;
		float range = 0.0f;
		(void)fDocument->GetDepthOfField(distance, range, blurBefore);
	}
	const int32_t undoBefore = fDocument->UndoPosition();
	const int32_t depthBefore = fDocument->TempStateDepth();
	ProjDlog& dialog = Open();
	EXPECT_TRUE(dialog.SnapshotPushed());
	dialog.BlurField()->SetValue("300", false, false);
	dialog.FpsField()->SetValue("30", false, false);
	dialog.PixelationField()->SetValue("2", false, false);
	dialog.FillStyleMenu()->Menu()->UncheckAll();
	dialog.FillStyleMenu()->Menu()->SetChecked(ProjDlog::kRenderStyleFirst + 4, true);
	dialog.StereoMenu()->Menu()->UncheckAll();
	dialog.StereoMenu()->Menu()->SetChecked(ProjDlog::kStereoNone + 1, true);
	Send(ProjDlog::kStereoNone + 1);
	EXPECT_NEAR(dialog.SeparationField()->FloatValue(), ProjDlog::kProposedSeparation, 1e-6f);
	// The first OK corrects the blur and stays open; the second applies.
	EXPECT_FALSE(PressOK());
	ASSERT_TRUE(PressOK());
	fDialog.reset();

	EXPECT_EQ(fDocument->Width(), 1280);
	EXPECT_EQ(fDocument->Height(), 720);
	EXPECT_FLOAT_EQ(fDocument->Fps(), 30.0f);
	EXPECT_EQ(fDocument->Pixelation(), 2);
	float distance = 0.0f;
	float range = 0.0f;
	float blur = 0.0f;
	(void)fDocument->GetDepthOfField(distance, range, blur);
	EXPECT_FLOAT_EQ(blur, 256.0f / 720.0f);
	EXPECT_EQ(fDocument->GlobalRenderStyle()->fFillStyle, 4);
	EXPECT_EQ(fDocument->StereoMode(), 1);
	EXPECT_NEAR(fDocument->StereoSeparation(), 0.02f, 1e-6f);
	EXPECT_TRUE(fDocument->IsModified());
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore + 1);
	EXPECT_EQ(fDocument->TempStateDepth(), depthBefore);

	fDocument->Undo();
	EXPECT_FLOAT_EQ(fDocument->Fps(), 24.0f);
	EXPECT_EQ(fDocument->Pixelation(), 0);
	EXPECT_EQ(fDocument->GlobalRenderStyle()->fFillStyle, 0);
	EXPECT_EQ(fDocument->StereoMode(), 0);
	(void)fDocument->GetDepthOfField(distance, range, blur);
	EXPECT_NEAR(blur, blurBefore, 1e-5f);
}

TEST_F(ProjDlogTest, StereoNoneStoresNoSeparation)
{
	fDocument->SetStereoMode(1);
	fDocument->SetStereoSeparation(0.04f);
	ProjDlog& dialog = Open();
	Send(ProjDlog::kStereoNone);
	dialog.StereoMenu()->Menu()->UncheckAll();
	dialog.StereoMenu()->Menu()->SetChecked(ProjDlog::kStereoNone, true);
	EXPECT_FALSE(dialog.SeparationField()->IsEnabled());
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(fDocument->StereoMode(), 0);
	EXPECT_EQ(fDocument->StereoSeparation(), -1.0f);
}

TEST_F(ProjDlogTest, CancelPutsTheDocumentBackAfterTheLivePreview)
{
	fDocument->SetDepthOfField(false, 2.0f, 1.0f, 12.0f / 720.0f);
	const std::string before = DocumentStateJson(*fDocument);
	const int32_t undoBefore = fDocument->UndoPosition();
	ProjDlog& dialog = Open();
	dialog.DepthOfFieldCheck()->SetValue(true, false, false);
	Send(ProjDlog::kDepthOfFieldToggled);
	Type(dialog.FocusDistanceField(), "7");
	float distance = 0.0f;
	float range = 0.0f;
	float blur = 0.0f;
	// The live preview wrote it at once.
	EXPECT_TRUE(fDocument->GetDepthOfField(distance, range, blur));
	EXPECT_FLOAT_EQ(distance, 7.0f);
	Type(dialog.WidthField(), "1920");
	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	fDialog.reset();
	EXPECT_EQ(DocumentStateJson(*fDocument), before);
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore);
	EXPECT_EQ(fDocument->TempStateDepth(), 0);
}

TEST_F(ProjDlogTest, AFullSnapshotStackIsLeftAloneAndChangesWaitForOK)
{
	// 31 stacked leave room for the dialog's own; a full stack refuses it.
	for (int32_t stacked : {31, KovoDoc::kTempSnapshotCount}) {
		SCOPED_TRACE(stacked);
		while (fDocument->TempStateDepth() < stacked)
			fDocument->PushTempState(nullptr);
		ASSERT_EQ(fDocument->TempStateDepth(), stacked);
		const std::string before = DocumentStateJson(*fDocument);
		ProjDlog& dialog = Open();
		EXPECT_EQ(dialog.SnapshotPushed(), stacked < KovoDoc::kTempSnapshotCount);
		dialog.DepthOfFieldCheck()->SetValue(true, false, false);
		Send(ProjDlog::kDepthOfFieldToggled);
		Type(dialog.FocusDistanceField(), "9");
		if (!dialog.SnapshotPushed()) {
			EXPECT_EQ(DocumentStateJson(*fDocument), before);
		}
		fDialog->Ended(VD_Dialog::MSG_CANCEL);
		fDialog.reset();
		EXPECT_EQ(fDocument->TempStateDepth(), stacked);
		EXPECT_EQ(DocumentStateJson(*fDocument), before);
	}
	const int32_t depth = fDocument->TempStateDepth();

	// OK records an ordinary undo step of its own.
	const int32_t undoBefore = fDocument->UndoPosition();
	ProjDlog& again = Open();
	Type(again.WidthField(), "640");
	ASSERT_TRUE(PressOK());
	fDialog.reset();
	EXPECT_EQ(fDocument->Width(), 640);
	EXPECT_EQ(fDocument->TempStateDepth(), depth);
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore + 1);
}

TEST_F(ProjDlogTest, SaveAsDefaultsCorrectsThenStoresTheFields)
{
	ProjDlog& dialog = Open();
	dialog.WidthField()->SetValue("0", false, false);
	dialog.HeightField()->SetValue("720", false, false);
	dialog.BlurField()->SetValue("36", false, false);
	dialog.DepthSortCheck()->SetValue(true, false, false);
	dialog.LayerStyleMenu()->Menu()->UncheckAll();
	dialog.LayerStyleMenu()->Menu()->SetChecked(ProjDlog::kRenderStyleFirst + 2, true);
	Send(ProjDlog::kSaveDefaults);
	EXPECT_EQ(sProjDlogAlerts, 1);
	const KovoModelState& state = KovoModelState::Instance();
	EXPECT_EQ(dialog.WidthField()->IntValue(), 8);
	EXPECT_EQ(state.projWidth, 8);
	EXPECT_EQ(state.projHeight, 720);
	EXPECT_FLOAT_EQ(state.projDofBlur, 36.0f / 720.0f);
	EXPECT_TRUE(state.projDepthSort);
	EXPECT_EQ(state.projRenderStyleLayer, 2);
	// The document is not changed.
	EXPECT_EQ(fDocument->Width(), 1280);
}

TEST_F(ProjDlogTest, RestoreDefaultsGivesTheFactoryValues)
{
	KovoModelState& state = KovoModelState::Instance();
	state.projAntialiasing = false;
	state.projWidth = 333;
	ProjDlog& dialog = Open();
	Send(ProjDlog::kRestoreDefaults);
	EXPECT_EQ(state.projWidth, 1280);
	EXPECT_EQ(state.projHeight, 720);
	EXPECT_FLOAT_EQ(state.projFps, 24.0f);
	EXPECT_EQ(state.projStart, 1);
	EXPECT_EQ(state.projEnd, 240);
	EXPECT_FLOAT_EQ(state.projDofBlur, 12.0f / 720.0f);
	EXPECT_FALSE(state.projAntialiasing);
	EXPECT_FALSE(dialog.AntialiasingCheck()->Value());
	EXPECT_NEAR(dialog.BlurField()->FloatValue(), 12.0f, 1e-4f);
	EXPECT_EQ(Label(dialog.PresetsMenu()), "720p HDV/HDTV (1280x720)");
	EXPECT_EQ(Label(dialog.StereoMenu()), "None");
	EXPECT_FALSE(dialog.BlurField()->IsEnabled());
	// The factory blur agrees with the fresh start's.
	KovoModelState fresh;
	EXPECT_FLOAT_EQ(fresh.projDofBlur, 12.0f / 720.0f);
}

TEST_F(ProjDlogTest, TheStyleSampleShipsAndLoads)
{
	VD_Path shipped(KOVO_SHIPPED_RESOURCES);
	shipped.Append("KovoFiles/StylePreview.kovo");
	ASSERT_TRUE(shipped.IsFile()) << shipped.Buffer();
	auto sample = std::make_unique<KovoDoc>();
	ASSERT_TRUE(sample->LoadFromFile(shipped.Buffer(), true, false, nullptr));
	ASSERT_GE(sample->CountLayers(), 1);

	// A custom content folder's copy comes first; without one the program's resources.
	KovoModelState& state = KovoModelState::Instance();
	const VD_Path savedFolder = state.editableFilesDir;
	state.editableFilesDir = VD_Path();
	const VD_Path fallback = ProjDlog::StylePreviewPath();
	EXPECT_NE(std::string(fallback.Buffer()).find("Resources/KovoFiles/StylePreview.kovo"),
	    std::string::npos);
	state.editableFilesDir = savedFolder;
}

} // namespace
