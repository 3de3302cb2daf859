// The menu bar built from its table: every menu's items against the menus as they are
// specified, the binding names, shortcuts taken from a bindings file, the shipped bindings, and
// the templates and library found while the bar is built.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "application/kovo.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/menubartable.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr int32_t kMenuShift = 1;
constexpr int32_t kMenuControl = 2;
constexpr int32_t kMenuAlt = 4;

struct MenuExpectation {
	const char* title;
	std::vector<std::string> items;
};

// The bar's menus as the menu tables give them, with default labels: "label=id" for an item,
// "-" for a separator, "label>" ... "<" around a submenu (Open Recent with its placeholders,
// New From Template and Library empty without templates and library).
const MenuExpectation kExpectedMenus[] = {
    {"File",
        {"New=3110", "New Workspace...=3157", "New From Template >", "<", "-", "Open...=3111", "Open Recent>", "-=3175", "-=3176", "-=3177", "-=3178", "-=3179", "-=3180", "-=3181", "-=3182", "-=3183", "-=3184", "-=3185", "-=3186", "-=3187", "-=3188", "-=3189", "-=3190", "-=3191", "-=3192", "-=3193", "-=3194", "-=3195", "-=3196", "-=3197", "-=3198", "-=3199", "-", "Clear Menu=3200", "<", "Close=3112", "Close All=3113", "-", "Save=3114", "Save As...=3115", "Save All=3116", "Revert=3117", "Gather Media...=3118", "Export As Previous Version>", "Export As Version 9 File...=3119", "Export As Version 10 File...=3120", "Export As Version 11 File...=3161", "<", "-", "Remove Comments & Tags...=3155", "-", "Project Settings...=3122", "-", "Import>", "General Import...=3140", "-", "Kovo Object...=3141", "Kovo Styles...=3154", "Image...=3142", "Image Sequence...=3143", "Movie...=3144", "Vector File >", "SVG File...=3145", "Adobe Illustrator File...=3146", "EPS File...=3147", "<", "Tracing Image...=3148", "Audio File...=3149", "OBJ 3D Model...=3150", "-", "Library>", "<", "<", "-", "Show In Explorer=3123", "Refresh Media=3124", "Preview...=3125", "Preview No Antialiasing...=3126", "Preview Animation...=3128", "Export Animation...=3127", "Export Animation With Previous Settings=3129", "Kovo Exporter...=3139", "Export>", "Export FBX...=3131", "Export Styles...=3153", "Export Frame To SVG...=3136", "Export OBJ...=3133", "Export POV...=3134", "Export Soundtrack...=3135", "<", "Open Custom Content Folder=3156", "-", "Quit=-1010"}},
    {"Edit",
        {"Undo=3250", "Redo=3251", "-", "Cut=3252", "Copy=3253", "Paste=3254", "Paste Relative=3255", "Clear=3256", "-", "Copy Layer=3257", "Paste Layer=3258", "Normalize Layer Scale=3259", "Reset Layer Scale Normalization=3260", "-", "Select All=3261", "Select None=3262", "Select Inverse=3263", "Select Connected=3264", "-", "Edit Keyboard Shortcuts...=3267", "Preferences...=-1012"}},
    {"Draw",
        {"Insert Text...=3280", "-", "Snap To Grid=3281", "Reset Line Width=3282", "Random Line Width...=3283", "-", "Peak=3284", "Smooth=3285", "-", "Raise Shape=3286", "Lower Shape=3287", "Raise To Front=3288", "Lower To Back=3289", "-", "Trace Image...=3290", "Create Smart Warp Layer=3291", "Triangulate 2D Mesh=3292", "-", "Hide Selected Points=3293", "Show All Points=3294", "-", "Hide Shape=3295", "Show All Shapes=3296", "-", "Freeze Points=3297", "Freeze Selected Points=3298", "Freeze Visible Points=3299", "Reset Points=3300", "Reset All Points=3301"}},
    {"Bone",
        {"Release Points=3320", "Flexi-Bind Points=3322", "-", "Release Layer=3323", "Flexi-Bind Layer=3324", "Release Layer And Points=3325", "-", "Use Selected Bones For Flexi-Binding=3326", "Create Smooth Joint For Bone Pair=3327", "Use All Bones For Flexi-Binding=3328", "Reset All Bone Rigging=3329", "-", "Hide Selected Bones=3333", "Hide/Show Shy Bones=3335", "Hide Controlled Bones=3330", "Show All Bones=3334", "-", "Track Bone To Video...=3331", "-", "Make Smart Bone Dial...=3332", "-", "Enable All Vitruvian Bones=3341", "Disable All Vitruvian Bones=3342", "-", "Freeze Pose=3336", "Freeze Selected Bones=3337", "Freeze Visible Bones=3338", "Reset Bone=3339", "Reset All Bones=3340"}},
    {"Animation",
        {"Allow Frame Skipping=3360", "Enable Bone Dynamics=3361", "-", "Reset All Layer Channels=3362", "Consolidate Layer Channels=3382", "Set Layer Start Time=3363", "Align Layer With Camera=3364", "-", "Select All Keyframes=3365", "Rescale Keyframes...=3366", "Copy Current Frame...=3367", "Add Keyframe=3368", "Auto-Freeze Keyframes=3369", "Clear Animation>", "From Layer=3370", "From Layer After Current Frame=3371", "From Layer Before Current Frame=3372", "From Layer At Current Frame=3373", "-", "From Document=3374", "From Document After Current Frame=3375", "From Document Before Current Frame=3376", "From Document At Current Frame=3377", "<", "Un-Mute All Channels=3378", "-", "Copy Deep Frame=3379", "Copy Deep Frame Range=3380", "Paste Deep Frame(s)=3381", "-", "Track Layer To Video...=3383", "-", "Nudge Physics Object...=3384", "-", "Mute Audio=3387", "Restart Audio Track=3389", "Audio Level...=3390", "-", "Restart Movie=3391"}},
    // Without menu scripts no separator opens the menu.
    {"Scripts",
        {"Other Popular Scripts...=3598", "Scripting Documentation...=3599", "Install Script...=3597"}},
    {"View",
        {"Reset=3621", "Zoom In=3622", "Zoom To Layer=3652", "Zoom To Selection=3653", "Zoom Out=3623", "Direction>", "Camera=3624", "Front=3625", "Top=3626", "Right=3627", "Back=3628", "Bottom=3629", "Left=3630", "<", "-", "Enable Grid=3631", "Grid Settings...=3632", "Disable Grid Snapping=3633", "Show 3D Axes=3650", "Video Safe Zones=3634", "Show Rule Of Thirds=3651", "Show Output Only=3635", "Show Play & View Controls=3648", "Show Timeline Options=3645", "Timeline Channels...=3646", "Enable Onion Skins=3647", "-", "Select Tracing Image...=3636", "Show Tracing Image=3637", "-", "Show Curves=3638", "Auto Hide Curves=3639", "Fade Unselected Layers=3640", "Active Switch Layer Only=3641", "-", "Design Mode=3642", "Return To Mainline=3654", "-", "FBX Preview Mode=3643", "-", "Stereo=3644", "-", "Show Document Tabs=3620"}},
    {"Window",
        {"Tools=3684", "Layers=3685", "Layer Comps=3691", "Timeline=3686", "Style=3687", "Keyframe=3689", "Actions=3692", "Docking>", "Tools=3670", "Layers=3671", "Layer Comps=3690", "Timeline=3672", "Style=3673", "Keyframe=3682", "Actions=3674", "<", "-", "Audio Recording=3676", "Character Wizard=3678", "Library=3675", "-", "Blend Morphs=3680", "Layer Settings=3679", "Switch Selection=3688", "-", "Toggle Secondary Windows=3683"}},
    {"Help",
        {"Help=3720", "Tutorials=3732", "Online Tutorials=3725", "Community Forums=3736", "Technical Support=3734", "Show Autosave Files=3735", "-", "Online Video Gallery=3730", "Download Free Content=3729", "-", "Check For Updates...=3723", "Welcome Screen...=3726", "-", "About Kovo...=-1011", "About Scripts...=3721"}},
};

