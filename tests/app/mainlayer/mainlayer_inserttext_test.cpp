// Draw > Insert Text with the text dialog answered by a fake: shapes laid out into the drawing
// layer's mesh, a new text layer instead, the balloon around the text and cancelling.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "vd_platform/fs/scoped_environment.h"
#include "dialogs/document/genericprogress.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/import/inserttextparams.h"
#include "vd_base/foundation/vd_bbox.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/text_test_util.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayerdialogs.h"
#include "mainlayer_fixture.h"
#include "scripting/scripting_test_util.h"
#include "vd_base/foundation/vd_colorvector.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_progressbar.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "mainwindow/mainpanel.h"

namespace {

constexpr int32_t kInsertTextCommand = 3280;

// What the fake dialog saw and how it answers: the settings it applies on OK.
struct TextDialogScript {
	std::vector<mainlayerdialog::Request> requests;
	int32_t answer = VD_Dialog::MSG_OK;
	bool makeLayer = false;
	int32_t textSize = 60;
	std::string balloon;
	// Whether playback still ran when the dialog opened.
	bool playingAtOpen = false;
	MainLayer* main = nullptr;
};
TextDialogScript sTextDialog;

VD_Dialog* MakeFakeTextDialog(const mainlayerdialog::Request& request)
{
	sTextDialog.requests.push_back(request);
	return new VD_Dialog("Insert Text", request.window);
}

int32_t AnswerTextDialog(VD_Dialog* dialog)
{
	delete dialog;
	TextDialogScript& script = sTextDialog;
	script.playingAtOpen = script.main != nullptr && script.main->IsPlaying();
	if (script.answer != VD_Dialog::MSG_OK)
		return script.answer;
	InsertTextParams& settings = KovoModelState::Instance().insertText;
	settings.Text.Set("Hi");
	settings.FontName.Set(TextTestDejaVuFace().c_str());
	settings.Fill = true;
	settings.Stroke = true;
	settings.FillCol = {250, 10, 20, 255};
	settings.LineCol = {5, 6, 200, 255};
	settings.LineWidth = 0.0125f;
	settings.InheritedStyle1.Set("Ink");
	settings.InheritedStyle2.Set("Edge");
	settings.MakeLayer = script.makeLayer;
	settings.TextSize = script.textSize;
	settings.BalloonStyle.Set(script.balloon.c_str());
	settings.BalloonSize = 100;
	return script.answer;
}

// A palette of the Layers panel's class that counts how often its rename editing was ended.
class RenamingLayersPalette : public VD_DockingView, public MainPanel {
public:
	RenamingLayersPalette()
	    : VD_DockingView("LayerWnd", VD_Rect(0, 0, 239, 299), false, 0, nullptr, "")
	{
		SetTabGroupName("kDockingTabGroupName_LayerWnd");
	}
	const char* ClassName() const override { return "LayerWnd"; }
	void EndRenameEditing() override { renamesEnded++; }

	int32_t renamesEnded = 0;
};

struct Box {
	VD_Vector2 low {1e9f, 1e9f};
	VD_Vector2 high {-1e9f, -1e9f};
	float Width() const { return high.x - low.x; }
	float Height() const { return high.y - low.y; }
	VD_Vector2 Centre() const { return {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f}; }
};

Box BoxOf(const K_Mesh& mesh, int32_t from, int32_t to)
{
	Box box;
	for (int32_t i = from; i < to; i++) {
		const VD_Vector2& p = mesh.Point(i)->fPos;
		box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y)};
		box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y)};
	}
	return box;
}

