// The Library panel on the fake window system: its construction (expanded folders from the state
// file, the divider), the table callbacks (folder requests, renames, sorting, column widths), the
// browser (history, the location menu's rule, layout, the documents filter), the open documents
// with their files and review marks, and the preview.
#include "panels/library/librarydockingview.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/styles/k_style.h"
#include "panels/library/librarycells.h"
#include "panels/library/librarycontentview.h"
#include "panels/library/libraryitem.h"
#include "panels/library/librarypreview.h"
#include "panels/library/librarythumbnails.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_splitview.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_hypertextcontrol.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

namespace fs = std::filesystem;

class LibraryPanelTestApp : public VD_App {
public:
	LibraryPanelTestApp()
	    : VD_App("Kovo Library Panel Test")
	{
	}
};

class LibraryPanelTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fFolder = fs::temp_directory_path()
		    / (std::string("librarydockingview_test_") + std::to_string(::getpid()) + "_"
		        + ::testing::UnitTest::GetInstance()->current_test_info()->name());
		fs::remove_all(fFolder);
		fs::create_directories(fFolder / "config");
		const char* old = std::getenv("XDG_CONFIG_HOME");
		fOldConfig = old != nullptr ? old : "";
		fHadConfig = old != nullptr;
		setenv("XDG_CONFIG_HOME", (fFolder / "config").string().c_str(), 1);
		fApp = std::make_unique<LibraryPanelTestApp>();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
	}
	void TearDown() override
	{
		ClosePanel();
		fApp.reset();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		if (fHadConfig)
			setenv("XDG_CONFIG_HOME", fOldConfig.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
		fs::remove_all(fFolder);
		WidgetFixture::TearDown();
	}
	LibraryDockingView* OpenPanel()
	{
		fPanel = Add(new LibraryDockingView(nullptr, nullptr), 0, 0);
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
	std::string Touch(const std::string& name)
	{
		const fs::path path = fFolder / name;
		std::ofstream(path) << "x";
		return path.string();
	}
	std::string Folder(const std::string& name)
	{
		const fs::path path = fFolder / name;
		fs::create_directories(path);
		return path.string();
	}
	// The browser's own top level (the two fixed locations, empty here) goes.
	void ClearLocations()
	{
		for (LibraryItem* item : Content()->FolderList())
			delete item;
		Content()->FolderList().clear();
	}
	LibraryItem* AddLocation(const std::string& path, int32_t kind = LIBKIND_LOCATION)
	{
		auto* item = new LibraryItem();
		item->path = path.c_str();
		item->kind = kind;
		Content()->FolderList().push_back(item);
		return item;
	}
	void Click(LibraryItem* item, bool doubleClick)
	{
		VD_Message message(LibraryContentView::kItemClicked);
		message.SetPtr("LibraryItem", item);
		if (doubleClick)
			message.Set("doubleclick", "TRUE");
		Content()->HandleMessage(&message);
	}
	bool RemoveLocationEnabled() const
	{
		VD_Menu* menu = fPanel->Content()->LocationMenu();
		return menu->ItemAtIndex(menu->FindItemIndex(LibraryContentView::kRemoveCustomLocation))
		    .enabled;
	}
	std::unique_ptr<KovoDoc> Document(const char* name, std::initializer_list<std::string> files)
	{
		auto document = std::make_unique<KovoDoc>();
		document->SetName(name);
		for (const std::string& file : files) {
			auto layer = std::make_unique<ImageLayer>();
			layer->SetSourceImage(file.c_str());
			document->AddLayer(std::move(layer));
		}
		return document;
	}

	std::unique_ptr<VD_ResourceImages> fImages;
	fs::path fFolder;
	std::string fOldConfig;
	bool fHadConfig = false;
	std::unique_ptr<LibraryPanelTestApp> fApp;
	LibraryDockingView* fPanel = nullptr;
};

// #pragma mark - Construction

TEST_F(LibraryPanelTest, DisclosedPathsAreReadAsAnArrayOfTexts)
{
	struct Case {
		const char* text;
		size_t count;
	};
	const Case cases[] = {
	    {R"({"DisclosedPaths": ["/a", "/b"], "Other": 1})", 2},
	    {R"({"DisclosedPaths": "/a"})", 0},
	    {R"({"DisclosedPaths": {"a": "/a"}})", 0},
	    {R"({"DisclosedPaths": ["/a", 3]})", 0},
	    {R"({"Other": ["/a"]})", 0},
	    {"not json", 0},
	    {"", 0},
	};
	const fs::path state = fFolder / "LibraryState.json";
	for (const Case& c : cases) {
		std::ofstream(state, std::ios::trunc) << c.text;
		EXPECT_EQ(LibraryDockingView::ReadDisclosedPaths(state.string().c_str()).size(), c.count)
		    << c.text;
	}
	EXPECT_TRUE(LibraryDockingView::ReadDisclosedPaths((fFolder / "none.json").string().c_str()).empty());
}

TEST_F(LibraryPanelTest, ThePanelReadsItsStateFileAndBuildsItsParts)
{
	VD_Path state = fApp->UserPrefsDir();
	state.Append("LibraryState.json");
	std::ofstream(state.Buffer()) << R"({"DisclosedPaths": ["/lib/one", "/lib/two"]})";
	OpenPanel();
	EXPECT_EQ(fPanel->ExpandedPaths().size(), 2u);
	EXPECT_EQ(fPanel->ExpandedPaths().count("/lib/one"), 1u);
	EXPECT_STREQ(fPanel->Name(), "NewLibraryWnd");
	EXPECT_STREQ(fPanel->GetTitle(), "Library");
	ASSERT_NE(Content(), nullptr);
	ASSERT_NE(fPanel->Preview(), nullptr);
	EXPECT_EQ(Content()->Tabs()->TabCount(), 2);
	EXPECT_STREQ(Content()->Tabs()->LabelAt(0), "Library Assets");
	EXPECT_STREQ(Content()->Tabs()->LabelAt(1), "Open Document Assets");

	ClosePanel();
	std::ofstream(state.Buffer(), std::ios::trunc) << R"({"DisclosedPaths": 12})";
	OpenPanel();
	EXPECT_TRUE(fPanel->ExpandedPaths().empty());
}

TEST_F(LibraryPanelTest, TheStoredSplitPositionPlacesTheDivider)
{
	fApp->GetPrefs().Set("LibraryContentPreviewSplitPos", "60");
	OpenPanel();
	int32_t count = 0;
	const float* positions = fPanel->Split()->GetDividerPositions(count);
	ASSERT_EQ(count, 1);
	EXPECT_FLOAT_EQ(positions[0], 60.0f);
	ClosePanel();

	fApp->GetPrefs().Remove("LibraryContentPreviewSplitPos");
	OpenPanel();
	positions = fPanel->Split()->GetDividerPositions(count);
	const float height = static_cast<float>(fPanel->Split()->Height());
	const float expected = (height - 136.0f - static_cast<float>(fPanel->Split()->DividerThickness())
	                           - 10.0f)
	    / (height / 100.0f);
	EXPECT_NEAR(positions[0], expected, 0.01f);
}

// The program's own application object, which makes the resize cursors at its start.
class LibraryDividerTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fApp = std::make_unique<Kovo>(fStatus);
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
	}
	void TearDown() override
	{
		if (fPanel != nullptr) {
			fRoot->RemoveChild(fPanel);
			delete fPanel;
		}
		fApp.reset();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		KovoModelState::Instance().ApplyPreferenceDefaults();
		WidgetFixture::TearDown();
	}

	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
	std::unique_ptr<VD_ResourceImages> fImages;
	LibraryDockingView* fPanel = nullptr;
};

