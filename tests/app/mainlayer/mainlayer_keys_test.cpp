// The main layer's own keys and mouse (the space bar, the frame keys, deselection, the divider
// drags) and files and images dragged onto the document area, also as SDL drop events.
#include "mainlayer/mainlayer.h"
#include "support/skip_missing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayerlayout.h"
#include "mainlayer/mainlayer_window_fixture.h"
#include "samplescene.h"
#include "scripting/scripthost.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_media/sounds/vd_soundclip.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr int32_t kSpaceKey = ' ';
constexpr int32_t kShiftBit = 1;
constexpr int32_t kControlBit = 2;
constexpr int32_t kAltBit = 4;

// Keeps every code the main layer handles and the files of each General Import; the codes the
// main window would carry out (import, open, panels) go no further.
class KeyRecordingLayer : public MainLayer {
public:
	using MainLayer::MainLayer;
	void HandleMessage(VD_Message* message) override
	{
		codes.push_back(message->fWhat);
		if (message->fWhat == 3140) {
			if (VD_Message* list = message->GetMessage("path")) {
				for (int32_t i = 0; i < list->CountKeys(); i++)
					imported.emplace_back(list->GetKeyName(i));
			}
			return;
		}
		if (message->fWhat == 3111) {
			opened = message->GetString("path").Buffer();
			return;
		}
		if (message->fWhat == 3685 || message->fWhat == 3262 || message->fWhat == 3264
		    || message->fWhat == 3022)
			return;
		MainLayer::HandleMessage(message);
	}
	bool Sent(int32_t code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
	std::vector<int32_t> codes;
	std::vector<std::string> imported;
	std::string opened;
};

class KeyTimelinePalette : public VD_DockingView {
public:
	KeyTimelinePalette()
	    : VD_DockingView("Timeline", VD_Rect(0, 0, 599, 199), false, 0, nullptr, "")
	{
	}
	const char* ClassName() const override { return "TimelineWnd"; }
};

class MainLayerKeysTest : public MainLayerWindowFixture<KeyRecordingLayer> {
protected:
	void SetUp() override
	{
		MainLayerWindowFixture::SetUp();
		fSavedClassic = ClassicPointEditingKeys();
		ClassicPointEditingKeys() = false;
		fDoc = BuildSampleScene();
		fMain->SetDocument(fDoc.get());
		fMain->codes.clear();
	}
	void TearDown() override
	{
		MainLayerWindowFixture::TearDown();
		ClassicPointEditingKeys() = fSavedClassic;
	}

	void Key(int32_t key, int32_t modifiers = 0)
	{
		fMain->KeyDown(key, modifiers, 0);
		fMain->KeyUp(key, modifiers, 0);
	}

	// A drag description offering these kinds of data.
	static void Offer(VD_DragDescription& description, std::initializer_list<int32_t> kinds)
	{
		description.Clear();
		for (int32_t kind : kinds) {
			VD_DragDescription::DropFormat format;
			format.kind = kind;
			description.formats.push_back(format);
		}
	}

