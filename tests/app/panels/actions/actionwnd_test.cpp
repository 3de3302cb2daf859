// The Actions panel over a bone layer with a regular action, a one-frame morph and a smart-bone
// action: its name dialogs, its list (filters, pose keys, search, sorting, menus, drops), its
// commands with their undo steps, and action files imported and exported in temporary folders.
#include "panels/actions/actionwnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "panels/actions/duplicateactiondlog.h"
#include "panels/actions/newactiondlog.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/actions/actionlist.h"
#include "panels/actions/actionview.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

namespace fs = std::filesystem;

// ---- Alerts and name dialogs as the tests answer them ----

struct ActionWndSeenAlert {
	int32_t kind = 0;
	std::string message;
	std::string informative;
};
std::vector<ActionWndSeenAlert> sActionWndAlerts;
std::deque<int32_t> sActionWndAlertAnswers;

int32_t ActionWndTestAlert(VD_View*, int32_t kind, const char* message, const char* informative,
    const char*, const char*, const char*, const char*)
{
	sActionWndAlerts.push_back({kind, message != nullptr ? message : "",
	    informative != nullptr ? informative : ""});
	if (sActionWndAlertAnswers.empty())
		return 0;
	const int32_t answer = sActionWndAlertAnswers.front();
	sActionWndAlertAnswers.pop_front();
	return answer;
}

struct ActionWndDialogAnswer {
	std::string name;
	std::string key;
	bool ok = true;
};
std::deque<ActionWndDialogAnswer> sActionWndDialogAnswers;
// What each dialog showed as it opened: its kind and the name proposed.
std::vector<std::string> sActionWndDialogKinds;
std::vector<std::string> sActionWndProposed;

// Fills the dialog, types the answer and presses OK as its window does (validation, values,
// end), or Cancel.
int32_t ActionWndTestRunner(VD_Dialog* dialog)
{
	dialog->UpdateValues(false);
	VD_TextControl* nameField = nullptr;
	VD_TextControl* keyField = nullptr;
	if (auto* named = dynamic_cast<NewActionDlog*>(dialog)) {
		sActionWndDialogKinds.emplace_back("new");
		nameField = named->NameField();
		keyField = named->KeyField();
	} else if (auto* duplicate = dynamic_cast<DuplicateActionDlog*>(dialog)) {
		sActionWndDialogKinds.emplace_back("duplicate");
		nameField = duplicate->NameField();
	}
	if (nameField == nullptr)
		return VD_Dialog::MSG_CANCEL;
	sActionWndProposed.emplace_back(nameField->Value());
	if (sActionWndDialogAnswers.empty())
		return VD_Dialog::MSG_CANCEL;
	const ActionWndDialogAnswer answer = sActionWndDialogAnswers.front();
	sActionWndDialogAnswers.pop_front();
	if (!answer.ok)
		return VD_Dialog::MSG_CANCEL;
	nameField->SetValue(answer.name.c_str(), false, false);
	if (keyField != nullptr)
		keyField->SetValue(answer.key.c_str(), false, false);
	VD_Message ok(VD_Dialog::MSG_OK);
	(void)dialog->HandleModalWindowMessage(&ok, true);
	return dialog->OnValidate() ? VD_Dialog::MSG_OK : VD_Dialog::MSG_CANCEL;
}

// A private folder of the test, removed with it.
class ActionWndTempFolder {
public:
	ActionWndTempFolder()
	{
		std::string pattern = (fs::temp_directory_path() / "actionwnd_XXXXXX").string();
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~ActionWndTempFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			fs::remove_all(fPath, ignored);
	}
	const fs::path& Path() const { return fPath; }

private:
	fs::path fPath;
};

std::vector<std::string> ActionWndNames(const KovoLayer* layer)
{
	std::vector<std::string> names;
	for (int32_t i = 0; layer != nullptr && i < layer->CountActions(); i++)
		names.emplace_back(layer->ActionName(i));
	return names;
}

// A document whose group layer "many" has count actions (names only), read from a file that
// lists them.
std::unique_ptr<KovoDoc> ActionWndDocumentWithActions(const fs::path& folder, int32_t count)
{
	const std::string path = (folder / "many.kovoproj").string();
	{
		KovoDoc seed;
		auto owned = std::make_unique<GroupLayer>();
		owned->SetName("many");
		owned->ActivateAction("seed", true);
		owned->ActivateAction(nullptr, true);
		seed.AddLayer(std::move(owned));
		const int32_t saved = seed.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false);
		if (saved != 0) {
			ADD_FAILURE() << "save " << saved;
			return nullptr;
		}
	}
	std::ifstream in(path, std::ios::binary);
	std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The layer's own list comes last in the layer, after its channels' lists of the same key.
	const size_t comments = text.find("\"layer_user_comments\"");
	const size_t key
	    = comments != std::string::npos ? text.rfind("\"actions\"", comments) : std::string::npos;
	const size_t open = key != std::string::npos ? text.find('[', key) : std::string::npos;
	const size_t close = open != std::string::npos ? text.find(']', open) : std::string::npos;
	if (close == std::string::npos) {
		ADD_FAILURE() << "no list of actions in " << path;
		return nullptr;
	}
	std::string names;
	for (int32_t i = 0; i < count; i++)
		names += (i > 0 ? ",{\"name\":\"a" : "{\"name\":\"a") + std::to_string(i) + "\"}";
	text.replace(open + 1, close - open - 1, names);
	std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
	std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(path.c_str());
	return document != nullptr && !document->LoadFailed() ? std::move(document) : nullptr;
}