// The sample document current with its vector layer "Arm" current, the fake dialog in place
// and the document styles the settings name.
class InsertTextTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		ASSERT_FALSE(TextTestDejaVuFace().empty()) << "DejaVu Sans (fonts-dejavu-core) is missing";
		sTextDialog = TextDialogScript();
		sTextDialog.main = fMain;
		mainlayerdialog::SetMaker(mainlayerdialog::kInsertText, &MakeFakeTextDialog);
		MainLayer::SetDialogRunner(&AnswerTextDialog);
		fRig = static_cast<BoneLayer*>(fDoc->Layer(0));
		fArm = static_cast<MeshLayer*>(fRig->Layer(0));
		for (const char* name : {"Ink", "Edge"}) {
			auto style = std::make_unique<K_Style>();
			style->fName.Set(name);
			fDoc->AddStyle(std::move(style));
		}
		fDoc->SetCurrentLayer(fArm);
		Open();
		fDoc->ClearDirty();
		fPointsBefore = Mesh().CountPoints();
		fShapesBefore = Mesh().CountShapes();
	}
	void TearDown() override
	{
		MainLayer::SetDialogRunner(nullptr);
		mainlayerdialog::SetMaker(mainlayerdialog::kInsertText, nullptr);
		fMain->ClearDocument();
		MainLayerFixture::TearDown();
	}
	K_Mesh& Mesh() { return *fArm->Mesh(); }
	int32_t LayerCount() { return fDoc->CountLayers() + fRig->CountLayers(); }
	// The height of the text laid out for a text size setting, undone afterwards.
	float TextHeightFor(int32_t textSize)
	{
		sTextDialog.textSize = textSize;
		Send(kInsertTextCommand);
		const float height = BoxOf(Mesh(), fPointsBefore, Mesh().CountPoints()).Height();
		Send(3250);
		return height;
	}

	BoneLayer* fRig = nullptr;
	MeshLayer* fArm = nullptr;
	int32_t fPointsBefore = 0;
	int32_t fShapesBefore = 0;
};

TEST_F(InsertTextTest, TextBecomesSelectedShapesCentredOnTheOriginInOneUndoStep)
{
	std::vector<VD_Vector2> before;
	for (int32_t i = 0; i < fPointsBefore; i++)
		before.push_back(Mesh().Point(i)->fPos);
	Send(kInsertTextCommand);

	ASSERT_EQ(sTextDialog.requests.size(), 1u);
	EXPECT_EQ(sTextDialog.requests[0].document, fDoc.get());
	EXPECT_EQ(sTextDialog.requests[0].flags, 0);
	K_Mesh& mesh = Mesh();
	// "H" and "i" with its dot.
	ASSERT_GE(mesh.CountShapes(), fShapesBefore + 2);
	for (int32_t s = fShapesBefore; s < mesh.CountShapes(); s++) {
		SCOPED_TRACE(s);
		const K_Shape* shape = mesh.Shape(s);
		const VD_ColorVector fill = shape->fMyStyle.fFillCol.GetValue(0);
		const VD_ColorVector line = shape->fMyStyle.fLineCol.GetValue(0);
		EXPECT_NEAR(fill.r, 250.0f / 255.0f, 1e-3f);
		EXPECT_NEAR(fill.b, 20.0f / 255.0f, 1e-3f);
		EXPECT_NEAR(line.b, 200.0f / 255.0f, 1e-3f);
		EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, 0.0125f);
		EXPECT_STREQ(shape->fInheritedStyleName.Buffer(), "Ink");
		EXPECT_STREQ(shape->fInheritedStyleName2.Buffer(), "Edge");
		EXPECT_EQ(shape->fInheritedStyle, fDoc->Style("Ink"));
		EXPECT_EQ(shape->fInheritedStyle2, fDoc->Style("Edge"));
	}
	// The drawing already there stays where it was and is no longer selected.
	ASSERT_GT(mesh.CountPoints(), fPointsBefore);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(mesh.Point(i)->fSelected, i >= fPointsBefore);
		if (i < fPointsBefore) {
			EXPECT_FLOAT_EQ(mesh.Point(i)->fPos.x, before[size_t(i)].x);
			EXPECT_FLOAT_EQ(mesh.Point(i)->fPos.y, before[size_t(i)].y);
		}
	}
	const Box text = BoxOf(mesh, fPointsBefore, mesh.CountPoints());
	EXPECT_GT(text.Width(), 0.0f);
	EXPECT_NEAR(text.Centre().x, 0.0f, 1e-5f);
	EXPECT_NEAR(text.Centre().y, 0.0f, 1e-5f);
	// The place is keyed, so it holds when the document is evaluated again.
	fDoc->Refresh(0, false, true);
	EXPECT_NEAR(BoxOf(mesh, fPointsBefore, mesh.CountPoints()).Centre().x, 0.0f, 1e-5f);

	EXPECT_TRUE(fDoc->IsDirty());
	EXPECT_EQ(fDoc->UndoPosition(), 1);
	Send(3250);
	fArm = static_cast<MeshLayer*>(static_cast<BoneLayer*>(fDoc->Layer(0))->Layer(0));
	EXPECT_EQ(Mesh().CountPoints(), fPointsBefore);
	EXPECT_EQ(Mesh().CountShapes(), fShapesBefore);
}