// The items of a menu in the notation above.
void FlattenMenu(const VD_Menu& menu, std::vector<std::string>& out)
{
	for (int32_t i = 0; i < menu.CountItems(); i++) {
		const VD_MenuItem& item = menu.ItemAtIndex(i);
		if (item.submenu != nullptr) {
			out.push_back(std::string(item.label.Buffer()) + ">");
			FlattenMenu(*item.submenu, out);
			out.push_back("<");
		} else if (item.IsSeparator()) {
			out.push_back("-");
		} else {
			out.push_back(std::string(item.label.Buffer()) + "=" + std::to_string(item.message));
		}
	}
}

// Every item of the menu and its submenus with its menu.
void ForEachMenuItem(VD_Menu& menu, const std::function<void(VD_Menu&, int32_t)>& visit)
{
	for (int32_t i = 0; i < menu.CountItems(); i++) {
		visit(menu, i);
		if (VD_Menu* submenu = menu.ItemSubmenu(i))
			ForEachMenuItem(*submenu, visit);
	}
}

// The item of the bar with the id: its menu and index.
std::pair<VD_Menu*, int32_t> FindMenuItem(MainLayer& layer, int32_t id)
{
	std::pair<VD_Menu*, int32_t> found {nullptr, -1};
	for (int32_t m = 0; m < layer.MenuBar()->CountMenus(); m++) {
		ForEachMenuItem(*layer.MenuAt(m), [&](VD_Menu& menu, int32_t index) {
			if (found.first == nullptr && menu.ItemMessage(index) == id
			    && menu.ItemSubmenu(index) == nullptr)
				found = {&menu, index};
		});
	}
	return found;
}

