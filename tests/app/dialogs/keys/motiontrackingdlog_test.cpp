// Motion Tracking: the movie layers and points offered, the keys of layer mode (translation,
// angle, scale, time offsets, coinciding start points) and the parents keyed in the tip-only
// bone mode.
#include "dialogs/keys/motiontrackingdlog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/image/trackingpoint.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

using MotionTestPath = std::vector<VD_Vector2>;

float MotionTestRadians(float degrees)
{
	return degrees * std::numbers::pi_v<float> / 180.0f;
}

class MotionTrackingDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fDocument = std::make_unique<KovoDoc>();
	}
	void TearDown() override
	{
		fDialog.reset();
		fDocument.reset();
		WidgetFixture::TearDown();
	}
	template <typename T = MeshLayer> T* Add(const char* name, GroupLayer* parent = nullptr)
	{
		auto owned = std::make_unique<T>();
		T* layer = owned.get();
		layer->SetName(name);
		if (parent != nullptr) {
			layer->SetDocument(fDocument.get());
			parent->AddLayer(std::move(owned), true);
		} else {
			(void)fDocument->AddLayer(std::move(owned));
		}
		return layer;
	}
	ImageLayer* AddMovie(const char* name, GroupLayer* parent = nullptr, int32_t points = 1)
	{
		ImageLayer* movie = Add<ImageLayer>(name, parent);
		movie->SetSourceImage("/nonexistent/kovo-motion-test/clip.mp4");
		for (int32_t i = 0; i < points; i++)
			AddPoint(movie, VD_String("Point %d", i + 1).Buffer(), 1, {VD_Vector2(0, 0)});
		return movie;
	}
	// A point tracked from the start frame on along the path, one position per frame.
	static TrackingPoint* AddPoint(
	    ImageLayer* movie, const char* name, int32_t start, const MotionTestPath& path)
	{
		auto point = std::make_unique<TrackingPoint>(start);
		point->SetName(name);
		point->fAnimPos.SetValue(0, path.front());
		for (size_t i = 0; i < path.size(); i++)
			point->fAnimPos.SetValue(start + int32_t(i), path[i]);
		point->fLastFrame = start + int32_t(path.size()) - 1;
		TrackingPoint* added = point.get();
		movie->AdoptTrackingPoint(std::move(point));
		return added;
	}
	void Open(KovoLayer* target, int32_t mode)
	{
		fDocument->SetSelLayer(target, false, false);
		fDialog = std::make_unique<MotionTrackingDlog>(fDocument.get(), fWindow, mode);
		fDialog->UpdateValues(false);
	}
	void Choose(VD_PopupMenu* popup, int32_t message)
	{
		popup->Menu()->SetChecked(popup->Menu()->FirstCheckedMsg(), false);
		popup->Menu()->SetChecked(message, true);
		VD_Message chosen(message);
		fDialog->HandleMessage(&chosen);
	}
	void PressOK()
	{
		ASSERT_TRUE(fDialog->OnValidate());
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
	}
	static std::vector<std::string> Labels(VD_PopupMenu* popup)
	{
		std::vector<std::string> labels;
		for (int32_t i = 0; i < popup->Menu()->CountItems(); i++)
			labels.emplace_back(popup->Menu()->ItemLabelAt(i).Buffer());
		return labels;
	}
	// The translation a tracked pixel position gives: in the movie layer's units, through its
	// matrix at the frame, less the target's origin.
	VD_Vector2 Placed(ImageLayer* movie, int32_t frame, VD_Vector2 pixels, KovoLayer* target)
	{
		VD_Matrix matrix;
		movie->GetLayerTransform(frame, matrix, fDocument.get());
		VD_Vector2 units = pixels;
		movie->ImageToLayer(pixels, units);
		VD_Vector3 point(units.x, units.y, 0.0f);
		matrix.TransformPoint3(point);
		return VD_Vector2(point.x - target->Origin().x, point.y - target->Origin().y);
	}

	std::unique_ptr<KovoDoc> fDocument;
	std::unique_ptr<MotionTrackingDlog> fDialog;
};

TEST_F(MotionTrackingDlogTest, OnlyMovieSiblingsWithPointsAreOffered)
{
	auto* group = Add<GroupLayer>("Group");
	AddMovie("Elsewhere");
	AddMovie("Wanted", group);
	AddMovie("No points", group, 0);
	auto* still = Add<ImageLayer>("Still", group);
	still->SetSourceImage("/nonexistent/kovo-motion-test/still.png");
	AddPoint(still, "Still point", 1, {VD_Vector2(0, 0)});
	ImageLayer* self = AddMovie("Self", group);
	Open(self, MotionTrackingDlog::kLayerMode);
	EXPECT_EQ(Labels(fDialog->LayerMenu()), (std::vector<std::string> {"Wanted"}));
	EXPECT_EQ(Labels(fDialog->PrimaryMenu()), (std::vector<std::string> {"Point 1"}));
	EXPECT_EQ(Labels(fDialog->SecondaryMenu()), (std::vector<std::string> {"None", "Point 1"}));
	EXPECT_TRUE(fDialog->AngleBox()->Value());
	EXPECT_FALSE(fDialog->ScaleBox()->Value());
	EXPECT_FALSE(fDialog->AngleBox()->IsEnabled());
}

