// The menu item states: without a document, the frame rules, the smooth-joint and the layer
// scale tests, the Window menu's docking marks.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <memory>

#include "application/kovo.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer_fixture.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"

namespace {

class MenuStatesTest : public MainLayerFixture {
protected:
	// The item's state in the first menu of the bar that holds it.
	VD_Menu* Holder(int32_t id)
	{
		for (int32_t m = 0; m < fMain->MenuBar()->CountMenus(); m++) {
			if (fMain->MenuAt(m)->ContainsMessage(id))
				return fMain->MenuAt(m);
		}
		ADD_FAILURE() << id << " is in no menu";
		return fMain->MenuAt(0);
	}
	bool Enabled(int32_t id) { return Holder(id)->IsEnabled(id); }
	bool Checked(int32_t id) { return Holder(id)->IsChecked(id); }
	BoneLayer* Rig() { return static_cast<BoneLayer*>(fDoc->Layer(0)); }
	KovoLayer* Arm() { return Rig()->Layer(0); }
	// The document at the frame with the layer current, and the states brought up to date.
	void Update(int32_t frame, KovoLayer* layer)
	{
		fDoc->SetCurrentLayer(layer);
		fDoc->Refresh(frame, false, false);
		fMain->UpdateMenuStates();
	}
};

TEST_F(MenuStatesTest, WithoutADocumentOnlyWhatNeedsNoneStaysEnabled)
{
	fMain->UpdateMenuStates();
	for (int32_t id : {3110, 3111, 3143, 3140, 3139, 3267, -1012, 3684, 3720, 3683, 3650})
		EXPECT_TRUE(Enabled(id)) << id;
	for (int32_t id : {3112, 3113, 3114, 3115, 3117, 3129, 3133, 3155, 3250, 3253, 3264, 3280,
	         3301, 3320, 3342, 3360, 3391, 3620, 3622, 3631, 3648, 3654, 3676})
		EXPECT_FALSE(Enabled(id)) << id;
	// The switches still show on the items that follow them.
	EXPECT_EQ(Checked(3360), bool(KovoModelState::Instance().frameSkipping));
	EXPECT_EQ(Checked(3648), bool(KovoModelState::Instance().showPlayControlsAndViewSettings));
	KovoModelState::Instance().gridOn = true;
	fMain->UpdateMenuStates();
	EXPECT_FALSE(Checked(3631));

	// With the document the File and View items come back; the grid shows its switch.
	Open();
	fMain->UpdateMenuStates();
	for (int32_t id : {3112, 3114, 3115, 3622, 3631, 3676, 3262})
		EXPECT_TRUE(Enabled(id)) << id;
	EXPECT_TRUE(Checked(3631));
	// Revert wants a path and a change; Close All a second document.
	EXPECT_FALSE(Enabled(3117));
	EXPECT_FALSE(Enabled(3113));
	fMain->ClearDocument();
	fMain->UpdateMenuStates();
	EXPECT_FALSE(Enabled(3114));
}

TEST_F(MenuStatesTest, FrameRulesOfFreezingKeyingAndClearing)
{
	Open();
	const struct {
		int32_t frame;
		bool freeze;
		bool key;
		bool before;
	} frames[] = {{0, false, false, false}, {1, true, true, false}, {2, true, true, true}};
	for (const auto& f : frames) {
		SCOPED_TRACE(f.frame);
		Update(f.frame, Arm());
		EXPECT_EQ(Enabled(3297), f.freeze);
		EXPECT_EQ(Enabled(3299), f.freeze);
		for (int32_t id : {3362, 3368, 3373, 3377})
			EXPECT_EQ(Enabled(id), f.key) << id;
		for (int32_t id : {3372, 3376})
			EXPECT_EQ(Enabled(id), f.before) << id;
		Update(f.frame, Rig());
		EXPECT_EQ(Enabled(3336), f.freeze);
		EXPECT_EQ(Enabled(3338), f.freeze);
	}
}

// Restart Audio Track and Audio Level want a sound; Restart Movie a movie, with sound or not.
TEST_F(MenuStatesTest, TheMediaItemsFollowTheLayersSoundAndMovie)
{
	auto add = [this](std::unique_ptr<KovoLayer> layer) {
		KovoLayer* added = layer.get();
		fDoc->AddLayer(std::move(layer));
		return added;
	};
	auto still = std::make_unique<ImageLayer>();
	still->SetSourceImage("/nonexistent/kovo-menustates-test/still.png");
	auto movie = std::make_unique<ImageLayer>();
	movie->SetSourceImage("/nonexistent/kovo-menustates-test/silent.mp4");
	KovoLayer* stillLayer = add(std::move(still));
	KovoLayer* movieLayer = add(std::move(movie));
	KovoLayer* sound = add(std::make_unique<AudioLayer>());
	Open();
	const struct {
		const char* name;
		KovoLayer* layer;
		bool audio;
		bool movie;
	} cases[] = {
	    {"vector", Arm(), false, false},
	    {"still", stillLayer, false, false},
	    {"silent movie", movieLayer, false, true},
	    {"sound", sound, true, false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		Update(0, c.layer);
		EXPECT_EQ(Enabled(3389), c.audio);
		EXPECT_EQ(Enabled(3390), c.audio);
		EXPECT_EQ(Enabled(3391), c.movie);
	}
}

TEST_F(MenuStatesTest, DesignModeAtFrameZeroWaitsForAFrameToGoBackTo)
{
	Open();
	Update(0, Arm());
	EXPECT_TRUE(Checked(3642));
	EXPECT_FALSE(Enabled(3642));
	Update(25, Arm());
	EXPECT_FALSE(Checked(3642));
	EXPECT_TRUE(Enabled(3642));
	Send(3642);
	fMain->UpdateMenuStates();
	EXPECT_EQ(fDoc->CurFrame(), 0);
	EXPECT_TRUE(Checked(3642));
	EXPECT_TRUE(Enabled(3642));
}

TEST_F(MenuStatesTest, ASmoothJointWantsAStraightChildOfTwoSelectedBones)
{
	Open();
	K_Skeleton& skeleton = *Rig()->Skeleton();
	K_Bone* upper = skeleton.Bone(0);
	K_Bone* fore = skeleton.Bone(1);
	const struct {
		float angle;
		bool both;
		bool enabled;
	} cases[] = {{0.1f, true, true}, {0.2f, true, false}, {6.383f, true, true},
	    {-6.183f, true, true}, {0.1f, false, false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.angle);
		upper->fSelected = c.both;
		fore->fSelected = true;
		fore->fAnimAngle.SetValue(0, c.angle);
		Update(0, Arm());
		EXPECT_EQ(Enabled(3327), c.enabled);
	}
	// The same bones without a controlling bone layer: the Rig itself is not controlled.
	Update(0, Rig());
	EXPECT_FALSE(Enabled(3327));
}

TEST_F(MenuStatesTest, ResetLayerScaleNormalizationWantsAFactorAwayFromOne)
{
	Open();
	const struct {
		float factor;
		bool enabled;
	} cases[] = {{1.0f, false}, {1.00005f, false}, {0.99995f, false}, {1.0002f, true},
	    {0.5f, true}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.factor);
		Arm()->SetScaleNormalization(c.factor);
		Update(0, Arm());
		EXPECT_EQ(Enabled(3260), c.enabled);
	}
}

TEST_F(MenuStatesTest, TheTestMenuOffersTheRoundTripOfTheDocumentsOwnFormat)
{
	MainLayer::SetDeveloperMenuCheck([](bool testMenu) { return testMenu; });
	fWnd->Close();
	Pump();
	fWnd = new RecordingWnd();
	fMain = new MainLayer(VD_Rect(0, 0, 999, 699));
	fWnd->AddLayer(fMain, false, false, false);
	MainLayer::SetDeveloperMenuCheck(nullptr);
	VD_Menu* test = fMain->MenuAt(9);
	ASSERT_NE(test, nullptr);
	const struct {
		const char* path;
		bool roundTrip;
		bool loadSave;
	} cases[] = {{nullptr, false, false}, {"/tmp/old.zlto", true, false},
	    {"/tmp/new.kovoproj", false, true}, {"", false, false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path != nullptr ? c.path : "(no document)");
		if (c.path != nullptr) {
			fDoc->SetFilePath(c.path);
			Open();
		}
		fMain->UpdateMenuStates();
		EXPECT_EQ(test->IsEnabled(3760), c.roundTrip);
		EXPECT_EQ(test->IsEnabled(3764), c.loadSave);
	}
}

// The docking marks follow the preferences while the panels are not in the window.
class MenuStatesWithPrefsTest : public MenuStatesTest {
protected:
	void SetUp() override
	{
		MenuStatesTest::SetUp();
		fApp = std::make_unique<Kovo>(fStatus);
	}
	void TearDown() override
	{
		MenuStatesTest::TearDown();
		fApp.reset();
	}

	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
};

TEST_F(MenuStatesWithPrefsTest, DockingItemsShowThePreferencesButActionsNeedsItsPanel)
{
	VD_Message& prefs = fApp->GetPrefs();
	prefs.Set("ActionsWnd_Docked", "TRUE");
	prefs.Set("StyleWnd_Docked", "TRUE");
	prefs.Set("ToolWnd_Docked", "FALSE");
	fMain->UpdateMenuStates();
	EXPECT_FALSE(Checked(3674));
	EXPECT_TRUE(Checked(3673));
	EXPECT_FALSE(Checked(3670));
	// No panel is open: none of the panel items is checked.
	for (int32_t id : {3684, 3685, 3686, 3687, 3692, 3675, 3680})
		EXPECT_FALSE(Checked(id)) << id;
	prefs.Set("StyleWnd_Docked", "FALSE");
	fMain->UpdateMenuStates();
	EXPECT_FALSE(Checked(3673));
}

} // namespace
