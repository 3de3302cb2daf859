#include "mainlayer/kovoview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview_binding.h"
#include "mainlayer/kovoview_p.h"
#include "samplescene.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scripting_test_util.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// A view of 400 x 300 on its own (no window): it draws in software into its own buffer.
class KovoViewTest : public testing::Test {
protected:
	void SetUp() override
	{
		KovoModelState& state = KovoModelState::Instance();
		fSavedQuality = state.displayQualityFlags;
		fSavedZoomBox = state.zoomBox;
		fSavedMarkZero = state.markZero;
		state.zoomBox = false;
		state.markZero = false;
		fDoc = BuildSampleScene();
		fView = std::make_unique<KovoView>(VD_Rect(0, 0, 399, 299), fDoc.get(), 15, false);
		fView->ResetView(2);
	}
	void TearDown() override
	{
		fView.reset();
		KovoModelState& state = KovoModelState::Instance();
		state.displayQualityFlags = fSavedQuality;
		state.zoomBox = fSavedZoomBox;
		state.markZero = fSavedMarkZero;
	}

	MeshLayer* Arm() const
	{
		KovoLayer* rig = fDoc->Layer(0);
		return static_cast<MeshLayer*>(static_cast<GroupLayer*>(rig)->Layer(0));
	}

	std::unique_ptr<KovoDoc> fDoc;
	std::unique_ptr<KovoView> fView;
	uint32_t fSavedQuality = 0;
	bool fSavedZoomBox = false;
	bool fSavedMarkZero = true;
};

TEST_F(KovoViewTest, ANewViewIsFittedToTheDocumentFrame)
{
	// 640 x 360 in 400 x 300: the frame's width decides, at 0.9 of the view.
	EXPECT_TRUE(fView->FramedOnDocument());
	EXPECT_NEAR(fView->ViewZoom(), 0.9f * (400.0f / 300.0f) / (640.0f / 360.0f), 1e-5f);
	EXPECT_NEAR(fView->ViewOffset().x, 0.0f, 1e-6f);
	EXPECT_NEAR(fView->ViewOffset().y, 0.0f, 1e-6f);
}

