// Layer Settings over fixture documents, its messages driven directly: which pages a layer gets,
// one undo step for every selected layer, writing only what changed, validation, the lock, the
// notifications and the Vectors page with its smart-warp menu and noise preview.
#include "dialogs/layersettings/layersettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/thread/vdp_beep.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/menus/vd_combobox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

int32_t sLayerSettingsAlerts = 0;
std::string sLayerSettingsAlertText;

int32_t LayerSettingsCountAlert(VD_View*, int32_t, const char* message, const char*, const char*,
    const char*, const char*, const char*)
{
	sLayerSettingsAlerts++;
	sLayerSettingsAlertText = message != nullptr ? message : "";
	return 0;
}

// A vector layer with one filled polygon of that many corners (none: no shape).
std::unique_ptr<MeshLayer> LayerSettingsMesh(const char* name, int32_t corners = 0)
{
	auto layer = std::make_unique<MeshLayer>();
	layer->SetName(name);
	if (corners > 0) {
		std::vector<VD_Vector2> points;
		for (int32_t i = 0; i < corners; i++) {
			const double angle = 2.0 * M_PI * i / corners;
			points.emplace_back(float(std::cos(angle)), float(std::sin(angle)));
		}
		AddMeshShape(*layer->Mesh(), AddMeshPolygon(*layer->Mesh(), points, true), true);
	}
	return layer;
}

class LayerSettingsTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		sLayerSettingsAlerts = 0;
		fSavedAlert = AlertHook();
		SetAlertHook(&LayerSettingsCountAlert);
		fDoc = std::make_unique<KovoDoc>();
		fDoc->SetDimensions(640, 480);
	}
	void TearDown() override
	{
		NoisePreview::SetLockFunction(nullptr);
		fDialog.reset();
		fDoc.reset();
		SetAlertHook(fSavedAlert);
		WidgetFixture::TearDown();
	}

	template <typename T> T* Add(std::unique_ptr<T> layer, GroupLayer* parent = nullptr)
	{
		T* raw = layer.get();
		if (parent != nullptr)
			parent->AddLayer(std::move(layer), true);
		else
			fDoc->AddLayer(std::move(layer));
		return raw;
	}
	template <typename T> T* Add(const char* name, GroupLayer* parent = nullptr)
	{
		auto layer = std::make_unique<T>();
		layer->SetName(name);
		return Add(std::move(layer), parent);
	}
	// The first layer current, every listed one selected.
	void Select(std::initializer_list<KovoLayer*> layers)
	{
		KovoLayer* first = *layers.begin();
		fDoc->SetSelLayer(first, false, false);
		fDoc->SetCurrentLayer(first);
		if (layers.size() > 1) {
			for (KovoLayer* layer : layers)
				layer->SetSecondarySelection(true);
		}
		(void)fDoc->CountSelectedLayers();
	}
	LayerDlog& Open(KovoLayer* layer = nullptr)
	{
		fDialog.reset();
		fDialog = std::make_unique<LayerDlog>(
		    fWindow, fDoc.get(), layer != nullptr ? layer : fDoc->CurrentLayer());
		return *fDialog;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	void Notify(VD_Message& message) { fDialog->HandleMessage(&message); }
	// OK as the modeless window runs it.
	bool PressOK()
	{
		if (!fDialog->OKButton()->IsEnabled())
			return false;
		if (!fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		return true;
	}
	static void Type(VD_TextControl* field, const char* text)
	{
		field->SetValue(text, false, false);
	}
	std::vector<std::string> Tabs() const
	{
		std::vector<std::string> labels;
		VD_TabView* tabs = fDialog->TabView();
		for (int32_t i = 0; tabs != nullptr && i < tabs->TabCount(); i++)
			labels.emplace_back(tabs->LabelAt(i));
		return labels;
	}
	static void Choose(VD_PopupMenu* popup, int32_t message)
	{
		VD_Message chosen(message);
		popup->HandleMessage(&chosen);
	}

	std::unique_ptr<KovoDoc> fDoc;
	std::unique_ptr<LayerDlog> fDialog;
	VD_AlertFunction fSavedAlert = nullptr;
};

using Labels = std::vector<std::string>;

} // namespace

// #pragma mark - Pages

