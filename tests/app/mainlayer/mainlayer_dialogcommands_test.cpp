// The commands that open other parts' dialogs through their makers, Create Smart Warp Layer and
// the restarts of a layer's sound or movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayerdialogs.h"
#include "mainlayer/tracesettings.h"
#include "mainlayer_fixture.h"
#include "scripting/scripting_test_util.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/dialogs/vd_dialog.h"

namespace {

namespace dialog = mainlayerdialog;

constexpr int32_t kPanelsUpdate = 1006;
constexpr int32_t kRedrawAll = 1001;
constexpr int32_t kCurrentLayerChanged = 1005;
constexpr int32_t kOpenActionsPanel = 3674;
constexpr int32_t kUndo = 3250;
constexpr int32_t kCreateSmartWarpLayer = 3291;
constexpr int32_t kMakeSmartBoneDial = 3332;
constexpr int32_t kRestartAudioTrack = 3389;
constexpr int32_t kRestartMovie = 3391;

// What the makers were asked for and how the fake dialogs ran.
struct DialogLog {
	std::vector<int32_t> kinds;
	dialog::Request request;
	int32_t answer = VD_Dialog::MSG_OK;
	int32_t runs = 0;
	// The trace settings when the fake trace stored its widgets, and what it did on OK.
	TraceSettings tracedWith;
	bool traceEnded = false;
	bool traceMakesVector = true;
	int32_t tracedShapes = 3;
	VD_Dialog* lastMade = nullptr;
	int32_t deleted = 0;
};
DialogLog sLog;

// A dialog of any kind; the fake Trace Image dialog adds a vector layer on OK and makes it
// current, as the trace does.
class FakeDialog : public VD_Dialog {
public:
	explicit FakeDialog(int32_t kind, const dialog::Request& request)
	    : VD_Dialog("Fake", request.window)
	    , fKind(kind)
	    , fRequest(request)
	{
	}
	~FakeDialog() override { sLog.deleted++; }
	void UpdateValues(bool store) override
	{
		if (store && fKind == dialog::kTraceImage)
			sLog.tracedWith = TraceSettings::Current();
	}
	void Ended(int32_t result) override
	{
		if (fKind != dialog::kTraceImage || result != MSG_OK)
			return;
		sLog.traceEnded = true;
		if (!sLog.traceMakesVector)
			return;
		auto traced = std::make_unique<MeshLayer>();
		traced->SetName("Picture (Traced)");
		for (int32_t i = 0; i < sLog.tracedShapes; i++)
			traced->Mesh()->AddShape(std::make_unique<K_Shape>(0));
		KovoLayer* added = traced.get();
		fRequest.document->AddLayer(std::move(traced));
		fRequest.document->SetCurrentLayer(added);
	}

private:
	int32_t fKind;
	dialog::Request fRequest;
};

template <int32_t Kind> VD_Dialog* MakeFake(const dialog::Request& request)
{
	sLog.kinds.push_back(Kind);
	sLog.request = request;
	sLog.lastMade = new FakeDialog(Kind, request);
	return sLog.lastMade;
}

// A fake maker for every kind.
template <size_t... Kinds>
constexpr std::array<dialog::Maker, sizeof...(Kinds)> FakeMakers(std::index_sequence<Kinds...>)
{
	return {&MakeFake<int32_t(Kinds)>...};
}
constexpr auto kMakers = FakeMakers(std::make_index_sequence<dialog::kKindCount>());

// The user's answer, without showing anything; the dialog is gone afterwards.
int32_t Answer(VD_Dialog* shown)
{
	sLog.runs++;
	const int32_t answer = sLog.answer;
	delete shown;
	return answer;
}

// The Actions panel, keeping what it is sent.
class ActionsPalette : public VD_DockingView {
public:
	ActionsPalette()
	    : VD_DockingView("Actions", VD_Rect(0, 0, 199, 199), false, 0, nullptr, "")
	{
	}
	const char* ClassName() const override { return "ActionWnd"; }
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
	std::vector<int32_t> codes;
};

// The sample (the bone layer "Rig" with the vector layer "Arm") with an image layer "Picture"
// showing a still, an image layer "Clip" showing a movie and an audio layer "Sound" beside
// it, at frame 10; fake makers for every kind.
class DialogCommandsTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		sLog = DialogLog();
		fSavedTrace = TraceSettings::Current();
		MainLayer::SetDialogRunner(&Answer);
		fRig = static_cast<BoneLayer*>(fDoc->Layer(0));
		fArm = static_cast<MeshLayer*>(fRig->Layer(0));
		fPicture = AddImage("Picture", "/nonexistent/kovo-dialog-test/picture.png");
		fClip = AddImage("Clip", "/nonexistent/kovo-dialog-test/clip.mp4");
		// An opened movie takes its own file as its sound's path, sound or not; the path is what
		// keeps the jump channel in the saved layer (and in its undo step).
		(void)fClip->SetAudioFile(fClip->SourceImage().Buffer(), false, true);
		auto sound = std::make_unique<AudioLayer>();
		sound->SetName("Sound");
		fSound = sound.get();
		fDoc->AddLayer(std::move(sound));
		Open(10);
	}
	void TearDown() override
	{
		for (int32_t kind = 0; kind < dialog::kKindCount; kind++)
			dialog::SetMaker(kind, nullptr);
		MainLayer::SetDialogRunner(nullptr);
		TraceSettings::Current() = fSavedTrace;
		fMain->ClearDocument();
		MainLayerFixture::TearDown();
	}
	ImageLayer* AddImage(const char* name, const char* path)
	{
		auto image = std::make_unique<ImageLayer>();
		image->SetName(name);
		ImageLayer* added = image.get();
		fDoc->AddLayer(std::move(image));
		added->SetSourceImage(path);
		return added;
	}
	static void RegisterMakers()
	{
		for (int32_t kind = 0; kind < dialog::kKindCount; kind++)
			dialog::SetMaker(kind, kMakers[size_t(kind)]);
	}
	void MakeCurrent(KovoLayer* layer)
	{
		fDoc->SetCurrentLayer(layer);
		fWnd->Clear();
	}
	// A top-level layer or one in the bone layer; undo brings back new layer objects.
	KovoLayer* Named(const char* name) const
	{
		if (KovoLayer* layer = fDoc->LayerByName(name))
			return layer;
		return static_cast<BoneLayer*>(fDoc->LayerByName("Rig"))->LayerByName(name);
	}

	TraceSettings fSavedTrace;
	FakeScriptHost fHost;
	BoneLayer* fRig = nullptr;
	MeshLayer* fArm = nullptr;
	ImageLayer* fPicture = nullptr;
	ImageLayer* fClip = nullptr;
	AudioLayer* fSound = nullptr;
};