TEST_F(KovoViewTest, Navigation)
{
	struct Case {
		const char* name;
		int32_t fromX;
		int32_t toX;
		float factor;
	};
	// A zoom drag scales by the horizontal distance over the target's width (400).
	const Case cases[] = {
	    {"100 right", 100, 200, 1.75f},
	    {"100 left", 200, 100, 0.625f},
	    {"none", 150, 150, 1.0f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fView->ResetView(2);
		const float start = fView->ViewZoom();
		fView->ZoomDown(VD_Point(c.fromX, 150));
		fView->ZoomMoved(VD_Point(c.toX, 150));
		EXPECT_NEAR(fView->ViewZoom(), start * c.factor, 1e-5f);
	}
}

TEST_F(KovoViewTest, EveryZoomNavigationStopsAtTheFloor)
{
	fView->ZoomDown(VD_Point(390, 150));
	fView->ZoomMoved(VD_Point(-5000, 150));
	EXPECT_FLOAT_EQ(fView->ViewZoom(), KovoView::kMinZoom);
	fView->ResetView(2);
	for (int32_t i = 0; i < 60; i++)
		fView->MouseWheel(5.0f, VD_Point(200, 150), 0, nullptr);
	EXPECT_GE(fView->ViewZoom(), KovoView::kMinZoom);
	fView->Magnify(-10.0f, VD_Point(200, 150), 0, nullptr);
	EXPECT_FLOAT_EQ(fView->ViewZoom(), KovoView::kMinZoom);
	// The steps do not clamp.
	fView->ZoomOut();
	EXPECT_FLOAT_EQ(fView->ViewZoom(), KovoView::kMinZoom / 2.0f);
}

TEST_F(KovoViewTest, AZoomDragKeepsThePointUnderItsStart)
{
	const VD_Vector2 before = fView->Point2Vec(VD_Point(80, 60), nullptr);
	fView->ZoomDown(VD_Point(80, 60));
	fView->ZoomMoved(VD_Point(240, 60));
	const VD_Vector2 after = fView->Point2Vec(VD_Point(80, 60), nullptr);
	EXPECT_NEAR(after.x, before.x, 0.01f);
	EXPECT_NEAR(after.y, before.y, 0.01f);
}

TEST_F(KovoViewTest, PointToVectorOnAnUntransformedLayerIsTheWorldPoint)
{
	auto layer = std::make_unique<MeshLayer>();
	KovoLayer* plain = layer.get();
	ASSERT_TRUE(fDoc->AddLayer(std::move(layer)));
	fDoc->SetCurrentLayer(plain);
	const float zoom = fView->ViewZoom();
	// Zoom 1 spans -1..1 over the target's height of 300: 150 pixels a unit times the zoom.
	const VD_Vector2 v = fView->Point2Vec(VD_Point(260, 90), nullptr);
	EXPECT_NEAR(v.x, 60.0f / (150.0f * zoom), 1e-4f);
	EXPECT_NEAR(v.y, 60.0f / (150.0f * zoom), 1e-4f);
}

TEST_F(KovoViewTest, FittingOneSelectedPointFitsTheWholeLayer)
{
	fDoc->SetCurrentLayer(Arm());
	K_Mesh* mesh = Arm()->Mesh();
	ASSERT_GE(mesh->CountPoints(), 2);
	fView->ResetView(0);
	const float zoom = fView->ViewZoom();
	const VD_Vector2 offset = fView->ViewOffset();
	fView->ResetView(2);
	mesh->Point(3)->fSelected = true;
	fView->ResetView(1);
	EXPECT_FALSE(fView->FramedOnDocument());
	EXPECT_FLOAT_EQ(fView->ViewZoom(), zoom);
	EXPECT_FLOAT_EQ(fView->ViewOffset().x, offset.x);
	EXPECT_FLOAT_EQ(fView->ViewOffset().y, offset.y);
	// Two selected points frame just those.
	mesh->Point(0)->fSelected = true;
	fView->ResetView(1);
	EXPECT_NE(fView->ViewZoom(), zoom);
}

TEST_F(KovoViewTest, OrbitPitchAndRadiusStayInRange)
{
	struct Case {
		const char* name;
		VD_Point to;
		int32_t modifiers;
	};
	const Case cases[] = {
	    {"far down", VD_Point(200, 5000), 0},
	    {"far up", VD_Point(200, -5000), 0},
	    {"radius to nothing", VD_Point(200, 5000), 4},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fView->SetModifiers(c.modifiers);
		fView->OrbitDown(VD_Point(200, 150));
		fView->OrbitMoved(c.to);
		float pitch = 0.0f;
		float yaw = 0.0f;
		float radius = 0.0f;
		VD_Vector3 target;
		EXPECT_TRUE(fDoc->GetOutsideView(pitch, yaw, radius, target, fView.get()));
		EXPECT_LE(std::fabs(pitch), KovoView::kMaxPitch);
		EXPECT_GE(radius, 0.01f);
		if (c.modifiers == 0) {
			EXPECT_FLOAT_EQ(std::fabs(pitch), KovoView::kMaxPitch);
		}
	}
}

TEST_F(KovoViewTest, ShiftSnapsTheShownRotationButKeepsTheExactAngle)
{
	fView->RotateDown(VD_Point(300, 150));
	fView->SetModifiers(1);
	fView->RotateMoved(VD_Point(290, 110));
	const float snapped = fView->ViewRotation();
	EXPECT_NEAR(std::fmod(std::fabs(snapped), 0.7853982f), 0.0f, 1e-4f);
	fView->SetModifiers(0);
	fView->RotateMoved(VD_Point(289, 108));
	EXPECT_NE(fView->ViewRotation(), snapped);
	EXPECT_GT(std::fabs(fView->ViewRotation()), 0.05f);
}

TEST(KovoViewOnion, OpacitiesFadeAwayFromTheCurrentFrame)
{
	// Outline skins at f - 2, f - 1 (two earlier) and f + 3 (one later).
	EXPECT_FLOAT_EQ(KovoView::OnionOpacity(true, 1, 2, 1.0f), 0.25f);
	EXPECT_FLOAT_EQ(KovoView::OnionOpacity(true, 2, 2, 1.0f), 1.0f);
	EXPECT_FLOAT_EQ(KovoView::OnionOpacity(false, 1, 1, 1.0f), 1.0f);
	// Filled skins start at a quarter.
	EXPECT_FLOAT_EQ(KovoView::OnionOpacity(false, 1, 1, 0.25f), 0.25f);
	EXPECT_FLOAT_EQ(KovoView::OnionOpacity(false, 3, 3, 0.25f), 0.25f / 6.0f);
}

// ---- drawing ---------------------------------------------------------------------------------

bool SameColour(const uint8_t a[4], uint8_t r, uint8_t g, uint8_t b)
{
	return a[0] == r && a[1] == g && a[2] == b;
}

TEST_F(KovoViewTest, KovoViewDraw)
{
	fDoc->SetCurrentLayer(nullptr);
	fView->Draw();
	uint8_t pixel[4];
	const rgb_color back = KovoModelState::Instance().viewBackColor;
	// The base shape sits at (0, -0.675): 101.25 pixels a unit below the centre.
	fView->SampleColor(VD_Point(200, 218), pixel);
	EXPECT_FALSE(SameColour(pixel, back.r, back.g, back.b));
	EXPECT_TRUE(SameColour(pixel, 70, 90, 120)) << int(pixel[0]) << " " << int(pixel[1]) << " "
	                                            << int(pixel[2]);
	fView->SampleColor(VD_Point(5, 5), pixel);
	EXPECT_TRUE(SameColour(pixel, back.r, back.g, back.b));
	fView->SampleColor(VD_Point(-1, 5), pixel);
	EXPECT_TRUE(SameColour(pixel, 255, 255, 255));

	// Outside the frame only the output mask shows; inside, the document is untouched.
	fDoc->fShowOutputOnly = true;
	fView->Draw();
	fView->SampleColor(VD_Point(5, 5), pixel);
	EXPECT_TRUE(SameColour(pixel, 0, 0, 0));
	fView->SampleColor(VD_Point(395, 295), pixel);
	EXPECT_TRUE(SameColour(pixel, 0, 0, 0));
	fView->SampleColor(VD_Point(200, 218), pixel);
	EXPECT_TRUE(SameColour(pixel, 70, 90, 120));
	// Rotated by any amount, no mask.
	fView->SetViewRotation(0.001f);
	fView->Draw();
	fView->SampleColor(VD_Point(5, 5), pixel);
	EXPECT_TRUE(SameColour(pixel, back.r, back.g, back.b));
}

// A window's image is stored bottom-up: its rows step back through memory (a negative rowBytes),
// and the view copies its rows out of it and back in.
TEST(KovoViewRows, CopyPixelRowsReadsAndWritesBottomUpBuffers)
{
	const auto bottomUp = [](VD_BaseImage& image, int32_t width, int32_t height) {
		EXPECT_EQ(image.Allocate(width, height, 32), 0);
		VD_PixelBuffer rows = *image.Buffer();
		rows.EnsureRowBytes();
		rows.data += ptrdiff_t(height - 1) * rows.rowBytes;
		rows.rowBytes = -rows.rowBytes;
		return rows;
	};
	const auto at = [](const VD_PixelBuffer& rows, int32_t x, int32_t y) -> uint32_t& {
		return reinterpret_cast<uint32_t*>(rows.data + ptrdiff_t(y) * rows.rowBytes)[x];
	};
	VD_BaseImage window;
	const VD_PixelBuffer whole = bottomUp(window, 8, 6);
	for (int32_t y = 0; y < 6; y++)
		for (int32_t x = 0; x < 8; x++)
			at(whole, x, y) = uint32_t(y * 16 + x);
	VD_PixelBuffer from = whole;
	VD_BaseImage part;
	ASSERT_EQ(part.Allocate(3, 2, 32), 0);
	CopyPixelRows(from, 4, 3, *part.Buffer());
	VD_BaseImage back;
	VD_PixelBuffer to = bottomUp(back, 3, 2);
	CopyPixelRows(*part.Buffer(), 0, 0, to);
	for (int32_t y = 0; y < 2; y++) {
		for (int32_t x = 0; x < 3; x++) {
			EXPECT_EQ(at(*part.Buffer(), x, y), uint32_t((3 + y) * 16 + 4 + x)) << x << "," << y;
			EXPECT_EQ(at(to, x, y), uint32_t((3 + y) * 16 + 4 + x)) << x << "," << y;
		}
	}
}

TEST_F(KovoViewTest, CaptureImageCropsToTheDocumentFrame)
{
	fView->Draw();
	VD_BaseImage image;
	fView->CaptureImage(image);
	// 640 x 360 at 101.25 / 180 of a pixel per document pixel: about 360 x 203.
	EXPECT_NEAR(image.Width(), 361, 2);
	EXPECT_NEAR(image.Height(), 203, 2);
	// Zoomed in so far that the frame leaves the view: the whole view.
	fView->SetViewZoom(4.0f);
	fView->Draw();
	fView->CaptureImage(image);
	EXPECT_EQ(image.Width(), 400);
	EXPECT_EQ(image.Height(), 300);
	const VD_PixelBuffer* pixels = image.Buffer();
	EXPECT_EQ(pixels->data[3], 255);
}

TEST_F(KovoViewTest, TheDrawingPassKeepsTheProcessWideBits)
{
	KovoModelState& state = KovoModelState::Instance();
	state.displayQualityFlags = 0x1FE;
	fView->SetQualityFlags(0x2);
	EXPECT_EQ(state.displayQualityFlags, 0x2u);
	// A render elsewhere sets the process-wide bits; the view draws with its own and leaves
	// the render's in place.
	state.displayQualityFlags = 0x7FE;
	fView->Draw();
	EXPECT_EQ(state.displayQualityFlags, 0x7FEu);
	EXPECT_EQ(fView->QualityFlags(), 0x2u);
}

TEST_F(KovoViewTest, TheTracingImageIsDrawnOverTheLayersAtTheFrameHeight)
{
	char folder[] = "/tmp/kovo_tracing_XXXXXX";
	ASSERT_NE(mkdtemp(folder), nullptr);
	const std::string path = std::string(folder) + "/trace.png";
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(40, 40, 32), 0);
	VD_PixelBuffer* pixels = picture.Buffer();
	pixels->EnsureRowBytes();
	for (int32_t y = 0; y < 40; y++) {
		for (int32_t x = 0; x < 40; x++) {
			uint8_t* p = pixels->data + ptrdiff_t(y) * pixels->rowBytes + ptrdiff_t(x) * 4;
			p[0] = 0;
			p[1] = 200;
			p[2] = 0;
			p[3] = 255;
		}
	}
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
	fDoc->SetCurrentLayer(nullptr);
	EXPECT_FALSE(fView->IsTracingEnabled());
	fView->SetTracingImage(path.c_str());
	EXPECT_TRUE(fView->IsTracingOn());
	EXPECT_TRUE(fView->IsTracingEnabled());
	fView->Draw();
	uint8_t pixel[4];
	// A square two units high at the centre, over the base shape too.
	fView->SampleColor(VD_Point(200, 150), pixel);
	EXPECT_TRUE(SameColour(pixel, 0, 200, 0)) << int(pixel[0]) << " " << int(pixel[1]);
	fView->SampleColor(VD_Point(200, 218), pixel);
	EXPECT_TRUE(SameColour(pixel, 0, 200, 0));
	// Outside the square, the document.
	fView->SampleColor(VD_Point(30, 218), pixel);
	EXPECT_FALSE(SameColour(pixel, 0, 200, 0));
	fView->TurnTracingOn(false);
	fView->Draw();
	fView->SampleColor(VD_Point(200, 218), pixel);
	EXPECT_TRUE(SameColour(pixel, 70, 90, 120));
	std::filesystem::remove_all(folder);
}