// ---- The fixture ----

// A bone layer "rig" with the bones arm and leg and the actions "walk cycle" (keys at 1 and 12),
// "smile" (a key at 1 only: a morph) and "arm" (a smart-bone action), current in a document at
// frame 10; the panel shows it without a main window.
class ActionWndTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fSavedAlert = AlertHook();
		SetAlertHook(&ActionWndTestAlert);
		ActionWnd::SetDialogRunner(&ActionWndTestRunner);
		sActionWndAlerts.clear();
		sActionWndAlertAnswers.clear();
		sActionWndDialogAnswers.clear();
		sActionWndDialogKinds.clear();
		sActionWndProposed.clear();

		fDoc = std::make_unique<KovoDoc>();
		auto rig = std::make_unique<BoneLayer>();
		fRig = rig.get();
		fRig->SetName("rig");
		for (const char* name : {"arm", "leg"})
			fRig->Skeleton()->AddBone(0)->SetName(name);
		fDoc->AddLayer(std::move(rig));
		AddKeyedAction(fRig, "walk cycle", {1, 12});
		AddKeyedAction(fRig, "smile", {1});
		AddKeyedAction(fRig, "arm", {1, 5});
		fDoc->SetCurrentLayer(fRig);
		fDoc->SetCurFrame(10);
	}
	void TearDown() override
	{
		ClosePanel();
		fDoc.reset();
		ActionWnd::SetDialogRunner(nullptr);
		SetAlertHook(fSavedAlert);
		WidgetFixture::TearDown();
	}

	static void AddKeyedAction(KovoLayer* layer, const char* name, std::vector<int32_t> frames)
	{
		layer->ActivateAction(name, true);
		for (int32_t frame : frames)
			layer->fTranslation.SetValue(frame, VD_Vector3(0.1f * float(frame), 0.0f, 0.0f));
		layer->ActivateAction(nullptr, true);
	}

	ActionWnd* OpenPanel()
	{
		fPanel = Add(new ActionWnd(nullptr, fDoc.get()), 0, 0);
		Pump();
		return fPanel;
	}
	void ClosePanel()
	{
		if (fPanel == nullptr)
			return;
		fRoot->RemoveChild(fPanel);
		delete fPanel;
		fPanel = nullptr;
	}
	ActionList* List() const { return fPanel->List(); }
	void Send(int32_t code)
	{
		VD_Message message(code);
		fPanel->HandleMessage(&message);
	}
	// The labels of the rows shown, in order.
	std::vector<std::string> Rows() const
	{
		std::vector<std::string> rows;
		for (int32_t i = 0; i < List()->CountItems(); i++)
			rows.emplace_back(List()->GetItem(i));
		return rows;
	}
	void Select(std::vector<const char*> labels)
	{
		bool extend = false;
		for (const char* label : labels) {
			ASSERT_TRUE(List()->SetSelItem(label, false, extend)) << label;
			extend = true;
		}
	}
	ActionInfo* RowNamed(const char* label) const
	{
		for (int32_t i = 0; i < List()->CountAllItems(); i++) {
			if (List()->RowAt(i)->label.Equals(label))
				return List()->RowAt(i);
		}
		return nullptr;
	}
	VD_Button* Button(int32_t index) const { return fPanel->View()->Button(index); }
	KovoLayer* Rig() const { return fDoc->LayerByName("rig"); }

	std::unique_ptr<KovoDoc> fDoc;
	BoneLayer* fRig = nullptr;
	ActionWnd* fPanel = nullptr;
	VD_AlertFunction fSavedAlert = nullptr;
};

} // namespace

// ---- Name dialogs ----

