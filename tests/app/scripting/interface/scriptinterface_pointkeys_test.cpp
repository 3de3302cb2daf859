// The script interface's point keys, and tracing a view's picture into shapes, compared with
// the potrace program's own tracing of the same picture.
#include "scripting/interface/scriptinterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app_test_util.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/bitmaptracer.h"
#include "lib_kovo/import/epsimport.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "scripting/interface/tracingview.h"
#include "scripting/scripting_test_util.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr float kDiscX = 30.5f;
constexpr float kDiscY = 22.5f;
constexpr float kDiscRadius = 12.0f;

bool InDisc(int32_t x, int32_t y)
{
	const float dx = static_cast<float>(x) - kDiscX;
	const float dy = static_cast<float>(y) - kDiscY;
	return dx * dx + dy * dy <= kDiscRadius * kDiscRadius;
}

// A picture, a black disc on white, that a document view shows: the document frame (2 units
// high) fitted into its height.
struct Picture {
	Picture()
	{
		EXPECT_EQ(image.Allocate(kWidth, kHeight, 32), 0);
		VD_PixelBuffer& pixels = *image.Buffer();
		for (int32_t y = 0; y < kHeight; y++) {
			auto* row = reinterpret_cast<uint32_t*>(pixels.data + y * pixels.rowBytes);
			for (int32_t x = 0; x < kWidth; x++)
				row[x] = InDisc(x, y) ? 0xFF000000u : 0xFFFFFFFFu;
		}
	}

	VD_BaseImage image;
	KovoView* view = nullptr;
};

Picture* sPicture = nullptr;

class PictureTracing : public TracingView {
public:
	explicit PictureTracing(Picture& picture)
	    : fPicture(picture)
	{
	}
	VD_PixelBuffer* CurrentImage() override { return fPicture.image.Buffer(); }
	int32_t GraphicsPixelScale() const override { return 1; }
	bool KeepsHighResolutionImage() const override { return false; }
	VD_Vector2 Point2Vec(const VD_Point& point, const VD_Matrix& layerTransform) override
	{
		const float unit = kHeight / 2.0f;
		VD_Vector2 world((point.x - kWidth / 2.0f) / unit, (kHeight / 2.0f - point.y) / unit);
		VD_Matrix toLayer = layerTransform;
		toLayer.Invert();
		toLayer.Transform(world);
		return world;
	}

private:
	Picture& fPicture;
};

// Only the view showing the picture can be read.
std::unique_ptr<TracingView> PictureTracingOf(KovoView* view)
{
	return sPicture != nullptr && view == sPicture->view
	    ? std::make_unique<PictureTracing>(*sPicture)
	    : nullptr;
}

class PointKeysTest : public VectorDocumentScriptTest {
protected:
	PointKeysTest()
	{
		picture.view = &view;
		sPicture = &picture;
		SetTracingViewHook(&PictureTracingOf);
	}
	~PointKeysTest() override
	{
		SetTracingViewHook(nullptr);
		sPicture = nullptr;
	}

	KovoView view {VD_Rect(0, 0, kWidth - 1, kHeight - 1), &document, 15, false};
	KovoView otherView {VD_Rect(0, 0, kWidth - 1, kHeight - 1), &document, 15, false};
	Picture picture;
};

TEST_F(PointKeysTest, UnboundPointsAreKeyedWhereTheyAreShown)
{
	K_Mesh& mesh = *layer->Mesh();
	mesh.AddPoint(VD_Vector2(0.0f, 0.0f), -1, 0);
	mesh.AddPoint(VD_Vector2(1.0f, 0.0f), 0, 0);
	for (int32_t i = 0; i < 2; i++)
		mesh.Point(i)->fParent = -1;
	mesh.SelectNone();
	mesh.Point(0)->fSelected = true;
	mesh.Point(0)->fPos = VD_Vector2(0.25f, 0.5f);
	mesh.Point(1)->fPos = VD_Vector2(3.0f, 3.0f);
	const int32_t otherKeys = mesh.Point(1)->fAnimPos.CountKeys();
	document.SetCurFrame(10);
	Interface();
	Ok("si:AddPointKeyframe(10)");
	const AnimVec2& moved = mesh.Point(0)->fAnimPos;
	EXPECT_EQ(moved.GetKeyWhen(moved.CountKeys() - 1), 10);
	EXPECT_FLOAT_EQ(moved.GetValue(10).x, 0.25f);
	EXPECT_FLOAT_EQ(moved.GetValue(10).y, 0.5f);
	// The unselected point gets no key.
	EXPECT_EQ(mesh.Point(1)->fAnimPos.CountKeys(), otherKeys);
}

