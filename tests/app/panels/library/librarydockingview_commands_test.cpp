// The Library panel's commands on the fake window system: which commands an item offers in the
// buttons, the "More:" menu and the context menu; drags; renames, copies and the Trash with the
// side files; custom thumbnails; conversion of older documents; saving a layer into the library;
// style document names; the panel's state file, split and audio preview timer.
#include "panels/library/librarydockingview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "library/database/kovolibraryindexer.h"
#include "library/database/kovosqlitedatabaseagent.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/libraryitem.h"
#include "panels/library/librarythumbnails.h"
#include "samplescene.h"
#include "test_picture.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_guibase/views/vd_splitview.h"
#include "vd_media/sounds/vd_audiomixer.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "mainwindow/alert_answers.h"

VD_String LibraryLayerFolderName(const char* layerName);
VD_Path LibraryStyleDocumentPath(const VD_Path& folder, const char* entered);

namespace {

namespace fs = std::filesystem;

// The bundled sample, small, its first layer current.
std::unique_ptr<KovoDoc> CommandsSample()
{
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetDimensions(96, 54);
	document->SetCurrentLayer(document->LayerByAbsoluteID(0));
	return document;
}

// Answers the text-entry alerts the code shows, in order: each is noted with the text it
// offered, then the given text is typed and OK (or Cancel for a null text) pressed.
class CommandsTextAnswers {
public:
	CommandsTextAnswers(vdp::FakeWindowSystem* fake, std::vector<const char*> texts)
	    : fState(std::make_shared<State>())
	{
		fState->fake = fake;
		fState->texts = std::move(texts);
		Arm(fState);
	}
	~CommandsTextAnswers() { fState->texts.clear(); }
	const std::vector<std::string>& Offered() const { return fState->offered; }
	const std::vector<std::string>& Warnings() const { return fState->warnings; }

private:
	struct State {
		vdp::FakeWindowSystem* fake = nullptr;
		std::vector<const char*> texts;
		size_t next = 0;
		int32_t waits = 0;
		std::vector<std::string> offered;
		std::vector<std::string> warnings;
	};

	static SmartAlertWnd* Running()
	{
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = VD_Wnd::FromHWND(native);
			if (window != nullptr && window->IsKindOf("SmartAlertWnd") && window->IsModalLoopRunning())
				return static_cast<SmartAlertWnd*>(window);
		}
		return nullptr;
	}
	static void Arm(const std::shared_ptr<State>& state)
	{
		state->fake->InjectEvent([state] {
			if (state->next >= state->texts.size())
				return;
			SmartAlertWnd* alert = Running();
			if (alert == nullptr) {
				if (++state->waits < 100000)
					Arm(state);
				return;
			}
			VD_Message event;
			if (alert->Layer()->TextField() == nullptr) {
				// A warning between the prompts: noted and confirmed.
				state->warnings.emplace_back(alert->Model()->fMessage.Buffer());
				VD_Button* ok = alert->Layer()->Button(0);
				ok->DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
				ok->DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
				Arm(state);
				return;
			}
			state->offered.emplace_back(alert->Model()->fText.Buffer());
			const char* text = state->texts[state->next++];
			VD_Button* button = alert->Layer()->Button(text != nullptr ? 0 : 1);
			if (text != nullptr)
				alert->Layer()->TextField()->SetValue(text, false, false);
			button->DispatchMouseDown(VD_Point(1, 1), 1, 0, &event);
			button->DispatchMouseUp(VD_Point(1, 1), 1, 0, &event);
			Arm(state);
		});
	}

	std::shared_ptr<State> fState;
};

class CommandsTestApp : public VD_App {
public:
	CommandsTestApp()
	    : VD_App("Kovo Library Commands Test")
	{
	}
};

// The panel with the browser's search mode, the Trash and the audio output in the test's hand.
class CommandsTestPanel : public LibraryDockingView {
public:
	CommandsTestPanel()
	    : LibraryDockingView(nullptr, nullptr)
	{
	}
	LibraryCommandState CommandState() const override
	{
		LibraryCommandState state = LibraryDockingView::CommandState();
		state.searching = searching;
		state.actionsSelected = actionsSelected;
		return state;
	}
	VD_AudioMixer* PreviewMixer() override { return mixer; }
	void SendToMainWindow(VD_Message* message) override
	{
		auto copy = std::make_unique<VD_Message>(*message);
		sent.push_back(std::move(copy));
	}
	int32_t ValidateDrop(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
	    void** item, bool* before, DragInfo* dragData) override
	{
		dropChecks++;
		return LibraryDockingView::ValidateDrop(table, point, keyState, parent, item, before, dragData);
	}
	bool TrashPath(const VD_Path& path) override
	{
		trashed.emplace_back(path.Buffer());
		if (trashFails)
			return false;
		return LibraryDockingView::TrashPath(path);
	}

	bool searching = false;
	bool actionsSelected = false;
	bool trashFails = false;
	int32_t dropChecks = 0;
	VD_AudioMixer* mixer = nullptr;
	std::vector<std::string> trashed;
	std::vector<std::unique_ptr<VD_Message>> sent;
};

class LibraryCommandsTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fFolder = fs::temp_directory_path()
		    / (std::string("librarycommands_test_") + std::to_string(::getpid()) + "_"
		        + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(fFolder);
		fs::create_directories(fFolder / "config");
		fs::create_directories(fFolder / "data");
		fs::create_directories(fFolder / "lib");
		for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
			const char* old = std::getenv(name);
			fOldEnvironment.emplace_back(name, old != nullptr ? std::string(old) : std::string("\x01"));
		}
		setenv("XDG_CONFIG_HOME", (fFolder / "config").string().c_str(), 1);
		setenv("XDG_DATA_HOME", (fFolder / "data").string().c_str(), 1);
		fApp = std::make_unique<CommandsTestApp>();
		fApp->GetPrefs().Set("Library_ConfirmMoveToTrash", "FALSE");
		fApp->GetPrefs().Set("Library_ConfirmConvertFormat", "FALSE");
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		InitImageFiles();
	}
	void TearDown() override
	{
		ClosePanel();
		fApp.reset();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		for (const auto& [name, value] : fOldEnvironment) {
			if (value == "\x01")
				unsetenv(name.c_str());
			else
				setenv(name.c_str(), value.c_str(), 1);
		}
		fs::remove_all(fFolder);
		WidgetFixture::TearDown();
	}
	CommandsTestPanel* OpenPanel()
	{
		fPanel = Add(new CommandsTestPanel(), 0, 0);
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
	LibraryContentView* Content() const { return fPanel->Content(); }
	std::string Path(const std::string& relative) const { return (fFolder / "lib" / relative).string(); }
	std::string Touch(const std::string& relative, const char* text = "x")
	{
		const fs::path path = fFolder / "lib" / relative;
		fs::create_directories(path.parent_path());
		std::ofstream(path) << text;
		return path.string();
	}
	std::string Folder(const std::string& relative)
	{
		const fs::path path = fFolder / "lib" / relative;
		fs::create_directories(path);
		return path.string();
	}
	// The library root, a location holding the items given as children.
	LibraryItem* Root()
	{
		if (fRoot2 == nullptr) {
			fRoot2 = new LibraryItem();
			fRoot2->path = (fFolder / "lib").string().c_str();
			fRoot2->kind = LIBKIND_LOCATION;
			fRoot2->EnsureChildren();
			Content()->FolderList().push_back(fRoot2);
		}
		return fRoot2;
	}
	LibraryItem* Item(const std::string& path, int32_t kind, LibraryItem* parent = nullptr)
	{
		auto item = std::make_unique<LibraryItem>();
		item->path = path.c_str();
		item->kind = kind;
		if (IsFolderLikeKind(kind))
			item->EnsureChildren();
		LibraryItem* raw = item.get();
		(parent != nullptr ? parent : Root())->AppendChild(std::move(item));
		return raw;
	}
	// Shows the item as the library table's only selected row.
	void Select(LibraryItem* item)
	{
		VD_Table* table = Content()->LibraryTable();
		table->ReloadData();
		std::vector<LibraryItem*> chain;
		for (LibraryItem* up = item->parent; up != nullptr; up = up->parent)
			chain.insert(chain.begin(), up);
		for (LibraryItem* up : chain)
			table->SetItemExpanded(up, true, false);
		table->SelectItem(item, false, false);
	}
	void SelectAlso(LibraryItem* item) { Content()->LibraryTable()->SelectItem(item, true, false); }
	std::vector<int32_t> Codes(const VD_Menu* menu) const
	{
		std::vector<int32_t> codes;
		for (int32_t i = 0; menu != nullptr && i < menu->CountItems(); i++)
			codes.push_back(menu->ItemMessage(i));
		return codes;
	}
	// Pumps until the panel's background tasks have ended.
	void WaitForTasks()
	{
		const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (fPanel->RunningTasks() > 0 && std::chrono::steady_clock::now() < end) {
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		ASSERT_EQ(fPanel->RunningTasks(), 0);
	}
	std::vector<std::string> TrashNames() const
	{
		std::vector<std::string> names;
		const fs::path files = fFolder / "data" / "Trash" / "files";
		if (fs::exists(files)) {
			for (const auto& entry : fs::directory_iterator(files))
				names.push_back(entry.path().filename().string());
		}
		std::sort(names.begin(), names.end());
		return names;
	}

	std::unique_ptr<VD_ResourceImages> fImages;
	fs::path fFolder;
	std::vector<std::pair<std::string, std::string>> fOldEnvironment;
	std::unique_ptr<CommandsTestApp> fApp;
	CommandsTestPanel* fPanel = nullptr;
	LibraryItem* fRoot2 = nullptr;
};

// #pragma mark - Availability

TEST_F(LibraryCommandsTest, TheItemDecidesTheButtonsAndMenus)
{
	OpenPanel();
	KovoDoc document;
	const std::string kovo = Touch("Dog.kovo");
	const std::string legacy = Touch("Old.zlto");
	const std::string picture = Touch("pic.png");
	Touch("_LibraryData/Custom_Thumbnails/thumbed.png");
	const std::string thumbed = Touch("thumbed.png");
	const std::string sound = Touch("s.wav");
	const std::string folder = Folder("props");

	enum : int32_t { kAdd = 1, kTrash = 2, kImport = 4, kNew = 8 };
	struct Case {
		const char* name;
		std::string path;
		int32_t kind;
		bool libraryTab;
		bool searching;
		bool document;
		bool readOnly;
		int32_t buttons;
		std::vector<int32_t> more;
		std::vector<int32_t> context;
	};
	const std::vector<Case> cases = {
	    {"document", kovo, LIBKIND_DOCUMENT, true, false, true, false, kAdd | kTrash | kImport | kNew,
	        {14013, 14014, 14044, 14027, 14017, 14016, 14012, 14010},
	        {14006, 14013, 14014, 14044, 14027, 14017, 14016}},
	    {"document without a current document", kovo, LIBKIND_DOCUMENT, true, false, false, false,
	        kTrash | kNew, {14013, 14014, 14044, 14027, 14017, 14016},
	        {14013, 14014, 14044, 14027, 14017, 14016}},
	    {"read-only document", kovo, LIBKIND_DOCUMENT, true, false, true, true, kAdd | kNew,
	        {14014, 14044}, {14006, 14014, 14044}},
	    {"document among search results", kovo, LIBKIND_DOCUMENT, true, true, true, false,
	        kAdd | kTrash, {14013, 14014, 14044, 14027, 14017, 14016},
	        {14006, 14013, 14014, 14044, 14027, 14017, 14016}},
	    {"older document", legacy, LIBKIND_LEGACY_DOCUMENT, true, false, true, false,
	        kAdd | kTrash | kImport | kNew,
	        {14013, 14014, 14044, 14027, 14017, 14016, 14012, 14010, 14045},
	        {14006, 14013, 14014, 14044, 14027, 14017, 14016, 14045}},
	    {"older document among search results", legacy, LIBKIND_LEGACY_DOCUMENT, true, true, true,
	        false, kAdd | kTrash, {14013, 14014, 14044, 14027, 14017, 14016},
	        {14006, 14013, 14014, 14044, 14027, 14017, 14016}},
	    {"picture", picture, LIBKIND_IMAGE, true, false, true, false, kAdd | kTrash | kImport | kNew,
	        {14027, 14015, 14017, 14016, 14012, 14010}, {14006, 14027, 14015, 14017, 14016}},
	    {"picture with a custom thumbnail", thumbed, LIBKIND_IMAGE, true, false, false, false,
	        kTrash | kNew, {14027, 14015, 14017, 14018, 14016}, {14027, 14015, 14017, 14018, 14016}},
	    {"sound", sound, LIBKIND_AUDIO, true, false, true, false, kAdd | kTrash | kImport | kNew,
	        {14027, 14015, 14017, 14016, 14012, 14010}, {14006, 14027, 14015, 14017, 14016}},
	    {"folder", folder, LIBKIND_FOLDER, true, false, true, false, kTrash | kImport | kNew,
	        {14027, 14012, 14010}, {14027, 14009, 14012, 14010, 14007}},
	    {"folder among search results", folder, LIBKIND_FOLDER, true, true, true, false, kTrash,
	        {14027}, {14027}},
	    {"folder without a current document", folder, LIBKIND_FOLDER, true, false, false, false,
	        kTrash | kNew, {14027}, {14027, 14007}},
	    {"missing file", Path("gone.png"), LIBKIND_IMAGE, true, false, true, false,
	        kTrash | kImport | kNew, {14012, 14010}, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fPanel->searching = c.searching;
		fPanel->SetCurrentDocument(c.document ? &document : nullptr);
		LibraryItem* item = Item(c.path, c.kind);
		item->readOnly = c.readOnly;
		Select(item);
		ASSERT_EQ(fPanel->CurrentItem(), item);
		fPanel->UpdateCommands();
		const int32_t buttons = (fPanel->AddButton()->IsEnabled() ? kAdd : 0)
		    | (fPanel->TrashButton()->IsEnabled() ? kTrash : 0)
		    | (fPanel->ImportButton()->IsEnabled() ? kImport : 0)
		    | (fPanel->NewFolderButton()->IsEnabled() ? kNew : 0);
		EXPECT_EQ(buttons, c.buttons);
		EXPECT_EQ(Codes(fPanel->ActionsPopup()->Menu()), c.more);
		EXPECT_EQ(fPanel->ActionsPopup()->IsEnabled(), !c.more.empty());
		EXPECT_EQ(Codes(fPanel->ItemMenu(item)), c.context);
		if (c.context.empty()) {
			EXPECT_EQ(fPanel->ItemMenu(item), nullptr);
		}
	}
	fPanel->SetCurrentDocument(nullptr);
}

TEST_F(LibraryCommandsTest, TheOpenDocumentTabOffersOnlyTheTemplateAndExporter)
{
	OpenPanel();
	KovoDoc document;
	fPanel->SetCurrentDocument(&document);
	const std::string kovo = Touch("Open.kovo");
	auto* entry = new LibraryItem();
	entry->path = kovo.c_str();
	entry->kind = LIBKIND_OPEN_DOCUMENT;
	entry->readOnly = true;
	entry->EnsureChildren();
	auto asset = std::make_unique<LibraryItem>();
	asset->path = Touch("asset.png").c_str();
	asset->kind = LIBKIND_IMAGE;
	LibraryItem* picture = asset.get();
	entry->AppendChild(std::move(asset));
	Content()->OpenDocuments().push_back(entry);
	Content()->Tabs()->SelectTab(1);
	VD_Table* table = Content()->DocumentsTable();
	table->ReloadData();
	table->SelectItem(entry, false, false);
	fPanel->UpdateCommands();
	EXPECT_FALSE(fPanel->AddButton()->IsEnabled());
	EXPECT_FALSE(fPanel->TrashButton()->IsEnabled());
	EXPECT_FALSE(fPanel->ImportButton()->IsEnabled());
	EXPECT_FALSE(fPanel->NewFolderButton()->IsEnabled());
	EXPECT_EQ(Codes(fPanel->ActionsPopup()->Menu()), (std::vector<int32_t> {14014, 14044}));

	// An asset of the document is added, never duplicated or given a thumbnail.
	table->SetItemExpanded(entry, true, false);
	table->SelectItem(picture, false, false);
	fPanel->UpdateCommands();
	EXPECT_TRUE(fPanel->AddButton()->IsEnabled());
	EXPECT_TRUE(Codes(fPanel->ActionsPopup()->Menu()).empty());
	EXPECT_EQ(Codes(fPanel->ItemMenu(picture)), (std::vector<int32_t> {14006}));
	fPanel->SetCurrentDocument(nullptr);
}

TEST_F(LibraryCommandsTest, WithoutARowEveryCommandIsOff)
{
	OpenPanel();
	KovoDoc document;
	fPanel->SetCurrentDocument(&document);
	Content()->LibraryTable()->ReloadData();
	fPanel->UpdateCommands();
	EXPECT_EQ(fPanel->CurrentItem(), nullptr);
	for (VD_Button* button : {fPanel->AddButton(), fPanel->TrashButton(), fPanel->ImportButton(),
	         fPanel->NewFolderButton()})
		EXPECT_FALSE(button->IsEnabled());
	EXPECT_EQ(fPanel->ActionsPopup()->Menu()->CountItems(), 0);
	EXPECT_FALSE(fPanel->ActionsPopup()->IsEnabled());

	// A document-changed notification without a document turns the add and import buttons off.
	LibraryItem* picture = Item(Touch("p.png"), LIBKIND_IMAGE);
	Select(picture);
	fPanel->UpdateCommands();
	EXPECT_TRUE(fPanel->AddButton()->IsEnabled());
	VD_Message changed(LibraryDockingView::kCurrentDocumentNotification);
	fPanel->HandleMessage(&changed);
	EXPECT_EQ(fPanel->CurrentDocument(), nullptr);
	EXPECT_FALSE(fPanel->AddButton()->IsEnabled());
	EXPECT_FALSE(fPanel->ImportButton()->IsEnabled());
}

// #pragma mark - Drag

TEST_F(LibraryCommandsTest, FilesAreDraggedAsPathsAndNoDropMovesAnything)
{
	OpenPanel();
	KovoDoc document;
	fPanel->SetCurrentDocument(&document);
	LibraryItem* folder = Item(Folder("Props"), LIBKIND_FOLDER);
	LibraryItem* inner = Item(Folder("Props/Inner"), LIBKIND_FOLDER, folder);
	LibraryItem* picture = Item(Touch("Props/p.png"), LIBKIND_IMAGE, folder);
	VD_Table* table = Content()->LibraryTable();

	// Folders alone do not start a drag.
	Select(folder);
	SelectAlso(inner);
	DragInfo* made = nullptr;
	VD_ArrayList none;
	EXPECT_FALSE(fPanel->MakeDragData(table, VD_Point(0, 0), 0, none, &made));
	EXPECT_EQ(made, nullptr);
	EXPECT_TRUE(fPanel->DraggedItems().empty());

	Select(picture);
	SelectAlso(folder);
	ASSERT_TRUE(fPanel->MakeDragData(table, VD_Point(0, 0), 0, none, &made));
	std::unique_ptr<DragInfo> info(made);
	EXPECT_EQ(info->kind, DragInfo::kFilePaths);
	ASSERT_EQ(info->CountItems(), 1);
	EXPECT_STREQ(info->TextAt(0)->Buffer(), picture->path.Buffer());
	EXPECT_EQ(info->LengthAt(0), static_cast<size_t>(picture->path.Length() + 1));
	EXPECT_NE(info->dragImage, nullptr);

	// No drop target takes the drag: not the item's own folder, not a folder it is in.
	EXPECT_FALSE(fPanel->IsValidDropTarget(picture));
	void* parent = nullptr;
	void* row = inner;
	bool before = false;
	EXPECT_EQ(fPanel->ValidateDrop(table, VD_Point(0, 0), 0, &parent, &row, &before, info.get()), 0);
	EXPECT_FALSE(fPanel->AcceptDrop(table, VD_Point(0, 0), 0, folder, inner, false, info.get()));
	EXPECT_TRUE(fs::exists(Path("Props/p.png")));
	EXPECT_EQ(fPanel->DropRow(), -1);
	fPanel->DragEnded(table, VD_Point(0, 0), info.get(), 0);
	EXPECT_TRUE(fPanel->DraggedItems().empty());

	fPanel->SetCurrentDocument(nullptr);
}

// #pragma mark - Files

TEST_F(LibraryCommandsTest, FileDragsFromOutsideReachTheLibraryTableWhileThePanelIsAttached)
{
	OpenPanel();
	const std::string picture = Touch("outside.png");
	Item(Touch("shown.png"), LIBKIND_IMAGE);
	VD_Table* table = Content()->LibraryTable();
	table->ReloadData();
	Pump();
	const VD_Rect frame = table->ViewToWindow(table->LocalBounds());
	const VD_Point at((frame.left + frame.right) / 2, frame.top + 60);
	ASSERT_LT(at.y, kHeight);
	ASSERT_LT(at.y, frame.bottom);

	fFake->InjectFileDrop(fNative, {picture}, at.x, at.y);
	Pump();
	EXPECT_GT(fPanel->dropChecks, 0) << "the table was asked about the drag";
	EXPECT_TRUE(fs::exists(picture)) << "and took nothing";
	EXPECT_EQ(Root()->Children()->size(), 1u);

	// Detached, the window no longer hands it drags.
	CommandsTestPanel* panel = fPanel;
	fRoot->RemoveChild(panel);
	fPanel = nullptr;
	const int32_t checks = panel->dropChecks;
	fFake->InjectFileDrop(fNative, {picture}, at.x, at.y);
	Pump();
	EXPECT_EQ(panel->dropChecks, checks);
	delete panel;
}

TEST_F(LibraryCommandsTest, ThePanelFillsWithTheWindowColourFloatingAndTheOutlineColourDocked)
{
	const VD_Point corner(3, kHeight - 3);
	OpenPanel();
	fPanel->SetSize(kWidth, kHeight);
	Pump();
	DrawAll();
	EXPECT_TRUE(NearColor(PixelAt(corner.x, corner.y), VD_ThemeColors::WindowBackground, 0))
	    << Describe(PixelAt(corner.x, corner.y));
	ClosePanel();

	auto* docked = new CommandsTestPanel();
	docked->Dock(fLayer, 0);
	docked->MoveTo(0, 0);
	docked->SetSize(kWidth, kHeight);
	Pump();
	DrawAll();
	EXPECT_TRUE(NearColor(PixelAt(corner.x, corner.y), VD_ThemeColors::WidgetOutline, 0))
	    << Describe(PixelAt(corner.x, corner.y));
	docked->Close();
}

TEST_F(LibraryCommandsTest, EveryRowShowsItsOwnPicture)
{
	OpenPanel();
	auto picture = [&](const std::string& name, uint32_t pixel) {
		VD_BaseImage image;
		EXPECT_EQ(image.Allocate(8, 8, 32), 0);
		for (int32_t y = 0; y < 8; y++) {
			auto* row = reinterpret_cast<uint32_t*>(image.RowAddress(y));
			for (int32_t x = 0; x < 8; x++)
				row[x] = pixel;
		}
		const std::string path = Path(name);
		EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);
		return path;
	};
	auto centre = [](const VD_PixelBuffer* buffer) -> uint32_t {
		if (buffer == nullptr || buffer->data == nullptr || buffer->width <= 0)
			return 0;
		const uint8_t* row = buffer->data + static_cast<size_t>(buffer->rowBytes) * (buffer->height / 2);
		uint32_t value = 0;
		std::memcpy(&value, row + 4 * (buffer->width / 2), 4);
		return value;
	};
	LibraryItem* red = Item(picture("a_red.png", 0xFFFF0000u), LIBKIND_IMAGE);
	LibraryItem* blue = Item(picture("b_blue.png", 0xFF0000FFu), LIBKIND_IMAGE);
	Item(Folder("c_folder"), LIBKIND_FOLDER);
	std::vector<uint32_t> expected;
	for (LibraryItem* item : {red, blue}) {
		VD_BaseImage icon;
		fPanel->RenderItemIcon(LibraryContentView::RowThumbnailSize(), item, icon);
		expected.push_back(centre(icon.Buffer()));
	}
	ASSERT_NE(expected[0], expected[1]);

	VD_Table* table = Content()->LibraryTable();
	table->ReloadData();
	table->SetItemExpanded(Root(), true, false);
	Pump();
	DrawAll();
	VD_TableColumn* column = table->ColumnByID("Name");
	ASSERT_NE(column, nullptr);
	std::vector<uint32_t> shown;
	for (int32_t i = 0; i < table->CountRowViews(); i++) {
		auto* cell = dynamic_cast<VD_StaticPicture*>(column->CellViewAt(i));
		if (cell != nullptr)
			shown.push_back(centre(cell->Image()));
	}
	ASSERT_GE(shown.size(), 4u);
	for (uint32_t pixel : expected)
		EXPECT_NE(std::find(shown.begin(), shown.end(), pixel), shown.end())
		    << std::hex << pixel << " is shown by no row";
}

TEST_F(LibraryCommandsTest, ARenameTakesTheSideFilesAndAFolderOfTheSameName)
{
	OpenPanel();
	LibraryItem* dogFolder = Item(Folder("Dog"), LIBKIND_FOLDER);
	LibraryItem* dog = Item(Touch("Dog/Dog.kovo"), LIBKIND_DOCUMENT, dogFolder);
	Touch("Dog/_LibraryData/Custom_Thumbnails/Dog.png", "custom");
	Touch("Dog/_LibraryData/Dog.png", "data");
	Touch("Dog/Dog.xmp", "meta");
	VD_Path target(Path("Dog/Cat.kovo").c_str());
	ASSERT_TRUE(fPanel->RenameItem(dog, target));
	EXPECT_FALSE(fs::exists(Path("Dog")));
	EXPECT_TRUE(fs::exists(Path("Cat/Cat.kovo")));
	EXPECT_TRUE(fs::exists(Path("Cat/_LibraryData/Custom_Thumbnails/Cat.png")));
	EXPECT_TRUE(fs::exists(Path("Cat/_LibraryData/Cat.png")));
	EXPECT_TRUE(fs::exists(Path("Cat/Cat.xmp")));
	EXPECT_STREQ(dog->path.Buffer(), Path("Cat/Cat.kovo").c_str());
	EXPECT_STREQ(dogFolder->path.Buffer(), Path("Cat").c_str());

	// The folder keeps its name unless it matches exactly.
	LibraryItem* lower = Item(Folder("dog"), LIBKIND_FOLDER);
	LibraryItem* inLower = Item(Touch("dog/Dog.kovo"), LIBKIND_DOCUMENT, lower);
	ASSERT_TRUE(fPanel->RenameItem(inLower, VD_Path(Path("dog/Cat.kovo").c_str())));
	EXPECT_TRUE(fs::exists(Path("dog/Cat.kovo")));
	EXPECT_STREQ(lower->path.Buffer(), Path("dog").c_str());

	// Never over an existing file; missing side files are no failure.
	LibraryItem* a = Item(Touch("a.png"), LIBKIND_IMAGE);
	Touch("b.png");
	EXPECT_FALSE(fPanel->RenameItem(a, VD_Path(Path("b.png").c_str())));
	EXPECT_STREQ(a->path.Buffer(), Path("a.png").c_str());
}

TEST_F(LibraryCommandsTest, DuplicatesTakeTheNextFreeCopyNameWithTheirSideFiles)
{
	OpenPanel();
	LibraryItem* tree = Item(Touch("Tree.PNG", "tree"), LIBKIND_IMAGE);
	Touch("_LibraryData/Custom_Thumbnails/Tree.png", "custom");
	Touch("Tree.xmp", "meta");
	Select(tree);
	fPanel->DuplicateItems();
	EXPECT_TRUE(fs::exists(Path("Tree Copy.png")));
	EXPECT_TRUE(fs::exists(Path("_LibraryData/Custom_Thumbnails/Tree Copy.png")));
	EXPECT_TRUE(fs::exists(Path("Tree Copy.xmp")));
	// The duplicate's folder is scanned again, which folds its rows: the row is chosen anew.
	Select(tree);
	fPanel->DuplicateItems();
	EXPECT_TRUE(fs::exists(Path("Tree Copy 2.png")));

	// A folder of the copy's name counts as taken.
	LibraryItem* bush = Item(Touch("Bush.png"), LIBKIND_IMAGE);
	Folder("Bush Copy.png");
	Select(bush);
	fPanel->DuplicateItems();
	EXPECT_TRUE(fs::is_directory(Path("Bush Copy.png")));
	EXPECT_TRUE(fs::is_regular_file(Path("Bush Copy 2.png")));

	// Folders and items of other tabs are not duplicated.
	LibraryItem* folder = Item(Folder("f"), LIBKIND_FOLDER);
	Select(folder);
	fPanel->DuplicateItems();
	EXPECT_FALSE(fs::exists(Path("f Copy.")));
}

TEST_F(LibraryCommandsTest, TrashedItemsGoWithTheirThumbnailsAndIndexRows)
{
	KovoSQLiteDatabaseAgent::SetPrefsFolderFunction([] { return BString(getenv("XDG_CONFIG_HOME")); });
	OpenPanel();
	const std::string quoted = Touch("it's.png", "pic");
	Touch("_LibraryData/it's.png", "data");
	Touch("_LibraryData/Custom_Thumbnails/it's.png", "custom");
	Touch("it's.xmp", "meta");
	LibraryItem* picture = Item(quoted, LIBKIND_IMAGE);
	// The rows are the indexer's, keyed as it keys them.
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::seconds(10)));
	gStopIndexing.store(false);
	KovoLibraryIndexerThreadFactory factory;
	ASSERT_NE(factory.NewThreadForFolder(BPath((fFolder / "lib").string().c_str()), 0), nullptr);
	ASSERT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(20)));
	KovoSQLiteDatabaseAgent agent;
	ASSERT_NE(KovoSQLiteDatabaseAgent::ProcessConnection(), nullptr);
	TGSQLiteDatabaseAgent::FieldValuePair key;
	key.field = "uri";
	key.value = TGSQLiteDatabaseValue::Text(("file://" + quoted).c_str());
	bool exists = false;
	ASSERT_EQ(agent.ResourceExists(key, exists), 0);
	ASSERT_TRUE(exists);

	Select(picture);
	fPanel->MoveItemsToRecycleBin();
	EXPECT_FALSE(fs::exists(quoted));
	EXPECT_FALSE(fs::exists(Path("_LibraryData/it's.png")));
	EXPECT_FALSE(fs::exists(Path("_LibraryData/Custom_Thumbnails/it's.png")));
	EXPECT_TRUE(fs::exists(Path("it's.xmp"))) << "the metadata side file stays";
	EXPECT_EQ(TrashNames().size(), 3u);
	EXPECT_TRUE(fs::exists(fFolder / "data" / "Trash" / "info" / "it's.png.trashinfo"));
	EXPECT_EQ(Root()->Children()->size(), 0u);
	ASSERT_EQ(agent.ResourceExists(key, exists), 0);
	EXPECT_FALSE(exists) << "gone without a commit of the test's own";
	// The trash left no queue held: the indexer goes on and stops when asked.
	ASSERT_NE(factory.NewThreadForFolder(BPath((fFolder / "lib").string().c_str()), 1), nullptr);
	EXPECT_TRUE(KovoLibraryIndexerThreadFactory::WaitUntilIdle(std::chrono::seconds(20)));
	EXPECT_TRUE(KovoLibraryIndexerThreadFactory::Shutdown(std::chrono::seconds(10)));

	// A folder selected with a file inside it: only the folder goes.
	LibraryItem* folder = Item(Folder("Props"), LIBKIND_FOLDER);
	LibraryItem* inside = Item(Touch("Props/in.png"), LIBKIND_IMAGE, folder);
	Select(folder);
	SelectAlso(inside);
	fPanel->trashed.clear();
	fPanel->MoveItemsToRecycleBin();
	EXPECT_EQ(fPanel->trashed, std::vector<std::string> {Path("Props")});
	EXPECT_FALSE(fs::exists(Path("Props")));
	EXPECT_TRUE(fs::exists(fFolder / "data" / "Trash" / "files" / "Props" / "in.png"));
}