TEST_F(ActionWndTest, NameDialogsStripQuotesRestoreEmptyNamesAlertOnClashesAndReadTheKey)
{
	struct Case {
		const char* initial;
		const char* typed;
		const char* key;
		bool passes;
		const char* nameAfter;
		int32_t keyAfter;
		bool alerts;
		const char* fieldAfter;
	};
	const Case cases[] = {
	    {"Action 4", "\"wave\"", "", true, "wave", 0, false, nullptr},
	    {"Action 4", "\"\"\"", "w", false, "Action 4", 0, false, "Action 4"},
	    {"Action 4", "smile", "", false, "Action 4", 0, true, nullptr},
	    // Rename keeps its own name; a proposed name the layer has passes too.
	    {"smile", "smile", "q", true, "smile", 'Q', false, nullptr},
	    {"Action 4", "hop", "w", true, "hop", 'W', false, nullptr},
	    {"Action 4", "hop", "xy", true, "hop", 'X', false, nullptr},
	    {"Action 4", "hop", "  z", true, "hop", 'Z', false, nullptr},
	    {"Action 4", "hop", "", true, "hop", 0, false, nullptr},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::string(c.typed) + " / " + c.key);
		sActionWndAlerts.clear();
		VD_String name(c.initial);
		int32_t key = 0;
		NewActionDlog dialog(name, key, nullptr, fRig);
		dialog.UpdateValues(false);
		EXPECT_STREQ(dialog.NameField()->Value(), c.initial);
		EXPECT_STREQ(dialog.KeyField()->Value(), "");
		dialog.NameField()->SetValue(c.typed, false, false);
		dialog.KeyField()->SetValue(c.key, false, false);
		VD_Message ok(VD_Dialog::MSG_OK);
		EXPECT_TRUE(dialog.HandleModalWindowMessage(&ok, true));
		EXPECT_STREQ(name.Buffer(), c.nameAfter);
		EXPECT_EQ(key, c.keyAfter);
		EXPECT_EQ(sActionWndAlerts.size(), c.alerts ? 1u : 0u);
		if (c.alerts) {
			EXPECT_EQ(sActionWndAlerts[0].message,
			    "This layer already has an action with that name.");
		}
		if (c.fieldAfter != nullptr) {
			EXPECT_STREQ(dialog.NameField()->Value(), c.fieldAfter);
		}
	}

	// A stored key shows as its capital.
	{
		VD_String name("smile");
		int32_t key = 'q';
		NewActionDlog dialog(name, key, nullptr, fRig);
		dialog.UpdateValues(false);
		EXPECT_STREQ(dialog.KeyField()->Value(), "Q");
	}

	// The Duplicate Action dialog refuses every name the layer has, and takes a free one.
	for (const auto& [typed, passes] : {std::pair {"arm", false}, {"\"run\"", true}}) {
		sActionWndAlerts.clear();
		VD_String name("arm");
		DuplicateActionDlog dialog(name, nullptr, fRig);
		dialog.UpdateValues(false);
		dialog.NameField()->SetValue(typed, false, false);
		VD_Message ok(VD_Dialog::MSG_OK);
		EXPECT_TRUE(dialog.HandleModalWindowMessage(&ok, true));
		EXPECT_STREQ(name.Buffer(), passes ? "run" : "arm") << typed;
		EXPECT_EQ(sActionWndAlerts.size(), passes ? 0u : 1u) << typed;
	}
}

// ---- The list ----

TEST_F(ActionWndTest, EachFilterTabListsItsKindOfActionsAfterTheMainline)
{
	// The fixture's actions are what their names say.
	EXPECT_EQ(fRig->ActionDuration("smile"), 1);
	EXPECT_GT(fRig->ActionDuration("walk cycle"), 1);
	EXPECT_TRUE(fRig->IsSmartBoneAction("arm"));
	EXPECT_FALSE(fRig->IsSmartBoneAction("walk cycle"));
	OpenPanel();
	const std::string mainline = List()->MainlineLabel().Buffer();
	EXPECT_EQ(mainline, "--- Mainline ---");
	struct Case {
		int32_t tab;
		std::vector<std::string> rows;
	};
	const Case cases[] = {
	    {ActionList::kAll, {mainline, "walk cycle", "smile", "arm"}},
	    {ActionList::kRegular, {mainline, "walk cycle"}},
	    {ActionList::kMorphs, {mainline, "smile"}},
	    {ActionList::kSmartBones, {mainline, "arm"}},
	};
	for (const Case& c : cases) {
		fPanel->View()->FilterTabs()->SetActiveTab(c.tab);
		Send(ActionWnd::kFilterChanged);
		EXPECT_EQ(List()->FilterMode(), c.tab);
		EXPECT_EQ(Rows(), c.rows) << c.tab;
	}
}

TEST_F(ActionWndTest, ChoosingSmartBonesWhileARegularActionIsActiveReturnsToTheMainline)
{
	fRig->ActivateAction("walk cycle", false);
	fDoc->SetCurrentDocAction("walk cycle");
	OpenPanel();
	EXPECT_STREQ(List()->SelItemLabel(), "walk cycle");
	fPanel->View()->FilterTabs()->SetActiveTab(ActionList::kSmartBones);
	Send(ActionWnd::kFilterChanged);
	EXPECT_STREQ(fRig->CurrentAction(), "");
	EXPECT_STREQ(fDoc->CurrentDocAction(), "");
	EXPECT_EQ(List()->SelItem(), 0);
}

TEST_F(ActionWndTest, PoseKeysShowForTheFirst128ActionsOnly)
{
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* many = owned.get();
	many->SetName("many");
	fDoc->AddLayer(std::move(owned));
	for (int32_t i = 0; i < 130; i++) {
		many->ActivateAction(VD_String("pose %d", i).Buffer(), true);
		many->SetActionPoseValue(i, 'K');
	}
	many->ActivateAction(nullptr, true);
	fDoc->SetCurrentLayer(many);
	OpenPanel();
	ASSERT_EQ(List()->CountAllItems(), 131);
	// Row 0 is the mainline; row j + 1 is action j.
	EXPECT_EQ(List()->RowAt(128)->poseKey, 'K');
	EXPECT_EQ(List()->RowAt(130)->poseKey, 0);
	VD_TableColumn* keys = List()->Table()->ColumnAt(1);
	auto* shown = static_cast<VD_String*>(List()->ValueForCell(List()->Table(), keys, List()->RowAt(128)));
	EXPECT_STREQ(shown->Buffer(), "K");
	shown = static_cast<VD_String*>(List()->ValueForCell(List()->Table(), keys, List()->RowAt(130)));
	EXPECT_STREQ(shown->Buffer(), "");
}

