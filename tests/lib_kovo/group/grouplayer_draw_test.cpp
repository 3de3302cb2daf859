#include "lib_kovo/group/grouplayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/render_test_layer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"

namespace {

// A 64 x 64 document holding one group; children are squares that fill pixels 20 to 39
// (30 to 33 when small), moved right by their x translation.
class GroupLayerDraw : public ::testing::Test {
protected:
	void SetUp() override
	{
		document.SetDimensions(kSize, kSize);
		ASSERT_EQ(target.Allocate(kSize, kSize, 32), 0);
		ASSERT_EQ(graphics.AttachBuffer(target.Buffer()), 0);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.ApplyViewTransform();
		auto owned = std::make_unique<GroupLayer>();
		group = owned.get();
		document.AddLayer(std::move(owned));
	}

	SquareLayer* AddSquare(int32_t maskingMode, bool small, float shift)
	{
		auto owned = std::make_unique<SquareLayer>();
		SquareLayer* square = owned.get();
		square->smallSquare = small;
		square->fTranslation.SetValue(0, VD_Vector3(shift, 0.0f, 0.0f));
		square->fTranslation.SetCurValue(VD_Vector3(shift, 0.0f, 0.0f));
		group->AddLayer(std::move(owned), true);
		square->SetMaskingMode(maskingMode);
		return square;
	}

	void DrawGroup()
	{
		graphics.BeginDraw();
		const int32_t items = group->CountDrawPasses();
		for (int32_t i = 0; i < items; i++)
			group->DrawPass(&document, graphics, *target.Buffer(), scratch, i, settings);
		graphics.EndDraw();
	}

	uint32_t At(int32_t x, int32_t y) { return Pixel(*target.Buffer(), x, y); }