TEST_F(LibraryCommandsTest, TrashingAFolderDropsItsWatchesAndThoseInsideIt)
{
	OpenPanel();
	const std::string props = Folder("props");
	const std::string inner = Folder("props/inner");
	const std::string other = Folder("other");
	LibraryItem* folder = Item(props, LIBKIND_FOLDER);
	LibraryItem* kept = Item(other, LIBKIND_FOLDER);
	const int32_t foldersBefore = VD_FolderWatcher::Instance()->CountFolders();
	// Scans of the folders, the one inside included, register their watches.
	auto merge = [&](LibraryItem* target, const std::string& child) {
		std::unique_ptr<LibraryItem> result = target->CopyWithoutChildren();
		result->EnsureChildren();
		if (!child.empty()) {
			auto item = std::make_unique<LibraryItem>();
			item->path = child.c_str();
			item->kind = LIBKIND_FOLDER;
			item->EnsureChildren();
			result->AppendChild(std::move(item));
		}
		ASSERT_TRUE(Content()->MergeScanResult(result.get(), Content()->FolderList()));
	};
	merge(folder, inner);
	ASSERT_TRUE(folder->HasChildren() && folder->Children()->size() == 1u);
	merge((*folder->Children())[0], "");
	merge(kept, "");
	const std::set<std::string>& watched = Content()->WatchedFolders();
	ASSERT_EQ(watched.count(props), 1u);
	ASSERT_EQ(watched.count(inner), 1u);
	ASSERT_EQ(VD_FolderWatcher::Instance()->CountFolders(), foldersBefore + 3);

	Select(folder);
	fPanel->MoveItemsToRecycleBin();
	EXPECT_FALSE(fs::exists(props));
	EXPECT_EQ(watched.count(props), 0u);
	EXPECT_EQ(watched.count(inner), 0u);
	EXPECT_EQ(watched.count(other), 1u) << "a folder beside it keeps its watch";
	EXPECT_EQ(VD_FolderWatcher::Instance()->CountFolders(), foldersBefore + 1);
}

