// The image and layer previews dialogs embed, drawn into a headless window's layer.
#include "dialogs/previews/imagepreview.h"
#include "dialogs/previews/layerpreview.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr rgb_color kLayerPreviewMarker = {1, 2, 3, 255};

// A vector layer that notes the drawing settings it meets, on its own thread and on another
// thread drawing at the same moment.
class LayerPreviewProbeLayer : public MeshLayer {
public:
	void DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
	    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
	    const ExportSettings* settings) override
	{
		const KovoModelState& state = KovoModelState::Instance();
		drawFlags = state.DrawQualityFlags();
		drawViewMode = state.DrawViewMode();
		std::thread worker([this] {
			workerFlags = KovoModelState::Instance().DrawQualityFlags();
			workerViewMode = KovoModelState::Instance().DrawViewMode();
		});
		worker.join();
		draws++;
		MeshLayer::DrawOverlay(document, graphics, buffer, mode, currentLayer, viewState, settings);
	}

	uint32_t drawFlags = 0;
	int32_t drawViewMode = -1;
	uint32_t workerFlags = 0;
	int32_t workerViewMode = -1;
	int32_t draws = 0;
};

class LayerPreviewTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fDocument = std::make_unique<KovoDoc>();
		fDocument->SetDimensions(640, 480);
		fDocument->SetBackCol(rgb_color {200, 30, 40, 255});
		auto layer = std::make_unique<LayerPreviewProbeLayer>();
		fVector = layer.get();
		fVector->SetDocument(fDocument.get());
		(void)fDocument->AddLayer(std::move(layer));
		fDocument->DepthSort();
	}
	void TearDown() override
	{
		fDocument.reset();
		WidgetFixture::TearDown();
	}

	// Paints the view's area with the marker colour.
	void Mark(VD_View* view)
	{
		VD_PixelBuffer* pixels = view->GetPixelBuffer();
		ASSERT_NE(pixels, nullptr);
		pixels->Fill(kLayerPreviewMarker);
	}

	void SetPoints(std::initializer_list<VD_Vector2> points)
	{
		K_Mesh& mesh = *fVector->Mesh();
		for (const VD_Vector2& p : points) {
			auto point = std::make_unique<K_Point>(0);
			point->SetPos(p, 0);
			point->fPos = p;
			mesh.AddPointObject(std::move(point));
		}
	}

	std::unique_ptr<KovoDoc> fDocument;
	LayerPreviewProbeLayer* fVector = nullptr;
};

TEST_F(LayerPreviewTest, WithoutADocumentNothingIsDrawnNotEvenTheOutline)
{
	auto* preview = Add(new LayerPreview(false, 0, true), 10, 10);
	preview->SetSize(60, 40);
	Mark(preview);
	preview->Draw();
	preview->UpdateScreen();
	EXPECT_TRUE(NearColor(PixelAt(10, 10), kLayerPreviewMarker, 0));
	EXPECT_TRUE(NearColor(PixelAt(40, 30), kLayerPreviewMarker, 0));
}

TEST_F(LayerPreviewTest, AnUpdateBeforeTheFirstDrawingRendersNothing)
{
	auto* preview = Add(new LayerPreview(false, 0, true), 10, 10);
	preview->SetSize(60, 40);
	Mark(preview);
	preview->SetLayer(fDocument.get(), fVector);
	EXPECT_EQ(fVector->draws, 0);
	EXPECT_TRUE(NearColor(PixelAt(40, 30), kLayerPreviewMarker, 0));
	preview->Draw();
	EXPECT_EQ(fVector->draws, 1);
	EXPECT_TRUE(NearColor(PixelAt(10, 10), VD_ThemeColors::WidgetOutline, 0));
	preview->UpdateScreen();
	EXPECT_EQ(fVector->draws, 2);
}

TEST_F(LayerPreviewTest, ALayerDrawsWithThePreviewsSettingsAndAWorkerWithItsOwn)
{
	KovoModelState& state = KovoModelState::Instance();
	const uint32_t savedFlags = state.displayQualityFlags;
	const int32_t savedMode = state.brvxViewMode;
	state.displayQualityFlags = 0xFFE;
	state.brvxViewMode = 1;
	auto* preview = Add(new LayerPreview(false, 0, false), 0, 0);
	preview->SetSize(50, 50);
	preview->SetLayer(fDocument.get(), fVector);
	preview->Draw();
	ASSERT_EQ(fVector->draws, 1);
	EXPECT_EQ(fVector->drawFlags, LayerPreview::kQualityFlags | LayerPreview::kAntialiasFlag);
	EXPECT_EQ(fVector->drawFlags, 0x7ECu);
	EXPECT_EQ(fVector->drawViewMode, LayerPreview::kCameraViewMode);
	EXPECT_EQ(fVector->workerFlags, 0xFFEu);
	EXPECT_EQ(fVector->workerViewMode, 1);
	// Nothing program-wide was changed.
	EXPECT_EQ(state.displayQualityFlags, 0xFFEu);
	EXPECT_EQ(state.brvxViewMode, 1);
	EXPECT_EQ(state.DrawQualityFlags(), 0xFFEu);
	state.displayQualityFlags = savedFlags;
	state.brvxViewMode = savedMode;
}

