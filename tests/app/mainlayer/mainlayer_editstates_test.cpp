// The enable tests of Cut, Copy, Paste and Paste Relative on the sample: an arm of points under
// a rig of two bones.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer_fixture.h"
#include "mainlayer/menubartable.h"
#include "vd_widgets/menus/vd_menu.h"

class EditStatesTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		KovoModelState::Instance().disableDrawingToolsNonZero.Set(true);
		Open();
		fRig = static_cast<BoneLayer*>(fDoc->LayerByName("Rig"));
		ASSERT_NE(fRig, nullptr);
		fArm = static_cast<MeshLayer*>(fRig->LayerByName("Arm"));
		ASSERT_NE(fArm, nullptr);
		for (int32_t i = 0; i < fArm->Mesh()->CountPoints(); i++)
			fArm->Mesh()->Point(i)->fSelected = false;
		for (int32_t i = 0; i < fRig->Skeleton()->CountBones(); i++)
			fRig->Skeleton()->Bone(i)->fSelected = false;
	}
	void Select(int32_t points)
	{
		for (int32_t i = 0; i < points; i++)
			fArm->Mesh()->Point(i)->fSelected = true;
	}
	MeshLayer* fArm = nullptr;
	BoneLayer* fRig = nullptr;
};

TEST_F(EditStatesTest, PointsCopyFromTwoSelectedAndCutOnlyAtFrameZero)
{
	fDoc->SetCurrentLayer(fArm);
	EXPECT_FALSE(fMain->IsCopyable());
	Select(1);
	EXPECT_FALSE(fMain->IsCopyable());
	Select(2);
	EXPECT_TRUE(fMain->IsCopyable());
	EXPECT_TRUE(fMain->IsCuttable());
	// The Edit menu follows.
	fMain->UpdateMenuStates();
	VD_Menu* edit = fMain->MenuAt(menubar::kEditMenu);
	EXPECT_TRUE(edit->IsEnabled(3252));
	EXPECT_TRUE(edit->IsEnabled(3253));
	EXPECT_FALSE(edit->IsEnabled(3254));
	EXPECT_FALSE(edit->IsEnabled(3255));

	fDoc->Refresh(3, false, false);
	EXPECT_TRUE(fMain->IsCopyable());
	EXPECT_FALSE(fMain->IsCuttable());
	KovoModelState::Instance().disableDrawingToolsNonZero.Set(false);
	EXPECT_TRUE(fMain->IsCuttable());
}

TEST_F(EditStatesTest, PasteFollowsTheClipboardOfTheDrawingLayersKind)
{
	fDoc->SetCurrentLayer(fArm);
	EXPECT_FALSE(fMain->IsPasteable(false));
	Select(2);
	Send(3253);
	EXPECT_TRUE(fMain->IsPasteable(false));
	// Points do not paste into a bone layer, whose clipboard is empty.
	fDoc->SetCurrentLayer(fRig);
	EXPECT_FALSE(fMain->IsPasteable(false));
	EXPECT_FALSE(fMain->IsCopyable());
	fRig->Skeleton()->Bone(0)->fSelected = true;
	EXPECT_TRUE(fMain->IsCopyable());
	Send(3253);
	EXPECT_TRUE(fMain->IsPasteable(false));

	// Away from frame 0 nothing pastes while drawing is refused there.
	fDoc->SetCurrentLayer(fArm);
	fDoc->Refresh(2, false, false);
	EXPECT_FALSE(fMain->IsPasteable(false));
	// Paste Relative takes the timeline's keys only.
	EXPECT_FALSE(fMain->IsPasteable(true));
}

TEST_F(EditStatesTest, WithoutADocumentNothingIsEnabled)
{
	fMain->ClearDocument();
	EXPECT_FALSE(fMain->IsCopyable());
	EXPECT_FALSE(fMain->IsCuttable());
	EXPECT_FALSE(fMain->IsPasteable(false));
	EXPECT_FALSE(fMain->IsPasteable(true));
}