TEST_F(ActionWndTest, SearchKeepsMatchesInAnyCaseWithTheMainlineAndTheActiveRow)
{
	fRig->ActivateAction("arm", false);
	OpenPanel();
	fPanel->View()->SearchField()->SetValue("WALK", false, false);
	Send(ActionWnd::kSearchChanged);
	EXPECT_EQ(Rows(), (std::vector<std::string> {"--- Mainline ---", "walk cycle", "arm"}));
	fPanel->View()->SearchField()->SetValue("zzz", false, false);
	Send(ActionWnd::kSearchChanged);
	EXPECT_EQ(Rows(), (std::vector<std::string> {"--- Mainline ---", "arm"}));
}

TEST_F(ActionWndTest, SortingEitherWayKeepsTheMainlineFirst)
{
	OpenPanel();
	ActionInfo* mainline = List()->RowAt(0);
	ActionInfo* walk = RowNamed("walk cycle");
	ActionInfo* arm = RowNamed("arm");
	for (const bool ascending : {true, false}) {
		VD_ArrayList keys;
		VD_TableSortKey key("Text", ascending);
		keys.Append(&key);
		VD_Table* table = List()->Table();
		EXPECT_EQ(List()->CompareItems(table, mainline, walk, keys), -1);
		EXPECT_EQ(List()->CompareItems(table, walk, mainline, keys), 1);
		EXPECT_EQ(List()->CompareItems(table, arm, walk, keys), ascending ? -1 : 1);
		keys.RemoveAll();
	}
	fPanel->View()->SortCheck()->SetValue(true, false, false);
	Send(ActionWnd::kSortToggled);
	EXPECT_EQ(Rows(),
	    (std::vector<std::string> {"--- Mainline ---", "arm", "smile", "walk cycle"}));
}

TEST_F(ActionWndTest, TheMainlineRowsMenuHasNoMainlineItem)
{
	OpenPanel();
	VD_Table* table = List()->Table();
	Select({"walk cycle"});
	VD_Menu* menu = List()->MenuForCell(table, RowNamed("walk cycle"), nullptr);
	ASSERT_NE(menu, nullptr);
	EXPECT_TRUE(menu->ContainsMessage(ActionWnd::kMainline));
	EXPECT_TRUE(menu->IsEnabled(ActionWnd::kRename));
	// Not linked to a file: nothing to convert or disconnect.
	EXPECT_FALSE(menu->IsEnabled(ActionWnd::kConvertToRelative));
	List()->SetSelItem(0, false, false);
	menu = List()->MenuForCell(table, List()->RowAt(0), nullptr);
	ASSERT_NE(menu, nullptr);
	EXPECT_FALSE(menu->ContainsMessage(ActionWnd::kMainline));
	EXPECT_TRUE(menu->ContainsMessage(ActionWnd::kMakeActive));
	EXPECT_FALSE(menu->IsEnabled(ActionWnd::kRename));
	// Below the rows only Import.
	menu = List()->MenuForTable(table);
	ASSERT_NE(menu, nullptr);
	EXPECT_EQ(menu->CountItems(), 1);
	EXPECT_TRUE(menu->ContainsMessage(ActionWnd::kImport));
}

TEST_F(ActionWndTest, ADropReordersOnlyTheListsOwnRowsAsOneUndoStep)
{
	OpenPanel();
	const std::vector<std::string> before = ActionWndNames(fRig);
	const int32_t steps = fDoc->UndoPosition();
	// An address that is no row of the list is never followed.
	int32_t stranger = 0;
	{
		VD_Message drop(ActionList::kDropMessage);
		drop.Set("count", "1");
		drop.Set("where", "-1");
		drop.SetPtr("item 0", &stranger);
		List()->HandleMessage(&drop);
	}
	EXPECT_EQ(ActionWndNames(fRig), before);

	fDoc->ClearDirty();
	VD_Message drop(ActionList::kDropMessage);
	drop.Set("count", "2");
	drop.Set("where", "-1");
	drop.SetPtr("item 0", RowNamed("arm"));
	drop.SetPtr("item 1", RowNamed("smile"));
	List()->HandleMessage(&drop);
	EXPECT_EQ(ActionWndNames(fRig), (std::vector<std::string> {"arm", "smile", "walk cycle"}));
	EXPECT_TRUE(fDoc->IsModified());

	fDoc->Undo();
	EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
	EXPECT_EQ(ActionWndNames(Rig()), before);
}

// ---- Panel commands ----