TEST_F(KovoViewTest, TheTracingSnapshotComesBackOnlyForTheSameViewToolAndLayer)
{
	fDoc->SetCurrentLayer(Arm());
	fDoc->SetCurrentTool("VD_TransformPoints");
	fView->Draw();
	struct Case {
		const char* name;
		void (*change)(KovoView& view, KovoDoc& document);
		bool restores;
	};
	const Case cases[] = {
	    {"nothing changed", [](KovoView&, KovoDoc&) {}, true},
	    {"zoomed", [](KovoView& view, KovoDoc&) { view.ZoomIn(); }, false},
	    {"another tool",
	        [](KovoView& view, KovoDoc& document) {
		        document.SetCurrentTool("VD_AddPoint");
		        view.Refresh();
	        },
	        false},
	    {"another drawing layer",
	        [](KovoView&, KovoDoc& document) { document.SetCurrentLayer(document.Layer(0)); }, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fDoc->SetCurrentLayer(Arm());
		fDoc->SetCurrentTool("VD_TransformPoints");
		fView->SaveTracingImage();
		c.change(*fView, *fDoc);
		EXPECT_EQ(fView->RestoreTracingImage(), c.restores);
	}
	fView->PurgeTracingImage();
	EXPECT_FALSE(fView->RestoreTracingImage());
}

TEST_F(KovoViewTest, StereoStaysOffWithoutEyeSeparation)
{
	fDoc->SetStereoSeparation(0.0f);
	fView->TurnStereoOn(true);
	EXPECT_FALSE(fView->IsStereoOn());
	fDoc->SetCurrentLayer(nullptr);
	fView->Draw();
	uint8_t pixel[4];
	const rgb_color back = KovoModelState::Instance().viewBackColor;
	fView->SampleColor(VD_Point(5, 5), pixel);
	EXPECT_TRUE(SameColour(pixel, back.r, back.g, back.b));
	// With a separation the anaglyph draws on black.
	fDoc->SetStereoSeparation(0.05f);
	fView->TurnStereoOn(true);
	EXPECT_TRUE(fView->IsStereoOn());
	fView->Draw();
	fView->SampleColor(VD_Point(5, 5), pixel);
	EXPECT_TRUE(SameColour(pixel, 0, 0, 0));
	EXPECT_TRUE(fView->SoftwareRequested());
}

// Records the pass modes and the onion-skin opacity each view drawing saw.
class RecordingLayer : public KovoLayer {
public:
	struct Seen {
		int32_t pass;
		float opacity;
		int32_t frame;
		uint32_t quality;
	};
	void DrawOverlay(KovoDoc* document, VD_Graphics& /*graphics*/, VD_PixelBuffer& /*buffer*/,
	    int32_t& mode, KovoLayer* /*currentLayer*/, int32_t& /*viewState*/,
	    const ExportSettings* /*settings*/) override
	{
		const KovoModelState& state = KovoModelState::Instance();
		seen.push_back({mode, state.onionSkinOpacity, document->CurFrame(), state.DrawQualityFlags()});
	}
	std::vector<Seen> seen;
};

TEST_F(KovoViewTest, OnionSkinsDrawAtTheirOpacitiesAndTheFrameComesBack)
{
	auto owned = std::make_unique<RecordingLayer>();
	RecordingLayer* layer = owned.get();
	ASSERT_TRUE(fDoc->AddLayer(std::move(owned)));
	fDoc->SetCurrentLayer(nullptr);
	fDoc->Refresh(10, false, false);
	fDoc->fOnionsEnabled = true;
	fDoc->fOnionsFilled = false;
	fDoc->fOnionsSelLayer = false;
	fDoc->fOnionFrames.fill(KovoDoc::kEmptyOnionFrame);
	fDoc->fOnionFrames[0] = 8;
	fDoc->fOnionFrames[1] = 9;
	fDoc->fOnionFrames[2] = 10;
	fDoc->fOnionFrames[3] = 13;
	fView->Draw();
	std::vector<RecordingLayer::Seen> onions;
	for (const RecordingLayer::Seen& s : layer->seen) {
		if (s.pass == KovoView::kPassOnion)
			onions.push_back(s);
	}
	ASSERT_EQ(onions.size(), 3u);
	EXPECT_EQ(onions[0].frame, 8);
	EXPECT_FLOAT_EQ(onions[0].opacity, 0.25f);
	EXPECT_EQ(onions[1].frame, 9);
	EXPECT_FLOAT_EQ(onions[1].opacity, 1.0f);
	EXPECT_EQ(onions[2].frame, 13);
	EXPECT_FLOAT_EQ(onions[2].opacity, 1.0f);
	// Outline skins draw paths only.
	EXPECT_EQ(onions[0].quality, 2u);
	EXPECT_EQ(fDoc->CurFrame(), 10);
	EXPECT_FALSE(fDoc->fDrawingOnionSkins);
}

} // namespace