TEST_F(LibraryDividerTest, ThePointerOverTheDividerShowsAVerticalResizeCursor)
{
	fPanel = Add(new LibraryDockingView(nullptr, nullptr), 0, 0);
	Pump();
	VD_SplitView* split = fPanel->Split();
	ASSERT_NE(split, nullptr);
	// The divider inside the test's window, which the panel's first size overflows.
	fPanel->SetSize(400, 480);
	split->SetDividerPosition(60.0f);
	split->LayoutPanes();
	Pump();
	const VD_Rect divider = split->DividerRect(0);
	const VD_Point at = split->ViewToWindow(
	    VD_Point((divider.left + divider.right) / 2, (divider.top + divider.bottom) / 2));
	fFake->InjectMouseMove(fWindow->GetHWND(), at.x, at.y);
	Pump();
	VD_Cursor* shown = fWindow->GetCursor();
	ASSERT_NE(shown, nullptr);
	EXPECT_TRUE(shown == AppCursor("curs_vresize") || shown == AppCursor("curs_vresize_up")
	    || shown == AppCursor("curs_vresize_down"));
}

// #pragma mark - Table callbacks

TEST_F(LibraryPanelTest, AFolderIsAskedForOnceAndAnswersNoChildrenUntilRead)
{
	OpenPanel();
	// The queue is looked at here, not emptied by the worker.
	Content()->StopScanWorker();
	LibraryItem* folder = AddLocation(Folder("lib"), LIBKIND_FOLDER);
	VD_Table* table = Content()->LibraryTable();
	EXPECT_EQ(fPanel->NumberOfChildren(table, folder), 0);
	EXPECT_TRUE(folder->refreshing);
	EXPECT_EQ(Content()->QueuedScans(), 1);
	EXPECT_EQ(fPanel->NumberOfChildren(table, folder), 0);
	EXPECT_EQ(Content()->QueuedScans(), 1) << "queued once";

	// The documents table never asks for a folder to be read.
	LibraryItem* other = AddLocation(Folder("other"), LIBKIND_FOLDER);
	EXPECT_EQ(fPanel->NumberOfChildren(Content()->DocumentsTable(), other), 0);
	EXPECT_FALSE(other->refreshing);

	// The name cell says the row is refreshing.
	VD_Object* value = fPanel->ValueForCell(table, table->ColumnByID("Name"), folder);
	ASSERT_NE(value, nullptr);
	EXPECT_TRUE(static_cast<VD_Message*>(value)->GetBool("NameColumnViewControl_IsRefreshing"));
	LibraryItem file;
	file.kind = LIBKIND_IMAGE;
	EXPECT_EQ(fPanel->NumberOfChildren(table, &file), 0);
	EXPECT_FALSE(fPanel->IsExpandable(table, &file));
	EXPECT_TRUE(fPanel->IsExpandable(table, folder));

	// The top level counts only locations whose folder exists.
	AddLocation((fFolder / "gone").string());
	EXPECT_EQ(fPanel->NumberOfChildren(table, nullptr), 2);
	ClosePanel();
}

TEST_F(LibraryPanelTest, RenamesInPlaceKeepTheExtensionAndSafeNames)
{
	LibraryItem picture;
	picture.path = "/lib/hero.png";
	LibraryItem folder;
	folder.path = "/lib/props";
	folder.kind = LIBKIND_FOLDER;
	struct Case {
		const LibraryItem* item;
		const char* text;
		const char* expected;
	};
	const Case cases[] = {
	    {&picture, "villain", "/lib/villain.png"},
	    {&picture, "villain.PNG", "/lib/villain.PNG"},
	    {&picture, "villain.jpg", "/lib/villain.jpg.png"},
	    {&picture, "   spaced   ", "/lib/spaced.png"},
	    {&picture, "   ", nullptr},
	    {&picture, "", nullptr},
	    {&folder, "a:b", "/lib/a_b"},
	    {&folder, "x/y\\z", "/lib/x_y_z"},
	};
	for (const Case& c : cases) {
		VD_Path target;
		const bool renamed = LibraryDockingView::RenameTarget(*c.item, c.text, target);
		EXPECT_EQ(renamed, c.expected != nullptr) << c.text;
		if (c.expected != nullptr) {
			EXPECT_STREQ(target.Buffer(), c.expected) << c.text;
		}
	}

	OpenPanel();
	LibraryItem onDisk;
	onDisk.path = Touch("a.png").c_str();
	Touch("taken.png");
	EXPECT_FALSE(fPanel->RenameItem(&onDisk, VD_Path((fFolder / "taken.png").string().c_str())))
	    << "never over an existing file";
	EXPECT_TRUE(fPanel->RenameItem(&onDisk, VD_Path((fFolder / "b.png").string().c_str())));
	EXPECT_TRUE(fs::exists(fFolder / "b.png"));
	EXPECT_FALSE(fs::exists(fFolder / "a.png"));
	EXPECT_STREQ(fPanel->DisplayName(&onDisk).Buffer(), "b.png");
	onDisk.readOnly = true;
	EXPECT_FALSE(fPanel->RenameItem(&onDisk, VD_Path((fFolder / "c.png").string().c_str())));
	ClosePanel();
}