TEST_F(ActionWndTest, NewProposesTheNextNumberOrTheSelectedBonesNameAndAddsOneUndoStep)
{
	K_Skeleton* skeleton = fRig->Skeleton();
	skeleton->BoneByName("arm")->fSelected = true;
	// The bone's name and its " 2" are both taken: the plain number.
	AddKeyedAction(fRig, "arm 2", {1});
	OpenPanel();
	sActionWndDialogAnswers.push_back({"", "", false});
	Send(ActionWnd::kNewAction);
	ASSERT_EQ(sActionWndProposed.size(), 1u);
	EXPECT_EQ(sActionWndProposed[0], "Action 5");
	EXPECT_EQ(fRig->CountActions(), 4);

	skeleton->BoneByName("arm")->fSelected = false;
	skeleton->BoneByName("leg")->fSelected = true;
	sActionWndDialogAnswers.push_back({"", "", false});
	Send(ActionWnd::kNewAction);
	EXPECT_EQ(sActionWndProposed.back(), "leg");

	// A layer with two actions proposes Action 3; OK adds it, keyed and active, at frame 1.
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* plain = owned.get();
	plain->SetName("plain");
	fDoc->AddLayer(std::move(owned));
	AddKeyedAction(plain, "a", {1});
	AddKeyedAction(plain, "b", {1});
	fDoc->SetCurrentLayer(plain);
	fPanel->SetDocument(fDoc.get());
	fDoc->ClearDirty();
	const int32_t steps = fDoc->UndoPosition();
	sActionWndDialogAnswers.push_back({"wave", "w", true});
	Send(ActionWnd::kNewAction);
	EXPECT_EQ(sActionWndProposed.back(), "Action 3");
	EXPECT_EQ(ActionWndNames(plain), (std::vector<std::string> {"a", "b", "wave"}));
	EXPECT_STREQ(plain->CurrentAction(), "wave");
	EXPECT_STREQ(fDoc->CurrentDocAction(), "wave");
	EXPECT_EQ(plain->ActionPoseValue(2), 'W');
	EXPECT_EQ(fDoc->CurrentFrame(), 1);
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_STREQ(List()->SelItemLabel(), "wave");
	EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
	fDoc->Undo();
	EXPECT_EQ(ActionWndNames(fDoc->LayerByName("plain")), (std::vector<std::string> {"a", "b"}));
}

TEST_F(ActionWndTest, NewIsOfferedBelowTenThousandActions)
{
	// The names come in through a saved document: making each action channel by channel
	// would take minutes.
	ActionWndTempFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	for (const int32_t count : {ActionWnd::kActionLimit - 1, ActionWnd::kActionLimit}) {
		SCOPED_TRACE(count);
		ClosePanel();
		fDoc = ActionWndDocumentWithActions(folder.Path(), count);
		ASSERT_NE(fDoc, nullptr);
		KovoLayer* many = fDoc->LayerByName("many");
		ASSERT_NE(many, nullptr);
		ASSERT_EQ(many->CountActions(), count);
		fDoc->SetCurrentLayer(many);
		OpenPanel();
		const bool offered = count < ActionWnd::kActionLimit;
		EXPECT_EQ(Button(ActionView::kNewButton)->IsEnabled(), offered);
		sActionWndDialogKinds.clear();
		sActionWndDialogAnswers.push_back({"", "", false});
		Send(ActionWnd::kNewAction);
		EXPECT_EQ(sActionWndDialogKinds.size(), offered ? 1u : 0u);
		sActionWndDialogAnswers.clear();
	}
}

TEST_F(ActionWndTest, RenameKeepsThePoseKeyUnlessChangedAndIsOneUndoStep)
{
	fRig->SetActionPoseValue(1, 'S');
	OpenPanel();
	Select({"smile"});
	const int32_t steps = fDoc->UndoPosition();
	sActionWndDialogAnswers.push_back({"grin", "S", true});
	Send(ActionWnd::kRename);
	EXPECT_EQ(sActionWndProposed.back(), "smile");
	EXPECT_EQ(ActionWndNames(fRig), (std::vector<std::string> {"walk cycle", "grin", "arm"}));
	EXPECT_EQ(fRig->ActionPoseValue(1), 'S');
	EXPECT_STREQ(List()->SelItemLabel(), "grin");
	EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
	fDoc->Undo();
	EXPECT_EQ(ActionWndNames(Rig()), (std::vector<std::string> {"walk cycle", "smile", "arm"}));
	// The mainline row is never renamed.
	fPanel->SetDocument(fDoc.get());
	List()->SetSelItem(0, false, false);
	Send(ActionWnd::kRename);
	EXPECT_EQ(sActionWndProposed.size(), 1u);
}

TEST_F(ActionWndTest, MakeActiveEntersOnTheHighestAncestorThatHasTheActionAndReturnsToTheFrame)
{
	auto owned = std::make_unique<GroupLayer>();
	GroupLayer* body = owned.get();
	body->SetName("body");
	fDoc->AddLayer(std::move(owned));
	auto child = std::make_unique<MeshLayer>();
	MeshLayer* head = child.get();
	head->SetName("head");
	body->AddLayer(std::move(child), true);
	fDoc->RebuildSortedLayers();
	AddKeyedAction(body, "nod", {1, 8});
	AddKeyedAction(head, "shake", {1, 4});
	fDoc->SetCurrentLayer(head);
	fDoc->SetCurFrame(37);
	fRig->ActivateAction("smile", false);
	OpenPanel();

	Select({"nod"});
	Send(ActionWnd::kMakeActive);
	EXPECT_STREQ(body->CurrentAction(), "nod");
	EXPECT_STREQ(head->CurrentAction(), "nod");
	EXPECT_STREQ(fDoc->CurrentDocAction(), "nod");
	EXPECT_EQ(fDoc->CurrentFrame(), 1);
	EXPECT_EQ(fPanel->SavedMainlineFrame(), 37);

	// The mainline row returns the whole chain and the frame entered from.
	Send(ActionWnd::kMainline);
	EXPECT_STREQ(body->CurrentAction(), "");
	EXPECT_STREQ(head->CurrentAction(), "");
	EXPECT_STREQ(fDoc->CurrentDocAction(), "");
	EXPECT_EQ(fDoc->CurrentFrame(), 37);

	// An action the parent lacks stays on the layer; the top of the chain leaves its action.
	body->ActivateAction("nod", false);
	fPanel->SetDocument(fDoc.get());
	Select({"shake"});
	Send(ActionWnd::kMakeActive);
	EXPECT_STREQ(head->CurrentAction(), "shake");
	EXPECT_STREQ(body->CurrentAction(), "");
	// Another top-level layer keeps its own.
	EXPECT_STREQ(fRig->CurrentAction(), "smile");
}