namespace {

// ---- the view as scripts see it --------------------------------------------------------------

TEST(KovoViewScript, ToolsGetTheRealViewWhichStaysValidUntilItGoes)
{
	RegisterKovoViewBinding();
	TempFolder folder;
	ScriptingTestBed bed;
	bed.host.applicationScripts = folder.Folder("Scripts");
	folder.Folder("Scripts/Tool");
	const std::string path = folder.Write("Scripts/Tool/Keeper.lua",
	    "ScriptName = 'Keeper'\nKeeper = {}\n"
	    "function Keeper:DrawMe(si, view) kept = view; kind = tolua.type(view) end\n");
	std::unique_ptr<ToolScript> tool = bed.manager->LoadToolScript(VD_String(path.c_str()));
	ASSERT_NE(tool, nullptr);
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	auto view = std::make_unique<KovoView>(VD_Rect(0, 0, 99, 99), document.get(), 15, false);
	{
		ScriptInterface si(document.get(), view.get());
		tool->DrawMe(si, view.get());
	}
	EXPECT_EQ(bed.Global("kind"), "KovoView");
	// The view outlives the call: a tool that kept it still has it, as a view.
	EXPECT_EQ(bed.Run("assert(tolua.cast(kept, 'VD_View') ~= nil)"), "");
	EXPECT_EQ(bed.Run("assert(tolua.cast(tolua.cast(kept, 'VD_View'), 'KovoView') ~= nil)"), "");
	view.reset();
	// Gone, it is gone for the script too.
	EXPECT_EQ(bed.Run("assert(tolua.cast(kept, 'VD_View') == nil)"), "");
}

} // namespace