	static constexpr int32_t kSize = 64;
	KovoDoc document;
	VD_BaseImage target;
	VD_BaseImage scratch;
	VD_Graphics graphics;
	ExportSettings settings;
	GroupLayer* group = nullptr;
};

TEST_F(GroupLayerDraw, EmptyGroupHasNoItems)
{
	EXPECT_EQ(group->CountDrawPasses(), 0);
	EXPECT_TRUE(group->IsSimpleMask());
	group->DrawPass(&document, graphics, *target.Buffer(), scratch, 0, settings);
	EXPECT_EQ(At(30, 30), 0u);
}

TEST_F(GroupLayerDraw, ChildrenDrawInOrderWithoutAMask)
{
	AddSquare(MM_MASKED, false, 0.0f);
	AddSquare(MM_MASKED, true, 0.0f);
	EXPECT_EQ(group->CountDrawPasses(), 2);
	DrawGroup();
	EXPECT_EQ(Alpha(At(25, 25)), 255u);
	EXPECT_EQ(Alpha(At(31, 31)), 255u);
	EXPECT_EQ(Alpha(At(45, 45)), 0u);
}

TEST_F(GroupLayerDraw, HideAllWithoutMaskMakersHidesMaskedChildren)
{
	group->SetGroupMask(GROUP_MASK_HIDE_ALL);
	AddSquare(MM_MASKED, false, 0.0f);
	DrawGroup();
	EXPECT_EQ(Alpha(At(25, 25)), 0u);
	EXPECT_FALSE(group->GroupMaskImage().HasPixels());
}

TEST_F(GroupLayerDraw, HideAllRevealsWhereAChildAddsToTheMask)
{
	group->SetGroupMask(GROUP_MASK_HIDE_ALL);
	AddSquare(MM_ADD_MASK_INVIS, true, 0.0f);
	AddSquare(MM_MASKED, false, 0.0f);
	EXPECT_FALSE(group->IsSimpleMask());
	DrawGroup();
	EXPECT_EQ(Alpha(At(31, 31)), 255u);
	EXPECT_EQ(Alpha(At(25, 25)), 0u);
	EXPECT_FALSE(group->GroupMaskImage().HasPixels());
}

TEST_F(GroupLayerDraw, SimpleHideAllCutsTheTargetToTheMask)
{
	group->SetGroupMask(GROUP_MASK_HIDE_ALL);
	AddSquare(MM_ADD_MASK, false, 0.0f);
	AddSquare(MM_MASKED, false, 10.0f);
	EXPECT_TRUE(group->IsSimpleMask());
	DrawGroup();
	// The mask maker shows itself; the masked square shows only over it.
	EXPECT_EQ(Alpha(At(22, 25)), 255u);
	EXPECT_EQ(Alpha(At(35, 25)), 255u);
	EXPECT_EQ(Alpha(At(45, 25)), 0u);
}

TEST_F(GroupLayerDraw, ShowAllInvisibleSubtractionHidesMaskedChildren)
{
	group->SetGroupMask(GROUP_MASK_SHOW_ALL);
	AddSquare(MM_SUB_MASK_INVIS, true, 0.0f);
	AddSquare(MM_MASKED, false, 0.0f);
	EXPECT_TRUE(group->IsSimpleMask());
	DrawGroup();
	EXPECT_EQ(Alpha(At(31, 31)), 0u);
	EXPECT_EQ(Alpha(At(25, 25)), 255u);
}

TEST_F(GroupLayerDraw, NotMaskedChildIgnoresTheMask)
{
	group->SetGroupMask(GROUP_MASK_HIDE_ALL);
	AddSquare(MM_MASKED, true, 0.0f);
	AddSquare(MM_NOTMASKED, false, 10.0f);
	DrawGroup();
	EXPECT_EQ(Alpha(At(45, 25)), 255u);
}

TEST_F(GroupLayerDraw, SimpleMaskRules)
{
	struct Case {
		int32_t groupMask;
		int32_t first;
		int32_t second;
		bool simple;
	};
	const Case cases[] = {
	    {GROUP_MASK_NONE, MM_MASKED, MM_MASKED, false},
	    {GROUP_MASK_HIDE_ALL, MM_ADD_MASK, MM_MASKED, true},
	    {GROUP_MASK_HIDE_ALL, MM_CLEAR_ADD_MASK, MM_MASKED, true},
	    {GROUP_MASK_HIDE_ALL, MM_MASKED, MM_CLEAR_ADD_MASK, false},
	    {GROUP_MASK_HIDE_ALL, MM_SUB_MASK, MM_MASKED, false},
	    {GROUP_MASK_HIDE_ALL, MM_NOTMASKED, MM_MASKED, false},
	    {GROUP_MASK_HIDE_ALL, MM_MASKED, MM_NOTMASKED, true},
	    {GROUP_MASK_SHOW_ALL, MM_ADD_MASK_INVIS, MM_MASKED, true},
	    {GROUP_MASK_SHOW_ALL, MM_MASKED, MM_ADD_MASK, false},
	    {GROUP_MASK_SHOW_ALL, MM_SUB_MASK, MM_MASKED, true},
	    {GROUP_MASK_SHOW_ALL, MM_MASKED, MM_NOTMASKED, false},
	};
	for (const Case& c : cases) {
		group->DeleteAllLayers();
		group->SetGroupMask(c.groupMask);
		AddSquare(c.first, false, 0.0f);
		AddSquare(c.second, false, 0.0f);
		EXPECT_EQ(group->IsSimpleMask(), c.simple)
		    << c.groupMask << " " << c.first << " " << c.second;
	}
}

TEST_F(GroupLayerDraw, VectorChildKeepingLinesOutOfTheMaskAddsAnItem)
{
	group->SetGroupMask(GROUP_MASK_HIDE_ALL);
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* vector = owned.get();
	vector->fExcludeLinesFromMask = true;
	group->AddLayer(std::move(owned), true);
	vector->SetMaskingMode(MM_ADD_MASK);
	AddSquare(MM_MASKED, false, 0.0f);
	ASSERT_TRUE(group->IsSimpleMask());
	EXPECT_EQ(group->CountDrawPasses(), 3);
	vector->fExcludeLinesFromMask = false;
	EXPECT_EQ(group->CountDrawPasses(), 2);
}

TEST_F(GroupLayerDraw, CameraImmuneGroupPlacesShapesAlikeThroughTheDirectTarget)
{
	group->SetImmuneToCamera(true);
	group->fTranslation.SetValue(0, VD_Vector3(0.1f, 0.0f, 0.0f));
	group->fTranslation.SetCurValue(VD_Vector3(0.1f, 0.0f, 0.0f));
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* vector = owned.get();
	group->AddLayer(std::move(owned), true);
	K_Mesh& mesh = *vector->Mesh();
	auto curve = std::make_unique<K_Curve>(0);
	const VD_Vector2 corners[] = {{-0.1f, -0.1f}, {0.1f, -0.1f}, {0.1f, 0.1f}, {-0.1f, 0.1f}};
	for (const VD_Vector2& corner : corners) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(corner, 0);
		point->fPos = corner;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < 4; s++)
		shape->AddEdge(0, s);
	shape->fHasFill = true;
	shape->fMyStyle.fFillCol.SetValue(0, rgb_color {0, 0, 255, 255});
	shape->fMyStyle.fFillCol.SetCurValue(AnimColor::FromRGB(rgb_color {0, 0, 255, 255}));