class MenuBarTest : public WidgetFixture {
protected:
	void TearDown() override
	{
		MainLayer::SetDeveloperMenuCheck(nullptr);
		VD_KeyBindings::Destroy();
		WidgetFixture::TearDown();
	}
	static std::string ShippedBindings()
	{
		return std::string(KOVO_SHIPPED_RESOURCES) + "/Text/KeyBindings.json";
	}
	// A bindings file with one group of menu actions: identifier, key and modifier words.
	std::string BindingsFile(const std::vector<std::array<const char*, 3>>& actions)
	{
		std::string text = "{\n\t\"Version\": \"1\",\n\t\"group_platform\": \"\",\n\t"
		                   "\"nodeTypeBranch\": true,\n\t\"groupNameKey\": \"/Root\",\n\t"
		                   "\"Bindings\": [{\"group_platform\": \"\", \"nodeTypeBranch\": true, "
		                   "\"groupNameKey\": \"/Menus/Test\", \"Bindings\": [";
		for (size_t i = 0; i < actions.size(); i++) {
			text += std::string(i > 0 ? "," : "") + "{\"modifiers\": \"" + actions[i][2]
			    + "\", \"actionDescriptionKey\": \"" + actions[i][0] + "\", \"boundKey\": \""
			    + actions[i][1]
			    + "\", \"platform\": \"\", \"readonly\": false, \"nodeTypeBranch\": false}";
		}
		text += "]}]\n}\n";
		return fFolder.Write("bindings" + std::to_string(fFiles++) + ".json", text);
	}

	TempFolder fFolder;
	int32_t fFiles = 0;
};

TEST_F(MenuBarTest, EveryMenuHoldsItsItemsInOrder)
{
	MainLayer layer(VD_Rect(0, 0, 999, 699));
	VD_MenuBar* bar = layer.MenuBar();
	ASSERT_NE(bar, nullptr);
	EXPECT_EQ(layer.RootView(), bar);
	ASSERT_EQ(bar->CountMenus(), int32_t(std::size(kExpectedMenus)));
	for (int32_t m = 0; m < bar->CountMenus(); m++) {
		SCOPED_TRACE(kExpectedMenus[m].title);
		EXPECT_STREQ(bar->MenuAt(m)->Title().Buffer(), kExpectedMenus[m].title);
		std::vector<std::string> items;
		FlattenMenu(*bar->MenuAt(m), items);
		EXPECT_EQ(items, kExpectedMenus[m].items);
	}
	EXPECT_EQ(layer.ViewMenu(), bar->MenuAt(6));
	EXPECT_EQ(layer.WindowMenu(), bar->MenuAt(7));
	// The tool-options bar lies directly under the menu bar.
	EXPECT_EQ(layer.ToolOptionsBar()->Frame().top, bar->Frame().bottom + 1);
}