TEST_F(ActionWndTest, InsertReferenceAndCopyLeaveTheActiveActionActiveAsOneUndoStep)
{
	for (const int32_t command : {ActionWnd::kInsertReference, ActionWnd::kInsertCopy}) {
		SCOPED_TRACE(command);
		fRig = static_cast<BoneLayer*>(Rig());
		fDoc->SetCurrentLayer(fRig);
		fRig->ActivateAction("smile", false);
		fDoc->SetCurrentDocAction("smile");
		fDoc->SetCurFrame(10);
		ClosePanel();
		OpenPanel();
		Select({"walk cycle"});
		const int32_t steps = fDoc->UndoPosition();
		Send(command);
		EXPECT_STREQ(fRig->CurrentAction(), "smile");
		EXPECT_STREQ(fDoc->CurrentDocAction(), "smile");
		EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
		fDoc->Undo();
	}
}

TEST_F(ActionWndTest, DeletingSeveralRowsRemovesEachLinkAndStopsIgnoringItsPath)
{
	const std::string walkPath = "/tmp/actionwnd-walk.kovoaction";
	const std::string smilePath = "/tmp/actionwnd-smile.kovoaction";
	fDoc->AddActionRef(walkPath.c_str(), "walk cycle", fRig->UUID(), 0.0);
	fDoc->AddActionRef(smilePath.c_str(), "smile", fRig->UUID(), 0.0);
	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	watcher->IgnorePath(walkPath.c_str());
	watcher->IgnorePath(smilePath.c_str());
	OpenPanel();
	Select({"walk cycle", "smile"});
	EXPECT_TRUE(Button(ActionView::kDeleteButton)->IsEnabled());
	const int32_t steps = fDoc->UndoPosition();
	Send(ActionWnd::kDeleteActions);
	EXPECT_EQ(ActionWndNames(fRig), (std::vector<std::string> {"arm"}));
	EXPECT_TRUE(fDoc->ActionRefPath("walk cycle").IsEmpty());
	EXPECT_TRUE(fDoc->ActionRefPath("smile").IsEmpty());
	EXPECT_FALSE(watcher->IsIgnored(walkPath.c_str()));
	EXPECT_FALSE(watcher->IsIgnored(smilePath.c_str()));
	EXPECT_EQ(Rows(), (std::vector<std::string> {"--- Mainline ---", "arm"}));
	EXPECT_EQ(fDoc->UndoPosition(), steps + 1);
	fDoc->Undo();
	EXPECT_EQ(ActionWndNames(Rig()), (std::vector<std::string> {"walk cycle", "smile", "arm"}));

	// Delete does nothing with the mainline row as the anchor.
	fPanel->SetDocument(fDoc.get());
	List()->SetSelItem(0, false, false);
	Send(ActionWnd::kDeleteActions);
	EXPECT_EQ(Rig()->CountActions(), 3);
}

TEST_F(ActionWndTest, AReferenceLayerRefusesToEnterItsOriginalsAction)
{
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* copy = owned.get();
	copy->SetName("rig copy");
	fDoc->AddLayer(std::move(owned));
	AddKeyedAction(copy, "walk cycle", {1, 6});
	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set(fRig->UUID());
	ref.layer = fRig;
	copy->SetLayerRefInfo(ref);
	fDoc->SetCurrentLayer(copy);
	OpenPanel();
	Select({"walk cycle"});
	Send(ActionWnd::kMakeActive);
	ASSERT_EQ(sActionWndAlerts.size(), 1u);
	EXPECT_EQ(sActionWndAlerts[0].message,
	    "You cannot edit the original layer's action inside a reference layer.");
	EXPECT_STREQ(copy->CurrentAction(), "");
	EXPECT_EQ(fDoc->CurrentFrame(), 10);
}

TEST_F(ActionWndTest, WithoutADocumentEveryCommandButtonIsOff)
{
	OpenPanel();
	fPanel->SetDocument(nullptr);
	for (int32_t i = 0; i < ActionView::kButtonCount; i++)
		EXPECT_FALSE(Button(i)->IsEnabled()) << i;
	EXPECT_EQ(List()->CountAllItems(), 0);
	Send(ActionWnd::kNewAction);
	Send(ActionWnd::kDeleteActions);
	EXPECT_TRUE(sActionWndDialogKinds.empty());
	EXPECT_FALSE(fPanel->CanExportSelection());
}