TEST_F(LibraryCommandsTest, DeleteRemainingItemsDeletesTheRestWithoutAsking)
{
	OpenPanel();
	LibraryItem* one = Item(Touch("one.png"), LIBKIND_IMAGE);
	LibraryItem* two = Item(Touch("two.png"), LIBKIND_IMAGE);
	Touch("_LibraryData/two.png");
	LibraryItem* full = Item(Folder("full"), LIBKIND_FOLDER);
	Touch("full/keep.png");
	fPanel->trashFails = true;
	Select(one);
	SelectAlso(two);
	SelectAlso(full);
	AlertAnswers answers(fFake);
	answers.Press(1, true); // Delete, and the rest too
	answers.Press(0);       // the folder that is not empty cannot be removed
	fPanel->MoveItemsToRecycleBin();
	ASSERT_EQ(answers.Seen().size(), 2u);
	EXPECT_EQ(answers.Seen()[0].checkBox, "Delete remaining items");
	EXPECT_NE(answers.Seen()[1].message.find("could not be removed"), std::string::npos);
	// Only the first item tried the Trash.
	EXPECT_EQ(fPanel->trashed.size(), 1u);
	EXPECT_FALSE(fs::exists(Path("one.png")));
	EXPECT_FALSE(fs::exists(Path("two.png")));
	EXPECT_FALSE(fs::exists(Path("_LibraryData/two.png")));
	EXPECT_TRUE(fs::exists(Path("full/keep.png")));
	ASSERT_EQ(Root()->Children()->size(), 1u);
	EXPECT_EQ(Root()->Children()->front(), full);
}