TEST_F(MenuBarTest, DeveloperMenusFollowTheMarkerCheck)
{
	std::vector<bool> asked;
	static std::vector<bool>* sAsked = nullptr;
	sAsked = &asked;
	MainLayer::SetDeveloperMenuCheck([](bool testMenu) {
		sAsked->push_back(testMenu);
		return testMenu;
	});
	{
		MainLayer layer(VD_Rect(0, 0, 999, 699));
		ASSERT_EQ(layer.MenuBar()->CountMenus(), 10);
		EXPECT_STREQ(layer.MenuAt(9)->Title().Buffer(), "Test");
		std::vector<std::string> items;
		FlattenMenu(*layer.MenuAt(9), items);
		EXPECT_EQ(items.front(), "Test Roundtrip This Document=3760");
		EXPECT_EQ(items.back(), "Convert JSON to Kovo Compressed...=3772");
	}
	EXPECT_EQ(asked, (std::vector<bool> {false, true}));
	MainLayer::SetDeveloperMenuCheck([](bool) { return true; });
	MainLayer layer(VD_Rect(0, 0, 999, 699));
	ASSERT_EQ(layer.MenuBar()->CountMenus(), 11);
	EXPECT_STREQ(layer.MenuAt(9)->Title().Buffer(), "Debug");
	std::vector<std::string> items;
	FlattenMenu(*layer.MenuAt(9), items);
	EXPECT_EQ(items, (std::vector<std::string> {"Build Lua Docs... =3731", "-", "Do Test=3800", "-",
	                     "Test CopyFileAsync...=3801", "Test VD_SmartAlerts=3802",
	                     "VD_Table Demo=3804", "Batch Export...=3805", "-", "Dirty Document=3803",
	                     "-", "Reload Scripts=3016"}));
	const auto [menu, index] = FindMenuItem(layer, 3805);
	ASSERT_NE(menu, nullptr);
	EXPECT_STREQ(menu->ItemKey(index).Buffer(), "/Menus/File/BatchExport");
	EXPECT_TRUE(menu->ItemKey(menu->FindItemIndex(3800)).IsEmpty());
}

TEST_F(MenuBarTest, BindingNamesAreTheLabelKeysPathsWithOneException)
{
	MainLayer layer(VD_Rect(0, 0, 999, 699));
	// Spot checks typed from the tables, in every menu and submenu.
	const std::pair<int32_t, const char*> named[] = {{3110, "/Menus/File/New"},
	    {3119, "/Menus/File/ExportAsVersion9File"}, {3145, "/Menus/File/Import/SVGFile"},
	    {3131, "/Menus/File/ExportFBX"}, {-1010, "/Menus/File/Quit"}, {3250, "/Menus/Edit/Undo"},
	    {3301, "/Menus/Draw/ResetAllPoints"}, {3327, "/Menus/Bone/CreateSmoothJointForBonePair"},
	    {3373, "/Menus/Animation/ClearAnimation/FromLayerAtCurrentFrame"},
	    {3626, "/Menus/View/Direction/Top"}, {3641, "/Menus/View/SelectedAndActiveSwitchLayer"},
	    {3674, "/Menus/Window/Docking/Actions"}, {3720, "/Menus/Help/Help..."},
	    {-1011, "/Menus/Help/AboutKovo"}};
	for (const auto& [id, name] : named) {
		SCOPED_TRACE(id);
		const auto [menu, index] = FindMenuItem(layer, id);
		ASSERT_NE(menu, nullptr);
		EXPECT_STREQ(menu->ItemKey(index).Buffer(), name);
	}
	// The rule everywhere else: recent files, Clear Menu and submenus have none.
	for (int32_t m = 0; m < layer.MenuBar()->CountMenus(); m++) {
		ForEachMenuItem(*layer.MenuAt(m), [&](VD_Menu& menu, int32_t index) {
			const int32_t id = menu.ItemMessage(index);
			const std::string key = menu.ItemKey(index).Buffer();
			if (menu.ItemSubmenu(index) != nullptr || id == 0 || (id >= 3175 && id <= 3200)) {
				EXPECT_TRUE(key.empty()) << id;
				return;
			}
			if (id == 3641)
				return;
			EXPECT_EQ(key.rfind("/Menus/", 0), 0u) << id;
			EXPECT_EQ(key.find('='), std::string::npos) << id;
		});
	}
}