TEST_F(LayerPreviewTest, FittingTheLayerFollowsItsPoints)
{
	struct Case {
		const char* name;
		std::initializer_list<VD_Vector2> points;
		float zoom;
		float offsetX;
		float offsetY;
	};
	// The view is 300 x 150 (aspect 2).
	const Case cases[] = {
	    {"no points", {}, 0.9f, 0.0f, 0.0f},
	    {"one point", {{0.7f, 0.3f}}, 0.9f, 0.0f, 0.0f},
	    {"zero width", {{0.2f, -0.5f}, {0.2f, 0.5f}}, 0.9f, -0.2f, 0.0f},
	    {"zero height", {{-0.5f, 0.1f}, {0.5f, 0.1f}}, 0.9f, 0.0f, -0.1f},
	    {"huge", {{-1e7f, -1e7f}, {1e7f, 1e7f}}, 0.01f, 0.0f, 0.0f},
	    {"wide", {{-0.5f, -0.25f}, {0.5f, 0.25f}}, 3.6f, 0.0f, 0.0f},
	    {"off centre", {{1.0f, 1.0f}, {3.0f, 1.5f}}, 1.8f, -2.0f, -1.25f},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fVector->Mesh()->Clear();
		SetPoints(c.points);
		auto* preview = Add(new LayerPreview(false, 0, false), 0, 0);
		preview->SetSize(300, 150);
		preview->SetFitMode(LayerPreview::kFitBounds);
		preview->SetLayer(fDocument.get(), fVector);
		preview->Draw();
		const XGraphics& renderer = preview->Renderer();
		EXPECT_NEAR(renderer.ViewZoom(), c.zoom, 1e-4f);
		EXPECT_NEAR(renderer.ViewOffset().x, c.offsetX, 1e-4f);
		EXPECT_NEAR(renderer.ViewOffset().y, c.offsetY, 1e-4f);
		EXPECT_EQ(renderer.ViewRotation(), 0.0f);
		fRoot->RemoveChild(preview);
		delete preview;
	}
}

TEST_F(LayerPreviewTest, ThePlainDocumentViewAndTheKeptView)
{
	auto* preview = Add(new LayerPreview(false, 0, false), 0, 0);
	preview->SetSize(100, 100);
	preview->Renderer().SetViewZoom(3.0f);
	preview->Renderer().SetViewOffset(0.5f, -0.5f);
	preview->SetLayer(fDocument.get(), fVector);
	preview->Draw();
	EXPECT_EQ(preview->Renderer().ViewZoom(), 3.0f);
	EXPECT_EQ(preview->Renderer().ViewOffset().x, 0.5f);
	preview->SetFitMode(LayerPreview::kFitDocument);
	preview->Draw();
	EXPECT_EQ(preview->Renderer().ViewZoom(), 1.0f);
	EXPECT_EQ(preview->Renderer().ViewOffset().x, 0.0f);
	EXPECT_EQ(preview->Renderer().ViewOffset().y, 0.0f);
}

TEST_F(LayerPreviewTest, AWholeDocumentPreviewLeavesTheDocumentsSizeAsItWas)
{
	SetPoints({{-0.5f, -0.5f}, {0.5f, 0.5f}});
	auto* preview = Add(new LayerPreview(true, 0, true), 20, 20);
	preview->SetSize(150, 120);
	preview->SetLayer(fDocument.get(), fVector);
	preview->Draw();
	EXPECT_EQ(fDocument->Width(), 640);
	EXPECT_EQ(fDocument->Height(), 480);
	// The document's background inside the outline.
	EXPECT_TRUE(NearColor(PixelAt(20, 20), VD_ThemeColors::WidgetOutline, 0));
	// The colour counts: the view's pixels are left transparent where the document shows.
	rgb_color inside = PixelAt(90, 80);
	inside.a = 255;
	EXPECT_TRUE(NearColor(inside, rgb_color {200, 30, 40, 255}, 2)) << Describe(inside);
}

TEST_F(LayerPreviewTest, AnImagePreviewShowsTheBackgroundTheImageAndTheOutline)
{
	auto* preview = Add(new ImagePreview(), 30, 30);
	preview->SetSize(40, 30);
	Mark(preview);
	preview->UpdateScreen();
	EXPECT_TRUE(NearColor(PixelAt(50, 45), kLayerPreviewMarker, 0));

	preview->Draw();
	EXPECT_TRUE(NearColor(PixelAt(50, 45), VD_ThemeColors::WindowBackground, 0));
	EXPECT_TRUE(NearColor(PixelAt(30, 30), VD_ThemeColors::WidgetOutline, 0));
	EXPECT_TRUE(NearColor(PixelAt(69, 59), VD_ThemeColors::WidgetOutline, 0));

	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(10, 8, 32), 0);
	image.Fill(rgb_color {20, 200, 60, 255});
	preview->SetImage(&image);
	EXPECT_TRUE(NearColor(PixelAt(35, 35), rgb_color {20, 200, 60, 255}, 0));
	EXPECT_TRUE(NearColor(PixelAt(50, 45), VD_ThemeColors::WindowBackground, 0));
	preview->SetImage(nullptr);
	EXPECT_TRUE(NearColor(PixelAt(35, 35), VD_ThemeColors::WindowBackground, 0));
}

} // namespace