TEST_F(LayerSettingsTest, EachLayerKindGetsItsPages)
{
	auto* plainGroup = Add<GroupLayer>("plain group");
	auto* maskingGroup = Add<GroupLayer>("masking group");
	maskingGroup->SetGroupMask(1);
	auto* topVector = Add(LayerSettingsMesh("top vector"));
	auto* maskedVector = Add(LayerSettingsMesh("masked vector"), maskingGroup);
	auto* bone = Add<BoneLayer>("bone");
	auto* maskedAudio = Add<AudioLayer>("masked audio", maskingGroup);
	auto* note = Add<NoteLayer>("note", plainGroup);
	auto* maskedNote = Add<NoteLayer>("masked note", maskingGroup);

	struct Case {
		KovoLayer* layer;
		Labels tabs;
	};
	const Case cases[] = {
	    {topVector, {"General", "Shadows", "Motion Blur", "Vectors", "3D Options"}},
	    {maskedVector, {"General", "Shadows", "Motion Blur", "Masking", "Vectors", "3D Options"}},
	    {bone, {"General", "Shadows", "Motion Blur", "Masking", "Depth Sort", "Bones"}},
	    {maskedAudio, {"General", "Audio"}},
	    {note, {"General", "Note"}},
	    {maskedNote, {"General", "Masking", "Note"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.layer->Name());
		Select({c.layer});
		Open();
		EXPECT_EQ(Tabs(), c.tabs);
		for (int32_t page = 0; page < LayerDlog::kPageCount; page++) {
			if (fDialog->PageOf(page) != nullptr) {
				EXPECT_TRUE(LayerDlog::WantsPage(page, c.layer)) << page;
			}
		}
	}
}

TEST_F(LayerSettingsTest, AnotherCurrentLayerRebuildsThePagesAndKeepsTheTabOfTheSameLabel)
{
	auto* vector = Add(LayerSettingsMesh("vector"));
	auto* bone = Add<BoneLayer>("bone");
	auto* note = Add<NoteLayer>("note");
	Select({vector});
	Open();
	fDialog->TabView()->SelectTabWithLabel("Motion Blur");
	const int32_t builds = fDialog->BuildCount();

	Select({bone});
	VD_Message changed(LayerDlog::kCurLayerChanged);
	changed.SetPtr("KovoDoc", fDoc.get());
	Notify(changed);
	EXPECT_EQ(fDialog->Layer(), bone);
	EXPECT_EQ(fDialog->BuildCount(), builds + 1);
	EXPECT_STREQ(fDialog->TabView()->LabelAt(fDialog->TabView()->CurrentTab()), "Motion Blur");

	// A note layer has no Motion Blur tab: the first tab is shown.
	Select({note});
	Notify(changed);
	EXPECT_EQ(fDialog->TabView()->CurrentTab(), 0);

	// Another document's layer change is not this dialog's.
	KovoDoc other;
	VD_Message elsewhere(LayerDlog::kCurLayerChanged);
	elsewhere.SetPtr("KovoDoc", &other);
	Notify(elsewhere);
	EXPECT_EQ(fDialog->Layer(), note);
}

// #pragma mark - Applying

TEST_F(LayerSettingsTest, ThreeSelectedLayersChangeAsOneUndoStep)
{
	auto* a = Add(LayerSettingsMesh("a"));
	auto* b = Add(LayerSettingsMesh("b"));
	auto* c = Add(LayerSettingsMesh("c"));
	b->fBlur.SetValue(0, 0.01f);
	c->fAlpha.SetValue(0, 0.25f);
	Select({a, b, c});
	Open();
	ASSERT_TRUE(fDialog->MultipleSelection());
	const int32_t before = fDoc->UndoPosition();
	Type(fDialog->OpacityField(), "50");
	Send(LayerDlog::kApply);
	EXPECT_EQ(fDoc->UndoPosition(), before + 1);
	for (KovoLayer* layer :
	    {static_cast<KovoLayer*>(a), static_cast<KovoLayer*>(b), static_cast<KovoLayer*>(c)})
		EXPECT_FLOAT_EQ(layer->fAlpha.GetValue(0), 0.5f) << layer->Name();
	// Only the opacity was written: b keeps its own blur.
	EXPECT_FLOAT_EQ(b->fBlur.GetValue(0), 0.01f);

	fDoc->Undo();
	EXPECT_FLOAT_EQ(fDoc->LayerByName("a")->fAlpha.GetValue(0), 1.0f);
	EXPECT_FLOAT_EQ(fDoc->LayerByName("b")->fAlpha.GetValue(0), 1.0f);
	EXPECT_FLOAT_EQ(fDoc->LayerByName("c")->fAlpha.GetValue(0), 0.25f);
}

TEST_F(LayerSettingsTest, OpacityIsKeyedAtTheFrameOnlyWithAnimatedEffects)
{
	auto* animated = Add(LayerSettingsMesh("animated"));
	auto* constant = Add(LayerSettingsMesh("constant"));
	animated->SetAnimatedLayerEffects(true);
	fDoc->Refresh(12, false, true);
	Select({animated, constant});
	Open();
	Type(fDialog->OpacityField(), "40");
	Send(LayerDlog::kApply);
	EXPECT_FLOAT_EQ(animated->fAlpha.GetValue(12), 0.4f);
	EXPECT_FLOAT_EQ(animated->fAlpha.GetValue(0), 1.0f);
	EXPECT_FLOAT_EQ(constant->fAlpha.GetValue(0), 0.4f);
	EXPECT_FLOAT_EQ(constant->fAlpha.GetValue(12), 0.4f);
}

TEST_F(LayerSettingsTest, GeneralCopyAllCopiesEverythingButTheName)
{
	auto* a = Add(LayerSettingsMesh("a"));
	auto* b = Add(LayerSettingsMesh("b"));
	a->fBlur.SetValue(0, 6.0f / 480.0f);
	a->SetBlendingMode(3);
	a->SetUserTags("walk");
	a->SetLabelColor(4);
	Select({a, b});
	Open();
	ASSERT_NE(fDialog->GeneralCopyAllBox(), nullptr);
	fDialog->GeneralCopyAllBox()->SetValue(true, false, false);
	Send(LayerDlog::kApply);
	EXPECT_STREQ(b->Name(), "b");
	EXPECT_NEAR(b->fBlur.GetValue(0), 6.0f / 480.0f, 1e-6f);
	EXPECT_EQ(b->BlendingMode(), 3);
	EXPECT_STREQ(b->UserTags(), "walk");
	EXPECT_EQ(b->LabelColor(), 4);

	// An edited name goes to every selected layer, copy-all or not.
	Type(fDialog->NameField(), "both");
	Send(LayerDlog::kApply);
	EXPECT_STREQ(a->Name(), "both");
	EXPECT_STREQ(b->Name(), "both");
}

TEST_F(LayerSettingsTest, TagsAndCommentsAreTidiedAndUntouchedOnesStay)
{
	auto* a = Add(LayerSettingsMesh("a"));
	auto* b = Add(LayerSettingsMesh("b"));
	b->SetUserTags("own");
	b->SetUserComments("mine");
	Select({a, b});
	Open();
	Send(LayerDlog::kApply);
	EXPECT_STREQ(b->UserTags(), "own");
	EXPECT_STREQ(b->UserComments(), "mine");

	fDialog->TagsBox()->SetValue("  walk, run ");
	Type(fDialog->CommentsField(), " left, right ");
	Send(LayerDlog::kApply);
	EXPECT_STREQ(a->UserTags(), "walk,run");
	EXPECT_STREQ(b->UserTags(), "walk,run");
	EXPECT_STREQ(a->UserComments(), "left right");
}

TEST_F(LayerSettingsTest, FaceCameraNoneStoresNoFacingWithModeTwo)
{
	auto* a = Add(LayerSettingsMesh("a"));
	a->SetFaceCamera(true, FC_PLANE_FREE);
	Select({a});
	Open();
	EXPECT_EQ(fDialog->FaceCameraMenu()->Menu()->FirstCheckedMsg(), 6098);
	Choose(fDialog->FaceCameraMenu(), 6090);
	Send(LayerDlog::kApply);
	EXPECT_FALSE(a->DoesFaceCamera());
	EXPECT_EQ(a->FaceCameraMode(), FC_CAMERA_Y);
}

// #pragma mark - Validation

TEST_F(LayerSettingsTest, ValidationHoldsFieldsToTheirRanges)
{
	auto* a = Add(LayerSettingsMesh("a"));
	a->fOutlineWidth.SetValue(0, 0.0f);
	Select({a});
	Open();
	struct Case {
		const char* name;
		VD_TextControl* field;
		const char* typed;
		const char* shown;
	};
	const Case cases[] = {
	    {"blur", fDialog->BlurField(), "300", "256"},
	    {"frame count", fDialog->FrameCountField(), "0", "1"},
	    {"pixelation", fDialog->PixelationField(), "1", "0"},
	    {"outline width", fDialog->OutlineWidthField(), "0", "1"},
	    {"perspective scale", fDialog->PerspectiveScaleField(), "150", "100"},
	    {"noise offset", fDialog->NoiseOffsetField(), "2000", "1024"},
	    {"line count", fDialog->LineCountField(), "17", "16"},
	};
	// Every field in range first.
	Type(fDialog->OutlineWidthField(), "1");
	Type(fDialog->FrameCountField(), "2");
	Type(fDialog->FrameSkipField(), "1");
	Type(fDialog->FramePercentageField(), "50");
	Type(fDialog->NoiseIntervalField(), "1");
	ASSERT_TRUE(fDialog->OnValidate());
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string before(c.field->Value());
		Type(c.field, c.typed);
		EXPECT_FALSE(fDialog->OnValidate());
		EXPECT_STREQ(c.field->Value(), c.shown);
		// Corrected once, the field passes.
		EXPECT_TRUE(fDialog->OnValidate());
		Type(c.field, before.c_str());
	}
}