TEST_F(InsertTextTest, TheTextIsKeyedInTheLayersOwnTime)
{
	fArm->SetTimingOffset(5);
	fDoc->Refresh(10, false, false);
	Send(kInsertTextCommand);
	K_Mesh& mesh = Mesh();
	ASSERT_GT(mesh.CountPoints(), fPointsBefore);
	const int32_t layerFrame = 10 + fArm->TotalTimingOffset();
	// At the frame the user inserted it the keyed text is centred (before the bones move it).
	Box keyed;
	for (int32_t i = fPointsBefore; i < mesh.CountPoints(); i++) {
		EXPECT_TRUE(mesh.Point(i)->fAnimPos.HasKey(layerFrame));
		const VD_Vector2 p = mesh.Point(i)->fAnimPos.GetValue(layerFrame);
		keyed.low = {std::min(keyed.low.x, p.x), std::min(keyed.low.y, p.y)};
		keyed.high = {std::max(keyed.high.x, p.x), std::max(keyed.high.y, p.y)};
	}
	EXPECT_NEAR(keyed.Centre().x, 0.0f, 1e-5f);
	EXPECT_NEAR(keyed.Centre().y, 0.0f, 1e-5f);
}

TEST_F(InsertTextTest, ANewTextLayerHoldsTheSettingsWhenAskedForOrWithoutAMesh)
{
	struct Case {
		const char* name;
		bool makeLayer;
		// The current layer: the vector layer, or the bone layer above it.
		bool onVectorLayer;
		int32_t flags;
	};
	const Case cases[] = {
	    {"asked for on a vector layer", true, true, 0},
	    {"a bone layer is current", false, false, mainlayerdialog::kTextLayerOnly},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		sTextDialog.requests.clear();
		sTextDialog.makeLayer = c.makeLayer;
		fDoc->SetSelLayer(c.onVectorLayer ? static_cast<KovoLayer*>(fArm) : fRig, false, false);
		fWnd->Clear();
		const int32_t layers = LayerCount();
		const int32_t steps = fDoc->UndoPosition();
		fDoc->ClearDirty();
		Send(kInsertTextCommand);

		ASSERT_EQ(sTextDialog.requests.size(), 1u);
		EXPECT_EQ(sTextDialog.requests[0].flags, c.flags);
		EXPECT_EQ(LayerCount(), layers + 1);
		auto* text = dynamic_cast<TextLayer*>(fDoc->CurrentLayer());
		ASSERT_NE(text, nullptr);
		EXPECT_TRUE(text->SecondarySelection());
		EXPECT_STREQ(text->TextSettings().Text.Buffer(), "Hi");
		EXPECT_EQ(text->TextSettings().FillCol.r, 250);
		// A copy: later settings do not reach the layer.
		EXPECT_NE(&text->TextSettings(), &KovoModelState::Instance().insertText);
		EXPECT_EQ(Mesh().CountPoints(), fPointsBefore);
		EXPECT_TRUE(fDoc->IsDirty());
		EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
		// The current layer changed, the panels and everything else follow.
		const std::vector<int32_t>& codes = fWnd->codes;
		const auto changed = std::find(codes.begin(), codes.end(), MainLayer::kCurrentLayerChanged);
		const auto panels = std::find(codes.begin(), codes.end(), MainLayer::kPanelsUpdate);
		const auto all = std::find(codes.begin(), codes.end(), MainLayer::kRedrawAll);
		EXPECT_TRUE(changed < panels && panels < all && all != codes.end());
	}
}