struct DialogCase {
	const char* name;
	int32_t code;
	int32_t kind;
	// The current layer, by name.
	const char* current;
	// The layer the maker is given, by name (null: none), and the bone index.
	const char* requestLayer;
	int32_t boneIndex;
	// What reaches the main window after OK.
	std::vector<int32_t> afterOK;
	// The layer whose lock stops the command before its dialog (null: no lock check).
	const char* lockLayer;
};

const DialogCase kDialogCases[] = {
    {"Random Line Width", 3283, dialog::kRandomLineWidth, "Arm", nullptr, -1, {kPanelsUpdate},
        "Arm"},
    {"Trace Image", 3290, dialog::kTraceImage, "Picture", "Picture", -1, {}, "Picture"},
    {"Track Bone To Video", 3331, dialog::kTrackBoneToVideo, "Rig", nullptr, -1, {kPanelsUpdate},
        "Rig"},
    {"Make Smart Bone Dial", kMakeSmartBoneDial, dialog::kSmartBoneDial, "Rig", "Rig", 1,
        {kOpenActionsPanel, kPanelsUpdate, kRedrawAll}, nullptr},
    {"Rescale Keyframes", 3366, dialog::kRescaleKeyframes, "Arm", nullptr, -1, {kPanelsUpdate},
        "Arm"},
    {"Track Layer To Video", 3383, dialog::kTrackLayerToVideo, "Clip", nullptr, -1, {kPanelsUpdate},
        "Clip"},
    {"Nudge Physics Object", 3384, dialog::kNudgePhysics, "Arm", nullptr, -1, {kPanelsUpdate},
        "Arm"},
    {"Audio Level", 3390, dialog::kAudioLevel, "Sound", nullptr, -1, {kRedrawAll, kPanelsUpdate},
        "Sound"},
};