TEST_F(LibraryCommandsTest, TheConfirmationAsksOnceAndCanBeTurnedOff)
{
	OpenPanel();
	fApp->GetPrefs().Remove("Library_ConfirmMoveToTrash");
	LibraryItem* one = Item(Touch("one.png"), LIBKIND_IMAGE);
	Select(one);
	AlertAnswers answers(fFake);
	answers.Press(0); // Cancel
	fPanel->MoveItemsToRecycleBin();
	EXPECT_TRUE(fs::exists(Path("one.png")));
	EXPECT_FALSE(fApp->GetPrefs().HasKey("Library_ConfirmMoveToTrash"));
	answers.Press(1, true); // Move, and do not ask again
	fPanel->MoveItemsToRecycleBin();
	EXPECT_FALSE(fs::exists(Path("one.png")));
	EXPECT_EQ(fApp->GetPrefs().GetString("Library_ConfirmMoveToTrash"), VD_String("FALSE"));
	ASSERT_EQ(answers.Seen().size(), 2u);
	EXPECT_EQ(answers.Seen()[0].message, "Confirm: Move the selection to the Recycle Bin?");
}

TEST_F(LibraryCommandsTest, ACustomThumbnailIsStoredWithin128AndRemoved)
{
	OpenPanel();
	LibraryItem* picture = Item(Touch("wide.png"), LIBKIND_IMAGE);
	const std::string chosen = (fFolder / "chosen.png").string();
	{
		VD_BaseImage big;
		ASSERT_EQ(big.Allocate(1024, 512, 32), 0);
		big.Fill(rgb_color {10, 200, 30, 255});
		ASSERT_EQ(SaveImageFile(chosen.c_str(), &big), 0);
	}
	Select(picture);
	VD_Message message(LibraryDockingView::kSetThumbnail);
	message.Set("path", chosen.c_str());
	fPanel->HandleMessage(&message);
	const std::string stored = Path("_LibraryData/Custom_Thumbnails/wide.png");
	VD_BaseImage read;
	ASSERT_EQ(LoadImageFile(stored.c_str(), &read, 0, false, nullptr, false), 0);
	EXPECT_EQ(read.Width(), 128);
	EXPECT_EQ(read.Height(), 64);
	fPanel->UpdateCommands();
	EXPECT_GE(fPanel->ActionsPopup()->Menu()->FindItemIndex(LibraryDockingView::kRemoveThumbnail), 0);

	VD_Message remove(LibraryDockingView::kRemoveThumbnail);
	fPanel->HandleMessage(&remove);
	EXPECT_FALSE(fs::exists(stored));
	EXPECT_LT(fPanel->ActionsPopup()->Menu()->FindItemIndex(LibraryDockingView::kRemoveThumbnail), 0);
}

