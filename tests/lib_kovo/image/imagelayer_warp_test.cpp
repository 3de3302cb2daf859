#include "lib_kovo/image/imagelayer.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_raster.h"
#include "vd_base/drawing/vd_rasterpolygon.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/media/media_temp_dir.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr int32_t kWarpSize = 128;
constexpr uint32_t kWarpTop = 0xFF2030E0;
constexpr uint32_t kWarpBottom = 0xFF20E030;

class WarpCountingRaster : public VD_Raster {
public:
	explicit WarpCountingRaster(int32_t* fills) : fFills(fills) {}
	bool FillPolygonInterpolated(VD_RasterPolygon& polygon) override
	{
		(*fFills)++;
		return VD_Raster::FillPolygonInterpolated(polygon);
	}

private:
	int32_t* fFills;
};

class WarpProbeLayer : public ImageLayer {
public:
	std::unique_ptr<VD_Raster> MakeRenderRaster() const override
	{
		return std::make_unique<WarpCountingRaster>(&fills);
	}
	mutable int32_t fills = 0;
};

class WarpCountingRenderer : public XGraphics {
public:
	bool DrawRasterPolygon(VD_RasterPolygon& polygon, bool transformed) override
	{
		polygons++;
		return XGraphics::DrawRasterPolygon(polygon, transformed);
	}
	int32_t polygons = 0;
};

// A picture of one layer unit a side, blue above its middle and green below, carried by a
// vector layer of the same document.
class ImageLayerWarpTest : public ::testing::Test {
protected:
	static void SetUpTestSuite() { InitImageFiles(); }

	void SetUp() override
	{
		RecordMainThread();
		fDocument.SetShape(kWarpSize, kWarpSize);
		auto mesh = std::make_unique<MeshLayer>();
		fMesh = mesh.get();
		fDocument.AddLayer(std::move(mesh));
		auto owned = std::make_unique<WarpProbeLayer>();
		fLayer = owned.get();
		fDocument.AddLayer(std::move(owned));
		VD_BaseImage picture;
		MakeSolid(picture, 64, 64, kWarpTop);
		for (int32_t y = 32; y < 64; y++)
			for (int32_t x = 0; x < 64; x++)
				SetPixel(picture, x, y, kWarpBottom);
		const std::string path = fDir.File("halves.png");
		ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
		fLayer->SetSourceImage(path.c_str());
		fLayer->SetImageSize(1.0f, 1.0f);
		fLayer->SetSamplingMode(SM_NEAREST);
		fLayer->SetDistortionMeshLayer(fMesh);
		ASSERT_EQ(fLayer->GetDistortionMeshLayer(), fMesh);
	}

	// A closed curve through existing points (so that curves can share them).
	int32_t Curve(const std::vector<int32_t>& points)
	{
		K_Mesh& mesh = *fMesh->Mesh();
		auto curve = std::make_unique<K_Curve>(0);
		for (int32_t index : points)
			curve->AppendPoint(index, 0, 0.0f);
		curve->fClosed = true;
		mesh.AddCurve(std::move(curve));
		mesh.RelinkPointsToCurves();
		return mesh.CountCurves() - 1;
	}

	// The square of half side h around the origin as one filled quad; its corner indices.
	std::vector<int32_t> Square(float h, bool filled = true)
	{
		K_Mesh& mesh = *fMesh->Mesh();
		const std::vector<int32_t> corners = {AddMeshPoint(mesh, -h, -h), AddMeshPoint(mesh, h, -h),
		    AddMeshPoint(mesh, h, h), AddMeshPoint(mesh, -h, h)};
		AddMeshShape(mesh, Curve(corners), filled);
		return corners;
	}

	void MovePoint(int32_t index, float x, float y, int32_t frame)
	{
		fMesh->Mesh()->Point(index)->SetPos(VD_Vector2(x, y), frame);
	}

	void GoTo(int32_t frame)
	{
		fDocument.SetCurFrame(frame);
		fMesh->SetCurFrame(frame, false, false);
		fLayer->SetCurFrame(frame, false, false);
	}