TEST_F(MotionTrackingDlogTest, AtMostFiftyLayersAndFortyPointsAreOffered)
{
	for (int32_t i = 0; i < 60; i++)
		AddMovie(VD_String("Movie %d", i + 1).Buffer(), nullptr, i == 0 ? 45 : 1);
	KovoLayer* target = Add("Target");
	Open(target, MotionTrackingDlog::kBoneMode);
	EXPECT_EQ(fDialog->Candidates().Count(), 50);
	EXPECT_EQ(fDialog->LayerMenu()->Menu()->CountItems(), 50);
	// Bone mode offers None in both point menus.
	EXPECT_EQ(fDialog->PrimaryMenu()->Menu()->CountItems(), 41);
	EXPECT_EQ(fDialog->SecondaryMenu()->Menu()->CountItems(), 41);
	EXPECT_EQ(
	    fDialog->PrimaryMenu()->Menu()->FirstCheckedMsg(), MotionTrackingDlog::kFirstPointMessage);
}

TEST_F(MotionTrackingDlogTest, OnePointKeysTheTranslationAlone)
{
	ImageLayer* movie = AddMovie("Movie", nullptr, 0);
	AddPoint(movie, "P", 1, {VD_Vector2(1, 2), VD_Vector2(3, 4), VD_Vector2(5, 6)});
	KovoLayer* target = Add("Target");
	Open(target, MotionTrackingDlog::kLayerMode);
	// The boxes are off and ignored without a secondary point.
	fDialog->ScaleBox()->SetValue(true, false, false);
	const int32_t undoBefore = fDocument->UndoPosition();
	PressOK();
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore + 1);
	const VD_Vector2 positions[] = {VD_Vector2(1, 2), VD_Vector2(3, 4), VD_Vector2(5, 6)};
	for (int32_t frame = 1; frame <= 3; frame++) {
		SCOPED_TRACE(frame);
		ASSERT_TRUE(target->fTranslation.HasKey(frame));
		const VD_Vector2 expected = Placed(movie, frame, positions[frame - 1], target);
		EXPECT_NEAR(target->fTranslation.GetValue(frame).x, expected.x, 1e-4f);
		EXPECT_NEAR(target->fTranslation.GetValue(frame).y, expected.y, 1e-4f);
	}
	EXPECT_FALSE(target->fTranslation.HasKey(4));
	EXPECT_EQ(target->fRotationZ.CountKeys(), target->fRotationZ.HasKey(0) ? 1 : 0);
	EXPECT_FALSE(target->fScale.HasKey(2));
}

TEST_F(MotionTrackingDlogTest, TheSecondPointTurnsAndScalesTheLayer)
{
	ImageLayer* movie = AddMovie("Movie", nullptr, 0);
	const float turn = MotionTestRadians(10.0f);
	AddPoint(movie, "Base", 1, {VD_Vector2(0, 0), VD_Vector2(0, 0)});
	// Turned by +10 degrees with y downwards, and twice as far.
	AddPoint(
	    movie, "Tip", 1, {VD_Vector2(10, 0), VD_Vector2(20 * std::cos(turn), 20 * std::sin(turn))});
	KovoLayer* target = Add("Target");
	target->fRotationZ.SetValue(0, 0.5f);
	target->fScale.SetValue(0, VD_Vector3(2, 2, 2));
	Open(target, MotionTrackingDlog::kLayerMode);
	Choose(fDialog->SecondaryMenu(), MotionTrackingDlog::kFirstPointMessage + 1);
	EXPECT_TRUE(fDialog->AngleBox()->IsEnabled());
	fDialog->ScaleBox()->SetValue(true, false, false);
	PressOK();
	EXPECT_NEAR(target->fRotationZ.GetValue(1), 0.5f, 1e-5f);
	EXPECT_NEAR(target->fRotationZ.GetValue(2), 0.5f - turn, 1e-5f);
	EXPECT_NEAR(target->fScale.GetValue(1).x, 2.0f, 1e-5f);
	EXPECT_NEAR(target->fScale.GetValue(2).x, 4.0f, 1e-4f);
	EXPECT_NEAR(target->fScale.GetValue(2).z, 4.0f, 1e-4f);
}

TEST_F(MotionTrackingDlogTest, TheSamePointTwiceActsAsNoSecondPoint)
{
	ImageLayer* movie = AddMovie("Movie", nullptr, 0);
	AddPoint(movie, "P", 1, {VD_Vector2(1, 0), VD_Vector2(2, 5)});
	KovoLayer* target = Add("Target");
	Open(target, MotionTrackingDlog::kLayerMode);
	Choose(fDialog->SecondaryMenu(), MotionTrackingDlog::kFirstPointMessage);
	fDialog->ScaleBox()->SetValue(true, false, false);
	PressOK();
	EXPECT_TRUE(target->fTranslation.HasKey(2));
	EXPECT_FALSE(target->fRotationZ.HasKey(2));
	EXPECT_FALSE(target->fScale.HasKey(2));
}