TEST_F(LibraryCommandsTest, ANewFolderTakesASafeNameBesideTheCurrentItem)
{
	OpenPanel();
	LibraryItem* picture = Item(Touch("p.png"), LIBKIND_IMAGE);
	Folder("taken");
	Select(picture);
	{
		// Blank names beep and ask again with the default; a taken one warns and asks again.
		CommandsTextAnswers answers(fFake, {"   ", "taken", "a:b"});
		fPanel->NewFolder(nullptr);
		EXPECT_EQ(answers.Offered(),
		    (std::vector<std::string> {"New Folder", "New Folder", "New Folder"}));
		EXPECT_EQ(answers.Warnings(),
		    std::vector<std::string> {"A folder already exists with that name."});
	}
	EXPECT_TRUE(fs::is_directory(Path("a_b")));
	EXPECT_TRUE(Root()->refreshing) << "the current item's folder is scanned again";

	// Cancel makes nothing; nor does the command among search results.
	{
		CommandsTextAnswers answers(fFake, {nullptr});
		fPanel->NewFolder(nullptr);
	}
	fPanel->searching = true;
	{
		CommandsTextAnswers answers(fFake, {"never"});
		fPanel->NewFolder(nullptr);
		EXPECT_TRUE(answers.Offered().empty());
	}
	EXPECT_FALSE(fs::exists(Path("never")));
}

TEST_F(LibraryCommandsTest, FilesGoToTheDocumentAndDocumentsToTheExporter)
{
	OpenPanel();
	KovoDoc document;
	fPanel->SetCurrentDocument(&document);
	LibraryItem* picture = Item(Touch("p.png"), LIBKIND_IMAGE);
	LibraryItem* folder = Item(Folder("f"), LIBKIND_FOLDER);
	LibraryItem* first = Item(Touch("a.kovo"), LIBKIND_DOCUMENT);
	LibraryItem* second = Item(Touch("b.kovo"), LIBKIND_DOCUMENT);

	// One picture and one folder: only the picture is added.
	Select(picture);
	SelectAlso(folder);
	VD_Message add(LibraryDockingView::kAddButton);
	fPanel->HandleMessage(&add);
	ASSERT_EQ(fPanel->sent.size(), 1u);
	EXPECT_EQ(fPanel->sent[0]->fWhat, 1010);
	EXPECT_EQ(fPanel->sent[0]->GetString("paths1"), picture->path);
	EXPECT_FALSE(fPanel->sent[0]->HasKey("paths2"));

	// Two documents and a folder go to the exporter as two numbered paths.
	fPanel->sent.clear();
	Select(first);
	SelectAlso(folder);
	SelectAlso(second);
	VD_Message exporter(LibraryDockingView::kSendToExporter);
	fPanel->HandleMessage(&exporter);
	ASSERT_EQ(fPanel->sent.size(), 1u);
	EXPECT_EQ(fPanel->sent[0]->fWhat, 3159);
	const VD_Message* paths = fPanel->sent[0]->GetMessage("path");
	ASSERT_NE(paths, nullptr);
	EXPECT_EQ(paths->CountKeys(), 2);
	EXPECT_TRUE(paths->HasKey("1"));
	EXPECT_TRUE(paths->HasKey("2"));
	VD_Message batch(LibraryDockingView::kSendToBatchExporter);
	Select(folder);
	fPanel->HandleMessage(&batch);
	EXPECT_EQ(fPanel->sent.size(), 1u) << "nothing to export, nothing sent";

	// A double click on a file adds it; on a folder (which it opens) it adds nothing.
	fPanel->sent.clear();
	Select(picture);
	fPanel->SelectionDidChange(Content()->LibraryTable(), true);
	EXPECT_EQ(fPanel->sent.size(), 1u);
	Select(folder);
	fPanel->SelectionDidChange(Content()->LibraryTable(), true);
	EXPECT_EQ(fPanel->sent.size(), 1u);
	fPanel->SetCurrentDocument(nullptr);
}

// #pragma mark - Documents