TEST_F(LibraryPanelTest, SortingByNameKindAndDateWithAFixedTieOrder)
{
	OpenPanel();
	LibraryItem a;
	a.path = "/x/a.png";
	a.modificationTime = 20;
	LibraryItem b;
	b.path = "/y/B.png";
	b.modificationTime = 10;
	LibraryItem twin;
	twin.path = "/z/a.png";
	twin.modificationTime = 20;
	VD_Table* table = Content()->LibraryTable();
	const auto compare = [&](LibraryItem& first, LibraryItem& second,
	                         std::initializer_list<std::pair<const char*, bool>> keys) {
		VD_ArrayList list;
		for (const auto& key : keys)
			list.Append(new VD_TableSortKey(key.first, key.second));
		const int32_t result = fPanel->CompareItems(table, &first, &second, list);
		for (int32_t i = 0; i < list.Count(); i++)
			delete list.ItemAt(i);
		return result;
	};
	EXPECT_EQ(compare(a, b, {{"Name", true}}), -1) << "names compare without case";
	EXPECT_EQ(compare(a, b, {{"Name", false}}), 1);
	EXPECT_EQ(compare(a, b, {{"DateModified", true}}), 1);
	EXPECT_EQ(compare(a, b, {{"AssetChanges", true}, {"DateModified", false}}), -1)
	    << "the asset column leaves the order to the next key";
	const int32_t tie = compare(a, twin, {{"Name", false}, {"Kind", true}});
	EXPECT_NE(tie, 0);
	EXPECT_EQ(compare(twin, a, {{"Name", false}, {"Kind", true}}), -tie);
	EXPECT_EQ(compare(a, a, {{"Name", true}}), 0);
	EXPECT_EQ(fPanel->CompareItems(table, nullptr, &a, VD_ArrayList()), -1);
	ClosePanel();
}

TEST_F(LibraryPanelTest, ColumnWidthsComeFromThePreferencesWithinTheColumnLimits)
{
	fApp->GetPrefs().Set("Library_NameColumnWidth", "5000");
	fApp->GetPrefs().Set("Library_KindColumnWidth", "wide");
	fApp->GetPrefs().Set("NoShowLibraryItemDateModifiedColumn", true);
	OpenPanel();
	std::unique_ptr<VD_TableColumn> name(Content()->MakeColumn("Name", false));
	ASSERT_NE(name, nullptr);
	EXPECT_EQ(name->width, name->maxWidth);
	EXPECT_LT(name->maxWidth, 5000);
	EXPECT_TRUE(name->ItemViewTemplate()->IsKindOf("NameColumnViewControl"));
	std::unique_ptr<VD_TableColumn> plain(Content()->MakeColumn("Name", true));
	EXPECT_FALSE(plain->ItemViewTemplate()->IsKindOf("NameColumnViewControl"));
	std::unique_ptr<VD_TableColumn> kind(Content()->MakeColumn("Kind", false));
	ASSERT_NE(kind, nullptr);
	EXPECT_EQ(kind->width, kind->minWidth) << "a width that is no number reads as 0";
	EXPECT_EQ(Content()->MakeColumn("DateModified", false), nullptr);
	EXPECT_EQ(Content()->MakeColumn("Unknown", false), nullptr);
	std::unique_ptr<VD_TableColumn> asset(Content()->MakeColumn("AssetChanges", false));
	ASSERT_NE(asset, nullptr);
	EXPECT_TRUE(asset->ItemViewTemplate()->IsKindOf("AssetModifiedControl"));
	EXPECT_EQ(Content()->LibraryTable()->ColumnByID("DateModified"), nullptr);
	EXPECT_NE(Content()->LibraryTable()->ColumnByID("Kind"), nullptr);

	// Resizing stores the named columns only.
	name->width = 321;
	fPanel->ColumnResized(Content()->LibraryTable(), name.get());
	VD_String stored;
	ASSERT_TRUE(fApp->GetPrefs().FindString("Library_NameColumnWidth", stored));
	EXPECT_STREQ(stored.Buffer(), "321");
	fPanel->ColumnResized(Content()->DocumentsTable(), asset.get());
	EXPECT_FALSE(fApp->GetPrefs().HasKey("Library_AssetChangesColumnWidth"));
	ClosePanel();
}

// Columns dragged into another order come back in that order when the Library opens again, in
// both tables; a stored column the table does not show is passed over.
TEST_F(LibraryPanelTest, DraggedColumnsKeepTheirOrderWhenTheLibraryOpensAgain)
{
	const auto order = [](VD_Table* table) {
		std::string ids;
		for (int32_t i = 0; i < table->ColumnCount(); i++)
			ids += std::string(i > 0 ? ";" : "") + table->ColumnAt(i)->identifier.Buffer();
		return ids;
	};
	OpenPanel();
	fPanel->SetSize(900, 600);
	DrawAll();
	Pump();
	VD_Table* table = Content()->LibraryTable();
	VD_ColumnHeaderBar* bar = table->HeaderBar();
	ASSERT_NE(bar, nullptr);
	int32_t total = 0;
	for (int32_t i = 0; i < table->ColumnCount(); i++)
		total += table->ColumnAt(i)->width;
	// "Name" is dragged past the last column.
	const int32_t from = table->ColumnByID("Name")->width / 2;
	bar->MouseDown(VD_Point(from, 5), 1, 0, nullptr);
	bar->MouseMoved(VD_Point(total - 5, 5), 0, nullptr);
	bar->MouseUp(VD_Point(total - 5, 5), 1, 0, nullptr);
	ASSERT_EQ(order(table), "Kind;DateModified;Name");
	EXPECT_STREQ(fApp->GetPrefs().GetString("Library_ColumnOrder").Buffer(), "Kind;DateModified;Name");
	ClosePanel();

	OpenPanel();
	EXPECT_EQ(order(Content()->LibraryTable()), "Kind;DateModified;Name");
	EXPECT_EQ(order(Content()->DocumentsTable()), "Kind;DateModified;Name;AssetChanges");
	ClosePanel();

	fApp->GetPrefs().Set("NoShowLibraryItemKindColumn", true);
	fApp->GetPrefs().Set("Library_ColumnOrder", "AssetChanges;Unknown;DateModified;Kind");
	OpenPanel();
	EXPECT_EQ(order(Content()->LibraryTable()), "DateModified;Name");
	EXPECT_EQ(order(Content()->DocumentsTable()), "AssetChanges;DateModified;Name");
	ClosePanel();
}