TEST_F(InsertTextTest, CancelOrNoDialogChangesNothing)
{
	const std::string before = SampleSceneJson(*fDoc, "/tmp/inserttext.kovoproj");
	sTextDialog.answer = VD_Dialog::MSG_CANCEL;
	Send(kInsertTextCommand);
	EXPECT_EQ(sTextDialog.requests.size(), 1u);
	mainlayerdialog::SetMaker(mainlayerdialog::kInsertText, nullptr);
	Send(kInsertTextCommand);

	EXPECT_EQ(fDoc->UndoPosition(), 0);
	EXPECT_FALSE(fDoc->IsDirty());
	EXPECT_EQ(Mesh().CountPoints(), fPointsBefore);
	EXPECT_TRUE(SampleSceneJson(*fDoc, "/tmp/inserttext.kovoproj") == before);
}

TEST_F(InsertTextTest, ALockedLayerGetsNoTextAndNoStep)
{
	fArm->SetLocked(true);
	FakeScriptHost host;
	Send(kInsertTextCommand);
	EXPECT_EQ(host.alerts, 1);
	EXPECT_EQ(fDoc->UndoPosition(), 0);
	EXPECT_EQ(Mesh().CountPoints(), fPointsBefore);
}

TEST_F(InsertTextTest, TheTextSizeSettingScalesTheOutlinesAndZeroTakesTheSmallestScale)
{
	const float at60 = TextHeightFor(60);
	const float at120 = TextHeightFor(120);
	ASSERT_GT(at60, 0.0f);
	EXPECT_NEAR(at120 / at60, 2.0f, 1e-3f);
	// 0 stands for the builder's 1/4096, the scale of the setting 100.
	EXPECT_NEAR(TextHeightFor(0), TextHeightFor(100), 1e-6f);
}

TEST_F(InsertTextTest, AChosenBalloonIsAddedAndFittedAroundTheText)
{
	TempFolder folder;
	const std::string balloons = folder.Folder("Word Balloons");
	ASSERT_TRUE(TextTestWriteBalloon(balloons + "/Square.kovo", 1,
	    {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}},
	    {{-0.5f, -0.5f}, {0.5f, 0.5f}}));
	KovoModelState::Instance().editableFilesDir.Set(folder.Path().c_str());
	sTextDialog.balloon = "Square";
	Send(kInsertTextCommand);

	K_Mesh& mesh = Mesh();
	// The balloon's four corners come first, then the text.
	ASSERT_GT(mesh.CountPoints(), fPointsBefore + 4);
	const Box balloon = BoxOf(mesh, fPointsBefore, fPointsBefore + 4);
	const Box text = BoxOf(mesh, fPointsBefore + 4, mesh.CountPoints());
	// The region (the middle half of the balloon) was fitted to the text, so the balloon is
	// twice its size around the same centre.
	EXPECT_NEAR(balloon.Width(), 2.0f * text.Width(), 1e-4f);
	EXPECT_NEAR(balloon.Height(), 2.0f * text.Height(), 1e-4f);
	EXPECT_NEAR(balloon.Centre().x, text.Centre().x, 1e-5f);
	EXPECT_NEAR(balloon.Centre().y, text.Centre().y, 1e-5f);
	// Balloon and text are selected and centred together; the drawing there before is kept.
	const Box all = BoxOf(mesh, fPointsBefore, mesh.CountPoints());
	EXPECT_NEAR(all.Centre().x, 0.0f, 1e-5f);
	EXPECT_NEAR(all.Centre().y, 0.0f, 1e-5f);
	EXPECT_TRUE(mesh.Point(fPointsBefore)->fSelected);
	EXPECT_FALSE(mesh.Point(0)->fSelected);
	EXPECT_EQ(fDoc->UndoPosition(), 1);
}