// Painted in bands on render threads, a view shows exactly the picture one thread paints: both
// scenes, at frames apart, with the drawing layer current (its overlay drawn) and without.
TEST(KovoViewBands, RenderThreadsPaintThePictureOneThreadPaints)
{
	KovoModelState& state = KovoModelState::Instance();
	const int32_t savedThreads = state.maxRenderThreads;
	const bool savedMarkZero = state.markZero;
	state.markZero = false;
	struct Scene {
		const char* name;
		std::unique_ptr<KovoDoc> (*build)();
	};
	const Scene scenes[] = {{"sample", &BuildSampleScene}, {"rings", &BuildRingScene}};
	for (const Scene& scene : scenes) {
		std::unique_ptr<KovoDoc> document = scene.build();
		KovoView view(VD_Rect(0, 0, 639, 479), document.get(), 15, false);
		view.ResetView(2);
		for (const int32_t frame : {1, 12, 24}) {
			for (const bool current : {false, true}) {
				document->Refresh(frame, true, false);
				document->SetCurrentLayer(current ? document->Layer(0) : nullptr);
				state.maxRenderThreads = 1;
				view.Draw();
				VD_BaseImage one;
				view.CaptureImage(one);
				for (const int32_t threads : {2, 3, 4}) {
					SCOPED_TRACE(std::string(scene.name) + " at frame " + std::to_string(frame)
					    + (current ? ", layer current, " : ", ") + std::to_string(threads)
					    + " threads");
					state.maxRenderThreads = threads;
					view.Draw();
					VD_BaseImage banded;
					view.CaptureImage(banded);
					ASSERT_EQ(banded.Width(), one.Width());
					ASSERT_EQ(banded.Height(), one.Height());
					const VD_PixelBuffer* a = one.Buffer();
					const VD_PixelBuffer* b = banded.Buffer();
					int32_t differing = 0;
					for (int32_t y = 0; y < a->height; y++) {
						differing
						    += std::memcmp(a->data + size_t(y) * size_t(a->rowBytes),
						           b->data + size_t(y) * size_t(b->rowBytes), size_t(a->width) * 4)
						    != 0;
					}
					EXPECT_EQ(differing, 0) << "rows differ";
				}
			}
		}
	}
	state.maxRenderThreads = savedThreads;
	state.markZero = savedMarkZero;
}