TEST_F(LayerSettingsTest, ApplyWithAnOutOfRangeBlurBeepsAndAppliesTheBound)
{
	auto* a = Add(LayerSettingsMesh("a"));
	a->fOutlineWidth.SetValue(0, 2.0f / 480.0f);
	a->fMotionBlurFrames.SetValue(0, 2.0f);
	a->fMotionBlurSkip.SetValue(0, 1.0f);
	a->fMotionBlurFramePercentage.SetValue(0, 0.5f);
	Select({a});
	Open();
	ASSERT_TRUE(fDialog->OnValidate());
	const uint32_t beeps = vdp::BeepCount();
	Type(fDialog->BlurField(), "300");
	Send(LayerDlog::kApply);
	EXPECT_EQ(vdp::BeepCount(), beeps + 1);
	EXPECT_NEAR(a->fBlur.GetValue(0), 256.0f / 480.0f, 1e-6f);
	EXPECT_NEAR(fDialog->BlurField()->FloatValue(), 256.0f, 1e-3f);

	// OK with a frame count of 0 stays open: validation fails and nothing is applied.
	Type(fDialog->FrameCountField(), "0");
	Type(fDialog->OpacityField(), "10");
	EXPECT_FALSE(PressOK());
	EXPECT_EQ(fDialog->FrameCountField()->IntValue(), 1);
	EXPECT_FLOAT_EQ(a->fAlpha.GetValue(0), 1.0f);
}