TEST_F(PointKeysTest, PropagationMovesTheOtherSelectedKeysAsThePointMoved)
{
	K_Mesh& mesh = *layer->Mesh();
	mesh.AddPoint(VD_Vector2(0.0f, 0.0f), -1, 0);
	mesh.AddPoint(VD_Vector2(1.0f, 0.0f), 0, 0);
	K_Point& point = *mesh.Point(0);
	point.fParent = -1;
	point.fAnimPos.SetValue(20, VD_Vector2(0.5f, 0.5f));
	point.fAnimPos.SetKeySelected(20, true);
	point.fSelected = true;
	point.fTempPos = VD_Vector2(0.0f, 0.0f);
	point.fPos = VD_Vector2(0.1f, 0.0f);
	document.SetCurFrame(10);
	Interface();
	Ok("si:AddPointKeyframe(10, nil, true)");
	EXPECT_NEAR(point.fAnimPos.GetValue(10).x, 0.1f, 1e-6f);
	EXPECT_NEAR(point.fAnimPos.GetValue(20).x, 0.6f, 1e-6f);
	EXPECT_NEAR(point.fAnimPos.GetValue(20).y, 0.5f, 1e-6f);
	// The unselected key at frame 0 stays.
	EXPECT_NEAR(point.fAnimPos.GetValue(0).x, 0.0f, 1e-6f);
}

// A point on the forearm of a two-bone arm whose elbow turns a quarter at frame 12: what the
// tool shows there is keyed back in the bone's rest space.
TEST_F(PointKeysTest, BoundPointsAreKeyedWithTheirBoneTakenOut)
{
	auto rig = std::make_unique<BoneLayer>();
	BoneLayer* bones = rig.get();
	for (int32_t b = 0; b < 2; b++) {
		K_Bone* bone = bones->Skeleton()->AddBone(0);
		bone->fParent = b - 1;
		bone->fAnimParent.SetValue(0, static_cast<float>(b - 1));
		bone->fAnimPos.SetValue(0, VD_Vector2(static_cast<float>(b), 0.0f));
		bone->fAnimAngle.SetValue(0, 0.0f);
		bone->fLength = 1.0f;
	}
	bones->Skeleton()->Bone(1)->fAnimAngle.SetValue(12, 1.5707964f);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* arm = owned.get();
	bones->AddLayer(std::move(owned), true);
	(void)document.AddLayer(std::move(rig));
	document.SetCurrentLayer(arm);
	K_Mesh& mesh = *arm->Mesh();
	mesh.AddLonePoint(VD_Vector2(1.5f, 0.0f), 0);
	mesh.AppendPoint(VD_Vector2(1.2f, 0.0f), 0);
	ASSERT_EQ(mesh.CountPoints(), 2);
	for (int32_t i = 0; i < 2; i++) {
		mesh.Point(i)->fParent = 1;
		mesh.Point(i)->fSelected = true;
	}
	document.SetCurFrame(12);
	bones->SetCurFrame(12, false, false);
	arm->SetCurFrame(12, false, false);
	ASSERT_NEAR(mesh.Point(0)->fPos.x, 1.0f, 1e-4f);
	ASSERT_NEAR(mesh.Point(0)->fPos.y, 0.5f, 1e-4f);
	// The tool dragged the second point 0.1 further along the turned forearm.
	mesh.Point(1)->fPos = mesh.Point(1)->fPos + VD_Vector2(0.0f, 0.1f);
	Interface();
	Ok("si:AddPointKeyframe(12)");
	EXPECT_NEAR(mesh.Point(0)->fAnimPos.GetValue(12).x, 1.5f, 1e-4f);
	EXPECT_NEAR(mesh.Point(0)->fAnimPos.GetValue(12).y, 0.0f, 1e-4f);
	EXPECT_NEAR(mesh.Point(1)->fAnimPos.GetValue(12).x, 1.3f, 1e-4f);
	EXPECT_NEAR(mesh.Point(1)->fAnimPos.GetValue(12).y, 0.0f, 1e-4f);
	// The layer shows the keyed pose again.
	EXPECT_NEAR(mesh.Point(1)->fPos.x, 1.0f, 1e-4f);
	EXPECT_NEAR(mesh.Point(1)->fPos.y, 0.3f, 1e-4f);
}

// Temporary files the tracer may leave in the run's private folder.
int32_t TraceFilesLeft()
{
	int32_t count = 0;
	std::error_code ignored;
	for (const auto& entry :
	    std::filesystem::directory_iterator(GetTempFolder().Buffer(), ignored)) {
		count += entry.path().extension() == ".eps" ? 1 : 0;
	}
	return count;
}