TEST_F(MenuBarTest, ShortcutsComeFromTheBindingsAndFollowTheirReload)
{
	const std::string first = BindingsFile({{"/Menus/File/New", "k", "shift cmd-ctrl"},
	    {"/Menus/View/SelectedAndActiveSwitchLayer", "x", "alt"},
	    {"/Menus/View/ActiveSwitchLayerOnly", "q", "cmd-ctrl"},
	    {"/Menus/View/ShowCurves", "c", "shift"}, {"/Menus/View/AutoHideCurves", "h", "cmd-ctrl"},
	    {"/Menus/Edit/Redo", "", ""}});
	ASSERT_TRUE(VD_KeyBindings::Create(first.c_str(), ReadKeyBindingsFileVersion(first.c_str())));
	MainLayer layer(VD_Rect(0, 0, 999, 699));
	const auto shortcut = [&](int32_t id) {
		const auto [menu, index] = FindMenuItem(layer, id);
		const VD_MenuItem& item = menu->ItemAtIndex(index);
		return std::make_pair(item.shortcut, item.modifiers);
	};
	// The built-in defaults until the bindings are applied.
	EXPECT_EQ(shortcut(3110), std::make_pair('N', 0));
	EXPECT_EQ(shortcut(3638), std::make_pair('C', kMenuShift));
	EXPECT_EQ(shortcut(3639), std::make_pair('C', kMenuShift));
	layer.UpdateMenuShortcuts();
	EXPECT_EQ(shortcut(3110), std::make_pair('K', kMenuShift | kMenuControl));
	// Active Switch Layer Only takes its own binding's name, not one from its label key.
	EXPECT_EQ(shortcut(3641), std::make_pair('X', kMenuAlt));
	EXPECT_EQ(shortcut(3638), std::make_pair('C', kMenuShift));
	EXPECT_EQ(shortcut(3639), std::make_pair('H', kMenuControl));
	// A binding without a key takes the default's away; an item without a binding keeps its
	// default, which with no modifier neither shows nor fires.
	EXPECT_EQ(shortcut(3251), std::make_pair(char(0), 0));
	EXPECT_EQ(shortcut(3250), std::make_pair('Z', 0));
	EXPECT_EQ(VD_Menu::ShortcutFormat(0), nullptr);
	EXPECT_FALSE(layer.MenuBar()->HasShortcut('Z', 0));
	EXPECT_TRUE(layer.MenuBar()->HasShortcut('k', kMenuShift | kMenuControl));

	// The bindings change: the notification brings the bar up to date.
	const std::string second = BindingsFile({{"/Menus/File/New", "j", "cmd-ctrl"}});
	ASSERT_TRUE(VD_KeyBindings::Instance()->ReloadFile(second.c_str()));
	VD_NotificationCenter::Get()->NotifyCode(-100975);
	EXPECT_EQ(shortcut(3110), std::make_pair('J', kMenuControl));
	// Items whose action is gone keep what they had.
	EXPECT_EQ(shortcut(3641), std::make_pair('X', kMenuAlt));
}

TEST_F(MenuBarTest, TheShippedBindingsHoldTheGeneratedMenuEntries)
{
	const std::string file = ShippedBindings();
	const std::string text = FileText(file);
	// The file holds the groups the table generates, as the generator writes them.
	const VD_String groups = menubar::FactoryBindingGroups(2);
	EXPECT_NE(text.find(groups.Buffer()), std::string::npos)
	    << "run make_menu_bindings and replace the \"/Menus\" groups of " << file;

	ASSERT_TRUE(VD_KeyBindings::Create(file.c_str(), ReadKeyBindingsFileVersion(file.c_str())));
	MainLayer layer(VD_Rect(0, 0, 999, 699));
	layer.UpdateMenuShortcuts();
	// Every item with a binding name has its action; defaults without a modifier bind Control.
	int32_t bound = 0;
	for (int32_t m = 0; m < layer.MenuBar()->CountMenus(); m++) {
		ForEachMenuItem(*layer.MenuAt(m), [&](VD_Menu& menu, int32_t index) {
			const VD_String& key = menu.ItemKey(index);
			if (key.IsEmpty())
				return;
			EXPECT_NE(VD_KeyBindings::Instance()->FindActionByID(key.Buffer()), nullptr)
			    << key.Buffer();
			bound++;
		});
	}
	// Every item of the bar but Relaunch In 32-bit Mode and the Debug menu's Batch Export.
	EXPECT_EQ(bound, 203);
	// Every row's default: its key, its modifiers added to Control.
	for (const MenuTable& table : menubar::MainMenus()) {
		for (const MenuRow& row : table.rows) {
			if (row.kind != MenuRowKind::kItem || row.key == 0)
				continue;
			SCOPED_TRACE(row.label);
			const auto [menu, index] = FindMenuItem(layer, row.id);
			ASSERT_NE(menu, nullptr);
			EXPECT_EQ(menu->ItemAtIndex(index).shortcut, row.key);
			const int32_t modifiers = menu->ItemAtIndex(index).modifiers;
			EXPECT_EQ(modifiers & (row.modifiers | kMenuControl), row.modifiers | kMenuControl);
		}
	}
	const struct {
		int32_t id;
		char key;
		int32_t modifiers;
	} cases[] = {{3110, 'N', kMenuControl}, {3250, 'Z', kMenuControl}, {3253, 'C', kMenuControl},
	    {3251, 'Z', kMenuShift | kMenuControl}, {3115, 'S', kMenuShift | kMenuControl},
	    {3686, '[', kMenuControl}, {3683, '1', kMenuAlt | kMenuControl},
	    {3644, '2', kMenuShift | kMenuControl}, {3675, 'L', kMenuShift | kMenuControl},
	    {3638, 'C', kMenuShift | kMenuControl},
	    {3639, 'C', kMenuShift | kMenuControl | kMenuAlt}, {3641, 0, 0}, {3157, 0, 0}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.id);
		const auto [menu, index] = FindMenuItem(layer, c.id);
		ASSERT_NE(menu, nullptr);
		EXPECT_EQ(menu->ItemAtIndex(index).shortcut, c.key);
		EXPECT_EQ(menu->ItemAtIndex(index).modifiers, c.modifiers);
	}
}