	std::unique_ptr<KovoDoc> fDoc;
	bool fSavedClassic = false;
};

TEST_F(MainLayerKeysTest, ATappedSpaceBarPlaysAndAHeldOnePansOnly)
{
	fMain->KeyDown(kSpaceKey, 0, 0);
	EXPECT_TRUE(fMain->SpaceDown());
	fFake->AdvanceClock(500);
	fMain->KeyUp(kSpaceKey, 0, 0);
	EXPECT_TRUE(fMain->IsPlaying());
	EXPECT_FALSE(fMain->SpaceDown());

	// A tap while playing stops, and its release does not start playback again.
	fMain->KeyDown(kSpaceKey, 0, 0);
	EXPECT_FALSE(fMain->IsPlaying());
	fFake->AdvanceClock(200);
	fMain->KeyUp(kSpaceKey, 0, 0);
	EXPECT_FALSE(fMain->IsPlaying());

	fMain->KeyDown(kSpaceKey, 0, 0);
	fFake->AdvanceClock(1500);
	fMain->KeyUp(kSpaceKey, 0, 0);
	EXPECT_FALSE(fMain->IsPlaying());

	// A press of the mouse meanwhile (panning) never counts as a tap.
	fMain->KeyDown(kSpaceKey, 0, 0);
	const VD_Rect area = fMain->ViewportArea();
	fMain->MouseDown(VD_Point(area.left + 50, area.top + 50), 1, 0, nullptr);
	fMain->MouseUp(VD_Point(area.left + 60, area.top + 50), 1, 0, nullptr);
	fMain->KeyUp(kSpaceKey, 0, 0);
	EXPECT_FALSE(fMain->IsPlaying());
}

TEST_F(MainLayerKeysTest, ArrowKeysStepJumpAndFindKeyframes)
{
	struct Case {
		int32_t key;
		int32_t modifiers;
		int32_t sent;
	};
	const Case cases[] = {
	    {-12, 0, MainLayer::kStepForward},
	    {-10, 0, MainLayer::kStepBack},
	    {-12, kShiftBit, MainLayer::kJumpToEnd},
	    {-10, kShiftBit, MainLayer::kRewind},
	    {-12, kAltBit | kShiftBit, MainLayer::kNextKeyframe},
	    {-10, kAltBit, MainLayer::kPreviousKeyframe},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(testing::Message() << c.key << " with " << c.modifiers);
		fMain->codes.clear();
		Key(c.key, c.modifiers);
		EXPECT_TRUE(fMain->Sent(c.sent));
	}
	// Ctrl+Right is the tool's: no frame command.
	fMain->codes.clear();
	Key(-12, kControlBit);
	for (int32_t code : {1100, 1101, 1102, 1105, 1106, 1107})
		EXPECT_FALSE(fMain->Sent(code)) << code;
}

TEST_F(MainLayerKeysTest, EscapeAndReturnDeselectAsThePreferenceSays)
{
	Key(-2);
	EXPECT_TRUE(fMain->Sent(3262));
	fMain->codes.clear();
	Key(-1);
	EXPECT_FALSE(fMain->Sent(3262));
	ClassicPointEditingKeys() = true;
	Key(-1);
	EXPECT_TRUE(fMain->Sent(3262));
	fMain->codes.clear();
	Key(-2);
	EXPECT_FALSE(fMain->Sent(3262));
	// Tab selects connected shapes.
	Key(-3);
	EXPECT_TRUE(fMain->Sent(3264));
	// Without a document the keys are not the main layer's.
	fMain->ClearDocument();
	fMain->codes.clear();
	Key(-12, kShiftBit);
	EXPECT_FALSE(fMain->Sent(MainLayer::kJumpToEnd));
}

TEST_F(MainLayerKeysTest, DraggingTheDividersAndTheTimelineEdge)
{
	fMain->SetViewportLayout(2, false, false);
	const int32_t gap = fMain->Viewport(0)->Frame().right + 2;
	const int32_t y = fMain->ViewportArea().top + 100;
	fMain->MouseDown(VD_Point(gap, y), 1, 0, nullptr);
	EXPECT_TRUE(fMain->LayerDragging());
	fMain->MouseMoved(VD_Point(400, y), 0, nullptr);
	fMain->MouseUp(VD_Point(400, y), 1, 0, nullptr);
	EXPECT_FALSE(fMain->LayerDragging());
	EXPECT_EQ(fMain->Viewport(0)->Frame().right, 397);
	EXPECT_EQ(fMain->Viewport(1)->Frame().left, 403);

	auto* timeline = new KeyTimelinePalette();
	timeline->Dock(fMain, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_BOTTOM);
	const VD_Rect frame = timeline->Frame();
	fMain->MouseDown(VD_Point(100, frame.top - 3), 1, 0, nullptr);
	ASSERT_TRUE(fMain->LayerDragging());
	fMain->MouseMoved(VD_Point(100, 20), 0, nullptr);
	fMain->MouseUp(VD_Point(100, 20), 1, 0, nullptr);
	EXPECT_EQ(timeline->Frame().top, 100);
	EXPECT_EQ(timeline->Frame().bottom, frame.bottom);
}

TEST_F(MainLayerKeysTest, APressInAnotherViewMakesItTheCurrentOne)
{
	fMain->SetViewportLayout(2, false, false);
	ASSERT_EQ(fMain->CurrentView(), fMain->Viewport(0));
	const VD_Rect second = fMain->Viewport(1)->Frame();
	const VD_Point inside(second.left + 40, second.top + 40);
	fMain->MouseDown(inside, 1, 0, nullptr);
	fMain->MouseUp(inside, 1, 0, nullptr);
	EXPECT_EQ(fMain->CurrentView(), fMain->Viewport(1));
	EXPECT_EQ(fMain->FocusView(), fMain->Viewport(1));
	// The keys now act on it: Home frames the document in the second view.
	fMain->Viewport(1)->SetViewZoom(4.0f);
	Key(-6);
	EXPECT_NE(fMain->Viewport(1)->ViewZoom(), 4.0f);
}

TEST_F(MainLayerKeysTest, DragsOverTheDocumentAreaAreTakenAndHighlighted)
{
	VD_DragDescription description;
	const VD_Rect area = fMain->ViewportArea();
	const VD_Point inside = fMain->LayerToWindow(VD_Point(area.left + 20, area.top + 20));
	const VD_Point outside = fMain->LayerToWindow(VD_Point(area.left + 20, area.top - 10));
	Offer(description, {VD_DragDescription::kFormatImage, VD_DragDescription::kFormatFileList});
	EXPECT_EQ(fMain->DropEffect(&description, inside), 1);
	EXPECT_TRUE(fMain->DropHighlight());
	// The side-by-side views are told which of their edges lie outside.
	fMain->SetViewportLayout(2, false, false);
	fMain->DrawViews();
	EXPECT_EQ(fMain->Viewport(0)->EdgeMask(), 7);
	EXPECT_EQ(fMain->Viewport(1)->EdgeMask(), 11);
	EXPECT_EQ(fMain->DropEffect(&description, outside), 0);
	EXPECT_FALSE(fMain->DropHighlight());
	EXPECT_EQ(fMain->Viewport(0)->EdgeMask(), 0);

	Offer(description, {VD_DragDescription::kFormatImage});
	EXPECT_EQ(fMain->DropEffect(&description, inside), 2);
	EXPECT_TRUE(fMain->AcceptsDrop(&description, inside));
	Offer(description, {VD_DragDescription::kFormatText});
	EXPECT_EQ(fMain->DropEffect(&description, inside), 0);
	EXPECT_FALSE(fMain->DropHighlight());

	// A drop outside is refused and clears the highlight; an image inside is pasted.
	Offer(description, {VD_DragDescription::kFormatImage});
	(void)fMain->DropEffect(&description, inside);
	EXPECT_FALSE(fMain->Drop(&description, outside, 0));
	EXPECT_FALSE(fMain->DropHighlight());
	EXPECT_TRUE(fMain->Drop(&description, inside, 0));
	EXPECT_TRUE(fMain->Sent(3022));
}

TEST_F(MainLayerKeysTest, DroppedFilesAreImportedOrTheFirstOpened)
{
	TempFolder folder;
	const std::string picture = folder.File("picture.png");
	std::ofstream(picture) << "png";
	const std::string shortcut = folder.File("Picture.LNK");
	std::filesystem::create_symlink(picture, shortcut);
	VD_String first(shortcut.c_str());
	VD_String second("/nowhere/other.png");
	VD_ArrayList paths;
	paths.Append(&first);
	paths.Append(&second);
	fMain->DropFiles(paths, VD_Point(300, 300), 0);
	// The Layers panel is opened first.
	ASSERT_TRUE(fMain->Sent(3685));
	EXPECT_LT(std::find(fMain->codes.begin(), fMain->codes.end(), 3685) - fMain->codes.begin(),
	    std::find(fMain->codes.begin(), fMain->codes.end(), 3140) - fMain->codes.begin());
	EXPECT_EQ(fMain->imported, (std::vector<std::string> {picture, "/nowhere/other.png"}));

	fMain->ClearDocument();
	fMain->DropFiles(paths, VD_Point(300, 300), 0);
	EXPECT_EQ(fMain->opened, shortcut);
}

TEST_F(MainLayerKeysTest, TheLibrarysAddImportsItsPathsAsDropped)
{
	VD_Message add(1010);
	add.Set("paths1", "/lib/one.png");
	add.Set("paths2", "/lib/two.wav");
	add.Set("paths4", "/lib/not-counted.png");
	fMain->HandleMessage(&add);
	EXPECT_EQ(fMain->imported, (std::vector<std::string> {"/lib/one.png", "/lib/two.wav"}));
}

// Files dropped from another program arrive as SDL drop events, at the pointer (SDL gives the
// drop no point): on a real display, with the pointer put over the views. It moves the shared
// pointer, so it runs with the other display suites, one at a time.
TEST(MainLayerSdlDropOnDisplay, APictureDroppedOnTheViewsBecomesAGeneralImport)
{
	const char* display = std::getenv("DISPLAY");
	if (display == nullptr || *display == '\0')
		KOVO_SKIP_MISSING() << "no X display: the test script runs this under Xvfb when it is installed";
	if (ToolOutput("command -v xdotool").empty())
		KOVO_SKIP_MISSING() << "xdotool is not installed (scripts/install-deps test)";
	(void)RecordMainThread();
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	auto sdl = std::make_unique<vdp::SdlWindowSystem>();
	vdp::SdlWindowSystem* system = sdl.get();
	if (!vdp::WindowSystem::Install(std::move(sdl)))
		KOVO_SKIP_MISSING() << "SDL cannot open the X display " << display;
	KovoModelState::Instance().topStatusBar = false;
	constexpr int32_t kLeft = 237;
	constexpr int32_t kTop = 161;
	auto* window = new VD_Wnd("Kovo", VD_Rect(kLeft, kTop, kLeft + 799, kTop + 599), false, 4, nullptr);
	auto* main = new KeyRecordingLayer(VD_Rect(0, 0, 799, 599));
	window->AddLayer(main, false, false, false);
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	main->SetDocument(document.get());
	window->Show();
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	const VD_Rect area = main->ViewportArea();
	const VD_Point middle((area.left + area.right) / 2, (area.top + area.bottom) / 2);
	const VD_Point screen(window->GetHWND()->X() + middle.x, window->GetHWND()->Y() + middle.y);
	(void)ToolOutput("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
	while (vdp::MessagePump::Shared().PumpOne(false)) { }

	ASSERT_TRUE(system->PushOutsideDrop(window->GetHWND(), {"/pictures/dropped.png"}, false));
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	EXPECT_EQ(main->imported, (std::vector<std::string> {"/pictures/dropped.png"}));
	EXPECT_FALSE(main->DropHighlight());
	// Text is not taken.
	main->imported.clear();
	ASSERT_TRUE(system->PushOutsideDrop(window->GetHWND(), {"some words"}, true));
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	EXPECT_TRUE(main->imported.empty());

	main->ClearDocument();
	window->Close();
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	(void)vdp::WindowSystem::Install(nullptr);
}

// ---- Action hot keys during playback ----

// The sample's current layer with two actions: "Nod" without a hot key, then "Wave" on W.
class ActionHotKeyTest : public MainLayerKeysTest {
protected:
	void SetUp() override
	{
		MainLayerKeysTest::SetUp();
		ASSERT_GT(fDoc->CountLayers(), 0);
		fLayer = fDoc->Layer(0);
		fDoc->SetCurrentLayer(fLayer);
		for (const char* action : {"Nod", "Wave"}) {
			fLayer->ActivateAction(action);
			fLayer->fRotationZ.SetValue(4, 2.0f);
			fLayer->ActivateAction(nullptr);
		}
		fLayer->SetActionPoseValue(fLayer->ActionID("Wave"), 'W');
	}

	// Plays on until the frame has moved past where it was.
	int32_t PlayOn()
	{
		const int32_t before = fDoc->CurFrame();
		for (int32_t i = 0; i < 100 && fDoc->CurFrame() <= before + 1; i++)
			Advance(20);
		return fDoc->CurFrame();
	}

	bool PoseKeyAt(int32_t frame) const
	{
		return fLayer->fRotationZ.HasKey(frame)
		    && fLayer->fRotationZ.GetKeyInterpMode(frame) == INTERP_POSE;
	}

	KovoLayer* fLayer = nullptr;
};

TEST_F(ActionHotKeyTest, TheHotKeyInsertsTheActionWherePlaybackIsAndPlaybackGoesOn)
{
	fMain->StartPlayback();
	// Lower and upper case alike: the key is compared upper-cased.
	for (int32_t key : {'w', 'W'}) {
		SCOPED_TRACE(key);
		const int32_t frame = PlayOn();
		ASSERT_TRUE(fMain->IsPlaying());
		ASSERT_FALSE(PoseKeyAt(frame));
		fMain->KeyDown(key, key == 'W' ? kShiftBit : 0, 0);
		EXPECT_TRUE(PoseKeyAt(frame));
		EXPECT_EQ(fLayer->fRotationZ.GetKeyInterpMode(frame), INTERP_POSE);
		EXPECT_TRUE(fMain->IsPlaying());
		EXPECT_FALSE(fMain->Sent(1103));
		fMain->KeyUp(key, 0, 0);
		EXPECT_TRUE(fMain->IsPlaying());
	}
	// The inserted keys are worth saving.
	EXPECT_TRUE(fDoc->IsModified());
}

TEST_F(ActionHotKeyTest, OtherKeysStopPlaybackAndInsertNothing)
{
	struct Case {
		int32_t key;
		const char* what;
	};
	// 'N' would be "Nod"'s key, but "Nod" has none; the space bar stops without restarting on
	// its release.
	const Case cases[] = {{'n', "a key no action has"}, {'x', "another letter"},
	    {kSpaceKey, "the space bar"}, {-12, "an arrow key"}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		fMain->StartPlayback();
		const int32_t frame = PlayOn();
		fMain->codes.clear();
		fMain->KeyDown(c.key, 0, 0);
		EXPECT_FALSE(fMain->IsPlaying());
		EXPECT_TRUE(fMain->Sent(1103));
		EXPECT_FALSE(PoseKeyAt(frame));
		fFake->AdvanceClock(100);
		fMain->KeyUp(c.key, 0, 0);
		EXPECT_FALSE(fMain->IsPlaying());
		EXPECT_FALSE(fMain->SpaceDown());
	}
}

TEST_F(ActionHotKeyTest, WithoutPlaybackTheHotKeyIsAnOrdinaryKey)
{
	fMain->SendMessage(MainLayer::kStepForward);
	fMain->SendMessage(MainLayer::kStepForward);
	const int32_t frame = fDoc->CurFrame();
	ASSERT_EQ(frame, 2);
	Key('w');
	EXPECT_FALSE(PoseKeyAt(frame));
	EXPECT_FALSE(fMain->IsPlaying());
}

TEST(PlaybackFrameTest, TheMixerPlayingSoundGivesTheFrameHalfADrawnFrameBack)
{
	VD_AudioMixer mixer(VD_AudioMixer::Output::Caller);
	// Silent: no mixer, or one that does not play.
	EXPECT_EQ(MainLayer::PlaybackFrameOf(nullptr, 40, 10.0f, 0.8f), 40);
	EXPECT_EQ(MainLayer::PlaybackFrameOf(&mixer, 40, 10.0f, 0.8f), 40);

	VD_SoundClip clip;
	clip.fFormat.samplerate = 44100;
	clip.fFormat.channels = 1;
	clip.fFormat.frames = 2 * 44100;
	clip.fTotalSamples = 2 * 44100;
	clip.fLoadedFrames = clip.fFormat.frames;
	clip.fSamples = std::make_unique<float[]>(size_t(clip.fTotalSamples));
	ASSERT_NE(mixer.AddTrack(&clip, 0.0f, nullptr), nullptr);
	mixer.Play(1.0, 0.01, 1.0);
	// 1 s at 10 fps, less 0.5 / 0.8 of a frame: 9.375.
	EXPECT_EQ(MainLayer::PlaybackFrameOf(&mixer, 40, 10.0f, 0.8f), 9);
	// No measured rate yet: the position alone.
	EXPECT_EQ(MainLayer::PlaybackFrameOf(&mixer, 40, 10.0f, 0.0f), 10);

	// Played past its range: marked stopped, and the document's frame holds.
	std::vector<float> out(2 * 1000);
	mixer.MixCallback(out.data(), 1000);
	EXPECT_EQ(MainLayer::PlaybackFrameOf(&mixer, 40, 10.0f, 0.8f), 40);
	EXPECT_FALSE(mixer.IsPlaying());
}

} // namespace