// Until the user sizes them, the columns show their texts whole: the first location's name, its
// kind and its date in the cells the table lays out for its row, none shortened.
TEST_F(LibraryPanelTest, WithoutStoredWidthsTheColumnsShowTheirTextsWhole)
{
	OpenPanel();
	fPanel->SetSize(400, 480);
	ClearLocations();
	// The first location as the browser makes it: "Factory Content Library", a "Library Folder".
	const std::string factory = Folder("factory");
	Content()->InitLibraryItem(*AddLocation(factory), factory.c_str(), LIBKIND_LOCATION);
	VD_Table* table = Content()->LibraryTable();
	table->ReloadData();
	DrawAll();
	Pump();
	ASSERT_GT(table->ColumnByID("Kind")->CountRowCells(), 0);
	const auto shown = [table](const char* column) -> VD_TextControl* {
		VD_View* cell = table->ColumnByID(column)->CellViewAt(0);
		if (auto* picture = dynamic_cast<VD_StaticPicture*>(cell))
			return dynamic_cast<VD_TextControl*>(picture->CaptionField());
		return dynamic_cast<VD_TextControl*>(cell);
	};
	for (const char* column : {"Name", "Kind", "DateModified"}) {
		SCOPED_TRACE(column);
		VD_TextControl* text = shown(column);
		ASSERT_NE(text, nullptr);
		EXPECT_FALSE(text->Text().IsEmpty());
		EXPECT_STREQ(text->DisplayText().Buffer(), text->Text().Buffer());
	}
	EXPECT_STREQ(shown("Name")->Text().Buffer(), "Factory Content Library");
	EXPECT_STREQ(shown("Kind")->Text().Buffer(), "Library Folder");
	ClosePanel();
}

// At the panel's first size the columns are wider than the table: its horizontal scroll bar
// shows, and scrolled to its end it brings the Date Modified column whole into the rows area.
TEST_F(LibraryPanelTest, ColumnsWiderThanTheTableShowTheHorizontalScrollBar)
{
	OpenPanel();
	fPanel->SetSize(400, 480);
	ClearLocations();
	const std::string factory = Folder("factory");
	Content()->InitLibraryItem(*AddLocation(factory), factory.c_str(), LIBKIND_LOCATION);
	VD_Table* table = Content()->LibraryTable();
	table->ReloadData();
	DrawAll();
	Pump();
	int32_t columns = 0;
	for (int32_t i = 0; i < table->ColumnCount(); i++)
		columns += table->ColumnAt(i)->width;
	ASSERT_GT(columns, table->Width());
	VD_ScrollBar* bar = table->HorizontalScrollBar();
	ASSERT_NE(bar, nullptr);
	// The bar and each view holding it lie inside the view around them, up to the panel: no
	// part of the bar is cut away.
	for (VD_View* view = bar; view != fPanel && view->Parent() != nullptr; view = view->Parent()) {
		SCOPED_TRACE(view->ClassName());
		const VD_Rect frame = view->Frame();
		EXPECT_GE(frame.left, 0);
		EXPECT_GE(frame.top, 0);
		EXPECT_LE(frame.right, view->Parent()->Width() - 1);
		EXPECT_LE(frame.bottom, view->Parent()->Height() - 1);
	}
	int32_t minimum = 0;
	int32_t maximum = 0;
	bar->GetRange(minimum, maximum);
	EXPECT_GE(maximum, columns - table->RowsArea().Width());
	ClosePanel();
}

// A path wider than the preview wraps onto lines of its own: the link is as tall as its lines.
TEST_F(LibraryPanelTest, ALongPathShowsWholeOnSeveralLines)
{
	OpenPanel();
	fPanel->SetSize(400, 480);
	LibraryItem folder;
	folder.path = Folder("a_rather_long_folder_name/with_another_long_folder_inside_it/and_one_more")
	                  .c_str();
	folder.kind = LIBKIND_FOLDER;
	fPanel->ItemSelected(&folder, false);
	VD_TextControl* link = fPanel->Preview()->PathLink();
	ASSERT_STREQ(link->Text().Buffer(), folder.path.Buffer());
	EXPECT_GT(link->Height(), 2 * StandardWidgetHeight());
	EXPECT_GE(link->Height(), link->WrappedTextHeight());
	EXPECT_STREQ(link->DisplayText().Buffer(), folder.path.Buffer());
	ClosePanel();
}

TEST_F(LibraryPanelTest, TheRowThumbnailSizeIsKeptBetween16And128)
{
	struct Case {
		const char* stored;
		int32_t size;
	};
	const Case cases[] = {{nullptr, 16}, {"8", 16}, {"500", 128}, {"64", 64}};
	for (const Case& c : cases) {
		if (c.stored != nullptr)
			fApp->GetPrefs().Set("LibraryRowThumbnailSize", c.stored);
		else
			fApp->GetPrefs().Remove("LibraryRowThumbnailSize");
		OpenPanel();
		EXPECT_EQ(LibraryContentView::RowThumbnailSize(), c.size) << (c.stored ? c.stored : "none");
		const int32_t base = Content()->RowHeight();
		EXPECT_EQ(Content()->LibraryTable()->RowHeight(), base + c.size - 16);
		ClosePanel();
	}
	fApp->GetPrefs().Remove("LibraryRowThumbnailSize");
}