// #pragma mark - The mended faults

TEST_F(LayerSettingsTest, UntouchedValuesNeverReachTheOtherSelectedLayers)
{
	auto* a = Add(LayerSettingsMesh("a"));
	auto* b = Add(LayerSettingsMesh("b"));
	auto* warp = Add(LayerSettingsMesh("warp", 4));
	// Beyond what the fields show: an outline of 40 pixels, an expansion of 40 pixels.
	a->fOutlineWidth.SetValue(0, 40.0f / 480.0f);
	a->fShadowExpansion.SetValue(0, 40.0f / 480.0f);
	a->fShadowClipToGroup = true;
	a->fShadingContraction.SetValue(0, 35.0f / 480.0f);
	b->SetDistortionMeshLayer(warp);
	ASSERT_EQ(b->GetDistortionMeshLayer(), warp);
	b->fShadowExpansion.SetValue(0, 2.0f / 480.0f);
	b->fOutlineWidth.SetValue(0, 3.0f / 480.0f);
	Select({a, b});
	Open();
	EXPECT_EQ(fDialog->OutlineWidthField()->IntValue(), 30);
	EXPECT_EQ(fDialog->ShadowExpansionField()->IntValue(), 30);
	ASSERT_TRUE(PressOK());

	EXPECT_NEAR(a->fOutlineWidth.GetValue(0), 40.0f / 480.0f, 1e-6f);
	EXPECT_NEAR(a->fShadowExpansion.GetValue(0), 40.0f / 480.0f, 1e-6f);
	EXPECT_NEAR(a->fShadingContraction.GetValue(0), 35.0f / 480.0f, 1e-6f);
	EXPECT_TRUE(a->fShadowClipToGroup);
	EXPECT_FALSE(b->fShadowClipToGroup);
	EXPECT_EQ(b->GetDistortionMeshLayer(), warp);
	EXPECT_NEAR(b->fShadowExpansion.GetValue(0), 2.0f / 480.0f, 1e-6f);
	EXPECT_NEAR(b->fOutlineWidth.GetValue(0), 3.0f / 480.0f, 1e-6f);

	// Touched, the whole shadow group goes to both with the shown 30.
	fDialog->ShadowColorSwatch()->SetValue(rgb_color {255, 0, 0, 128}, false, false);
	Send(LayerDlog::kApply);
	for (KovoLayer* layer : {static_cast<KovoLayer*>(a), static_cast<KovoLayer*>(b)}) {
		EXPECT_NEAR(layer->fShadowExpansion.GetValue(0), 30.0f / 480.0f, 1e-6f);
		EXPECT_EQ(AnimColor::ToRGB(layer->fShadowColor.GetValue(0)).r, 255);
	}
	EXPECT_NEAR(b->fOutlineWidth.GetValue(0), 3.0f / 480.0f, 1e-6f);
}

TEST_F(LayerSettingsTest, ChangedChoicesStillReachEveryTarget)
{
	auto* a = Add(LayerSettingsMesh("a"));
	auto* b = Add(LayerSettingsMesh("b"));
	auto* warp = Add(LayerSettingsMesh("warp", 4));
	b->SetDistortionMeshLayer(warp);
	Select({a, b});
	Open();
	fDialog->ClipShadowBox()->SetValue(true, false, false);
	Choose(fDialog->SmartWarpMenu(), LayerDlog::kSmartWarpNone);
	// Chosen again, "None" is still what was loaded: nothing to write.
	Send(LayerDlog::kApply);
	EXPECT_TRUE(a->fShadowClipToGroup);
	EXPECT_TRUE(b->fShadowClipToGroup);
	EXPECT_EQ(b->GetDistortionMeshLayer(), warp);

	const int32_t index = fDialog->SmartWarpTargets().IndexOf(warp);
	ASSERT_GE(index, 0);
	Choose(fDialog->SmartWarpMenu(), LayerDlog::kSmartWarpFirst + index);
	Send(LayerDlog::kApply);
	EXPECT_EQ(a->GetDistortionMeshLayer(), warp);
	EXPECT_TRUE(warp->IsEditOnly());
	Choose(fDialog->SmartWarpMenu(), LayerDlog::kSmartWarpNone);
	Send(LayerDlog::kApply);
	EXPECT_EQ(a->GetDistortionMeshLayer(), nullptr);
	EXPECT_EQ(b->GetDistortionMeshLayer(), nullptr);
}