namespace {

// The frame the outline edits are made at.
constexpr int32_t kEditFrame = 12;

// The view's picture as rows of bytes, for comparing two draws.
std::vector<uint8_t> ViewPixels(KovoView& view)
{
	VD_BaseImage image;
	view.CaptureImage(image);
	const VD_PixelBuffer* buffer = image.Buffer();
	std::vector<uint8_t> pixels;
	for (int32_t y = 0; y < buffer->height; y++) {
		const uint8_t* row = buffer->data + size_t(y) * size_t(buffer->rowBytes);
		pixels.insert(pixels.end(), row, row + size_t(buffer->width) * 4);
	}
	return pixels;
}

} // namespace

// Each edit to the outlines shows in the next draw of a view that drew them before, just as a
// view drawing them for the first time shows it: a point moved, a curvature keyed, a point moved
// back. Drawn with the layer current, so the shapes and the editing overlay both show the curves.
TEST(KovoViewEdits, AnEditedOutlineShowsInTheNextDraw)
{
	KovoModelState& state = KovoModelState::Instance();
	const bool savedMarkZero = state.markZero;
	state.markZero = false;
	std::unique_ptr<KovoDoc> document = BuildRingScene();
	document->Refresh(kEditFrame, true, false);
	document->SetCurrentLayer(document->Layer(0));
	auto* layer = static_cast<MeshLayer*>(document->Layer(0));
	// A ring near the middle of the frame (16 points a ring), in view wherever the layer's keys
	// carry it at the frame.
	constexpr int32_t kEditRing = 44;
	K_Point* point = layer->Mesh()->Point(kEditRing * 16);
	K_Curve* curve = layer->Mesh()->Curve(kEditRing);
	const VD_Vector2 start = point->fPos;
	KovoView view(VD_Rect(0, 0, 639, 479), document.get(), 15, false);
	view.ResetView(2);
	view.Draw();
	std::vector<uint8_t> previous = ViewPixels(view);
	struct Edit {
		const char* name;
		void (*apply)(KovoDoc&, K_Point&, K_Curve&, const VD_Vector2&);
	};
	const Edit edits[] = {
	    {"point moved",
	        [](KovoDoc&, K_Point& p, K_Curve&, const VD_Vector2& from) {
		        p.fPos = from + VD_Vector2(0.3f, 0.2f);
		        p.fAnimPos.SetValue(kEditFrame, p.fPos);
	        }},
	    {"curvature keyed",
	        [](KovoDoc& d, K_Point&, K_Curve& c, const VD_Vector2&) {
		        c.SetCurvature(0, 1.2f, kEditFrame);
		        d.Refresh(kEditFrame, false, false);
	        }},
	    {"point moved back",
	        [](KovoDoc&, K_Point& p, K_Curve&, const VD_Vector2& from) {
		        p.fPos = from;
		        p.fAnimPos.SetValue(kEditFrame, from);
	        }},
	};
	for (const Edit& edit : edits) {
		SCOPED_TRACE(edit.name);
		edit.apply(*document, *point, *curve, start);
		view.Draw();
		const std::vector<uint8_t> edited = ViewPixels(view);
		EXPECT_NE(edited, previous);
		KovoView fresh(VD_Rect(0, 0, 639, 479), document.get(), 15, false);
		fresh.ResetView(2);
		fresh.Draw();
		EXPECT_EQ(edited, ViewPixels(fresh));
		previous = edited;
	}
	state.markZero = savedMarkZero;
}