// #pragma mark - The browser

TEST_F(LibraryPanelTest, ADoubleClickOnAFolderCutsTheForwardHistory)
{
	OpenPanel();
	LibraryItem* one = AddLocation(Folder("one"));
	LibraryItem* two = AddLocation(Folder("two"));
	LibraryItem* three = AddLocation(Folder("three"));
	Click(one, true);
	Click(two, true);
	ASSERT_EQ(Content()->History().size(), 3u);
	EXPECT_EQ(Content()->HistoryIndex(), 2);
	Content()->SetHistoryIndex(1);
	Click(three, true);
	ASSERT_EQ(Content()->History().size(), 3u) << "the entry after the current one is gone";
	EXPECT_EQ(Content()->History()[2].item, three);
	EXPECT_EQ(Content()->HistoryIndex(), 2);
	EXPECT_EQ(Content()->ShownList(), three->Children());

	// A double click on a file changes nothing.
	LibraryItem file;
	file.kind = LIBKIND_IMAGE;
	file.path = Touch("a.png").c_str();
	Click(&file, true);
	EXPECT_EQ(Content()->History().size(), 3u);
	// Nor does a folder that is being read.
	LibraryItem* busy = AddLocation(Folder("busy"), LIBKIND_FOLDER);
	busy->refreshing = true;
	Click(busy, true);
	EXPECT_EQ(Content()->History().size(), 3u);
	ClosePanel();
}

TEST_F(LibraryPanelTest, OnlyACustomLocationCanBeRemoved)
{
	OpenPanel();
	ClearLocations();
	LibraryItem* factory = AddLocation(Folder("factory"));
	LibraryItem* user = AddLocation(Folder("user"));
	LibraryItem* custom = AddLocation(Folder("custom"));
	LibraryItem* folder = AddLocation(Folder("folder"), LIBKIND_FOLDER);
	EXPECT_FALSE(RemoveLocationEnabled());
	Click(custom, false);
	EXPECT_TRUE(RemoveLocationEnabled());
	Click(factory, false);
	EXPECT_FALSE(RemoveLocationEnabled());
	Click(custom, false);
	Click(user, false);
	EXPECT_FALSE(RemoveLocationEnabled());
	Click(custom, false);
	Click(folder, false);
	EXPECT_FALSE(RemoveLocationEnabled());
	Click(custom, false);
	Click(nullptr, false);
	EXPECT_FALSE(RemoveLocationEnabled()) << "a click without an item disables it";

	// Clicks on the Open Document Assets tab change nothing.
	Click(custom, false);
	Content()->Tabs()->SelectTab(1);
	Click(factory, false);
	EXPECT_TRUE(RemoveLocationEnabled());
	ClosePanel();
}

TEST_F(LibraryPanelTest, TheFilterPopUpNarrowsBelow234)
{
	OpenPanel();
	LibraryContentView* content = Content();
	VD_View* tab = content->Tabs()->ViewAt(0);
	const auto layoutAt = [&](int32_t tabWidth) {
		content->SetSize(400, content->Height());
		content->LayoutControls();
		const int32_t extra = content->Width() - tab->Width();
		content->SetSize(tabWidth + extra, content->Height());
		content->LayoutControls();
		EXPECT_EQ(tab->Width(), tabWidth);
		return content->FilterPopup()->Width();
	};
	EXPECT_EQ(layoutAt(233), 70);
	EXPECT_EQ(layoutAt(234), std::min(content->FilterMenuWidth(), 234 - 164));
	EXPECT_EQ(layoutAt(600), std::min(content->FilterMenuWidth(), 600 - 164));
	ClosePanel();
}

// #pragma mark - Open documents

TEST_F(LibraryPanelTest, AnOpenDocumentListsTheFilesOfKnownKinds)
{
	OpenPanel();
	std::unique_ptr<KovoDoc> document
	    = Document("scene", {Touch("a.png"), Touch("b.jpg"), Touch("notes.xyz")});
	Content()->AddOpenDocument(document.get(), 100);
	ASSERT_EQ(Content()->OpenDocuments().size(), 1u);
	LibraryItem* entry = Content()->OpenDocuments().front();
	EXPECT_EQ(entry->kind, LIBKIND_OPEN_DOCUMENT);
	EXPECT_TRUE(entry->readOnly);
	EXPECT_EQ(entry->reviewedTime, 100);
	EXPECT_STREQ(entry->documentKey.Buffer(), document->DocUUID());
	ASSERT_TRUE(entry->HasChildren());
	EXPECT_EQ(entry->Children()->size(), 2u);
	for (LibraryItem* child : *entry->Children())
		EXPECT_EQ(child->parent, entry);
	EXPECT_EQ(fPanel->NumberOfChildren(Content()->DocumentsTable(), nullptr), 1);
	EXPECT_EQ(fPanel->NumberOfChildren(Content()->DocumentsTable(), entry), 2);

	// Opened again, or saved under another path and name: the same entry, found by its uuid.
	fPanel->DocumentOpened(document.get(), false);
	EXPECT_EQ(Content()->OpenDocuments().size(), 1u);
	const std::string saved = Touch("renamed.kovoproj");
	document->SetFilePath(saved.c_str());
	document->SetName("renamed");
	VD_Message changed(-100972);
	changed.SetPtr("KovoDoc", document.get());
	Content()->HandleMessage(&changed);
	EXPECT_EQ(Content()->EntryOfDocument(document.get()), entry);
	EXPECT_STREQ(entry->path.Buffer(), saved.c_str());
	EXPECT_STREQ(entry->displayName.Buffer(), "renamed");
	EXPECT_NE(entry->modificationTime, 0u);
	fPanel->DocumentOpened(document.get(), false);
	EXPECT_EQ(Content()->OpenDocuments().size(), 1u);

	fPanel->DocumentClosed(document.get());
	EXPECT_TRUE(Content()->OpenDocuments().empty());
	ClosePanel();
}