// ---- Action files ----

TEST_F(ActionWndTest, ImportStopsAtTheFirstBadFileAndLinksWhatItImported)
{
	ActionWndTempFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	OpenPanel();
	Select({"walk cycle", "smile"});
	ASSERT_TRUE(fPanel->ExportSelectedActions(folder.Path().c_str()));
	const std::string walk = (folder.Path() / "walk cycle.kovoaction").string();
	const std::string smile = (folder.Path() / "smile.kovoaction").string();
	const std::string bad = (folder.Path() / "bad.kovoaction").string();
	ASSERT_TRUE(fs::exists(walk));
	ASSERT_TRUE(fs::exists(smile));
	std::ofstream(bad) << "{ not an action";

	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* target = owned.get();
	target->SetName("target");
	fDoc->AddLayer(std::move(owned));
	fDoc->SetCurrentLayer(target);
	fPanel->SetDocument(fDoc.get());
	const int32_t steps = fDoc->UndoPosition();
	fPanel->ImportActionFiles({VD_String(walk.c_str()), VD_String(bad.c_str()), VD_String(smile.c_str())});
	EXPECT_EQ(ActionWndNames(target), (std::vector<std::string> {"walk cycle"}));
	ASSERT_EQ(sActionWndAlerts.size(), 1u);
	EXPECT_EQ(sActionWndAlerts[0].message, "Error Importing Action");
	EXPECT_FALSE(sActionWndAlerts[0].informative.empty());
	EXPECT_STREQ(fDoc->ActionRefPath("walk cycle").Buffer(), walk.c_str());
	EXPECT_TRUE(VD_FolderWatcher::Instance()->IsIgnored(walk.c_str()));
	EXPECT_EQ(target->ActionDuration("walk cycle"), fRig->ActionDuration("walk cycle"));
	EXPECT_STREQ(target->CurrentAction(), "");
	EXPECT_EQ(Rows(), (std::vector<std::string> {"--- Mainline ---", "walk cycle"}));

	// The same file again clashes: the Duplicate Action dialog names the second copy.
	sActionWndDialogAnswers.push_back({"walk again", "", true});
	VD_Message message(ActionWnd::kImportActionDocument);
	message.Set("path", walk.c_str());
	fPanel->HandleMessage(&message);
	ASSERT_EQ(sActionWndDialogKinds, (std::vector<std::string> {"duplicate"}));
	EXPECT_EQ(sActionWndProposed.back(), "walk cycle");
	EXPECT_EQ(ActionWndNames(target), (std::vector<std::string> {"walk cycle", "walk again"}));
	EXPECT_STREQ(fDoc->ActionRefPath("walk again").Buffer(), walk.c_str());

	// Convert to Relative takes the file in again and keeps the link.
	Select({"walk cycle"});
	fPanel->ConvertToRelative();
	EXPECT_TRUE(target->HasAction("walk cycle"));
	EXPECT_STREQ(fDoc->ActionRefPath("walk cycle").Buffer(), walk.c_str());
	EXPECT_TRUE(VD_FolderWatcher::Instance()->IsIgnored(walk.c_str()));

	// The import of the list was one undo step.
	fDoc->Undo();
	fDoc->Undo();
	EXPECT_EQ(fDoc->UndoPosition(), steps);
	EXPECT_EQ(fDoc->LayerByName("target")->CountActions(), 0);
}

TEST_F(ActionWndTest, ExportIntoAFolderNamesFilesSafelyAndNeverOverwrites)
{
	ActionWndTempFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	const fs::path& dir = folder.Path();
	std::ofstream(dir / "walk.kovoaction") << "kept";
	for (const char* name : {"walk", "walk ", "a/b", "   ", "../x"})
		AddKeyedAction(fRig, name, {1, 3});
	OpenPanel();
	Select({"walk", "walk ", "a/b", "   ", "../x"});
	ASSERT_TRUE(fPanel->ExportSelectedActions(dir.c_str()));
	for (const char* file : {"walk 2.kovoaction", "walk 3.kovoaction", "a_b.kovoaction",
	         "Action.kovoaction", ".._x.kovoaction"})
		EXPECT_TRUE(fs::is_regular_file(dir / file)) << file;
	std::ifstream kept(dir / "walk.kovoaction");
	std::string text;
	std::getline(kept, text);
	EXPECT_EQ(text, "kept");
	EXPECT_FALSE(fs::exists(dir.parent_path() / "x.kovoaction"));
	EXPECT_STREQ(ActionWnd::SafeActionFileName("..").Buffer(), "Action");
	EXPECT_STREQ(ActionWnd::SafeActionFileName(" <a>|b? ").Buffer(), "_a__b_");
}