	VD_BaseImage working;
	ASSERT_EQ(working.Allocate(kSize, kSize, 32), 0);
	ASSERT_EQ(graphics.AttachBuffer(working.Buffer()), 0);
	DrawGroup();
	VD_BaseImage viaRenderer;
	ASSERT_EQ(viaRenderer.Allocate(kSize, kSize, 32), 0);
	int32_t covered = 0;
	for (int32_t y = 0; y < kSize; y++) {
		for (int32_t x = 0; x < kSize; x++) {
			covered += Alpha(At(x, y)) == 255 ? 1 : 0;
			reinterpret_cast<uint32_t*>(
			    viaRenderer.Buffer()->data + y * viaRenderer.Buffer()->rowBytes)[x]
			    = At(x, y);
		}
	}
	ASSERT_GT(covered, 0);

	VD_BaseImage directImage;
	ASSERT_EQ(directImage.Allocate(kSize, kSize, 32), 0);
	VD_Graphics direct;
	ASSERT_EQ(direct.AttachBuffer(directImage.Buffer()), 0);
	direct.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	direct.ApplyViewTransform();
	settings.auxRenderer = &direct;
	graphics.AttachBuffer(target.Buffer());
	graphics.Clear(0, 0, 0, 0);
	graphics.AttachBuffer(working.Buffer());
	direct.BeginDraw();
	DrawGroup();
	direct.EndDraw();
	EXPECT_EQ(settings.auxRenderer, &direct);
	for (int32_t y = 0; y < kSize; y++) {
		for (int32_t x = 0; x < kSize; x++) {
			EXPECT_EQ(Alpha(Pixel(*directImage.Buffer(), x, y)) == 255,
			    Alpha(Pixel(*viaRenderer.Buffer(), x, y)) == 255)
			    << x << "," << y;
			EXPECT_EQ(Alpha(At(x, y)), 0u) << x << "," << y;
		}
	}
}

} // namespace

// The overlay walk: which children draw their overlays, and in which mode.
class OverlayProbe : public SquareLayer {
public:
	void DrawOverlay(KovoDoc* /*document*/, VD_Graphics& /*graphics*/, VD_PixelBuffer& /*buffer*/,
	    int32_t& mode, KovoLayer* /*currentLayer*/, int32_t& /*viewState*/,
	    const ExportSettings* /*settings*/) override
	{
		log->push_back({Name(), mode});
	}

	std::vector<std::pair<std::string, int32_t>>* log = nullptr;
};

class MaskCountingGraphics : public VD_Graphics {
public:
	void PushMask(bool initial) override
	{
		pushes.push_back(initial);
		VD_Graphics::PushMask(initial);
	}
	void PopMask() override
	{
		pops++;
		VD_Graphics::PopMask();
	}
	std::vector<bool> pushes;
	int32_t pops = 0;
};