TEST_F(LayerSettingsTest, ALockedLayerDisablesApplyAndOKAndLockedTargetsAreSkippedWithOneWarning)
{
	auto* a = Add(LayerSettingsMesh("a"));
	auto* b = Add(LayerSettingsMesh("b"));
	auto* c = Add(LayerSettingsMesh("c"));
	a->SetLocked(true);
	Select({a, b});
	Open();
	EXPECT_FALSE(fDialog->ApplyButton()->IsEnabled());
	EXPECT_FALSE(fDialog->OKButton()->IsEnabled());
	Type(fDialog->OpacityField(), "20");
	Send(LayerDlog::kApply);
	EXPECT_FLOAT_EQ(a->fAlpha.GetValue(0), 1.0f);
	EXPECT_FLOAT_EQ(b->fAlpha.GetValue(0), 1.0f);

	// Unlocked while open: the lock notification enables them again.
	a->SetLocked(false);
	EXPECT_TRUE(fDialog->ApplyButton()->IsEnabled());
	EXPECT_TRUE(fDialog->OKButton()->IsEnabled());

	b->SetLocked(true);
	c->SetLocked(true);
	Select({a, b, c});
	Open();
	Type(fDialog->OpacityField(), "20");
	Send(LayerDlog::kApply);
	EXPECT_FLOAT_EQ(a->fAlpha.GetValue(0), 0.2f);
	EXPECT_FLOAT_EQ(b->fAlpha.GetValue(0), 1.0f);
	EXPECT_FLOAT_EQ(c->fAlpha.GetValue(0), 1.0f);
	EXPECT_EQ(sLayerSettingsAlerts, 1);
	EXPECT_NE(sLayerSettingsAlertText.find("locked"), std::string::npos);
}

TEST_F(LayerSettingsTest, AfterUndoRebuiltTheLayersTheDialogShowsTheCurrentLayerAgain)
{
	auto* a = Add(LayerSettingsMesh("a"));
	Select({a});
	Open();
	Type(fDialog->OpacityField(), "30");
	Send(LayerDlog::kApply);
	fDoc->Undo();
	KovoLayer* now = fDoc->CurrentLayer();
	ASSERT_NE(now, nullptr);
	ASSERT_TRUE(fDoc->IsLayerValid(now));

	// The next load or apply finds its layer gone and shows the current one instead.
	VD_Message update(LayerDlog::kControlsUpdated);
	update.Set("IsPlaying", "FALSE");
	Notify(update);
	EXPECT_EQ(fDialog->Layer(), now);
	EXPECT_EQ(fDialog->OpacityField()->IntValue(), 100);
	Type(fDialog->OpacityField(), "70");
	Send(LayerDlog::kApply);
	EXPECT_FLOAT_EQ(now->fAlpha.GetValue(0), 0.7f);
}

// #pragma mark - Notifications

TEST_F(LayerSettingsTest, NotificationsReloadOnlyWhatTheyConcern)
{
	auto* a = Add(LayerSettingsMesh("a"));
	auto* b = Add(LayerSettingsMesh("b"));
	Select({a});
	Open();
	const int32_t builds = fDialog->BuildCount();
	Type(fDialog->OpacityField(), "12");

	// A rename updates only the Name field.
	a->SetName("renamed");
	EXPECT_STREQ(fDialog->NameField()->Value(), "renamed");
	EXPECT_EQ(fDialog->OpacityField()->IntValue(), 12);

	// No reload while playing; one when it stops.
	const int32_t loads = fDialog->LoadCount();
	VD_Message playing(LayerDlog::kControlsUpdated);
	playing.Set("IsPlaying", "TRUE");
	Notify(playing);
	EXPECT_EQ(fDialog->LoadCount(), loads);
	EXPECT_EQ(fDialog->OpacityField()->IntValue(), 12);
	VD_Message stopped(LayerDlog::kControlsUpdated);
	stopped.Set("IsPlaying", "FALSE");
	Notify(stopped);
	EXPECT_EQ(fDialog->LoadCount(), loads + 1);
	EXPECT_EQ(fDialog->OpacityField()->IntValue(), 100);

	// The selection count shows or hides the note without a rebuild.
	VD_Message selection(LayerDlog::kSelectionChanged);
	selection.SetPtr("KovoDoc", fDoc.get());
	selection.Set("count", 2);
	Notify(selection);
	EXPECT_TRUE(fDialog->MultipleSelection());
	EXPECT_NE(std::string(fDialog->MultiSelectionNote()->Value().Buffer()).find("Multiple"),
	    std::string::npos);
	selection.Set("count", 1);
	Notify(selection);
	EXPECT_FALSE(fDialog->MultipleSelection());
	EXPECT_TRUE(fDialog->MultiSelectionNote()->Value().IsEmpty());
	EXPECT_EQ(fDialog->BuildCount(), builds);
	(void)b;
}