TEST_F(MotionTrackingDlogTest, CoincidingStartPointsWriteNoScaleKey)
{
	ImageLayer* movie = AddMovie("Movie", nullptr, 0);
	AddPoint(movie, "Base", 1, {VD_Vector2(3, 3), VD_Vector2(3, 3)});
	AddPoint(movie, "Tip", 1, {VD_Vector2(3, 3), VD_Vector2(8, 3)});
	KovoLayer* target = Add("Target");
	Open(target, MotionTrackingDlog::kLayerMode);
	Choose(fDialog->SecondaryMenu(), MotionTrackingDlog::kFirstPointMessage + 1);
	fDialog->ScaleBox()->SetValue(true, false, false);
	PressOK();
	EXPECT_TRUE(target->fRotationZ.HasKey(2));
	EXPECT_FALSE(target->fScale.HasKey(1));
	EXPECT_FALSE(target->fScale.HasKey(2));
	for (int32_t frame = 0; frame <= 3; frame++) {
		const VD_Vector3 scale = target->fScale.GetValue(frame);
		EXPECT_TRUE(std::isfinite(scale.x) && std::isfinite(scale.y)) << frame;
	}
}

TEST_F(MotionTrackingDlogTest, AMovieFiveFramesLaterKeysItsFrameTwelveAtSeven)
{
	ImageLayer* movie = AddMovie("Movie", nullptr, 0);
	MotionTestPath path;
	for (int32_t i = 0; i < 6; i++)
		path.push_back(VD_Vector2(float(i), 0));
	AddPoint(movie, "P", 10, path);
	movie->SetTimingOffset(5);
	KovoLayer* target = Add("Target");
	Open(target, MotionTrackingDlog::kLayerMode);
	PressOK();
	EXPECT_FALSE(target->fTranslation.HasKey(12));
	ASSERT_TRUE(target->fTranslation.HasKey(7));
	const VD_Vector2 expected = Placed(movie, 7, VD_Vector2(2, 0), target);
	EXPECT_NEAR(target->fTranslation.GetValue(7).x, expected.x, 1e-4f);
	EXPECT_TRUE(target->fTranslation.HasKey(5));
	EXPECT_TRUE(target->fTranslation.HasKey(10));
	EXPECT_FALSE(target->fTranslation.HasKey(11));
}

TEST_F(MotionTrackingDlogTest, WithoutAPrimaryPointLayerModeWritesNothing)
{
	AddMovie("Movie");
	KovoLayer* target = Add("Target");
	Open(target, MotionTrackingDlog::kLayerMode);
	fDialog->PrimaryMenu()->Menu()->SetChecked(MotionTrackingDlog::kFirstPointMessage, false);
	const int32_t undoBefore = fDocument->UndoPosition();
	PressOK();
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore);
	EXPECT_FALSE(fDocument->IsModified());
}

// The tip-only bone mode keys a parent only while the tracked bone is its one free child.
TEST_F(MotionTrackingDlogTest, TheTipKeysAParentOnlyForItsOneFreeChild)
{
	for (const bool siblingControlled : {false, true}) {
		SCOPED_TRACE(siblingControlled);
		fDialog.reset();
		fDocument = std::make_unique<KovoDoc>();
		ImageLayer* movie = AddMovie("Movie", nullptr, 0);
		AddPoint(movie, "Tip", 1, {VD_Vector2(0.5f, 0.5f), VD_Vector2(0.3f, 0.6f)});
		auto* rig = Add<BoneLayer>("Rig");
		K_Skeleton* skeleton = rig->Skeleton();
		for (int32_t i = 0; i < 3; i++)
			(void)skeleton->AddBone(0);
		K_Bone* root = skeleton->Bone(0);
		K_Bone* arm = skeleton->Bone(1);
		K_Bone* other = skeleton->Bone(2);
		root->fParent = -1;
		arm->fParent = 0;
		other->fParent = 0;
		if (siblingControlled)
			other->fAngleControlParent = 0;
		for (K_Bone* bone : {root, arm, other})
			bone->SyncAnimParent();
		for (int32_t i = 0; i < skeleton->CountBones(); i++)
			skeleton->Bone(i)->fSelected = false;
		arm->fSelected = true;
		Open(rig, MotionTrackingDlog::kBoneMode);
		Choose(fDialog->PrimaryMenu(), MotionTrackingDlog::kNoneMessage);
		Choose(fDialog->SecondaryMenu(), MotionTrackingDlog::kFirstPointMessage);
		EXPECT_FALSE(fDialog->AngleBox()->IsEnabled());
		PressOK();
		EXPECT_TRUE(arm->fAnimAngle.HasKey(1));
		EXPECT_TRUE(arm->fAnimAngle.HasKey(2));
		EXPECT_FALSE(arm->fAnimPos.HasKey(1));
		EXPECT_EQ(root->fAnimAngle.HasKey(1), siblingControlled);
	}
}

} // namespace