TEST_F(PointKeysTest, ADiscOnWhiteTracesIntoOneShapeAndLeavesNoFile)
{
	Interface(&view);
	Ok("first = si:TraceWhitePixels(0)");
	EXPECT_EQ(bed.Global("first"), "0");
	K_Mesh& mesh = *layer->Mesh();
	ASSERT_EQ(mesh.CountShapes(), 1);
	// The white around the disc: the frame's outline with the disc as its hole.
	EXPECT_EQ(mesh.CountCurves(), 2);
	EXPECT_TRUE(mesh.Shape(0)->fHasFill);
	EXPECT_TRUE(mesh.Shape(0)->fHasOutline);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		EXPECT_TRUE(mesh.Point(i)->fSelected);
		EXPECT_LE(std::fabs(mesh.Point(i)->fPos.y), 1.001f);
	}
	EXPECT_TRUE(document.IsModified());
	EXPECT_EQ(TraceFilesLeft(), 0);
}

TEST_F(PointKeysTest, TracingNeedsAnImageAndAVectorLayer)
{
	// A view the application cannot read has no image.
	Interface(&otherView);
	Ok("noImage = si:TraceWhitePixels(0)");
	EXPECT_EQ(bed.Global("noImage"), "0");
	auto bones = std::make_unique<BoneLayer>();
	BoneLayer* boneLayer = bones.get();
	(void)document.AddLayer(std::move(bones));
	document.SetCurrentLayer(boneLayer);
	Interface(&view);
	Ok("onBones = si:TraceWhitePixels(0)");
	EXPECT_EQ(bed.Global("onBones"), "-1");
	Interface(nullptr);
	Ok("noView = si:TraceWhitePixels(0)");
	EXPECT_EQ(bed.Global("noView"), "-1");
	EXPECT_EQ(layer->Mesh()->CountShapes(), 0);
}

// Both tracings read back through the EPS importer: the same shapes with the same points.
TEST(BitmapTracer, TracesLikeThePotraceProgram)
{
	TempFolder folder;
	std::vector<uint8_t> rgba(static_cast<size_t>(kWidth * kHeight * 4), 255);
	{
		std::ofstream pbm(folder.File("disc.pbm"));
		pbm << "P1\n" << kWidth << " " << kHeight << "\n";
		for (int32_t y = 0; y < kHeight; y++) {
			for (int32_t x = 0; x < kWidth; x++) {
				// A ring: a hole inside the disc makes the tracer group an outline with its hole.
				const float dx = static_cast<float>(x) - kDiscX;
				const float dy = static_cast<float>(y) - kDiscY;
				const bool dark = InDisc(x, y) && dx * dx + dy * dy > 25.0f;
				pbm << (dark ? '1' : '0');
				if (dark) {
					uint8_t* p = &rgba[static_cast<size_t>((y * kWidth + x) * 4)];
					p[0] = p[1] = p[2] = 0;
				}
			}
			pbm << "\n";
		}
	}
	const std::string command = "potrace -e -c -q -u 1 -t 2 -a 1 -O 0.2 -o "
	    + ShellQuoted(folder.File("program.eps")) + " " + ShellQuoted(folder.File("disc.pbm"));
	ASSERT_EQ(std::system(command.c_str()), 0) << command;

	VD_MemStream ours;
	(void)ours.OpenForWriting(0);
	ASSERT_TRUE(TraceBitmapToEPS(rgba.data(), kWidth, kHeight, kWidth * 4, "trace.eps", ours));
	VD_MemStream written;
	ASSERT_EQ(written.OpenForReading(ours.Data(), ours.Size()), 0);
	K_Mesh traced;
	{
		ShapeBuilder builder(&traced, 0, 1.0f);
		ImportIllustratorEPS(builder, written, kHeight, nullptr, true);
	}
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(folder.File("program.eps").c_str(), "rb"), 0);
	K_Mesh expected;
	{
		ShapeBuilder builder(&expected, 0, 1.0f);
		ImportIllustratorEPS(builder, stream, kHeight, nullptr, true);
	}
	(void)stream.Close();

	ASSERT_EQ(traced.CountShapes(), expected.CountShapes());
	ASSERT_EQ(traced.CountShapes(), 1);
	EXPECT_EQ(traced.CountCurves(), 2);
	ASSERT_EQ(traced.CountPoints(), expected.CountPoints());
	for (int32_t i = 0; i < traced.CountPoints(); i++) {
		SCOPED_TRACE(i);
		// The program rounds to whole pixels.
		EXPECT_NEAR(traced.Point(i)->fPos.x, expected.Point(i)->fPos.x, 1.0f);
		EXPECT_NEAR(traced.Point(i)->fPos.y, expected.Point(i)->fPos.y, 1.0f);
	}
}

} // namespace