// Each shipped balloon is drawn around the text, its text region fitted to it.
TEST_F(InsertTextTest, AShippedBalloonIsDrawnAroundTheText)
{
	ScopedEnvironment dataDirs("XDG_DATA_DIRS", KOVO_SHIPPED_SHARE);
	KovoModelState::Instance().editableFilesDir.Set("");
	for (const char* name : {"Speech", "Thought", "Shout"}) {
		SCOPED_TRACE(name);
		// The balloon's own points, its text region taken out.
		InsertTextParams params;
		params.BalloonStyle.Set(name);
		K_Mesh alone;
		VD_BBox region;
		ASSERT_TRUE(params.LoadBalloon(&alone, region));
		const int32_t balloonPoints = alone.CountPoints();
		ASSERT_GT(balloonPoints, 3);

		sTextDialog.balloon = name;
		const int32_t before = Mesh().CountPoints();
		Send(kInsertTextCommand);
		K_Mesh& mesh = Mesh();
		// The balloon's points come first, then the text's.
		ASSERT_GT(mesh.CountPoints(), before + balloonPoints);
		const Box balloon = BoxOf(mesh, before, before + balloonPoints);
		const Box text = BoxOf(mesh, before + balloonPoints, mesh.CountPoints());
		EXPECT_LT(balloon.low.x, text.low.x);
		EXPECT_GT(balloon.high.x, text.high.x);
		EXPECT_LT(balloon.low.y, text.low.y);
		EXPECT_GT(balloon.high.y, text.high.y);
		// Fitted, not merely large: the outline stays within a few text sizes.
		EXPECT_LT(balloon.Width(), 3.0f * text.Width());
		EXPECT_NEAR(balloon.Centre().x, text.Centre().x, 0.25f * text.Width());
	}
}

TEST_F(InsertTextTest, PlaybackStopsAndTheRenameEndsBeforeTheDialogOpens)
{
	auto* layers = new RenamingLayersPalette();
	layers->Dock(fMain, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
	ASSERT_EQ(fMain->DockedPalette("LayerWnd"), layers);
	fMain->StartPlayback();
	ASSERT_TRUE(fMain->IsPlaying());
	Send(kInsertTextCommand);
	EXPECT_FALSE(sTextDialog.playingAtOpen);
	EXPECT_FALSE(fMain->IsPlaying());
	EXPECT_EQ(layers->renamesEnded, 1);
}

// The layout reports to a progress panel the command lays over its window while it runs;
// meanwhile another thread tries the main window's mutex.
struct ProgressRecord {
	std::string message;
	float value = -1.0f;
	bool inWindow = false;
	bool takenMeanwhile = false;
	int32_t runs = 0;
};
ProgressRecord sProgressRecord;

bool TakenByAnotherThread(VD_Wnd* window)
{
	bool taken = false;
	std::thread other([&] {
		taken = window->Lock(0);
		if (taken)
			(void)window->Unlock();
	});
	other.join();
	return taken;
}

TEST_F(InsertTextTest, AProgressPanelFollowsTheLayoutWhileTheWindowIsFree)
{
	sProgressRecord = ProgressRecord();
	const int32_t layersBefore = fWnd->CountLayers();
	VD_Wnd* window = fWnd;
	// Runs at the layout's first report, when the panel's pump turns.
	fFake->InjectEvent([window] {
		ProgressRecord& record = sProgressRecord;
		record.runs++;
		if (GenericProgress* panel = GenericProgress::Current()) {
			record.message = panel->MessageView()->Text().Buffer();
			record.value = panel->Bar()->GetValue();
			record.inWindow = panel->Window() == window;
		}
		record.takenMeanwhile = TakenByAnotherThread(window);
	});
	// As while the window handles a message.
	ASSERT_TRUE(fWnd->Lock(-1));
	Send(kInsertTextCommand);
	// The window's mutex was free while the text was laid out and is held again afterwards.
	EXPECT_EQ(sProgressRecord.runs, 1);
	EXPECT_TRUE(sProgressRecord.takenMeanwhile);
	EXPECT_FALSE(TakenByAnotherThread(fWnd));
	(void)fWnd->Unlock();

	EXPECT_EQ(sProgressRecord.message, "Insert Text");
	EXPECT_TRUE(sProgressRecord.inWindow);
	EXPECT_GE(sProgressRecord.value, 0.0f);
	// The panel is gone again once the text is in.
	EXPECT_EQ(GenericProgress::Current(), nullptr);
	EXPECT_EQ(fWnd->CountLayers(), layersBefore);
}

} // namespace