TEST_F(DialogCommandsTest, EachDialogCommandAsksItsMakerAndEndsOnlyOnOK)
{
	for (const DialogCase& c : kDialogCases) {
		SCOPED_TRACE(c.name);
		KovoLayer* current = Named(c.current);
		ASSERT_NE(current, nullptr);
		// The second bone is the first selected one.
		fRig->Skeleton()->Bone(1)->fSelected = true;
		const int32_t steps = fDoc->UndoPosition();

		// No maker: nothing at all.
		dialog::SetMaker(c.kind, nullptr);
		MakeCurrent(current);
		Send(c.code);
		EXPECT_TRUE(fWnd->codes.empty());
		EXPECT_EQ(sLog.runs, 0);

		RegisterMakers();
		for (const int32_t answer : {int32_t(VD_Dialog::MSG_CANCEL), int32_t(VD_Dialog::MSG_OK)}) {
			sLog.kinds.clear();
			sLog.answer = answer;
			MakeCurrent(current);
			Send(c.code);
			ASSERT_EQ(sLog.kinds, std::vector<int32_t>({c.kind}));
			EXPECT_EQ(sLog.request.document, fDoc.get());
			EXPECT_EQ(sLog.request.window, fWnd);
			EXPECT_EQ(
			    sLog.request.layer, c.requestLayer != nullptr ? Named(c.requestLayer) : nullptr);
			EXPECT_EQ(sLog.request.boneIndex, c.boneIndex);
			EXPECT_EQ(
			    fWnd->codes, answer == VD_Dialog::MSG_OK ? c.afterOK : std::vector<int32_t>());
		}
		EXPECT_EQ(sLog.runs, 2);
		// The dialogs record their own steps; the command records none.
		EXPECT_EQ(fDoc->UndoPosition(), steps);

		if (c.lockLayer != nullptr) {
			KovoLayer* locked = Named(c.lockLayer);
			locked->SetLocked(true);
			const int32_t alerts = fHost.alerts + fHost.beeps;
			sLog.kinds.clear();
			MakeCurrent(current);
			Send(c.code);
			EXPECT_TRUE(sLog.kinds.empty());
			EXPECT_TRUE(fWnd->codes.empty());
			EXPECT_EQ(fHost.alerts + fHost.beeps, alerts + 1);
			locked->SetLocked(false);
		}
		sLog.runs = 0;
	}
}

// Without a runner the dialog runs modally in a window of its own, and it is gone afterwards
// however it ended.
TEST_F(DialogCommandsTest, WithoutARunnerTheDialogRunsModallyAndIsFreedAfterwards)
{
	MainLayer::SetDialogRunner(nullptr);
	RegisterMakers();
	for (const int32_t answer : {int32_t(VD_Dialog::MSG_OK), int32_t(VD_Dialog::MSG_CANCEL)}) {
		SCOPED_TRACE(answer);
		const int32_t deleted = sLog.deleted;
		bool shown = false;
		fFake->InjectEvent([&shown, answer] {
			shown = sLog.lastMade->DialogWindow() != nullptr;
			VD_Message end(answer);
			(void)sLog.lastMade->HandleModalWindowMessage(&end, true);
		});
		MakeCurrent(fArm);
		Send(3366);
		EXPECT_TRUE(shown);
		EXPECT_EQ(sLog.deleted, deleted + 1);
		// The main window also hears of its activation going to the dialog's window and back.
		EXPECT_EQ(std::count(fWnd->codes.begin(), fWnd->codes.end(), kPanelsUpdate),
		    answer == VD_Dialog::MSG_OK ? 1 : 0);
	}
}