TEST_F(LibraryPanelTest, ChangedAssetsAreMarkedUntilReviewed)
{
	OpenPanel();
	std::unique_ptr<KovoDoc> document = Document("scene", {Touch("a.png"), Touch("b.png")});
	Content()->AddOpenDocument(document.get(), 1000);
	LibraryItem* entry = Content()->OpenDocuments().front();
	ASSERT_EQ(entry->Children()->size(), 2u);
	LibraryItem* first = (*entry->Children())[0];
	LibraryItem* second = (*entry->Children())[1];
	first->modificationTime = 900;
	second->modificationTime = 2000;
	EXPECT_FALSE(first->AssetChanged()) << "changed before the document was opened";
	EXPECT_TRUE(second->AssetChanged());

	VD_Table* table = Content()->DocumentsTable();
	Content()->Tabs()->SelectTab(1);
	table->ReloadData();
	table->SetItemExpanded(entry, true, false);
	table->SelectItem(second, false, false);
	ASSERT_EQ(table->AnchorItem(), second);
	VD_Message one(LibraryContentView::kReviewOne);
	Content()->HandleMessage(&one);
	EXPECT_FALSE(second->AssetChanged());
	EXPECT_GT(second->reviewedTime, 0);
	EXPECT_EQ(first->reviewedTime, 0) << "one click reviews one file";

	first->modificationTime = second->modificationTime = static_cast<uint32_t>(std::time(nullptr)) + 60;
	EXPECT_TRUE(first->AssetChanged());
	EXPECT_TRUE(second->AssetChanged());
	VD_Message all(LibraryContentView::kReviewAll);
	Content()->HandleMessage(&all);
	EXPECT_EQ(first->reviewedTime, second->reviewedTime);
	EXPECT_GT(first->reviewedTime, 0);

	// On the entry itself a review changes nothing.
	table->SelectItem(entry, false, false);
	const int64_t before = first->reviewedTime;
	Content()->ReviewAssets(true, before + 100);
	EXPECT_EQ(first->reviewedTime, before);
	ClosePanel();
}

TEST_F(LibraryPanelTest, AssetRowsFollowTheDocumentsFiles)
{
	OpenPanel();
	const std::string a = Touch("a.png");
	const std::string b = Touch("b.png");
	std::unique_ptr<KovoDoc> document = Document("scene", {a, b});
	Content()->AddOpenDocument(document.get(), 1000);
	fPanel->SetCurrentDocument(document.get());
	LibraryItem* entry = Content()->EntryOfDocument(document.get());
	ASSERT_EQ(entry->Children()->size(), 2u);
	const auto send = [&](const char* original, const char* replacement) {
		VD_Message message(-100963);
		message.SetPtr("KovoDoc", document.get());
		message.Set("OriginalPath", original);
		message.Set("NewPath", replacement);
		Content()->HandleMessage(&message);
	};
	// Replaced: the same row, now the new file.
	LibraryItem* row = (*entry->Children())[0];
	const std::string c = Touch("c.wav");
	send(a.c_str(), c.c_str());
	ASSERT_EQ(entry->Children()->size(), 2u);
	EXPECT_EQ((*entry->Children())[0], row);
	EXPECT_STREQ(row->path.Buffer(), c.c_str());
	EXPECT_EQ(row->kind, LIBKIND_AUDIO);
	EXPECT_STREQ(fPanel->DisplayName(row).Buffer(), "c.wav");
	// Removed, then added: a file of no known kind is not listed.
	send(b.c_str(), "");
	EXPECT_EQ(entry->Children()->size(), 1u);
	send("", Touch("d.png").c_str());
	EXPECT_EQ(entry->Children()->size(), 2u);
	send("", Touch("e.xyz").c_str());
	EXPECT_EQ(entry->Children()->size(), 2u);
	send((fFolder / "none.png").string().c_str(), "");
	EXPECT_EQ(entry->Children()->size(), 2u);

	// A rebuild after the file list changed keeps the reviews of the files that stay.
	std::unique_ptr<KovoDoc> second = Document("second", {a, b});
	Content()->AddOpenDocument(second.get(), 1);
	fPanel->SetCurrentDocument(second.get());
	LibraryItem* secondEntry = Content()->EntryOfDocument(second.get());
	ASSERT_EQ(secondEntry->Children()->size(), 2u);
	for (LibraryItem* child : *secondEntry->Children())
		child->reviewedTime = child->path.Equals(a.c_str()) ? 4242 : 0;
	auto layer = std::make_unique<ImageLayer>();
	const std::string f = Touch("f.png");
	layer->SetSourceImage(f.c_str());
	second->AddLayer(std::move(layer));
	VD_Message refresh(-101000);
	Content()->HandleMessage(&refresh);
	ASSERT_EQ(secondEntry->Children()->size(), 3u);
	for (LibraryItem* child : *secondEntry->Children()) {
		EXPECT_EQ(child->parent, secondEntry);
		EXPECT_EQ(child->reviewedTime, child->path.Equals(a.c_str()) ? 4242 : 0)
		    << child->path.Buffer();
	}
	EXPECT_EQ(entry->Children()->size(), 2u) << "only the current document's entry";
	ClosePanel();
}

TEST_F(LibraryPanelTest, TheDocumentsFilterIgnoresCase)
{
	OpenPanel();
	std::unique_ptr<KovoDoc> alpha = Document("Alpha", {});
	std::unique_ptr<KovoDoc> beta = Document("beta", {});
	Content()->AddOpenDocument(alpha.get(), 1);
	Content()->AddOpenDocument(beta.get(), 1);
	VD_TextControl* field = Content()->DocumentsFilterField();
	field->SetValue("ALP", false, false);
	VD_Message typed(LibraryContentView::kDocumentsFilter);
	Content()->HandleMessage(&typed);
	VD_Table* table = Content()->DocumentsTable();
	EXPECT_STREQ(table->FilterText().Buffer(), "alp");
	LibraryItem* first = Content()->EntryOfDocument(alpha.get());
	LibraryItem* second = Content()->EntryOfDocument(beta.get());
	EXPECT_FALSE(fPanel->IsFilteredOut(table, first, table->FilterText()));
	EXPECT_TRUE(fPanel->IsFilteredOut(table, second, table->FilterText()));
	EXPECT_FALSE(fPanel->IsFilteredOut(Content()->LibraryTable(), second, table->FilterText()))
	    << "the library table is not filtered by text";
	ClosePanel();
}

