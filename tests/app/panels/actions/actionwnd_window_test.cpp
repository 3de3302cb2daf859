// The Actions panel inside the main window: opened by its Window command, it names a new action
// that the document enters at frame 1, returns to the frame it left through the mainline row,
// and takes an action file handed to the window (3160).
#include "panels/actions/actionwnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "mainwindow/mainpanel.h"
#include "panels/actions/actionlist.h"
#include "panels/actions/newactiondlog.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// Types "wave" into the name dialog and presses OK.
int32_t ActionWndWindowAnswer(VD_Dialog* dialog)
{
	auto* named = dynamic_cast<NewActionDlog*>(dialog);
	if (named == nullptr)
		return VD_Dialog::MSG_CANCEL;
	named->UpdateValues(false);
	named->NameField()->SetValue("wave", false, false);
	if (!named->OnValidate())
		return VD_Dialog::MSG_CANCEL;
	named->UpdateValues(true);
	named->Ended(VD_Dialog::MSG_OK);
	return VD_Dialog::MSG_OK;
}

class ActionWndWindowTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		ActionWnd::RegisterMaker();
		ActionWnd::SetDialogRunner(&ActionWndWindowAnswer);
	}
	void TearDown() override
	{
		ActionWnd::SetDialogRunner(nullptr);
		mainpanel::SetMaker(mainpanel::kActions, nullptr);
		KovoWndCommandFixture::TearDown();
	}
	void SendToPanel(int32_t code)
	{
		VD_Message message(code);
		fMain->Panel(mainpanel::kActions)->HandleMessage(&message);
		Pump();
	}
};

} // namespace

TEST_F(ActionWndWindowTest, ANewActionIsEnteredAtFrameOneAndTheMainlineReturnsToTheFrameLeft)
{
	fMain->NewDocument();
	Pump();
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	KovoLayer* layer = document->CurrentLayer();
	ASSERT_NE(layer, nullptr);
	document->Refresh(12, true, false);
	Command(3692);
	auto* panel = static_cast<ActionWnd*>(fMain->Panel(mainpanel::kActions));
	ASSERT_NE(panel, nullptr);
	ASSERT_TRUE(panel->IsKindOf("ActionWnd"));
	EXPECT_EQ(panel->Document(), document);

	SendToPanel(ActionWnd::kNewAction);
	EXPECT_TRUE(layer->HasAction("wave"));
	EXPECT_STREQ(layer->CurrentAction(), "wave");
	EXPECT_EQ(document->CurrentFrame(), 1);
	EXPECT_STREQ(panel->List()->SelItemLabel(), "wave");
	// The bottom bar's frame field follows.
	ASSERT_NE(fMain->GetMainLayer()->FrameField(), nullptr);
	EXPECT_STREQ(fMain->GetMainLayer()->FrameField()->Value(), "1");

	// Back to the mainline, then into the action again from frame 12: frame 1, then frame 12.
	SendToPanel(ActionWnd::kMainline);
	EXPECT_STREQ(layer->CurrentAction(), "");
	document->Refresh(12, true, false);
	ASSERT_TRUE(panel->List()->SetSelItem("wave", false, false));
	SendToPanel(ActionWnd::kMakeActive);
	EXPECT_EQ(document->CurrentFrame(), 1);
	SendToPanel(ActionWnd::kMainline);
	EXPECT_EQ(document->CurrentFrame(), 12);
	EXPECT_STREQ(fMain->GetMainLayer()->FrameField()->Value(), "12");

	// Closing the window's document empties the panel.
	Command(3692);
	EXPECT_EQ(fMain->Panel(mainpanel::kActions), nullptr);
}

TEST_F(ActionWndWindowTest, AnActionFileHandedToTheWindowOpensThePanelAndIsImported)
{
	fMain->NewDocument();
	Pump();
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	KovoLayer* layer = document->CurrentLayer();
	ASSERT_NE(layer, nullptr);
	Command(3692);
	auto* panel = static_cast<ActionWnd*>(fMain->Panel(mainpanel::kActions));
	ASSERT_NE(panel, nullptr);
	SendToPanel(ActionWnd::kNewAction);
	ASSERT_TRUE(panel->List()->SetSelItem("wave", false, false));
	const std::string folder = fFolder.Folder("actions");
	ASSERT_TRUE(panel->ExportSelectedActions(folder.c_str()));
	const std::string file = folder + "/wave.kovoaction";
	ASSERT_TRUE(std::filesystem::exists(file));
	// Closed, then opened again by the file itself, which it takes in and links.
	Command(3692);
	ASSERT_EQ(fMain->Panel(mainpanel::kActions), nullptr);
	layer->DeleteAction("wave");
	Command(3160, file);
	ASSERT_NE(fMain->Panel(mainpanel::kActions), nullptr);
	EXPECT_TRUE(layer->HasAction("wave"));
	EXPECT_STREQ(document->ActionRefPath("wave").Buffer(), file.c_str());
}