TEST_F(LibraryCommandsTest, AnOlderDocumentIsConvertedBesideItAndTheOldOneTrashed)
{
	OpenPanel();
	std::unique_ptr<KovoDoc> sample = BuildSampleScene();
	sample->SetDimensions(96, 54);
	for (const char* name : {"Old.zlto", "Taken.zlto", "My.Scene.zlto"})
		ASSERT_EQ(sample->SaveToFile(Path(name).c_str(), 21, "fixture", false, nullptr, 56, false), 0);
	Touch("Taken.kovo", "already here");
	Touch("_LibraryData/Taken.png", "data");
	Touch("Taken.xmp", "meta");
	LibraryItem* old = Item(Path("Old.zlto"), LIBKIND_LEGACY_DOCUMENT);
	LibraryItem* taken = Item(Path("Taken.zlto"), LIBKIND_LEGACY_DOCUMENT);
	LibraryItem* dotted = Item(Path("My.Scene.zlto"), LIBKIND_LEGACY_DOCUMENT);

	// Cancel converts nothing.
	fApp->GetPrefs().Remove("Library_ConfirmConvertFormat");
	Select(old);
	{
		AlertAnswers answers(fFake);
		answers.Press(0);
		fPanel->ConvertToCurrentFormat();
		EXPECT_EQ(fPanel->RunningTasks(), 0);
		EXPECT_FALSE(fs::exists(Path("Old.kovo")));
		EXPECT_FALSE(fApp->GetPrefs().HasKey("Library_ConfirmConvertFormat"));
	}
	fApp->GetPrefs().Set("Library_ConfirmConvertFormat", "FALSE");

	SelectAlso(taken);
	SelectAlso(dotted);
	fPanel->ConvertToCurrentFormat();
	WaitForTasks();
	EXPECT_TRUE(fs::exists(Path("Old.kovo")));
	EXPECT_FALSE(fs::exists(Path("Old.zlto")));
	EXPECT_STREQ(old->path.Buffer(), Path("Old.kovo").c_str());
	EXPECT_NE(old->kind, LIBKIND_LEGACY_DOCUMENT);
	EXPECT_TRUE(fs::exists(Path("Taken_1.kovo")));
	EXPECT_STREQ(taken->path.Buffer(), Path("Taken_1.kovo").c_str());
	EXPECT_TRUE(fs::exists(Path("My.Scene.kovo")));
	EXPECT_STREQ(dotted->path.Buffer(), Path("My.Scene.kovo").c_str());
	std::vector<std::string> trash = TrashNames();
	EXPECT_EQ(trash, (std::vector<std::string> {"My.Scene.zlto", "Old.zlto", "Taken.zlto"}));
	// The side files of Taken follow the new base name Taken_1 only where they belonged to it:
	// the ones of Taken.kovo stay.
	EXPECT_TRUE(fs::exists(Path("Taken.kovo")));
}

TEST_F(LibraryCommandsTest, SideFilesFollowAConvertedDocumentToItsNumberedName)
{
	OpenPanel();
	std::unique_ptr<KovoDoc> sample = BuildSampleScene();
	sample->SetDimensions(96, 54);
	ASSERT_EQ(sample->SaveToFile(Path("Old.zlto").c_str(), 21, "fixture", false, nullptr, 56, false), 0);
	Touch("Old.kovo", "already here");
	Touch("_LibraryData/Custom_Thumbnails/Old.png", "custom");
	Touch("Old.xmp", "meta");
	LibraryItem* old = Item(Path("Old.zlto"), LIBKIND_LEGACY_DOCUMENT);
	Select(old);
	fPanel->ConvertToCurrentFormat();
	WaitForTasks();
	EXPECT_STREQ(old->path.Buffer(), Path("Old_1.kovo").c_str());
	EXPECT_TRUE(fs::exists(Path("_LibraryData/Custom_Thumbnails/Old_1.png")));
	EXPECT_TRUE(fs::exists(Path("Old_1.xmp")));
	EXPECT_TRUE(fs::exists(Path("Old.kovo")));
}

TEST_F(LibraryCommandsTest, ALayerIsSavedIntoNumberedFoldersWithAPreview)
{
	OpenPanel();
	std::unique_ptr<KovoDoc> document = CommandsSample();
	KovoLayer* layer = document->CurrentLayer();
	ASSERT_NE(layer, nullptr);
	layer->SetName("N");
	fPanel->SetCurrentDocument(document.get());
	LibraryItem* folder = Item(Folder("Saved"), LIBKIND_FOLDER);
	Select(folder);
	for (int32_t i = 0; i < 3; i++) {
		fPanel->SaveLayerIntoLibrary();
		WaitForTasks();
	}
	for (const char* name : {"Saved/N", "Saved/N 1", "Saved/N 2"}) {
		EXPECT_TRUE(fs::is_regular_file(Path(std::string(name) + "/N.kovo"))) << name;
		EXPECT_TRUE(fs::is_regular_file(Path(std::string(name) + "/_LibraryData/N.png"))) << name;
	}
	std::unique_ptr<KovoDoc> saved = KovoDoc::CreateFromFile(Path("Saved/N/N.kovo").c_str());
	ASSERT_NE(saved, nullptr);
	EXPECT_EQ(saved->Width(), 96);

	// A slash and a dot are cleaned from the name alike in folder, document and preview.
	layer->SetName("a/b.c");
	fPanel->SaveLayerIntoLibrary();
	WaitForTasks();
	EXPECT_TRUE(fs::is_regular_file(Path("Saved/ab_c/ab_c.kovo")));
	EXPECT_TRUE(fs::is_regular_file(Path("Saved/ab_c/_LibraryData/ab_c.png")));
	fPanel->SetCurrentDocument(nullptr);
}

// Counts the bone-group notices while it lives.
class BoneGroupNoticeCounter : public VD_Handler {
public:
	BoneGroupNoticeCounter()
	{
		VD_NotificationCenter::Get()->AddObserver(this, kBoneGroupChangedCode);
	}
	~BoneGroupNoticeCounter() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == kBoneGroupChangedCode)
			count++;
	}
	int32_t count = 0;
};

// The copy of a bone layer that the Library saves, and its preview, are built on the interface
// thread as document copies: their bone groups tell the program nothing.
TEST_F(LibraryCommandsTest, SavingABoneLayerWithGroupsSendsNoBoneGroupNotice)
{
	OpenPanel();
	KovoDoc document;
	document.SetDimensions(96, 54);
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* bones = owned.get();
	bones->SetName("Rig");
	(void)document.AddLayer(std::move(owned));
	K_Skeleton& skeleton = *bones->Skeleton();
	for (int32_t i = 0; i < 2; i++) {
		K_Bone* bone = skeleton.AddBone(0);
		bone->fLength = 0.4f;
	}
	K_BoneGroup* group = skeleton.AddGroup();
	group->AddBone(0);
	group->AddBone(1);
	group->fActiveBone.SetValue(0, 1.0f);
	// An arm on each bone: the copy asks its group which one shows.
	for (int32_t i = 0; i < 2; i++) {
		auto arm = std::make_unique<MeshLayer>();
		arm->SetLayerParentBone(i);
		bones->AddLayer(std::move(arm), true);
	}
	document.RebuildLayerOrder();
	document.SetCurrentLayer(bones);
	document.SetCurFrame(3);
	// The layer itself has told of its group's choice already.
	(void)skeleton.Bone(0)->IsGroupVisible(false);
	fPanel->SetCurrentDocument(&document);
	Select(Item(Folder("Saved"), LIBKIND_FOLDER));

	BoneGroupNoticeCounter notices;
	VD_Message save(LibraryDockingView::kImportButton);
	fPanel->HandleMessage(&save);
	WaitForTasks();
	EXPECT_TRUE(fs::is_regular_file(Path("Saved/Rig/Rig.kovo")));
	EXPECT_TRUE(fs::is_regular_file(Path("Saved/Rig/_LibraryData/Rig.png")));
	EXPECT_EQ(notices.count, 0);
	fPanel->SetCurrentDocument(nullptr);
}

