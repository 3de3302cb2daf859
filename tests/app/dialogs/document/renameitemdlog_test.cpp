// The Rename dialog: the new path from a typed name, and the names it refuses while staying open.
#include "dialogs/document/renameitemdlog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

class RenameItemDlogTest : public WidgetFixture {
protected:
	void TearDown() override
	{
		fDialog.reset();
		WidgetFixture::TearDown();
	}
	RenameItemDlog& Open(const char* path)
	{
		fPath = path;
		fDialog = std::make_unique<RenameItemDlog>(&fPath, fWindow);
		fDialog->UpdateValues(false);
		return *fDialog;
	}
	// Types the name and presses Rename; false when the dialog stays open.
	bool Rename(const char* typed)
	{
		fDialog->NameField()->SetValue(typed, false, false);
		if (!fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		return true;
	}

	VD_Path fPath;
	std::unique_ptr<RenameItemDlog> fDialog;
};

} // namespace

TEST_F(RenameItemDlogTest, TypedNameGivesNewPath)
{
	struct {
		const char* path;
		const char* typed;
		const char* result;
	} cases[] = {
	    {"/Art/Tree.PNG", " Oak ", "/Art/Oak.png"},
	    {"/Art/Tree.PNG", "\tOak\n", "/Art/Oak.png"},
	    {"/Art/Tree.png", "a/b:c", "/Art/a_b_c.png"},
	    {"/Art/Tree.png", "Oak.png", "/Art/Oak.png.png"},
	    {"/Art/Tree", "Oak", "/Art/Oak"},
	    {"/Art/Tree.png", "Oak\xc3\xa9  ", "/Art/Oak\xc3\xa9  .png"},
	    {"/Art/Tree.png", "  \xc3\xa9Oak", "/Art/  \xc3\xa9Oak.png"},
	};
	for (const auto& c : cases) {
		Open(c.path);
		ASSERT_TRUE(Rename(c.typed)) << c.typed;
		EXPECT_STREQ(fPath.Buffer(), c.result) << c.typed;
		EXPECT_EQ(RenameItemDlog::NewPath(VD_Path(c.path), c.typed), c.result);
	}
}

TEST_F(RenameItemDlogTest, FieldStartsWithCurrentBaseName)
{
	Open("/Art/Tree.PNG");
	EXPECT_STREQ(fDialog->NameField()->Text().Buffer(), "Tree");
	EXPECT_STREQ(fDialog->MessageLine()->Value().Buffer(), "");
}

TEST_F(RenameItemDlogTest, RefusedNamesKeepDialogOpenWithMessage)
{
	for (const char* typed : {"", "   ", " \t ", ".", "..", " .. ", "Oak\x01", "O\nak"}) {
		Open("/Art/Tree.png");
		EXPECT_FALSE(Rename(typed)) << "[" << typed << "]";
		EXPECT_STREQ(fDialog->MessageLine()->Value().Buffer(), "Please enter a valid file name.");
		EXPECT_STREQ(fPath.Buffer(), "/Art/Tree.png");
	}
	Open("/Art/Tree.png");
	EXPECT_TRUE(Rename("...")) << "three dots name a file";
}