TEST_F(DialogCommandsTest, DialogCommandsNeedTheirLayer)
{
	RegisterMakers();
	struct Case {
		const char* name;
		int32_t code;
		const char* current;
	};
	// Trace Image on a vector layer, Random Line Width without a mesh, Audio Level on a layer
	// without sound, the smart dial on a layer without bones.
	const Case cases[] = {
	    {"trace a vector layer", 3290, "Arm"},
	    {"line width on an image", 3283, "Picture"},
	    {"audio level of a still", 3390, "Picture"},
	    {"audio level of a vector layer", 3390, "Arm"},
	    {"smart dial on a vector layer", kMakeSmartBoneDial, "Arm"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		MakeCurrent(Named(c.current));
		Send(c.code);
		EXPECT_TRUE(sLog.kinds.empty());
		EXPECT_TRUE(fWnd->codes.empty());
	}
	// Without a document nothing runs either.
	fMain->ClearDocument();
	fWnd->Clear();
	for (const DialogCase& c : kDialogCases)
		Send(c.code);
	EXPECT_TRUE(sLog.kinds.empty());
}

TEST_F(DialogCommandsTest, SmartBoneDialNeedsASelectedBoneAndUpdatesAnOpenActionsPanel)
{
	RegisterMakers();
	MakeCurrent(fRig);
	Send(kMakeSmartBoneDial);
	EXPECT_TRUE(sLog.kinds.empty());
	EXPECT_TRUE(fWnd->codes.empty());

	auto* actions = new ActionsPalette();
	actions->Dock(fMain, VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_TOP | VD_View::FOLLOW_BOTTOM);
	ASSERT_EQ(fMain->DockedPalette("ActionWnd"), actions);
	fRig->Skeleton()->Bone(0)->fSelected = true;
	fRig->Skeleton()->Bone(1)->fSelected = true;
	fWnd->Clear();
	Send(kMakeSmartBoneDial);
	EXPECT_EQ(sLog.request.boneIndex, 0);
	EXPECT_EQ(actions->codes, std::vector<int32_t>({kPanelsUpdate}));
	// The panel is open: it is not opened again.
	EXPECT_EQ(fWnd->codes, std::vector<int32_t>({kPanelsUpdate, kRedrawAll}));
}

TEST_F(DialogCommandsTest, SmartWarpTracesTheImageIntoItsWarpMesh)
{
	RegisterMakers();
	TraceSettings& settings = TraceSettings::Current();
	settings = TraceSettings {TraceSettings::kColor, 200, 3, 2, false};
	const TraceSettings before = settings;
	fPicture->SetVisible(false);
	MakeCurrent(fPicture);
	Send(kCreateSmartWarpLayer);

	ASSERT_TRUE(sLog.traceEnded);
	EXPECT_EQ(sLog.runs, 0) << "the trace dialog is never shown";
	EXPECT_EQ(sLog.tracedWith.mode, TraceSettings::kAlpha);
	EXPECT_EQ(sLog.tracedWith.threshold, 48);
	EXPECT_TRUE(settings == before);

	auto* warp = static_cast<MeshLayer*>(fDoc->CurrentLayer());
	ASSERT_NE(warp, nullptr);
	ASSERT_EQ(warp->LayerType(), LT_VECTOR);
	EXPECT_STREQ(warp->Name(), "Picture (Warp)");
	EXPECT_TRUE(warp->IsEditOnly());
	ASSERT_EQ(warp->Mesh()->CountShapes(), 3);
	for (int32_t i = 0; i < warp->Mesh()->CountShapes(); i++)
		EXPECT_TRUE(warp->Mesh()->Shape(i)->fHasOutline) << i;
	EXPECT_TRUE(warp->ContinuousTriangulation());
	EXPECT_EQ(fPicture->GetDistortionMeshLayer(), warp);
	EXPECT_TRUE(warp->IsDistortionMesh());
	EXPECT_EQ(warp->DistortedLayers(), std::vector<KovoLayer*>({fPicture}));
	EXPECT_TRUE(fPicture->IsVisible());
	EXPECT_EQ(fWnd->codes, std::vector<int32_t>({kPanelsUpdate, kCurrentLayerChanged}));

	// The image has its warp mesh now: a second use does nothing.
	sLog.kinds.clear();
	MakeCurrent(fPicture);
	Send(kCreateSmartWarpLayer);
	EXPECT_TRUE(sLog.kinds.empty());
	EXPECT_TRUE(fWnd->codes.empty());
}

TEST_F(DialogCommandsTest, SmartWarpStopsWithoutAnImageItsDialogOrAnUnlockedLayer)
{
	fPicture->SetVisible(false);
	const int32_t layers = fDoc->CountLayers();
	// No maker.
	MakeCurrent(fPicture);
	Send(kCreateSmartWarpLayer);
	// Not an image layer.
	RegisterMakers();
	MakeCurrent(fArm);
	Send(kCreateSmartWarpLayer);
	// Locked.
	fPicture->SetLocked(true);
	MakeCurrent(fPicture);
	Send(kCreateSmartWarpLayer);
	EXPECT_EQ(fHost.alerts + fHost.beeps, 1);
	EXPECT_FALSE(sLog.traceEnded);
	EXPECT_TRUE(sLog.kinds.empty());
	EXPECT_TRUE(fWnd->codes.empty());
	EXPECT_FALSE(fPicture->IsVisible());
	EXPECT_EQ(fDoc->CountLayers(), layers);
}

TEST_F(DialogCommandsTest, ATraceThatMakesNoVectorLayerMakesNoWarpMesh)
{
	RegisterMakers();
	sLog.traceMakesVector = false;
	fPicture->SetVisible(false);
	MakeCurrent(fPicture);
	Send(kCreateSmartWarpLayer);
	EXPECT_TRUE(sLog.traceEnded);
	EXPECT_EQ(fDoc->CurrentLayer(), fPicture);
	EXPECT_EQ(fPicture->GetDistortionMeshLayer(), nullptr);
	EXPECT_TRUE(fPicture->IsVisible());
	EXPECT_EQ(fWnd->codes, std::vector<int32_t>({kPanelsUpdate, kCurrentLayerChanged}));
}

struct RestartCase {
	const char* name;
	int32_t code;
	const char* layer;
	// The layer's timing offset; the key goes to the layer's own frame.
	int32_t offset;
	int32_t keyFrame;
	std::vector<int32_t> sent;
};

TEST_F(DialogCommandsTest, RestartKeysTheJumpChannelAtTheLayersFrameInOneUndoStep)
{
	const RestartCase cases[] = {
	    {"audio", kRestartAudioTrack, "Sound", 0, 10, {kPanelsUpdate}},
	    {"audio with an offset", kRestartAudioTrack, "Sound", 5, 15, {kPanelsUpdate}},
	    {"movie", kRestartMovie, "Clip", 0, 10, {kRedrawAll, kPanelsUpdate}},
	};
	for (const RestartCase& c : cases) {
		SCOPED_TRACE(c.name);
		auto* layer = static_cast<AudioLayer*>(Named(c.layer));
		layer->SetTimingOffset(c.offset);
		// A key elsewhere keeps its value.
		layer->fJumpToFrame.SetValue(2, 7.0f);
		const int32_t steps = fDoc->UndoPosition();
		MakeCurrent(layer);
		Send(c.code);
		EXPECT_TRUE(layer->fJumpToFrame.HasKey(c.keyFrame));
		EXPECT_FLOAT_EQ(layer->fJumpToFrame.GetValue(c.keyFrame), 0.0f);
		EXPECT_FLOAT_EQ(layer->fJumpToFrame.GetValue(2), 7.0f);
		EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
		EXPECT_EQ(fWnd->codes, c.sent);

		Send(kUndo);
		layer = static_cast<AudioLayer*>(Named(c.layer));
		ASSERT_NE(layer, nullptr);
		EXPECT_FALSE(layer->fJumpToFrame.HasKey(c.keyFrame));
		EXPECT_TRUE(layer->fJumpToFrame.HasKey(2));
		layer->SetTimingOffset(0);
	}
}

TEST_F(DialogCommandsTest, RestartOnALayerWithoutItsMediaOrLockedChangesNothing)
{
	struct Case {
		const char* name;
		int32_t code;
		const char* layer;
	};
	const Case cases[] = {
	    {"audio of a still", kRestartAudioTrack, "Picture"},
	    // The movie has no sound track.
	    {"audio of a silent movie", kRestartAudioTrack, "Clip"},
	    {"audio of a vector layer", kRestartAudioTrack, "Arm"},
	    {"movie of a still", kRestartMovie, "Picture"},
	    {"movie of a sound", kRestartMovie, "Sound"},
	    {"movie of a bone layer", kRestartMovie, "Rig"},
	};
	const std::array<AudioLayer*, 3> media = {fPicture, fClip, fSound};
	std::array<int32_t, 3> keys {};
	for (size_t i = 0; i < media.size(); i++)
		keys[i] = media[i]->fJumpToFrame.CountKeys();
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		const int32_t steps = fDoc->UndoPosition();
		MakeCurrent(Named(c.layer));
		Send(c.code);
		EXPECT_EQ(fDoc->UndoPosition(), steps);
		EXPECT_TRUE(fWnd->codes.empty());
	}
	for (size_t i = 0; i < media.size(); i++)
		EXPECT_EQ(media[i]->fJumpToFrame.CountKeys(), keys[i]) << media[i]->Name();

	for (AudioLayer* layer : {static_cast<AudioLayer*>(fSound), static_cast<AudioLayer*>(fClip)}) {
		const int32_t before = layer->fJumpToFrame.CountKeys();
		const int32_t steps = fDoc->UndoPosition();
		layer->SetLocked(true);
		MakeCurrent(layer);
		Send(layer == fSound ? kRestartAudioTrack : kRestartMovie);
		EXPECT_EQ(layer->fJumpToFrame.CountKeys(), before);
		EXPECT_EQ(fDoc->UndoPosition(), steps);
		EXPECT_TRUE(fWnd->codes.empty());
	}
	EXPECT_EQ(fHost.alerts + fHost.beeps, 2);
}

} // namespace