class GroupLayerOverlay : public GroupLayerDraw {
protected:
	OverlayProbe* AddProbe(const char* name, GroupLayer* into = nullptr)
	{
		auto owned = std::make_unique<OverlayProbe>();
		OverlayProbe* probe = owned.get();
		probe->log = &log;
		(into != nullptr ? into : group)->AddLayer(std::move(owned), true);
		probe->SetName(name);
		return probe;
	}

	int32_t Walk(int32_t mode, KovoLayer* current)
	{
		log.clear();
		int32_t viewState = 0;
		group->DrawOverlay(
		    &document, graphics, *target.Buffer(), mode, current, viewState, nullptr);
		return mode;
	}

	std::vector<std::pair<std::string, int32_t>> log;
};

TEST_F(GroupLayerOverlay, ModesFollowTheCurrentLayerAndTheOnlyFlags)
{
	AddProbe("below");
	OverlayProbe* current = AddProbe("current");
	AddProbe("above");
	AddProbe("renderOnly")->SetRenderOnly(true);
	AddProbe("editOnly")->SetEditOnly(true);
	using Log = std::vector<std::pair<std::string, int32_t>>;
	struct Case {
		int32_t mode;
		Log expected;
		int32_t modeAfter;
	};
	const Case cases[] = {
	    {0, {{"below", 0}, {"current", 1}, {"above", 3}, {"editOnly", 3}}, 3},
	    // Visibility is judged in edit mode except while the mode is 5, which the current layer
	    // ends: render-only children stay hidden after it.
	    {4, {{"below", 4}, {"current", 4}, {"above", 4}}, 4},
	    {5, {{"below", 5}, {"current", 1}, {"above", 3}, {"editOnly", 3}}, 3},
	    {8, {{"below", 8}, {"current", 8}, {"above", 8}, {"editOnly", 8}}, 8},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.mode);
		EXPECT_EQ(Walk(c.mode, current), c.modeAfter);
		EXPECT_EQ(log, c.expected);
	}
}

TEST_F(GroupLayerOverlay, HandlesModeReachesOnlyTheCurrentLayerAndGroups)
{
	AddProbe("other");
	OverlayProbe* current = AddProbe("current");
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* inner = owned.get();
	group->AddLayer(std::move(owned), true);
	AddProbe("nested", inner);
	AddProbe("nestedCurrent", inner);

	EXPECT_EQ(Walk(2, current), 2);
	EXPECT_EQ(log, (std::vector<std::pair<std::string, int32_t>> {{"current", 2}}));
	// Inside a nested group only the current layer draws.
	KovoLayer* nestedCurrent = inner->Layer(1);
	Walk(2, nestedCurrent);
	EXPECT_EQ(log, (std::vector<std::pair<std::string, int32_t>> {{"nestedCurrent", 2}}));
}

TEST_F(GroupLayerOverlay, OwnOnionSkinDrawsChildrenAsOnionSkinsAndKeepsTheMode)
{
	AddProbe("child");
	EXPECT_EQ(Walk(9, group), 9);
	EXPECT_EQ(log, (std::vector<std::pair<std::string, int32_t>> {{"child", 8}}));
}

TEST_F(GroupLayerOverlay, GroupMaskOpensOneMaskLevelWhenMaskingIsShown)
{
	AddProbe("child");
	MaskCountingGraphics counting;
	ASSERT_EQ(counting.AttachBuffer(target.Buffer()), 0);
	const int32_t masks[] = {GROUP_MASK_NONE, GROUP_MASK_SHOW_ALL, GROUP_MASK_HIDE_ALL};
	for (int32_t mask : masks) {
		group->SetGroupMask(mask);
		int32_t mode = 0, viewState = 0;
		group->DrawOverlay(
		    &document, counting, *target.Buffer(), mode, nullptr, viewState, nullptr);
	}
	EXPECT_EQ(counting.pushes, (std::vector<bool> {true, false}));
	EXPECT_EQ(counting.pops, 2);

	group->SetQualityFlags(group->QualityFlags() & ~uint32_t(LDQ_MASKING));
	int32_t mode = 0, viewState = 0;
	group->DrawOverlay(&document, counting, *target.Buffer(), mode, nullptr, viewState, nullptr);
	EXPECT_EQ(counting.pushes.size(), 2u);
}