TEST_F(LibraryCommandsTest, ClosingTheDocumentDuringASaveChangesNothingWritten)
{
	OpenPanel();
	auto document = CommandsSample();
	ASSERT_NE(document->CurrentLayer(), nullptr);
	document->CurrentLayer()->SetName("Arm");
	fPanel->SetCurrentDocument(document.get());
	LibraryItem* folder = Item(Folder("Saved"), LIBKIND_FOLDER);
	Select(folder);
	fPanel->SaveLayerIntoLibrary();
	// A second save while one runs is refused.
	const bool running = fPanel->SavingLayer();
	fPanel->SaveLayerIntoLibrary();
	fPanel->SetCurrentDocument(nullptr);
	document.reset();
	WaitForTasks();
	EXPECT_TRUE(fs::is_regular_file(Path("Saved/Arm/Arm.kovo")));
	EXPECT_TRUE(fs::is_regular_file(Path("Saved/Arm/_LibraryData/Arm.png")));
	if (running) {
		EXPECT_FALSE(fs::exists(Path("Saved/Arm 1")));
	}
}

TEST_F(LibraryCommandsTest, AnAudioLayerIsSavedWithoutAPreview)
{
	OpenPanel();
	KovoDoc document;
	auto audio = std::make_unique<AudioLayer>();
	audio->SetName("Voice");
	KovoLayer* raw = audio.get();
	(void)document.AddLayer(std::move(audio));
	document.SetCurrentLayer(raw);
	fPanel->SetCurrentDocument(&document);
	LibraryItem* folder = Item(Folder("Saved"), LIBKIND_FOLDER);
	Select(folder);
	fPanel->SaveLayerIntoLibrary();
	WaitForTasks();
	EXPECT_TRUE(fs::is_regular_file(Path("Saved/Voice/Voice.kovo")));
	EXPECT_FALSE(fs::exists(Path("Saved/Voice/_LibraryData")));
	fPanel->SetCurrentDocument(nullptr);
}

TEST_F(LibraryCommandsTest, LayerAndStyleNamesBecomeSafeFileNames)
{
	EXPECT_EQ(LibraryLayerFolderName("a/b.c"), VD_String("ab_c"));
	EXPECT_EQ(LibraryLayerFolderName("x:*?\"<>|\\y"), VD_String("xy"));
	EXPECT_EQ(LibraryLayerFolderName(""), VD_String("Layer"));
	EXPECT_EQ(LibraryLayerFolderName(nullptr), VD_String("Layer"));
	EXPECT_EQ(LibraryLayerFolderName("///"), VD_String("Layer"));

	const VD_Path folder(Folder("styles").c_str());
	struct Case {
		const char* entered;
		const char* written;
	};
	const Case cases[] = {
	    {".hidden", "_hidden.kovostyle"},
	    {"a/b", "a_b.kovostyle"},
	    {"  spaced  ", "spaced.kovostyle"},
	    {"", "Kovo Style.kovostyle"},
	};
	for (const Case& c : cases)
		EXPECT_STREQ(LibraryStyleDocumentPath(folder, c.entered).FileName().Buffer(), c.written)
		    << c.entered;
	Touch("styles/Kovo Style.kovostyle");
	EXPECT_STREQ(LibraryStyleDocumentPath(folder, "").FileName().Buffer(), "Kovo Style 1.kovostyle");
}

// #pragma mark - State

TEST_F(LibraryCommandsTest, TheStateFileKeepsTheExpandedFolders)
{
	OpenPanel();
	VD_Path state = fApp->UserPrefsDir();
	state.Append("LibraryState.json");
	fPanel->SaveState();
	std::ifstream empty(state.Buffer());
	std::string text((std::istreambuf_iterator<char>(empty)), std::istreambuf_iterator<char>());
	EXPECT_EQ(text, "{\"DisclosedPaths\":[]}");

	LibraryItem* folder = Item(Folder("a \"quoted\" one"), LIBKIND_FOLDER);
	fPanel->ItemDidChangeExpansion(Content()->LibraryTable(), folder, true);
	fPanel->SaveState();
	EXPECT_EQ(LibraryDockingView::ReadDisclosedPaths(state.Buffer()),
	    std::set<std::string> {Path("a \"quoted\" one")});
	EXPECT_TRUE(fApp->GetPrefs().HasKey("LibraryContentPreviewSplitPos"));

	// A new panel opens with them; detaching writes them.
	ClosePanel();
	OpenPanel();
	EXPECT_EQ(fPanel->ExpandedPaths().size(), 1u);
}

TEST_F(LibraryCommandsTest, TheSplitPreferenceIsReadOnTheFirstResizeOnly)
{
	fApp->GetPrefs().Set("LibraryContentPreviewSplitPos", "70");
	OpenPanel();
	fApp->GetPrefs().Set("LibraryContentPreviewSplitPos", "55");
	fPanel->SetSize(420, 600);
	int32_t count = 0;
	EXPECT_FLOAT_EQ(fPanel->Split()->GetDividerPositions(count)[0], 55.0f);
	fApp->GetPrefs().Set("LibraryContentPreviewSplitPos", "20");
	fPanel->SetSize(430, 610);
	EXPECT_GT(fPanel->Split()->GetDividerPositions(count)[0], 40.0f) << "the user's divider stays";
}

TEST_F(LibraryCommandsTest, ThePreviewTimerStopsOnTheTickAfterStopPlayback)
{
	OpenPanel();
	VD_AudioMixer mixer(VD_AudioMixer::Output::Caller);
	const std::string wave = (fFolder / "tone.wav").string();
	{
		// One second of a quiet tone, 8 kHz mono 16-bit.
		std::ofstream out(wave, std::ios::binary);
		const uint32_t rate = 8000;
		const uint32_t samples = 8000;
		auto put32 = [&out](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
		auto put16 = [&out](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
		out.write("RIFF", 4);
		put32(36 + samples * 2);
		out.write("WAVEfmt ", 8);
		put32(16);
		put16(1);
		put16(1);
		put32(rate);
		put32(rate * 2);
		put16(2);
		put16(16);
		out.write("data", 4);
		put32(samples * 2);
		for (uint32_t i = 0; i < samples; i++)
			put16(static_cast<uint16_t>((i % 16) * 100));
	}
	// Without a mixer nothing plays and no timer runs.
	fPanel->PlayPreview(wave.c_str());
	EXPECT_EQ(fPanel->PreviewSound(), nullptr);
	EXPECT_FALSE(fPanel->PreviewTimerRunning());

	fPanel->mixer = &mixer;
	fPanel->PlayPreview(wave.c_str());
	ASSERT_NE(fPanel->PreviewSound(), nullptr);
	EXPECT_TRUE(fPanel->PreviewTimerRunning());
	EXPECT_EQ(mixer.TrackCount(), 1);
	Advance(250);
	EXPECT_TRUE(fPanel->PreviewTimerRunning()) << "the sound still plays";

	VD_Message stop(LibraryDockingView::kStopPlayback);
	fPanel->HandleMessage(&stop);
	EXPECT_EQ(fPanel->PreviewSound(), nullptr);
	EXPECT_EQ(mixer.TrackCount(), 0);
	EXPECT_TRUE(fPanel->PreviewTimerRunning());
	Advance(150);
	EXPECT_FALSE(fPanel->PreviewTimerRunning());
	// The panel goes before the mixer it was given.
	ClosePanel();
}

} // namespace