TEST_F(LayerSettingsTest, AGroupMaskChangeWhileOpenRebuildsWithOrWithoutMasking)
{
	auto* group = Add<GroupLayer>("group");
	auto* inner = Add(LayerSettingsMesh("inner"), group);
	Select({inner});
	Open();
	EXPECT_EQ(fDialog->PageOf(LayerDlog::kMasking), nullptr);
	group->SetGroupMask(2);
	VD_Message update(LayerDlog::kControlsUpdated);
	update.Set("IsPlaying", "FALSE");
	Notify(update);
	EXPECT_NE(fDialog->PageOf(LayerDlog::kMasking), nullptr);
}

// #pragma mark - Shadows, motion blur, masking

TEST_F(LayerSettingsTest, AnInvertedShadingOffsetLoadsPositiveAndIsWrittenBackNegative)
{
	auto* a = Add(LayerSettingsMesh("a"));
	a->fShadingOffset.SetValue(0, -5.0f / 480.0f);
	Select({a});
	Open();
	EXPECT_EQ(fDialog->ShadingOffsetField()->IntValue(), 5);
	EXPECT_TRUE(fDialog->ShadingInvertedBox()->Value());
	fDialog->ShadingOnBox()->SetValue(true, false, false);
	Send(LayerDlog::kApply);
	EXPECT_NEAR(a->fShadingOffset.GetValue(0), -5.0f / 480.0f, 1e-6f);
	EXPECT_TRUE(a->fLayerShading.GetValue(0));

	// No blur, no threshold; a blur typed in enables it at once.
	Type(fDialog->ShadowBlurField(), "0");
	fDialog->ShadowOnBox()->SetValue(true, false, false);
	Send(LayerDlog::kShadowOn);
	EXPECT_FALSE(fDialog->ShadowThresholdBox()->IsEnabled());
	Type(fDialog->ShadowBlurField(), "3");
	Send(LayerDlog::kShadowOn);
	EXPECT_TRUE(fDialog->ShadowThresholdBox()->IsEnabled());
}

TEST_F(LayerSettingsTest, MotionBlurEnablingFollowsItsTwoSwitches)
{
	auto* a = Add(LayerSettingsMesh("a"));
	Select({a});
	Open();
	struct Case {
		bool on;
		bool sub;
		bool skip;
		bool percentage;
	};
	for (const Case& c : {Case {false, false, false, false}, Case {true, false, true, false},
	         Case {true, true, false, true}}) {
		fDialog->MotionBlurOnBox()->SetValue(c.on, false, false);
		fDialog->SubFrameBox()->SetValue(c.sub, false, false);
		Send(LayerDlog::kMotionBlurToggled);
		EXPECT_EQ(fDialog->FrameCountField()->IsEnabled(), c.on);
		EXPECT_EQ(fDialog->FrameSkipField()->IsEnabled(), c.skip);
		EXPECT_EQ(fDialog->MotionBlurRadiusField()->IsEnabled(), c.skip);
		EXPECT_EQ(fDialog->FramePercentageField()->IsEnabled(), c.percentage);
	}
}

TEST_F(LayerSettingsTest, MaskingModesLoadAndApply)
{
	auto* group = Add<GroupLayer>("group");
	group->SetGroupMask(1);
	auto* inner = Add(LayerSettingsMesh("inner"), group);
	inner->SetMaskingMode(MM_SUB_MASK);
	Select({inner});
	Open();
	ASSERT_NE(fDialog->PageOf(LayerDlog::kMasking), nullptr);
	EXPECT_TRUE(fDialog->MaskingButton(MM_MASKED)->Value());
	Send(LayerDlog::kApply);
	// Untouched, the mode the layer had stays.
	EXPECT_EQ(inner->MaskingMode(), MM_SUB_MASK);
	fDialog->MaskingButton(MM_ADD_MASK)->SetValue(true, false, false);
	Send(LayerDlog::kMaskingChosen);
	EXPECT_TRUE(fDialog->ExcludeStrokesBox()->IsEnabled());
	EXPECT_TRUE(fDialog->ExpandMaskBox()->IsEnabled());
	fDialog->ExcludeStrokesBox()->SetValue(true, false, false);
	Send(LayerDlog::kApply);
	EXPECT_EQ(inner->MaskingMode(), MM_ADD_MASK);
	EXPECT_TRUE(inner->fExcludeLinesFromMask);

	// A top-level group: the Group Mask box, its layer masking disabled.
	Select({group});
	Open();
	EXPECT_TRUE(fDialog->GroupMaskButton(1)->Value());
	EXPECT_FALSE(fDialog->MaskingButton(MM_MASKED)->IsEnabled());
	fDialog->GroupMaskButton(2)->SetValue(true, false, false);
	Send(LayerDlog::kApply);
	EXPECT_EQ(group->GetGroupMask(), 2);
}