// #pragma mark - Entry points and preview

TEST_F(LibraryPanelTest, RevealingAFileGoesToItsFolder)
{
	OpenPanel();
	const std::string folder = Folder("props");
	const std::string file = Touch("props/box.png");
	fPanel->RevealPath(file.c_str());
	EXPECT_STREQ(Content()->RequestedFolder().Buffer(), folder.c_str());
	fPanel->RevealPath(folder.c_str());
	EXPECT_STREQ(Content()->RequestedFolder().Buffer(), folder.c_str());
	fPanel->RevealPath(nullptr);

	// A folder the browser holds is opened.
	LibraryItem* location = AddLocation(folder);
	fPanel->RevealPath(file.c_str());
	EXPECT_EQ(Content()->ShownList(), location->Children());
	ClosePanel();
}

TEST_F(LibraryPanelTest, ThePreviewShowsTheItemItIsGiven)
{
	OpenPanel();
	LibraryPreview* preview = fPanel->Preview();
	EXPECT_STREQ(preview->NameField()->Text().Buffer(), "No Item Selected");
	EXPECT_EQ(preview->SizeLabel()->Frame().left, LibraryPreview::kHidden);

	LibraryItem folder;
	folder.path = Folder("props").c_str();
	folder.kind = LIBKIND_FOLDER;
	fPanel->ItemSelected(&folder, false);
	EXPECT_EQ(preview->CurrentItem(), &folder);
	EXPECT_STREQ(preview->NameField()->Text().Buffer(), "props");
	EXPECT_STREQ(preview->KindField()->Text().Buffer(), "Folder");
	EXPECT_TRUE(preview->SizeField()->Text().IsEmpty()) << "a folder has no size row";
	EXPECT_EQ(preview->SizeLabel()->Frame().left, LibraryPreview::kHidden);
	EXPECT_EQ(preview->SaveButton()->Frame().left, LibraryPreview::kHidden)
	    << "a folder has no properties";
	EXPECT_EQ(preview->PropertyTable()->Frame().left, LibraryPreview::kHidden);

	LibraryItem file;
	file.path = Touch("hero.png").c_str();
	file.kind = LIBKIND_IMAGE;
	fPanel->ItemSelected(&file, false);
	EXPECT_FALSE(preview->SizeField()->Text().IsEmpty());
	EXPECT_NE(preview->SizeLabel()->Frame().left, LibraryPreview::kHidden);
	EXPECT_STREQ(preview->PathLink()->Text().Buffer(), file.path.Buffer());
	// A file shows the table and its button, with nothing to save until a value is edited or
	// the preview is told so.
	VD_Button* save = preview->SaveButton();
	EXPECT_NE(save->Frame().left, LibraryPreview::kHidden);
	EXPECT_NE(preview->PropertyTable()->Frame().left, LibraryPreview::kHidden);
	EXPECT_GT(preview->PropertyTable()->Frame().top, save->Frame().bottom);
	EXPECT_FALSE(save->IsEnabled());
	VD_Message consumed(LibraryPreview::kSaveChanges);
	preview->HandleMessage(&consumed);
	EXPECT_FALSE(save->IsEnabled());
	VD_Message enable(LibraryPreview::kEnableSave);
	preview->HandleMessage(&enable);
	EXPECT_TRUE(save->IsEnabled());
	VD_Message again(LibraryContentView::kItemClicked);
	again.SetPtr("LibraryItem", &file);
	again.Set("forceRefresh", "TRUE");
	preview->HandleMessage(&again);
	EXPECT_FALSE(save->IsEnabled()) << "the item read again has nothing to save";

	VD_Message none(LibraryContentView::kItemClicked);
	preview->HandleMessage(&none);
	EXPECT_EQ(preview->CurrentItem(), &file) << "a message without an item does nothing";
	ClosePanel();
}

TEST_F(LibraryPanelTest, AStyleDocumentShowsItsStyles)
{
	OpenPanel();
	KovoDoc source;
	// A document is read only with a layer.
	source.AddLayer(std::make_unique<ImageLayer>());
	for (const char* name : {"Red", "Blue"}) {
		auto style = std::make_unique<K_Style>();
		style->fName.Set(name);
		source.AddStyle(std::move(style));
	}
	const std::string path = (fFolder / "palette.kovostyle").string();
	ASSERT_EQ(source.SaveToFile(path.c_str(), 4, "", false, nullptr, 0, false), 0);
	LibraryItem item;
	item.path = path.c_str();
	item.kind = LIBKIND_STYLE;
	fPanel->ItemSelected(&item, false);
	LibraryPreview* preview = fPanel->Preview();
	ASSERT_EQ(preview->StyleNames().size(), 2u);
	EXPECT_EQ(preview->StyleNames()[0], "Red");
	EXPECT_EQ(preview->StyleNames()[1], "Blue");
	EXPECT_LT(static_cast<VD_View*>(preview->StylesText())->Frame().left, LibraryPreview::kHidden);

	LibraryItem broken;
	broken.path = Touch("broken.kovostyle").c_str();
	broken.kind = LIBKIND_STYLE;
	fPanel->ItemSelected(&broken, false);
	EXPECT_TRUE(preview->StyleNames().empty());
	EXPECT_EQ(static_cast<VD_View*>(preview->StylesText())->Frame().left, LibraryPreview::kHidden);
	ClosePanel();
}

TEST_F(LibraryPanelTest, TheTagMenuListsTheGeneralTagsOnce)
{
	VD_Menu menu("tags");
	LibraryPreview::FillTagMenu(&menu);
	ASSERT_EQ(menu.CountItems(), 1);
	EXPECT_STREQ(menu.ItemLabelAt(0).Buffer(), "<No Tags Defined>");
	EXPECT_FALSE(menu.ItemAtIndex(0).enabled);
	fApp->GetPrefs().Set("AppGeneralTags", "walk,run,walk");
	LibraryPreview::FillTagMenu(&menu);
	ASSERT_EQ(menu.CountItems(), 2);
	EXPECT_STREQ(menu.ItemLabelAt(0).Buffer(), "run");
	EXPECT_STREQ(menu.ItemLabelAt(1).Buffer(), "walk");
	EXPECT_TRUE(menu.ItemAtIndex(0).enabled);
}