	void Render()
	{
		ASSERT_EQ(fImage.Allocate(kWarpSize, kWarpSize, 32), 0);
		fImage.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		XGraphics graphics;
		ASSERT_EQ(graphics.AttachBuffer(fImage.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		fLayer->fills = 0;
		fLayer->DrawPass(&fDocument, graphics, *fImage.Buffer(), fScratch, 0, fSettings);
	}

	int32_t ViewPolygons()
	{
		VD_BaseImage target;
		EXPECT_EQ(target.Allocate(kWarpSize, kWarpSize, 32), 0);
		target.Buffer()->Fill(rgb_color {0, 0, 0, 0});
		WarpCountingRenderer renderer;
		EXPECT_EQ(renderer.AttachBuffer(target.Buffer()), 0);
		renderer.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		renderer.ApplyViewTransform();
		renderer.BeginDraw();
		int32_t mode = 0;
		int32_t state = 0;
		fLayer->DrawOverlay(&fDocument, renderer, *target.Buffer(), mode, nullptr, state, nullptr);
		renderer.EndDraw();
		return renderer.polygons;
	}

	uint32_t At(int32_t x, int32_t y) const
	{
		const VD_PixelBuffer& b = *const_cast<VD_BaseImage&>(fImage).Buffer();
		return *reinterpret_cast<const uint32_t*>(
		    b.data + ptrdiff_t(y) * b.rowBytes + ptrdiff_t(x) * 4);
	}

	// The first row from the top of the column that shows the lower half of the picture.
	int32_t FirstLowerRow(int32_t column) const
	{
		for (int32_t y = 0; y < kWarpSize; y++) {
			if (At(column, y) == kWarpBottom)
				return y;
		}
		return -1;
	}

	MediaTempDir fDir;
	KovoDoc fDocument;
	MeshLayer* fMesh = nullptr;
	WarpProbeLayer* fLayer = nullptr;
	VD_BaseImage fImage;
	VD_BaseImage fScratch;
	ExportSettings fSettings;
};

TEST_F(ImageLayerWarpTest, ADraggedQuadBendsThePictureInPerspectiveUnlessItSharesACorner)
{
	const std::vector<int32_t> corners = Square(0.5f);
	// The top corners dragged in at frame 1: a trapezoid.
	MovePoint(corners[2], 0.25f, 0.5f, 1);
	MovePoint(corners[3], -0.25f, 0.5f, 1);
	GoTo(1);
	Render();
	// The picture's middle goes where the trapezoid's diagonals cross: 1/6 above the centre,
	// about 10.7 pixels up.
	EXPECT_NEAR(FirstLowerRow(64), 64 - 11, 2);
	// Outside the trapezoid, inside the old square: nothing.
	EXPECT_EQ(At(36, 36) >> 24, 0u);
	EXPECT_EQ(At(64, 36), kWarpTop);
	EXPECT_EQ(At(64, 90), kWarpBottom);

	// A second curve through a corner makes the quad shared: bilinear cells put the middle at
	// the middle.
	K_Mesh& mesh = *fMesh->Mesh();
	Curve({corners[1], AddMeshPoint(mesh, 0.9f, -0.5f), AddMeshPoint(mesh, 0.9f, 0.0f)});
	GoTo(1);
	Render();
	EXPECT_NEAR(FirstLowerRow(64), 64, 2);
	EXPECT_EQ(At(36, 36) >> 24, 0u);
}

TEST_F(ImageLayerWarpTest, AHundredPixelQuadIsCutFinerInRendersThanInViews)
{
	// 100 pixels are 1.5625 layer units.
	Square(0.78125f);
	GoTo(1);
	Render();
	EXPECT_EQ(fLayer->fills, 16 * 16);
	EXPECT_EQ(ViewPolygons(), 4 * 4);
}

TEST_F(ImageLayerWarpTest, TrianglesAreCutOnlyBesideQuadsWhoseCornersTheyShare)
{
	K_Mesh& mesh = *fMesh->Mesh();
	const int32_t a = AddMeshPoint(mesh, -0.5f, -0.5f);
	const int32_t b = AddMeshPoint(mesh, 0.5f, -0.5f);
	const int32_t c = AddMeshPoint(mesh, 0.5f, 0.5f);
	const int32_t d = AddMeshPoint(mesh, -0.5f, 0.5f);
	AddMeshShape(mesh, Curve({a, b, c}), true);
	AddMeshShape(mesh, Curve({a, c, d}), true);
	GoTo(1);
	Render();
	// Only triangles: one polygon each, though they share points.
	EXPECT_EQ(fLayer->fills, 2);
	EXPECT_EQ(At(64, 90), kWarpBottom);
	EXPECT_EQ(At(64, 40), kWarpTop);

	// A 100-pixel quad beside them, sharing two of their points: the triangles are cut like it.
	const int32_t g = AddMeshPoint(mesh, 0.5f + 1.5625f, -0.5f);
	const int32_t h = AddMeshPoint(mesh, 0.5f + 1.5625f, 0.5f + 0.5625f);
	AddMeshShape(mesh, Curve({b, g, h, c}), true);
	GoTo(1);
	Render();
	EXPECT_EQ(fLayer->fills, 3 * 16 * 16);
}

TEST_F(ImageLayerWarpTest, AnOpenShapeCarriesNoPicture)
{
	Square(0.5f, false);
	GoTo(1);
	Render();
	EXPECT_EQ(fLayer->fills, 0);
	EXPECT_EQ(At(64, 64), 0u);
}

TEST_F(ImageLayerWarpTest, AtFrameZeroOnlyTheBoneToolsUseTheMesh)
{
	Square(0.5f);
	GoTo(0);
	fDocument.SetCurrentTool("VD_SelectPoints");
	Render();
	EXPECT_EQ(fLayer->fills, 2 * 40 * 40);
	EXPECT_EQ(At(64, 40), kWarpTop);
	fDocument.SetCurrentTool("VD_ManipulateBones");
	Render();
	EXPECT_EQ(fLayer->fills, 8 * 8);
	// Either way the mesh learnt that it carries the picture.
	ASSERT_EQ(fMesh->DistortedLayers().size(), 1u);
	EXPECT_EQ(fMesh->DistortedLayers()[0], fLayer);
	EXPECT_TRUE(fMesh->IsDistortionMesh());
}

TEST_F(ImageLayerWarpTest, TheStoredCropSurvivesTheDistortion)
{
	Square(0.5f);
	VD_BBox crop;
	crop.fEmpty = false;
	crop.fMin = VD_Vector3(0.25f, 0.25f, 0.0f);
	crop.fMax = VD_Vector3(0.75f, 0.75f, 0.0f);
	fLayer->SetCropping(true, crop);
	GoTo(1);
	Render();
	EXPECT_EQ(ViewPolygons(), 4 * 4);
	// Drawn whole while the mesh carries it...
	EXPECT_FALSE(fLayer->IsCropInEffect());
	EXPECT_EQ(At(36, 36), kWarpTop);
	VD_BBox bounds;
	fLayer->Bounds(bounds);
	EXPECT_FLOAT_EQ(bounds.fMin.x, -0.5f);
	// ...and the crop is still there for when it stops.
	EXPECT_TRUE(fLayer->IsCropped());
	EXPECT_FLOAT_EQ(fLayer->CropBounds().fMin.x, 0.25f);
	EXPECT_FLOAT_EQ(fLayer->CropBounds().fMax.y, 0.75f);
	fLayer->SetDistortionMeshLayer(nullptr);
	EXPECT_TRUE(fLayer->IsCropInEffect());
	fLayer->Bounds(bounds);
	EXPECT_FLOAT_EQ(bounds.fMin.x, -0.25f);
	Render();
	EXPECT_EQ(At(36, 36) >> 24, 0u);
	EXPECT_EQ(At(64, 64) >> 24, 0xFFu);
}

} // namespace
