// The Edit Tags pop-up: adding, removing and setting the tags of the selected layers and their
// comments, one undo step at most, and the fields each mode opens with.
#include "panels/layers/edittags.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/menus/vd_combobox.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class EditTagsTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fDoc = std::make_unique<KovoDoc>();
		for (const char* name : {"one", "two", "three"}) {
			auto layer = std::make_unique<MeshLayer>();
			layer->SetName(name);
			fLayers.push_back(layer.get());
			fDoc->AddLayer(std::move(layer));
		}
		fDoc->SetCurrentLayer(fLayers[0]);
	}
	void TearDown() override
	{
		fDoc.reset();
		WidgetFixture::TearDown();
	}
	void SelectAll()
	{
		for (KovoLayer* layer : fLayers)
			layer->SetSecondarySelection(true);
	}

	std::unique_ptr<KovoDoc> fDoc;
	std::vector<KovoLayer*> fLayers;
};

} // namespace

TEST_F(EditTagsTest, AddAndRemoveJoinTagsAndRecordAStepOnlyForAChange)
{
	struct Case {
		const char* before;
		EditTagsPopup::Mode mode;
		const char* entered;
		const char* after;
		bool step;
	};
	const Case cases[] = {
	    {"a,b", EditTagsPopup::kAdd, "c,d", "a,b,c,d", true},
	    {"a,b", EditTagsPopup::kAdd, "b", "a,b", false},
	    {"", EditTagsPopup::kAdd, "x", "x", true},
	    {"a,b", EditTagsPopup::kAdd, "", "a,b", false},
	    {"a,b,c", EditTagsPopup::kRemove, "b", "a,c", true},
	    {"a,b,c", EditTagsPopup::kRemove, "z", "a,b,c", false},
	    {"a,b", EditTagsPopup::kRemove, "a,b", "", true},
	    {"", EditTagsPopup::kRemove, "a", "", false},
	    // Only a comma followed by a blank is rewritten: "a " keeps its blank and is new.
	    {"a", EditTagsPopup::kAdd, "  a , b  ", "a,a ,b", true},
	    {"a,b", EditTagsPopup::kSet, " c, d ", "c,d", true},
	    {"a,b", EditTagsPopup::kSet, "", "", true},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.before) + " / " + c.entered);
		fLayers[0]->SetUserTags(c.before);
		const int32_t steps = fDoc->UndoPosition();
		EditTagsPopup::Apply(fDoc.get(), c.mode, c.entered);
		EXPECT_STREQ(fLayers[0]->UserTags(), c.after);
		EXPECT_EQ(fDoc->UndoPosition() - steps, c.step ? 1 : 0);
	}
}

TEST_F(EditTagsTest, ThreeSelectedLayersTakeOneMultiLayerStepWhichUndoReverses)
{
	SelectAll();
	fLayers[1]->SetUserTags("b");
	fDoc->ClearDirty();
	const int32_t steps = fDoc->UndoPosition();
	EditTagsPopup::Apply(fDoc.get(), EditTagsPopup::kAdd, "b,c");
	EXPECT_EQ(fDoc->UndoPosition() - steps, 1);
	EXPECT_STREQ(fLayers[0]->UserTags(), "b,c");
	EXPECT_STREQ(fLayers[1]->UserTags(), "b,c");
	EXPECT_STREQ(fLayers[2]->UserTags(), "b,c");
	EXPECT_TRUE(fDoc->IsModified());
	fDoc->Undo();
	// The layers are made again by the undo: find them by name.
	EXPECT_STREQ(fDoc->LayerByName("two")->UserTags(), "b");
	EXPECT_STREQ(fDoc->LayerByName("three")->UserTags(), "");

	// Comments keep their inner text as the layer stores it (commas become blanks there).
	EditTagsPopup::Apply(fDoc.get(), EditTagsPopup::kComments, "  note kept  ");
	EXPECT_STREQ(fDoc->LayerByName("one")->UserComments(), "note kept");
	EXPECT_STREQ(fDoc->LayerByName("three")->UserComments(), "note kept");
}

TEST_F(EditTagsTest, EachModeOpensWithItsFieldAndOnlyOKCommits)
{
	fLayers[0]->SetUserTags("p,q");
	fLayers[0]->SetUserComments("hello");
	EditTagsPopup tags(false);
	tags.SetDocument(fDoc.get());
	EXPECT_EQ(tags.CurrentMode(), EditTagsPopup::kAdd);
	EXPECT_TRUE(tags.OKButtonView()->IsDefault());

	tags.SetSetMode();
	tags.DoPopup(fWindow, VD_Point(10, 10), false);
	Pump();
	ASSERT_EQ(tags.EntryField(), tags.TagChooser());
	ASSERT_NE(tags.TagChooser()->Parent(), nullptr);
	EXPECT_STREQ(tags.TagChooser()->Value(), "p,q");
	EXPECT_EQ(tags.TextField()->Origin().x, 10000);
	EXPECT_EQ(tags.TextField()->Origin().y, 10000);
	tags.TagChooser()->SetValue("r");
	VD_Message ok(VD_Dialog::MSG_OK);
	tags.HandleMessage(&ok);
	EXPECT_STREQ(fLayers[0]->UserTags(), "r");
	EXPECT_EQ(tags.Window(), nullptr);

	// Remove opens with an empty text field; Cancel changes nothing.
	tags.SetRemoveMode(true);
	EXPECT_FALSE(tags.OKButtonView()->IsDefault());
	tags.DoPopup(fWindow, VD_Point(10, 10), false);
	Pump();
	EXPECT_EQ(tags.EntryField(), tags.TextField());
	EXPECT_EQ(tags.TagChooser()->Parent(), nullptr);
	tags.TextField()->SetValue("r", false, false);
	VD_Message cancel(VD_Dialog::MSG_CANCEL);
	tags.HandleMessage(&cancel);
	EXPECT_STREQ(fLayers[0]->UserTags(), "r");
	EXPECT_STREQ(tags.TextField()->Value(), "");

	// Add opens with an empty chooser.
	tags.SetRemoveMode(false);
	tags.DoPopup(fWindow, VD_Point(10, 10), false);
	Pump();
	EXPECT_STREQ(tags.TagChooser()->Value(), "");
	tags.HandleMessage(&cancel);

	EditTagsPopup comments(true);
	comments.SetDocument(fDoc.get());
	comments.DoPopup(fWindow, VD_Point(10, 10), false);
	Pump();
	EXPECT_EQ(comments.CurrentMode(), EditTagsPopup::kComments);
	EXPECT_STREQ(comments.TextField()->Value(), "hello");
	// A click outside validates but does not commit.
	comments.TextField()->SetValue("changed", false, false);
	comments.MouseDownOutside(VD_Point(-5, -5), 1, 0, nullptr);
	EXPECT_STREQ(fLayers[0]->UserComments(), "hello");
	if (comments.Window() != nullptr)
		comments.HandleMessage(&cancel);
}