// #pragma mark - Vectors

TEST_F(LayerSettingsTest, NoiseFieldsShowPixelsAndWriteOnlyRealChanges)
{
	auto* a = Add(LayerSettingsMesh("a"));
	a->fNoiseAmp = 0.0125f;
	a->fExtraLines = 0;
	Select({a});
	Open();
	EXPECT_STREQ(fDialog->NoiseOffsetField()->Value(), "6.00");
	EXPECT_EQ(fDialog->LineCountField()->IntValue(), 1);

	a->fNoiseAmp = 0.0125001f;
	Type(fDialog->NoiseOffsetField(), "6.0005");
	Send(LayerDlog::kApply);
	EXPECT_FLOAT_EQ(a->fNoiseAmp, 0.0125001f);

	Type(fDialog->NoiseOffsetField(), "6.01");
	Type(fDialog->LineCountField(), "16");
	Send(LayerDlog::kApply);
	EXPECT_NEAR(a->fNoiseAmp, 6.01f / 480.0f, 1e-7f);
	EXPECT_EQ(a->fExtraLines, 15);
}

TEST_F(LayerSettingsTest, TheSmartWarpMenuListsNearLayersFirst)
{
	auto* outer = Add<GroupLayer>("outer");
	auto* top = Add(LayerSettingsMesh("top quad", 4));
	Add(LayerSettingsMesh("pentagon", 5));
	Add(LayerSettingsMesh("no shape"));
	auto* uncle = Add(LayerSettingsMesh("uncle", 3), outer);
	auto* inner = Add<GroupLayer>("inner", outer);
	auto* shown = Add(LayerSettingsMesh("shown", 4), inner);
	auto* sibling = Add(LayerSettingsMesh("sibling", 4), inner);
	Select({shown});
	Open();
	VD_Menu* menu = fDialog->SmartWarpMenu()->Menu();
	std::vector<std::string> items;
	for (int32_t i = 0; i < menu->CountItems(); i++)
		items.emplace_back(menu->ItemLabelAt(i).Buffer());
	const std::vector<std::string> expected = {"None", "sibling", "uncle", "", "top quad"};
	EXPECT_EQ(items, expected);
	EXPECT_EQ(menu->FirstCheckedMsg(), LayerDlog::kSmartWarpNone);
	ASSERT_EQ(fDialog->SmartWarpTargets().Count(), 3);
	EXPECT_EQ(fDialog->SmartWarpTargets().ItemAt(0), sibling);
	EXPECT_EQ(fDialog->SmartWarpTargets().ItemAt(1), uncle);
	EXPECT_EQ(fDialog->SmartWarpTargets().ItemAt(2), top);

	// After Apply the menu shows the same items, the chosen one checked.
	Choose(fDialog->SmartWarpMenu(), LayerDlog::kSmartWarpFirst + 1);
	Send(LayerDlog::kApply);
	EXPECT_EQ(shown->GetDistortionMeshLayer(), uncle);
	menu = fDialog->SmartWarpMenu()->Menu();
	EXPECT_EQ(menu->CountItems(), 5);
	EXPECT_EQ(menu->FirstCheckedMsg(), LayerDlog::kSmartWarpFirst + 1);
}

