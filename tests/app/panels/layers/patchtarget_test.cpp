// Patch Target: the vector siblings offered, the first preselected, the target set on OK, and a
// patch layer without vector siblings.
#include "panels/layers/patchtarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/patch/patchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class PatchTargetTest : public WidgetFixture {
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
	void Open(PatchLayer* patch)
	{
		fDialog = std::make_unique<PatchTarget>(fDocument.get(), patch, fWindow);
		fDialog->UpdateValues(false);
	}
	std::vector<std::string> Offered() const
	{
		std::vector<std::string> names;
		VD_Menu* menu = fDialog->TargetMenu()->Menu();
		for (int32_t i = 0; menu != nullptr && i < menu->CountItems(); i++)
			names.emplace_back(menu->ItemLabelAt(i).Buffer());
		return names;
	}
	void Choose(int32_t message)
	{
		VD_Message chosen(message);
		fDialog->TargetMenu()->HandleMessage(&chosen);
	}
	void PressOK()
	{
		fDialog->UpdateValues(true);
		fDialog->Ended(VD_Dialog::MSG_OK);
	}

	std::unique_ptr<KovoDoc> fDocument;
	std::unique_ptr<PatchTarget> fDialog;
};

TEST_F(PatchTargetTest, OnlyVectorSiblingsAreOfferedTheFirstPreselected)
{
	Add("Outside");
	auto* group = Add<GroupLayer>("Group");
	Add("Arm", group);
	Add<ImageLayer>("Picture", group);
	auto* inner = Add<GroupLayer>("Inner", group);
	Add("Nested", inner);
	Add<PatchLayer>("Other patch", group);
	Add("Leg", group);
	auto* patch = Add<PatchLayer>("Patch", group);
	Open(patch);
	EXPECT_EQ(Offered(), (std::vector<std::string> {"Arm", "Leg"}));
	EXPECT_EQ(fDialog->Candidates().Count(), 2);
	EXPECT_EQ(fDialog->TargetMenu()->Menu()->FirstCheckedMsg(), PatchTarget::kFirstTargetMessage);
}

TEST_F(PatchTargetTest, AtTheTopLevelTheDocumentsVectorLayersAreOffered)
{
	Add("Body");
	auto* group = Add<GroupLayer>("Group");
	Add("Inside", group);
	Add("Head");
	auto* patch = Add<PatchLayer>("Patch");
	Open(patch);
	EXPECT_EQ(Offered(), (std::vector<std::string> {"Body", "Head"}));
}

TEST_F(PatchTargetTest, OkSetsTheChosenTargetAsOneUndoStep)
{
	Add("Body");
	KovoLayer* head = Add("Head");
	auto* patch = Add<PatchLayer>("Patch");
	Open(patch);
	Choose(PatchTarget::kFirstTargetMessage + 1);
	const int32_t undoBefore = fDocument->UndoPosition();
	PressOK();
	EXPECT_EQ(patch->TargetLayer(), head);
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore + 1);
	EXPECT_TRUE(fDocument->IsModified());
}

TEST_F(PatchTargetTest, WithoutAVectorSiblingOkChangesNothing)
{
	auto* group = Add<GroupLayer>("Group");
	Add("Inside", group);
	auto* patch = Add<PatchLayer>("Patch");
	Open(patch);
	EXPECT_TRUE(Offered().empty());
	const int32_t undoBefore = fDocument->UndoPosition();
	PressOK();
	EXPECT_EQ(patch->TargetLayer(), nullptr);
	EXPECT_EQ(fDocument->UndoPosition(), undoBefore);
	EXPECT_FALSE(fDocument->IsModified());
}

TEST_F(PatchTargetTest, ALayerThatIsNoPatchLayerIsLeftAlone)
{
	Add("Body");
	KovoLayer* other = Add("Other");
	fDialog = std::make_unique<PatchTarget>(fDocument.get(), other, fWindow);
	fDialog->UpdateValues(false);
	EXPECT_EQ(fDialog->Candidates().Count(), 0);
	PressOK();
	EXPECT_FALSE(fDocument->IsModified());
}

} // namespace