// With the application: templates from the content folder, the library as the preference says.
class MenuBarContentTest : public MenuBarTest {
protected:
	void SetUp() override
	{
		MenuBarTest::SetUp();
		fSavedState = KovoModelState::Instance();
		fApp = std::make_unique<Kovo>(fStatus);
		KovoModelState::Instance().editableFilesDir.Set(fFolder.Folder("content").c_str());
	}
	void TearDown() override
	{
		fApp.reset();
		KovoModelState::Instance() = fSavedState;
		MenuBarTest::TearDown();
	}
	// The New From Template submenu's labels.
	static std::vector<std::string> Labels(const VD_Menu& menu)
	{
		std::vector<std::string> labels;
		for (int32_t i = 0; i < menu.CountItems(); i++)
			labels.push_back(menu.ItemLabelAt(i).Buffer());
		return labels;
	}

	KovoModelState fSavedState;
	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
};

TEST_F(MenuBarContentTest, DocumentsImagesAndMoviesAreTemplatesInNameOrder)
{
	fFolder.Folder("content/Templates/folder.kovo");
	for (const char* name : {"walk.kovo", "notes.txt", "still.png", "clip.mp4", "actor.kovoproj"})
		fFolder.Write(std::string("content/Templates/") + name, "x");
	MainLayer layer(VD_Rect(0, 0, 999, 699));
	VD_Menu* templates = layer.MenuAt(0)->ItemSubmenu(2);
	ASSERT_NE(templates, nullptr);
	EXPECT_EQ(Labels(*templates), (std::vector<std::string> {"actor ", "clip ", "still ", "walk "}));
	ASSERT_EQ(layer.TemplatePaths().size(), 4u);
	EXPECT_EQ(templates->ItemMessage(3), 21003);
	EXPECT_STREQ(layer.TemplatePaths()[3].Buffer(), fFolder.File("content/Templates/walk.kovo").c_str());
	// The separator after the submenu stays.
	EXPECT_TRUE(layer.MenuAt(0)->ItemAtIndex(3).IsSeparator());
}

TEST_F(MenuBarContentTest, TheLibraryIsTheCustomOneOnlyWhenAskedForAndPresent)
{
	fFolder.Folder("content/Library/Props");
	fFolder.Write("content/Library/Props/chair.kovo", "x");
	// A PNG beside a document of its name is that document's thumbnail.
	fFolder.Write("content/Library/Props/chair.png", "x");
	fFolder.Write("content/Library/tree.png", "x");
	fFolder.Folder("content/Library/Empty");
	const auto library = [](MainLayer& layer) {
		VD_Menu* import = layer.MenuAt(0)->FindSubmenu("Import");
		return import != nullptr ? import->ItemSubmenu(import->CountItems() - 1) : nullptr;
	};
	{
		// The factory content by default, which the test program does not have.
		MainLayer layer(VD_Rect(0, 0, 999, 699));
		ASSERT_NE(library(layer), nullptr);
		EXPECT_EQ(library(layer)->CountItems(), 0);
	}
	fApp->GetPrefs().Set("LibraryShowsFactoryContent", "FALSE");
	MainLayer layer(VD_Rect(0, 0, 999, 699));
	VD_Menu* menu = library(layer);
	ASSERT_NE(menu, nullptr);
	std::vector<std::string> items;
	FlattenMenu(*menu, items);
	EXPECT_EQ(items, (std::vector<std::string> {"Props>", "chair=11000", "<", "tree=11001"}));
	ASSERT_EQ(layer.LibraryItemPaths().size(), 2u);
	EXPECT_STREQ(layer.LibraryItemPaths()[0].Buffer(),
	    fFolder.File("content/Library/Props/chair.kovo").c_str());
}

} // namespace