TEST_F(LayerSettingsTest, ThePreviewCounterWrapsAndABusyWindowSkipsTheFrame)
{
	auto* a = Add(LayerSettingsMesh("a"));
	a->fAnimatedNoise = true;
	a->fNoisyLines = true;
	a->fExtraLines = 3;
	Select({a});
	Open();
	// The preview needs the dialog's window and its mutex.
	fDialog->DoModeless(false);
	Pump();
	NoisePreview* preview = fDialog->Preview();
	ASSERT_NE(preview, nullptr);
	preview->StopAnimation();
	for (int32_t i = 0; i < 1024; i++)
		ASSERT_TRUE(preview->NextFrame(nullptr));
	EXPECT_EQ(preview->Counter(), 1024);
	EXPECT_EQ(preview->LastPasses(), 4);
	ASSERT_TRUE(preview->NextFrame(nullptr));
	EXPECT_EQ(preview->Counter(), 0);
	fDialog->NoisyOutlinesBox()->SetValue(false, false, false);
	ASSERT_TRUE(preview->NextFrame(nullptr));
	EXPECT_EQ(preview->LastPasses(), 1);
	fDialog->AnimatedNoiseBox()->SetValue(false, false, false);
	ASSERT_TRUE(preview->NextFrame(nullptr));
	EXPECT_EQ(preview->Counter(), 0);

	// A window held elsewhere: the preview waits its 10 ms on a virtual clock and skips.
	static uint32_t sWaited;
	sWaited = 0;
	NoisePreview::SetLockFunction([](VD_Wnd*, int32_t milliseconds) {
		sWaited += uint32_t(milliseconds);
		return false;
	});
	fDialog->AnimatedNoiseBox()->SetValue(true, false, false);
	EXPECT_FALSE(preview->NextFrame(nullptr));
	EXPECT_EQ(sWaited, 10u);
	EXPECT_EQ(preview->Counter(), 0);
	NoisePreview::SetLockFunction(nullptr);

	// And with the real mutex held by another thread the frame is skipped as well.
	VD_Wnd* window = fDialog->DialogWindow();
	ASSERT_NE(window, nullptr);
	std::atomic<bool> taken {false};
	std::atomic<bool> started {false};
	std::atomic<bool> release {false};
	std::thread holder([&] {
		taken = window->Lock(-1);
		started = true;
		while (!release)
			std::this_thread::yield();
		if (taken)
			(void)window->Unlock();
	});
	while (!started)
		std::this_thread::yield();
	EXPECT_TRUE(taken);
	EXPECT_FALSE(preview->NextFrame(nullptr));
	release = true;
	holder.join();
	EXPECT_TRUE(preview->NextFrame(nullptr));
	fDialog->AcceptAndClose();
	Pump();
}

TEST_F(LayerSettingsTest, TheFileChoicesTakeOnlyImagesAndLuaScripts)
{
	auto* a = Add(LayerSettingsMesh("a"));
	Select({a});
	Open();
	struct Case {
		int32_t code;
		const char* path;
		bool taken;
	};
	const Case cases[] = {{LayerDlog::kHsvImage, "/tmp/notes.txt", false},
	    {LayerDlog::kHsvImage, "/tmp/hue.png", true},
	    {LayerDlog::kLayerScript, "/tmp/hue.png", false},
	    {LayerDlog::kLayerScript, "/tmp/Wiggle.LUA", true}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.path);
		VD_Message answer(c.code);
		answer.Set("path", c.path);
		fDialog->HandleMessage(&answer);
		VD_CheckBox* box
		    = c.code == LayerDlog::kHsvImage ? fDialog->HsvImageBox() : fDialog->LayerScriptBox();
		const VD_String& path
		    = c.code == LayerDlog::kHsvImage ? fDialog->HsvImagePath() : fDialog->LayerScriptPath();
		EXPECT_EQ(box->Value(), c.taken);
		EXPECT_STREQ(path.Buffer(), c.taken ? c.path : "");
	}
	// Unticking forgets the path.
	fDialog->HsvImageBox()->SetValue(false, false, false);
	Send(LayerDlog::kHsvImage);
	EXPECT_TRUE(fDialog->HsvImagePath().IsEmpty());
}

TEST_F(LayerSettingsTest, WithoutTagsTheTagsMenuHasOneDisabledItem)
{
	auto* a = Add(LayerSettingsMesh("a"));
	Select({a});
	Open();
	VD_Menu menu("tags");
	menu.AddItem("stale", 0, 1);
	fDialog->FillTagsMenu(&menu);
	ASSERT_EQ(menu.CountItems(), 1);
	EXPECT_STREQ(menu.ItemLabelAt(0).Buffer(), "<No Tags Defined>");
	EXPECT_FALSE(menu.ItemAtIndex(0).enabled);
}

TEST_F(LayerSettingsTest, ATextLayerWithAMissingFontAsksAndNoEndsTheDialog)
{
	auto* a = Add(LayerSettingsMesh("a"));
	auto text = std::make_unique<TextLayer>();
	text->SetName("words");
	text->TextSettings().FontName.Set("No Such Font Anywhere 7391");
	TextLayer* words = Add(std::move(text));
	Select({a});
	Open();
	Select({words});
	VD_Message changed(LayerDlog::kCurLayerChanged);
	changed.SetPtr("KovoDoc", fDoc.get());
	Notify(changed);
	EXPECT_EQ(sLayerSettingsAlerts, 1);
	EXPECT_NE(sLayerSettingsAlertText.find("No Such Font Anywhere 7391"), std::string::npos);
	// No: the dialog lets go of the document and applies nothing.
	EXPECT_EQ(fDialog->Layer(), nullptr);
	EXPECT_EQ(fDialog->Document(), nullptr);
	EXPECT_TRUE(fDialog->OnValidate());
	Send(LayerDlog::kApply);
}