TEST_F(LibraryPanelTest, AnItemWithoutThumbnailOrKindIconShowsThePlaceholder)
{
	OpenPanel();
	// The placeholder, a blank page, as a row of 32 shows it.
	VD_BaseImage expected;
	RenderLibraryIcon(32, nullptr, expected);
	auto opaque = [](VD_BaseImage& image) {
		int32_t count = 0;
		for (int32_t y = 0; y < image.Height(); y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(image.RowAddress(y));
			for (int32_t x = 0; x < image.Width(); x++)
				count += (row[x] >> 24) != 0 ? 1 : 0;
		}
		return count;
	};
	ASSERT_GT(opaque(expected), 32 * 32 / 3) << "a page, not an empty square";
	const auto alphaAt = [&expected](int32_t x, int32_t y) {
		return reinterpret_cast<const uint32_t*>(expected.RowAddress(y))[x] >> 24;
	};
	EXPECT_EQ(alphaAt(0, 0), 0u) << "around the page the row shows through";
	EXPECT_EQ(alphaAt(31, 0), 0u);
	EXPECT_EQ(alphaAt(16, 16), 255u);
	auto same = [](VD_BaseImage& a, VD_BaseImage& b) {
		if (a.Width() != b.Width() || a.Height() != b.Height())
			return false;
		for (int32_t y = 0; y < a.Height(); y++) {
			if (std::memcmp(a.RowAddress(y), b.RowAddress(y), static_cast<size_t>(a.Width()) * 4) != 0)
				return false;
		}
		return true;
	};

	struct Case {
		const char* name;
		std::string path;
		int32_t kind;
	};
	std::ofstream(fFolder / "broken.png") << "not a picture";
	const Case cases[] = {
	    {"a picture that does not decode", (fFolder / "broken.png").string(), LIBKIND_IMAGE},
	    {"a picture that is gone", (fFolder / "gone.png").string(), LIBKIND_IMAGE},
	    {"a file of no known kind", Touch("notes.abc"), LIBKIND_NONE},
	    {"an item without a path", std::string(), LIBKIND_NONE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		LibraryItem item;
		item.path = c.path.c_str();
		item.kind = c.kind;
		VD_BaseImage icon;
		fPanel->RenderItemIcon(32, &item, icon);
		EXPECT_TRUE(same(icon, expected));
	}

	// A kind with its own icon keeps it.
	LibraryItem sound;
	sound.path = Touch("s.wav").c_str();
	sound.kind = LIBKIND_AUDIO;
	VD_BaseImage icon;
	fPanel->RenderItemIcon(32, &sound, icon);
	EXPECT_GT(opaque(icon), 100);
	EXPECT_FALSE(same(icon, expected));
}

TEST_F(LibraryPanelTest, EveryItemOfTheShippedFactoryLibraryShowsAPicture)
{
	InitImageFiles();
	OpenPanel();
	const fs::path library(KOVO_FACTORY_LIBRARY_DIR);
	ASSERT_TRUE(fs::is_directory(library)) << library;
	int32_t items = 0;
	for (auto entry = fs::recursive_directory_iterator(library);
	     entry != fs::recursive_directory_iterator(); ++entry) {
		if (entry->path().filename() == "_LibraryData") {
			entry.disable_recursion_pending();
			continue;
		}
		const std::string path = entry->path().string();
		const int32_t kind = LibraryKindForPath(path.c_str());
		if (kind == LIBKIND_NONE || (kind == LIBKIND_IMAGE && HasCompanionFile(path.c_str())))
			continue;
		SCOPED_TRACE(path);
		LibraryItem item;
		item.path = path.c_str();
		item.kind = kind;
		VD_BaseImage icon;
		fPanel->RenderItemIcon(64, &item, icon);
		int32_t visible = 0;
		for (int32_t y = 0; y < icon.Height(); y++) {
			const uint8_t* row = icon.RowAddress(y);
			for (int32_t x = 0; x < icon.Width(); x++)
				visible += row[4 * x + 3] != 0 ? 1 : 0;
		}
		EXPECT_GT(visible, 0) << "an empty square";
		items++;
	}
	EXPECT_GE(items, 4);
}

TEST_F(LibraryPanelTest, StoppingTheWorkerStopsTheScan)
{
	OpenPanel();
	EXPECT_FALSE(Content()->StopScan().load());
	fPanel->StopWorker();
	EXPECT_TRUE(Content()->StopScan().load());
	EXPECT_FALSE(Content()->ScanWorkerRunning());
	LibraryWorkerRequest request = Content()->WorkerRequest();
	for (const VD_Path& root : request.roots)
		EXPECT_TRUE(root.IsEmpty()) << "no Library folder exists here";
	ClosePanel();
}

} // namespace

TEST_F(LibraryPanelTest, ThePanelsUpdateStaysInThePanel)
{
	OpenPanel();
	fRoot->codes.clear();
	VD_Message update(1006);
	fPanel->HandleMessage(&update);
	EXPECT_EQ(fRoot->Count(1006), 0);
}

// At its first size, with nothing stored, the panel shows a page of the list's rows under the
// controls above it, not two and a half; a size the floating window stored is kept.
TEST_F(LibraryPanelTest, AtItsFirstSizeTheListShowsAPageOfRows)
{
	OpenPanel();
	VD_Table* table = Content()->LibraryTable();
	ASSERT_NE(table, nullptr);
	DrawAll();
	EXPECT_GE(table->RowsArea().Height(), 8 * table->RowHeight() - 1);
	const int32_t first = fPanel->Height();
	ClosePanel();
	fApp->GetPrefs().Set("NewLibraryWnd_shape", "400 480");
	OpenPanel();
	EXPECT_EQ(fPanel->Height(), 480);
	EXPECT_GT(first, 480);
	fApp->GetPrefs().Remove("NewLibraryWnd_shape");
}
