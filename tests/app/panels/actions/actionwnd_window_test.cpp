// The Actions panel inside the main window: opened by its Window command, it names a new action
// that the document enters at frame 1, returns to the frame it left through the mainline row,
// and takes an action file handed to the window (3160).
#include "panels/actions/actionwnd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "mainwindow/mainpanel.h"
#include "panels/actions/actionlist.h"
#include "panels/actions/newactiondlog.h"
#include "scripting/scripting_test_util.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/drawing/xgraphics.h"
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
	// A new document whose current layer is a bone layer of one bone, at frame 12; the bone's
	// angle channel holds "wave" (as a file or another layer's editing can leave it), which
	// the layer's list does not name.
	K_Bone* NewDocumentWithAWaveOnABone(BoneLayer*& bones)
	{
		fMain->NewDocument();
		Pump();
		KovoDoc* document = fMain->CurrentDocument();
		if (document == nullptr)
			return nullptr;
		auto owned = std::make_unique<BoneLayer>();
		bones = owned.get();
		(void)document->AddLayer(std::move(owned));
		K_Bone* bone = bones->Skeleton()->AddBone(0);
		bone->fAnimPos.SetValue(0, VD_Vector2(0.0f, 0.0f));
		bone->fAnimAngle.SetValue(0, 0.0f);
		bone->fLength = 0.5f;
		bones->Skeleton()->UpdateBoneMatrix(-1);
		bone->fAnimAngle.ActivateAction("wave");
		bone->fAnimAngle.ActivateAction(nullptr);
		document->SetCurrentLayer(bones);
		document->Refresh(12, true, false);
		return bone;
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

// An action that the bone layer's channels carry but its list does not name yet shows in the
// panel once a bone was moved with the bone tool.
TEST_F(ActionWndWindowTest, AnActionOnTheBoneChannelsShowsOnceABoneIsMovedWithTheTool)
{
	ScriptingTestBed bed;
	bed.host.applicationScripts = std::string(KOVO_SHIPPED_RESOURCES) + "/Support/Scripts";
	bed.manager->LoadScripts();
	MainLayer* main = fMain->GetMainLayer();
	main->SetScriptManager(bed.manager.get());
	BoneLayer* bones = nullptr;
	K_Bone* bone = NewDocumentWithAWaveOnABone(bones);
	ASSERT_NE(bone, nullptr);
	ASSERT_FALSE(bones->HasAction("wave"));
	Command(3692);
	auto* panel = static_cast<ActionWnd*>(fMain->Panel(mainpanel::kActions));
	ASSERT_NE(panel, nullptr);
	ASSERT_FALSE(panel->List()->SetSelItem("wave", false, false));

	ToolScript* tool = bed.manager->FindToolScript("VD_TransformBone");
	ASSERT_NE(tool, nullptr);
	main->SetCurrentTool(tool);
	KovoView* view = main->CurrentView();
	ASSERT_NE(view, nullptr);
	VD_Point from;
	VD_Point to;
	ASSERT_TRUE(view->Graphics().WorldToScreen(VD_Vector2(0.45f, 0.0f), from));
	ASSERT_TRUE(view->Graphics().WorldToScreen(VD_Vector2(0.0f, 0.45f), to));
	view->MouseDown(from, 1, 0, nullptr);
	for (int32_t step = 1; step <= 8; step++) {
		const VD_Point at(from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8);
		view->MouseMoved(at, 0, nullptr);
	}
	view->MouseUp(to, 1, 0, nullptr);
	Pump();
	EXPECT_TRUE(bone->fAnimAngle.HasKey(12)) << "the bone turned";
	EXPECT_TRUE(bones->HasAction("wave"));
	EXPECT_TRUE(panel->List()->SetSelItem("wave", false, false));

	main->SetCurrentTool(nullptr);
	main->SetScriptManager(nullptr);
}

// A bone turned by a value typed into the tool-options bar, or by a script of the Scripts
// menu, also brings the actions its channels carry into the panel.
TEST_F(ActionWndWindowTest, AnActionOnTheBoneChannelsShowsOnceABoneIsTurnedWithoutADrag)
{
	const char* turn = "local b = si:Skeleton():Bone(0)\n"
	                   "b.fAngle = 1\n"
	                   "b.fAnimAngle:SetValue(si.layerFrame, 1)\n"
	                   "si:Skeleton():UpdateBoneMatrix(-1)\n";
	TempFolder folder;
	ScriptingTestBed bed;
	bed.host.applicationScripts = folder.Folder("app");
	bed.host.userContent = folder.Folder("user");
	folder.Folder("app/Tool");
	folder.Folder("user/Scripts/Menu");
	folder.Write("app/Tool/turn.lua",
	    std::string("ScriptName = \"T_turn\"\nT_turn = {}\n"
	                "function T_turn:OnMouseDown(si, event) end\n"
	                "function T_turn:HandleMessage(si, view, msg)\n")
	        + turn + "end\n");
	folder.Write("user/Scripts/Menu/turn.lua",
	    std::string("ScriptName = \"M_turn\"\nM_turn = {}\n"
	                "function M_turn:UILabel() return \"Turn\" end\n"
	                "function M_turn:Run(si)\n")
	        + turn + "end\n");
	bed.manager->LoadScripts();
	MainLayer* main = fMain->GetMainLayer();
	main->SetScriptManager(bed.manager.get());
	ToolScript* tool = bed.manager->FindToolScript("turn");
	ASSERT_NE(tool, nullptr);
	ASSERT_EQ(bed.manager->MenuScripts().size(), 1u);

	// The options bar's widgets send through the window; the menu bar is the main layer's.
	struct Route {
		const char* name;
		int32_t code;
		bool toWindow;
	};
	for (const Route& route :
	    {Route {"the options bar", -40000, true}, Route {"the Scripts menu", 3400, false}}) {
		SCOPED_TRACE(route.name);
		BoneLayer* bones = nullptr;
		K_Bone* bone = NewDocumentWithAWaveOnABone(bones);
		ASSERT_NE(bone, nullptr);
		if (fMain->Panel(mainpanel::kActions) == nullptr)
			Command(3692);
		auto* panel = static_cast<ActionWnd*>(fMain->Panel(mainpanel::kActions));
		ASSERT_NE(panel, nullptr);
		ASSERT_FALSE(bones->HasAction("wave"));
		main->SetCurrentTool(tool);
		ASSERT_EQ(main->CurrentTool(), tool);
		ASSERT_NE(main->CurrentView(), nullptr);

		VD_Message message(route.code);
		if (route.toWindow)
			fMain->HandleMessage(&message);
		else
			main->HandleMessage(&message);
		Pump();
		EXPECT_TRUE(bone->fAnimAngle.HasKey(12)) << "the bone turned";
		EXPECT_TRUE(bones->HasAction("wave"));
		EXPECT_TRUE(panel->List()->SetSelItem("wave", false, false));
		main->SetCurrentTool(nullptr);
	}
	main->SetScriptManager(nullptr);
}