TEST_F(ActionWndTest, TheContentFolderKeepsAnImportedLabelInsideItsActionsFolder)
{
	ActionWndTempFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	const fs::path content = folder.Path() / "content";
	fs::create_directories(content);
	VD_Path& contentFolder = KovoModelState::Instance().editableFilesDir;
	const VD_Path saved = contentFolder;
	contentFolder.Set(content.c_str());
	AddKeyedAction(fRig, "../x", {1, 3});
	OpenPanel();
	Select({"../x"});
	// The first button: the custom content folder.
	sActionWndAlertAnswers.push_back(0);
	const bool wrote = fPanel->ExportSelectedActions(nullptr);
	contentFolder = saved;
	EXPECT_TRUE(wrote);
	EXPECT_TRUE(fs::is_regular_file(content / "Actions" / ".._x.kovoaction"));
	EXPECT_FALSE(fs::exists(content / "x.kovoaction"));
	ASSERT_EQ(sActionWndAlerts.size(), 1u);
	EXPECT_EQ(sActionWndAlerts[0].kind, 2);

	// Cancel writes nothing and ends the export.
	sActionWndAlertAnswers.push_back(1);
	EXPECT_FALSE(fPanel->ExportSelectedActions(nullptr));
}

TEST_F(ActionWndTest, TheMainLayersRefreshRebuildsThePanelOverABoneLayerOnly)
{
	OpenPanel();
	AddKeyedAction(fRig, "jump", {1, 2});
	ActionWnd::FollowMainLayerRefresh(fPanel);
	EXPECT_TRUE(List()->ContainsItem("jump"));

	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* plain = owned.get();
	plain->SetName("plain");
	fDoc->AddLayer(std::move(owned));
	AddKeyedAction(plain, "a", {1});
	fDoc->SetCurrentLayer(plain);
	fPanel->SetDocument(fDoc.get());
	AddKeyedAction(plain, "b", {1});
	ActionWnd::FollowMainLayerRefresh(fPanel);
	EXPECT_FALSE(List()->ContainsItem("b"));
	// Another kind of panel, or none, is left alone.
	ActionWnd::FollowMainLayerRefresh(nullptr);
}

TEST_F(ActionWndTest, ConvertToRelativeKeepsAnActionWhoseFileNoLongerReads)
{
	ActionWndTempFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	const std::string gone = (folder.Path() / "gone.kovoaction").string();
	fDoc->AddActionRef(gone.c_str(), "walk cycle", fRig->UUID(), 0.0);
	OpenPanel();
	Select({"walk cycle"});
	fPanel->ConvertToRelative();
	EXPECT_TRUE(fRig->HasAction("walk cycle"));
	EXPECT_GT(fRig->ActionDuration("walk cycle"), 1);
	EXPECT_STREQ(fDoc->ActionRefPath("walk cycle").Buffer(), gone.c_str());
	ASSERT_EQ(sActionWndAlerts.size(), 1u);
	EXPECT_EQ(sActionWndAlerts[0].message, "Error Importing Action");

	// An unlinked action is left alone without a word.
	sActionWndAlerts.clear();
	Select({"smile"});
	fPanel->ConvertToRelative();
	EXPECT_TRUE(fRig->HasAction("smile"));
	EXPECT_TRUE(sActionWndAlerts.empty());
}

TEST_F(ActionWndTest, TheChoosersNameTheFilesToImportAndThePlaceToExportTo)
{
	ActionWndTempFolder folder;
	ASSERT_FALSE(folder.Path().empty());
	OpenPanel();
	Select({"smile"});
	ASSERT_TRUE(fPanel->ExportSelectedActions(folder.Path().c_str()));
	const std::string smile = (folder.Path() / "smile.kovoaction").string();
	const std::string chosen = (folder.Path() / "chosen.kovoaction").string();
	std::vector<vdp::ChooserRequest> asked;
	std::deque<std::string> answers = {smile, chosen};
	vdp::SetChooser([&](const vdp::ChooserRequest& request) {
		asked.push_back(request);
		std::optional<vdp::ChooserAnswer> answer;
		if (answers.empty())
			return answer;
		answer.emplace();
		answer->paths.push_back(answers.front());
		answers.pop_front();
		return answer;
	});

	// Import: the open chooser takes several files of the action kind.
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* target = owned.get();
	target->SetName("target");
	fDoc->AddLayer(std::move(owned));
	fDoc->SetCurrentLayer(target);
	fPanel->SetDocument(fDoc.get());
	Send(ActionWnd::kImport);
	EXPECT_EQ(ActionWndNames(target), (std::vector<std::string> {"smile"}));

	// Export to a chosen file: the save chooser proposes the action's safe name.
	fDoc->SetCurrentLayer(fRig);
	fPanel->SetDocument(fDoc.get());
	AddKeyedAction(fRig, "a/b", {1, 2});
	fPanel->SetDocument(fDoc.get());
	Select({"a/b"});
	sActionWndAlertAnswers.push_back(2);
	EXPECT_TRUE(fPanel->ExportSelectedActions(nullptr));
	vdp::SetChooser({});
	ASSERT_EQ(asked.size(), 2u);
	EXPECT_EQ(asked[0].kind, vdp::ChooserKind::kOpenMultiple);
	ASSERT_FALSE(asked[0].filters.empty());
	EXPECT_EQ(asked[0].filters[0].patterns, (std::vector<std::string> {"*.kovoaction"}));
	EXPECT_EQ(asked[1].kind, vdp::ChooserKind::kSave);
	// The chooser shows the name; the format adds the extension.
	EXPECT_EQ(asked[1].fileName, "a_b");
	EXPECT_TRUE(fs::is_regular_file(chosen));
}
