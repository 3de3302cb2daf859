// Edit > Preferences with its controls driven directly: the frame's pages and keys, the command
// that opens it, what the General and Documents pages show and store, and the content folder.
#include "dialogs/preferences/prefsdlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "application/appprefs.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/color/vd_colorswatch.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "panels/layers/layerwnd.h"
#include "mainwindow/mainpanel.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "panels/tools/toolwnd.h"
#include "mainwindow/mainwindow_fixture.h"

namespace {

namespace fs = std::filesystem;

int32_t sPrefsDlogTestTab = -2;
int32_t sPrefsDlogTestAnswer = VD_Dialog::MSG_CANCEL;

// What the person changes in the dialog before the answer.
std::function<void(PrefsDlog&)> sPrefsDlogTestEdit;

int32_t PrefsDlogTestRunner(VD_Dialog* dialog)
{
	std::unique_ptr<VD_Dialog> owned(dialog);
	auto* prefs = static_cast<PrefsDlog*>(dialog);
	sPrefsDlogTestTab = prefs->CurrentTab();
	prefs->UpdateValues(false);
	if (sPrefsDlogTestEdit)
		sPrefsDlogTestEdit(*prefs);
	if (sPrefsDlogTestAnswer == VD_Dialog::MSG_OK)
		prefs->UpdateValues(true);
	prefs->Ended(sPrefsDlogTestAnswer);
	return sPrefsDlogTestAnswer;
}

class PrefsDlogTest : public MainWindowFixture {
protected:
	void SetUp() override
	{
		// OK saves the preferences file: it goes to a folder of the test's own.
		fFolder = fs::temp_directory_path() / ("prefsdlog-test-" + std::to_string(getpid()));
		fs::create_directories(fFolder / "config");
		for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
			const char* value = std::getenv(name);
			fSavedEnv.emplace_back(
			    name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
			setenv(name, (fFolder / "config").c_str(), 1);
		}
		MainWindowFixture::SetUp();
		fSavedPrefs = AppPrefs();
		fSavedMessage = fApp->GetPrefs();
		fDialog = std::make_unique<PrefsDlog>(fMain);
	}
	void TearDown() override
	{
		fDialog.reset();
		MainLayer::SetDialogRunner(nullptr);
		sPrefsDlogTestEdit = nullptr;
		// Settings whose home is in the framework, at their start values.
		VD_Wnd::CursorsDisabled = false;
		VD_ThemeColors::ColorizeIcons = true;
		std::error_code ignored;
		fApp->GetPrefs() = fSavedMessage;
		AppPrefs() = fSavedPrefs;
		MainWindowFixture::TearDown();
		for (const auto& [name, value] : fSavedEnv) {
			if (value)
				setenv(name.c_str(), value->c_str(), 1);
			else
				unsetenv(name.c_str());
		}
		fs::remove_all(fFolder, ignored);
	}
	VD_Message& Prefs() { return fApp->GetPrefs(); }
	// Edit > Preferences as a person runs it: the change made in the dialog, then OK.
	void PreferencesOk(std::function<void(PrefsDlog&)> edit)
	{
		MainLayer::SetDialogRunner(&PrefsDlogTestRunner);
		sPrefsDlogTestAnswer = VD_Dialog::MSG_OK;
		sPrefsDlogTestEdit = std::move(edit);
		VD_Message command(-1012);
		fMain->GetMainLayer()->HandleMessage(&command);
		sPrefsDlogTestEdit = nullptr;
		Pump();
	}
	// The program quits and starts again: the preferences saved as at quit, every setting back
	// at the value a new process starts with, and the saved file read as at start.
	void Restart()
	{
		fApp->SavePreferences();
		SetDefaultPrefs();
		VD_Wnd::CursorsDisabled = false;
		VD_ThemeColors::ColorizeIcons = true;
		Prefs() = VD_Message();
		fApp->LoadPreferences();
	}
	static void Choose(VD_PopupMenu* popup, int32_t message)
	{
		VD_Menu* menu = popup->Menu();
		for (int32_t i = 0; i < menu->CountItems(); i++) {
			const int32_t code = menu->ItemAtIndex(i).message;
			menu->SetChecked(code, code == message);
		}
	}

	AppPreferences fSavedPrefs;
	VD_Message fSavedMessage;
	std::unique_ptr<PrefsDlog> fDialog;
	fs::path fFolder;
	std::vector<std::pair<std::string, std::optional<std::string>>> fSavedEnv;
};

TEST_F(PrefsDlogTest, EightPagesAndTheIndexIsClamped)
{
	ASSERT_EQ(fDialog->Tabs()->TabCount(), PrefsDlog::kPageCount);
	EXPECT_STREQ(fDialog->Tabs()->LabelAt(0), "General");
	EXPECT_STREQ(fDialog->Tabs()->LabelAt(7), "Appearance");
	const struct {
		int32_t asked;
		int32_t shown;
	} cases[] = {{7, 7}, {3, 3}, {12, 7}, {-1, 0}, {-40, 0}};
	for (const auto& c : cases) {
		fDialog->SelectTab(c.asked);
		EXPECT_EQ(fDialog->CurrentTab(), c.shown) << c.asked;
	}
}

TEST_F(PrefsDlogTest, AltTabWrapsAroundAndCtrlTabIsLeftAlone)
{
	fDialog->SelectTab(7);
	fDialog->KeyDown(-3, 4, 0);
	EXPECT_EQ(fDialog->CurrentTab(), 0);
	fDialog->KeyDown(-3, 5, 0);
	EXPECT_EQ(fDialog->CurrentTab(), 7);
	fDialog->KeyDown(-3, 5, 0);
	EXPECT_EQ(fDialog->CurrentTab(), 6);
	fDialog->KeyDown(-3, 2, 0);
	EXPECT_EQ(fDialog->CurrentTab(), 6);
}

TEST_F(PrefsDlogTest, PreferencesCommandOpensThePageAsked)
{
	MainLayer::SetDialogRunner(&PrefsDlogTestRunner);
	sPrefsDlogTestAnswer = VD_Dialog::MSG_CANCEL;
	const struct {
		const char* tab;
		int32_t shown;
	} cases[] = {{"7", 7}, {"99", 7}, {"-5", 0}, {nullptr, 0}};
	for (const auto& c : cases) {
		sPrefsDlogTestTab = -2;
		VD_Message command(-1012);
		if (c.tab != nullptr)
			command.Set("ActivateTab", c.tab);
		fMain->GetMainLayer()->HandleMessage(&command);
		EXPECT_EQ(sPrefsDlogTestTab, c.shown) << (c.tab != nullptr ? c.tab : "none");
	}
}

TEST_F(PrefsDlogTest, CancelStoresNothingOkStoresThePages)
{
	MainLayer::SetDialogRunner(&PrefsDlogTestRunner);
	KovoModelState::Instance().documentThumbnailSize = 300;
	Prefs().Set("AppGeneralTags", "  a, b,  c  ");
	sPrefsDlogTestAnswer = VD_Dialog::MSG_CANCEL;
	VD_Message command(-1012);
	fMain->GetMainLayer()->HandleMessage(&command);
	EXPECT_STREQ(Prefs().GetString("AppGeneralTags").Buffer(), "  a, b,  c  ");
	sPrefsDlogTestAnswer = VD_Dialog::MSG_OK;
	fMain->GetMainLayer()->HandleMessage(&command);
	EXPECT_STREQ(Prefs().GetString("AppGeneralTags").Buffer(), "a,b, c");
	EXPECT_EQ(KovoModelState::Instance().documentThumbnailSize, 512);
	// OK saves the preference globals into the message too.
	EXPECT_STREQ(Prefs().GetString("DocumentThumbnailSize").Buffer(), "512");
}

// Stored state, what the controls show after the load step, and what the apply step stores.
TEST_F(PrefsDlogTest, LoadAndApplyTable)
{
	AppPreferences& prefs = AppPrefs();
	KovoModelState& model = KovoModelState::Instance();
	prefs.disableAllOpenGL = true;
	prefs.startupFile = "/home/someone/walk.kovo";
	model.documentThumbnailSize = 300;
	Prefs().Set("DisableMultiTouchSupport", "TRUE");
	Prefs().Set("ImagePasteSaveLocation", "Somewhere");
	Prefs().Set("PastedImagesFolderPath", "/stale");
	Prefs().Set("Locale", "XX");
	Prefs().Set("OpenNewGathers", "1");
	Prefs().Set("AppGeneralTags", " hero, villain,  extra ");
	fDialog->UpdateValues(false);

	EXPECT_FALSE(fDialog->EnableGPUCheck()->Value());
	EXPECT_FALSE(fDialog->EnableTouchCheck()->Value());
	EXPECT_EQ(fDialog->StartupMenu()->Menu()->FirstCheckedMsg(), PrefsDlog::kStartupOther);
	EXPECT_STREQ(fDialog->StartupPath().Buffer(), "/home/someone/walk.kovo");
	EXPECT_EQ(fDialog->ThumbnailMenu()->Menu()->FirstCheckedMsg(), PrefsDlog::kThumbNone + 3);
	EXPECT_EQ(model.documentThumbnailSize, 512);
	EXPECT_EQ(fDialog->PasteLocationMenu()->Menu()->FirstCheckedMsg(), PrefsDlog::kPasteAsk);
	EXPECT_EQ(fDialog->LanguageMenu()->Menu()->FirstCheckedMsg(), PrefsDlog::kLanguageFirst);
	// The unknown language is rewritten by the load step already.
	EXPECT_STREQ(Prefs().GetString("Locale").Buffer(), "EN");
	EXPECT_TRUE(fDialog->OpenGathersCheck()->Value());

	fDialog->EnableGPUCheck()->SetValue(true, false, false);
	fDialog->EnableTouchCheck()->SetValue(true, false, false);
	fDialog->ThreadsField()->SetValue("0", false, false);
	fDialog->OpenGathersCheck()->SetValue(false, false, false);
	fDialog->UpdateValues(true);

	EXPECT_FALSE(prefs.disableAllOpenGL);
	EXPECT_STREQ(Prefs().GetString("DisableMultiTouchSupport").Buffer(), "FALSE");
	EXPECT_TRUE(prefs.allowMultitouch);
	EXPECT_EQ(model.maxRenderThreads, 1);
	EXPECT_STREQ(prefs.startupFile.Buffer(), "/home/someone/walk.kovo");
	EXPECT_STREQ(Prefs().GetString("ImagePasteSaveLocation").Buffer(), "");
	EXPECT_STREQ(Prefs().GetString("PastedImagesFolderPath").Buffer(), "");
	EXPECT_STREQ(Prefs().GetString("OpenNewGathers").Buffer(), "0");
	EXPECT_STREQ(Prefs().GetString("AppGeneralTags").Buffer(), "hero,villain, extra");
	EXPECT_STREQ(Prefs().GetString("UseSysLocale").Buffer(), "FALSE");

	fDialog->ThreadsField()->SetValue("64", false, false);
	Choose(fDialog->StartupMenu(), PrefsDlog::kStartupDefault);
	Choose(fDialog->PasteLocationMenu(), PrefsDlog::kPasteProject);
	Choose(fDialog->ThumbnailMenu(), PrefsDlog::kThumbNone);
	fDialog->UpdateValues(true);
	EXPECT_EQ(model.maxRenderThreads, PrefsDlog::ProcessorCount());
	EXPECT_STREQ(prefs.startupFile.Buffer(), "Startup");
	EXPECT_STREQ(Prefs().GetString("ImagePasteSaveLocation").Buffer(), "ProjectFolder");
	EXPECT_EQ(model.documentThumbnailSize, 0);
}

TEST_F(PrefsDlogTest, StartupChoicesLoadTheirItems)
{
	const struct {
		const char* stored;
		int32_t item;
	} cases[] = {{"Startup", PrefsDlog::kStartupDefault}, {"", PrefsDlog::kStartupEmpty},
	    {"LastSaved", PrefsDlog::kStartupLastSaved}, {"NoDocument", PrefsDlog::kStartupNone},
	    {"/x/y.kovoproj", PrefsDlog::kStartupOther}};
	for (const auto& c : cases) {
		AppPrefs().startupFile = c.stored;
		fDialog->UpdateValues(false);
		EXPECT_EQ(fDialog->StartupMenu()->Menu()->FirstCheckedMsg(), c.item) << c.stored;
		fDialog->UpdateValues(true);
		EXPECT_STREQ(AppPrefs().startupFile.Buffer(), c.stored);
	}
}

TEST_F(PrefsDlogTest, ChosenStartupFileAndPastedFolderArriveAsAnswers)
{
	fDialog->UpdateValues(false);
	VD_Message file(PrefsDlog::kStartupOther);
	file.Set("path", "/docs/scene.kovo");
	fDialog->HandleMessage(&file);
	EXPECT_EQ(fDialog->StartupMenu()->Menu()->FirstCheckedMsg(), PrefsDlog::kStartupOther);
	VD_Message folder(PrefsDlog::kPasteSelected);
	folder.Set("path", "/pictures");
	fDialog->HandleMessage(&folder);
	fDialog->UpdateValues(true);
	EXPECT_STREQ(AppPrefs().startupFile.Buffer(), "/docs/scene.kovo");
	EXPECT_STREQ(Prefs().GetString("ImagePasteSaveLocation").Buffer(), "CustomFolder");
	EXPECT_STREQ(Prefs().GetString("PastedImagesFolderPath").Buffer(), "/pictures");
}

TEST_F(PrefsDlogTest, ContentFolderInsideTheApplicationFolderIsRefusedASiblingIsNot)
{
	const fs::path app = fFolder / "kovo";
	fs::create_directories(app / "inside");
	fs::create_directories(fFolder / "kovo-data");
	const VD_Path appFolder(app.c_str());
	const struct {
		fs::path folder;
		bool usable;
	} cases[] = {{app, false}, {app / "inside", false}, {fFolder / "kovo-data", true},
	    {fFolder, true}, {fFolder / "new-folder", true}};
	for (const auto& c : cases) {
		EXPECT_EQ(PrefsDlog::ContentFolderUsable(VD_Path(c.folder.c_str()), appFolder), c.usable)
		    << c.folder;
	}
	EXPECT_FALSE(PrefsDlog::ContentFolderUsable(VD_Path("ab"), appFolder));
	EXPECT_FALSE(PrefsDlog::ContentFolderUsable(VD_Path("relative/folder"), appFolder));
	// The write probe leaves nothing behind, and a missing folder is not created.
	EXPECT_EQ(
	    std::distance(fs::directory_iterator(fFolder / "kovo-data"), fs::directory_iterator()), 0);
	EXPECT_FALSE(fs::exists(fFolder / "new-folder"));
}

TEST_F(PrefsDlogTest, ChosenContentFolderShowsTheApplicationsSubfolder)
{
	EXPECT_STREQ(PrefsDlog::ContentFolderShown(VD_Path("/data"), "Kovo Vantor").Buffer(),
	    "/data/Kovo Vantor");
	EXPECT_STREQ(
	    PrefsDlog::ContentFolderShown(VD_Path("/data/Kovo Vantor"), "Kovo Vantor").Buffer(),
	    "/data/Kovo Vantor");

	fDialog->UpdateValues(false);
	VD_Message chosen(PrefsDlog::kContentFolder);
	chosen.Set("path", fFolder.c_str());
	fDialog->HandleMessage(&chosen);
	EXPECT_EQ(std::string(fDialog->ContentFolderText()->Value()),
	    (fFolder / Kovo::kContentFolderName).string());
}

TEST_F(PrefsDlogTest, GeneralTagsAreCleaned)
{
	const struct {
		const char* typed;
		const char* stored;
	} cases[] = {
	    {"  a, b, c  ", "a,b,c"}, {"a,  b", "a, b"}, {"\t\na,b\n", "a,b"}, {"", ""}, {"   ", ""}};
	for (const auto& c : cases)
		EXPECT_STREQ(PrefsDlog::CleanGeneralTags(c.typed).Buffer(), c.stored) << c.typed;
}

TEST_F(PrefsDlogTest, AtMostFifteenTranslationsBesideEnglish)
{
	const fs::path strings = fFolder / "Strings";
	fs::create_directories(strings);
	for (int i = 0; i < 20; i++)
		std::ofstream(strings / ("Strings.L" + std::to_string(i) + ".txt")) << "x";
	std::ofstream(strings / "Strings.EN.txt") << "x";
	const std::vector<VD_String> codes = PrefsDlog::LanguageCodes(VD_Path(strings.c_str()));
	ASSERT_EQ(codes.size(), 16u);
	EXPECT_STREQ(codes[0].Buffer(), "EN");
	for (size_t i = 1; i < codes.size(); i++) {
		EXPECT_STRNE(codes[i].Buffer(), "EN");
		EXPECT_EQ(codes[i].Buffer()[0], 'L');
	}
	EXPECT_STREQ(PrefsDlog::LanguageCodeOfEntry("Strings.FR.txt").Buffer(), "FR");
	EXPECT_STREQ(PrefsDlog::LanguageName(VD_String("FR")),
	    "Fran\xc3\xa7"
	    "ais");
	EXPECT_STREQ(PrefsDlog::LanguageName(VD_String("PT")), "PT");
}

TEST_F(PrefsDlogTest, TimelineAndToolsPages)
{
	AppPreferences& prefs = AppPrefs();
	prefs.maxTimelineLayers = 10;
	prefs.timelineIntervalStartFrame = 5;
	VD_Wnd::CursorsDisabled = false;
	fDialog->UpdateValues(false);
	EXPECT_EQ(
	    fDialog->IntervalStartMenu()->Menu()->FirstCheckedMsg(), PrefsDlog::kIntervalFirstFrame);
	EXPECT_TRUE(fDialog->CustomCursorsCheck()->Value());
	// No touch input here: the page has six boxes.
	EXPECT_EQ(fDialog->TouchNavigationCheck(), nullptr);

	const struct {
		const char* typed;
		int32_t stored;
	} cases[] = {{"1", 2}, {"0", 2}, {"2", 2}, {"25", 25}};
	for (const auto& c : cases) {
		fDialog->MaxLayersField()->SetValue(c.typed, false, false);
		fDialog->CustomCursorsCheck()->SetValue(false, false, false);
		fDialog->UpdateValues(true);
		EXPECT_EQ(prefs.maxTimelineLayers, c.stored) << c.typed;
	}
	EXPECT_EQ(prefs.timelineIntervalStartFrame, -1);
	EXPECT_TRUE(VD_Wnd::CursorsDisabled);
	Choose(fDialog->IntervalStartMenu(), PrefsDlog::kIntervalFrameOne);
	fDialog->UpdateValues(true);
	EXPECT_EQ(prefs.timelineIntervalStartFrame, 1);
}

TEST_F(PrefsDlogTest, FreshPreferencesCheckTheDefaultBoxes)
{
	SetDefaultPrefs();
	fDialog->UpdateValues(false);
	const struct {
		VD_CheckBox* box;
		bool checked;
	} cases[]
	    = {{fDialog->ConsolidateChannelsCheck(), false}, {fDialog->HighlightFrameZeroCheck(), true},
	        {fDialog->SMPTECheck(), false}, {fDialog->DegreesCheck(), false},
	        {fDialog->TopStatusBarCheck(), false}, {fDialog->ZoomBoxCheck(), false},
	        {fDialog->FrameZeroToolsCheck(), true}, {fDialog->ClassicKeysCheck(), false},
	        {fDialog->CustomCursorsCheck(), true}, {fDialog->AudioFeedbackCheck(), true},
	        {fDialog->EnableGPUCheck(), true}, {fDialog->AutoSaveCheck(), true}};
	int32_t row = 0;
	for (const auto& c : cases)
		EXPECT_EQ(c.box->Value(), c.checked) << row++;
}

} // namespace

namespace {

TEST_F(PrefsDlogTest, LayersObjectsPage)
{
	KovoModelState& model = KovoModelState::Instance();
	model.projHeight = 720;
	model.kovoLineWidth = 4.0f / 720.0f;
	model.boneDisplayWidth = 7;
	model.curveInterpretation = 1;
	model.imageSamplingMode = 0;
	fDialog->UpdateValues(false);
	EXPECT_STREQ(fDialog->StrokeWidthField()->Value(), "4.00");
	EXPECT_EQ(fDialog->BoneWidthMenu()->Menu()->FirstCheckedMsg(), PrefsDlog::kBoneNarrow);
	EXPECT_FALSE(fDialog->LegacyCurvesCheck()->Value());
	EXPECT_TRUE(fDialog->NearestNeighborCheck()->Value());

	fDialog->StrokeWidthField()->SetValue("8", false, false);
	fDialog->LegacyCurvesCheck()->SetValue(true, false, false);
	fDialog->NearestNeighborCheck()->SetValue(false, false, false);
	fDialog->UpdateValues(true);
	EXPECT_FLOAT_EQ(model.kovoLineWidth, 8.0f / 720.0f);
	EXPECT_EQ(model.boneDisplayWidth, 0);
	EXPECT_EQ(int32_t(model.curveInterpretation), 0);
	EXPECT_EQ(int32_t(model.imageSamplingMode), 1);
}

TEST_F(PrefsDlogTest, LayersPanelBoxesOnFreshPreferences)
{
	for (int32_t i = 0; i < PrefsDlog::kColumnBoxCount; i++)
		Prefs().Remove(PrefsDlog::ColumnBoxAt(i).hidingKey);
	Prefs().Remove("LayerNameColumnToolTipDisplay");
	fDialog->UpdateValues(false);
	for (int32_t i = 0; i < PrefsDlog::kColumnBoxCount; i++) {
		const PrefsDlog::ColumnBox& box = PrefsDlog::ColumnBoxAt(i);
		EXPECT_EQ(fDialog->ColumnCheck(i)->Value(), !box.hiddenByDefault) << box.column;
	}
	EXPECT_TRUE(fDialog->NameToolTipsCheck()->Value());
	EXPECT_TRUE(fDialog->ShowTagsRadio()->Value());
	EXPECT_TRUE(fDialog->ShowTagsRadio()->IsEnabled());
	EXPECT_TRUE(fDialog->ShowCommentsRadio()->IsEnabled());

	// Unticking the box disables both radio buttons at once; OK stores "None".
	fDialog->NameToolTipsCheck()->SetValue(false, false, false);
	VD_Message clicked(PrefsDlog::kNameToolTips);
	fDialog->HandleMessage(&clicked);
	EXPECT_FALSE(fDialog->ShowTagsRadio()->IsEnabled());
	EXPECT_FALSE(fDialog->ShowCommentsRadio()->IsEnabled());
	fDialog->ColumnCheck(5)->SetValue(true, false, false);
	fDialog->UpdateValues(true);
	EXPECT_STREQ(Prefs().GetString("LayerNameColumnToolTipDisplay").Buffer(), "None");
	EXPECT_STREQ(Prefs().GetString("NoShowLayerTagsColumn").Buffer(), "FALSE");
	EXPECT_STREQ(Prefs().GetString("NoShowLayerLabelColumn").Buffer(), "TRUE");
	EXPECT_STREQ(Prefs().GetString("NoShowLayerVisibilityColumn").Buffer(), "FALSE");
}

TEST_F(PrefsDlogTest, SwatchesWriteLiveAndCancelPutsThemBack)
{
	KovoModelState& model = KovoModelState::Instance();
	model.fillCol = {10, 20, 30, 255};
	auto dialog = std::make_unique<PrefsDlog>(fMain);
	dialog->UpdateValues(false);
	ASSERT_GE(dialog->ColorEntryCount(), 2);
	const PrefsDlog::ColorEntry& fill = dialog->ColorEntryAt(0);
	ASSERT_EQ(fill.setting, &model.fillCol);
	fill.swatch->SetValue(rgb_color {200, 0, 0, 255}, false, false);
	VD_Message changed(PrefsDlog::kColorRow);
	dialog->HandleMessage(&changed);
	EXPECT_EQ(model.fillCol.r, 200);
	dialog->Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_EQ(model.fillCol.r, 10);
	EXPECT_EQ(model.fillCol.g, 20);
}

} // namespace

namespace {

class PrefsDlogAppearanceTest : public PrefsDlogTest {
protected:
	void SetUp() override
	{
		PrefsDlogTest::SetUp();
		fDark = VD_ThemeColors::DarkHighlight;
		fLight = VD_ThemeColors::LightHighlight;
		fLightness = AppPrefs().uiLightness;
	}
	void TearDown() override
	{
		VD_ThemeColors::DarkHighlight = fDark;
		VD_ThemeColors::LightHighlight = fLight;
		VD_ThemeColors::SetThemeBrightness(fLightness);
		PrefsDlogTest::TearDown();
	}
	void Slide(int32_t value)
	{
		fDialog->BrightnessSlider()->SetValue(value, false, false);
		VD_Message moved(PrefsDlog::kBrightnessSlider);
		fDialog->HandleMessage(&moved);
	}
	static bool Same(rgb_color a, rgb_color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

	rgb_color fDark {};
	rgb_color fLight {};
	float fLightness = 0.0f;
};

TEST_F(PrefsDlogAppearanceTest, SliderAcrossTheMiddleSwitchesHighlightAndRetintsOnce)
{
	AppPrefs().uiLightness = 0.3f;
	VD_ThemeColors::DarkHighlight = {1, 2, 3, 255};
	VD_ThemeColors::LightHighlight = {200, 201, 202, 255};
	auto dialog = std::make_unique<PrefsDlog>(fMain);
	fDialog = std::move(dialog);
	fDialog->UpdateValues(false);
	EXPECT_EQ(fDialog->BrightnessSlider()->Value(), 300);
	EXPECT_TRUE(Same(fDialog->HighlightSwatch()->Value(), VD_ThemeColors::DarkHighlight));
	for (int32_t value : {0, 120, 499, 250})
		Slide(value);
	EXPECT_EQ(fDialog->TintReloads(), 0);
	Slide(600);
	EXPECT_EQ(fDialog->TintReloads(), 1);
	EXPECT_FLOAT_EQ(AppPrefs().uiLightness, 0.6f);
	EXPECT_TRUE(Same(fDialog->HighlightSwatch()->Value(), rgb_color {200, 201, 202, 255}));
	EXPECT_TRUE(fDialog->AppearanceChanged());

	// Cancel puts the lightness back and re-tints.
	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_FLOAT_EQ(AppPrefs().uiLightness, 0.3f);
	EXPECT_EQ(fDialog->TintReloads(), 2);
}

TEST_F(PrefsDlogAppearanceTest, BrightnessDefaultAndHighlightsDefault)
{
	AppPrefs().uiLightness = 0.7f;
	fDialog->UpdateValues(false);
	VD_Message brightness(PrefsDlog::kBrightnessDefault);
	fDialog->HandleMessage(&brightness);
	EXPECT_EQ(fDialog->BrightnessSlider()->Value(), 88);
	EXPECT_FLOAT_EQ(AppPrefs().uiLightness, 0.088f);

	VD_ThemeColors::DarkHighlight = {1, 1, 1, 255};
	VD_Message highlights(PrefsDlog::kHighlightsDefault);
	fDialog->HandleMessage(&highlights);
	EXPECT_TRUE(Same(VD_ThemeColors::DarkHighlight, rgb_color {105, 169, 161, 255}));
	EXPECT_TRUE(Same(VD_ThemeColors::LightHighlight, rgb_color {34, 124, 175, 255}));
	EXPECT_TRUE(Same(fDialog->HighlightSwatch()->Value(), VD_ThemeColors::DarkHighlight));
}

TEST_F(PrefsDlogAppearanceTest, ResetAlsoResetsStrokeWidthAndColoursAndCancelRestores)
{
	KovoModelState& model = KovoModelState::Instance();
	AppPreferences& prefs = AppPrefs();
	model.projHeight = 720;
	model.kovoLineWidth = 9.0f / 720.0f;
	model.viewBackColor = {1, 2, 3, 255};
	model.fillCol = {4, 5, 6, 255};
	model.elementColor[0] = 9;
	prefs.actionCol = {7, 7, 7, 255};
	auto dialog = std::make_unique<PrefsDlog>(fMain);
	fDialog = std::move(dialog);
	fDialog->UpdateValues(false);
	VD_Message reset(PrefsDlog::kEditorColorsReset);
	fDialog->HandleMessage(&reset);
	EXPECT_FLOAT_EQ(model.kovoLineWidth, 4.0f / 720.0f);
	EXPECT_STREQ(fDialog->StrokeWidthField()->Value(), "4.00");
	EXPECT_TRUE(Same(model.viewBackColor, rgb_color {241, 242, 228, 255}));
	EXPECT_TRUE(Same(model.fillCol, rgb_color {255, 255, 255, 255}));
	EXPECT_EQ(model.elementColor[0], 35);
	EXPECT_TRUE(Same(prefs.actionCol, rgb_color {207, 169, 169, 255}));
	const PrefsDlog::ColorEntry* back = fDialog->ColorEntryOf(&model.viewBackColor);
	ASSERT_NE(back, nullptr);
	EXPECT_TRUE(Same(back->swatch->Value(), rgb_color {241, 242, 228, 255}));

	fDialog->Ended(VD_Dialog::MSG_CANCEL);
	EXPECT_TRUE(Same(model.viewBackColor, rgb_color {1, 2, 3, 255}));
	EXPECT_TRUE(Same(model.fillCol, rgb_color {4, 5, 6, 255}));
	EXPECT_EQ(model.elementColor[0], 9);
	EXPECT_TRUE(Same(prefs.actionCol, rgb_color {7, 7, 7, 255}));
}

TEST_F(PrefsDlogAppearanceTest, ThemeSwatchesOnlyInDebugMode)
{
	// No debug marker file here: only the two boxes and the samples.
	EXPECT_EQ(fDialog->ThemeMenu(), nullptr);
	EXPECT_EQ(fDialog->DontColorizeCheck(), nullptr);
	// Two layer colours, ten editor colours and the highlight swatch.
	EXPECT_EQ(fDialog->ColorEntryCount(), 13);
}

} // namespace

namespace {

TEST_F(PrefsDlogTest, OkWithoutAnAppearanceChangeReloadsNoToolIcons)
{
	fDialog->UpdateValues(false);
	fDialog->UpdateValues(true);
	fDialog->Ended(VD_Dialog::MSG_OK);
	EXPECT_EQ(fDialog->ToolIconReloads(), 0);
	EXPECT_EQ(fDialog->TintReloads(), 0);

	auto dialog = std::make_unique<PrefsDlog>(fMain);
	dialog->UpdateValues(false);
	VD_Message reset(PrefsDlog::kEditorColorsReset);
	dialog->HandleMessage(&reset);
	dialog->UpdateValues(true);
	dialog->Ended(VD_Dialog::MSG_OK);
	EXPECT_EQ(dialog->ToolIconReloads(), 1);
	EXPECT_EQ(dialog->TintReloads(), 1);
}

} // namespace

namespace {

// A run that changes what the main layer checks afterwards, then cancels.
int32_t PrefsDlogTestCancelAfterSwitches(VD_Dialog* dialog)
{
	std::unique_ptr<VD_Dialog> owned(dialog);
	AppPrefs().disableAllOpenGL = !AppPrefs().disableAllOpenGL;
	KovoModelState::Instance().topStatusBar = true;
	return VD_Dialog::MSG_CANCEL;
}

TEST_F(PrefsDlogTest, OpenGLSwitchAndStatusBarFollowCancelToo)
{
	VD_Message newDocument(3110);
	fMain->HandleMessage(&newDocument);
	Pump();
	MainLayer* layer = fMain->GetMainLayer();
	KovoView* view = layer->Viewport(0);
	ASSERT_NE(view, nullptr);
	const bool before = AppPrefs().disableAllOpenGL;
	view->SetUseOpenGL(!before);
	KovoModelState::Instance().topStatusBar = false;
	const int32_t bottomBefore = layer->StatusBarView()->Frame().top;
	MainLayer::SetDialogRunner(&PrefsDlogTestCancelAfterSwitches);
	VD_Message command(-1012);
	layer->HandleMessage(&command);
	EXPECT_EQ(view->UsesOpenGL(), before);
	EXPECT_LT(layer->StatusBarView()->Frame().top, bottomBefore);
	KovoModelState::Instance().topStatusBar = false;
}

} // namespace

namespace {

// The tab pictures come from the built images folder.
class PrefsDlogTabImagesTest : public PrefsDlogTest {
protected:
	void SetUp() override
	{
		PrefsDlogTest::SetUp();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
	}
	void TearDown() override
	{
		fDialog.reset();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		PrefsDlogTest::TearDown();
	}
	std::unique_ptr<VD_ResourceImages> fImages;
};

TEST_F(PrefsDlogTabImagesTest, ImageTabsKeepOkAndCancelInsideTheDialog)
{
	for (const char* name :
	    {"General_Pref", "Documents_Pref", "LayersObjects_Pref", "Timeline_Pref", "Tools_Pref",
	        "ToolLayout_Pref", "EditorColors_Pref", "GUIColors_Pref"}) {
		EXPECT_TRUE(fs::exists(fs::path(KOVO_IMAGES_DIR) / (std::string(name) + ".png"))) << name;
	}
	fDialog = std::make_unique<PrefsDlog>(fMain);
	ASSERT_EQ(fDialog->Tabs()->Kind(), VD_TabView::kImageTabs);
	// The strip holds the pictures above the labels.
	EXPECT_GT(fDialog->Tabs()->TabHeight(), 32);
	for (int32_t page = 0; page < PrefsDlog::kPageCount; page++) {
		fDialog->SelectTab(page);
		fDialog->Layout();
		const VD_Rect bounds = fDialog->Bounds();
		const VD_Rect tabs = fDialog->Tabs()->GetLayerFrame();
		const VD_Rect cancel = fDialog->CancelButton()->GetLayerFrame();
		EXPECT_LE(tabs.bottom, bounds.bottom) << page;
		EXPECT_LE(tabs.right, bounds.right) << page;
		EXPECT_GT(cancel.top, tabs.bottom) << page;
		EXPECT_LE(cancel.bottom, bounds.bottom) << page;
		EXPECT_LE(cancel.right, bounds.right) << page;
	}
}

} // namespace

namespace {

TEST_F(PrefsDlogTest, ToolCursorsOffKeepTheArrowOverTheViewAlsoAfterARestart)
{
	VD_Message newDocument(3110);
	fMain->HandleMessage(&newDocument);
	Pump();
	KovoView* view = fMain->GetMainLayer()->Viewport(0);
	ASSERT_NE(view, nullptr);
	// A tool's cursor picture.
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(16, 16, 32), 0);
	picture.Fill(rgb_color {0, 0, 0, 255});
	InitImageFiles();
	const std::string path = (fFolder / "tool_cursor.png").string();
	ASSERT_EQ(SaveImageFile(path.c_str(), &picture), 0);
	VD_Cursor crosshair(path.c_str(), 7, 7);
	ASSERT_NE(crosshair.Handle(), nullptr);
	const VD_Rect frame = view->ViewToWindow(view->LocalBounds());
	ASSERT_GT(frame.right - frame.left, 4);
	ASSERT_GT(frame.bottom - frame.top, 4);
	int32_t x = (frame.left + frame.right) / 2;
	const int32_t y = (frame.top + frame.bottom) / 2;
	// The view carries the tool's cursor; whether moving over it shows that cursor. The system
	// asks the window for its cursor as the pointer moves on.
	auto toolCursorShows = [&] {
		view->SetCursor(&crosshair);
		const int32_t before = fFake->CursorsShown();
		fFake->InjectMouseMove(fMain->GetHWND(), x, y);
		x ^= 1;
		fFake->InjectMessage(fMain->GetHWND(), vdp::kWmSetCursor, 0,
		    intptr_t(vdp::kHitClient) | (intptr_t(vdp::kWmMouseMove) << 16));
		Pump();
		return fFake->CursorsShown() > before;
	};
	EXPECT_TRUE(toolCursorShows());

	PreferencesOk([](PrefsDlog& dialog) {
		dialog.CustomCursorsCheck()->SetValue(false, false, false);
	});
	EXPECT_FALSE(toolCursorShows());
	Restart();
	EXPECT_STREQ(Prefs().GetString("DisableCursors").Buffer(), "TRUE");
	EXPECT_FALSE(toolCursorShows());

	PreferencesOk([](PrefsDlog& dialog) {
		dialog.CustomCursorsCheck()->SetValue(true, false, false);
	});
	EXPECT_TRUE(toolCursorShows());
	view->SetCursor(nullptr);
	fMain->SetCursor(nullptr);
}

// A grey icon pixel tinted towards white (light) and red (dark): black takes the red while
// icons are coloured, the white when they are not.
uint32_t PrefsDlogTintedBlack()
{
	uint32_t pixel = 0xFF000000u;
	VD_PixelBuffer buffer;
	buffer.data = reinterpret_cast<uint8_t*>(&pixel);
	buffer.width = 1;
	buffer.height = 1;
	buffer.depth = 32;
	buffer.bytesPerPixel = 4;
	buffer.rowBytes = 4;
	TintIcon(buffer, rgb_color {255, 255, 255, 255}, rgb_color {200, 0, 0, 255});
	return pixel & 0xFFFFFFu;
}

TEST_F(PrefsDlogTest, IconColouringHoldsAcrossARestart)
{
	// What the Appearance page's "Don't colorize icons" box leaves (debug mode only).
	VD_ThemeColors::ColorizeIcons = false;
	Restart();
	EXPECT_STREQ(Prefs().GetString("ColorizeIcons").Buffer(), "FALSE");
	EXPECT_EQ(PrefsDlogTintedBlack(), 0xFFFFFFu);
	VD_ThemeColors::ColorizeIcons = true;
	Restart();
	EXPECT_EQ(PrefsDlogTintedBlack(), 0xC80000u);
}

// Marks a panel object: a panel built again has none.
class PrefsDlogTestMarker : public VD_View {
public:
	PrefsDlogTestMarker()
	    : VD_View(0)
	{
	}
	const char* ClassName() const override { return "PrefsDlogTestMarker"; }
};

bool PrefsDlogMarked(const VD_View* view)
{
	for (int32_t i = 0; view != nullptr && i < view->CountChildren(); i++) {
		if (std::strcmp(view->ChildAt(i)->ClassName(), "PrefsDlogTestMarker") == 0)
			return true;
	}
	return false;
}

// The program whose main window is the test's: the dialog finds the panels through it.
class PrefsDlogPanelsApp : public Kovo {
public:
	using Kovo::Kovo;
	VD_Wnd* MainWindow() override { return main; }
	KovoWnd* main = nullptr;
};

class PrefsDlogPanelsTest : public PrefsDlogTest {
protected:
	std::unique_ptr<Kovo> MakeApplication() override
	{
		auto app = std::make_unique<PrefsDlogPanelsApp>(fStatus);
		fPanelsApp = app.get();
		return app;
	}
	void SetUp() override
	{
		PrefsDlogTest::SetUp();
		fPanelsApp->main = fMain;
	}
	void TearDown() override
	{
		fPanelsApp->main = nullptr;
		PrefsDlogTest::TearDown();
	}
	PrefsDlogPanelsApp* fPanelsApp = nullptr;
};

TEST_F(PrefsDlogPanelsTest, OkReachesFloatingLayersAndToolsPanels)
{
	mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
	RegisterToolsPanel();
	Prefs().Set("LayerWnd_Docked", false);
	Prefs().Set("ToolWnd_Docked", false);
	for (int32_t command : {3685, 3684}) {
		VD_Message open(command);
		fMain->HandleMessage(&open);
	}
	Pump();
	auto* layers = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	VD_DockingView* tools = fMain->Panel(mainpanel::kTools);
	ASSERT_NE(layers, nullptr);
	ASSERT_NE(tools, nullptr);
	ASSERT_FALSE(layers->IsDocked());
	ASSERT_FALSE(tools->IsDocked());
	ASSERT_NE(layers->Table(), nullptr);
	tools->AddChild(new PrefsDlogTestMarker());
	int32_t tags = -1;
	for (int32_t i = 0; i < PrefsDlog::kColumnBoxCount; i++) {
		if (std::strcmp(PrefsDlog::ColumnBoxAt(i).column, "Tags") == 0)
			tags = i;
	}
	ASSERT_GE(tags, 0);
	// An appearance change (which gives the tools new icons; it loads every box again), and the
	// Tags column box flipped.
	bool tagsShown = false;
	PreferencesOk([&](PrefsDlog& dialog) {
		VD_Message reset(PrefsDlog::kEditorColorsReset);
		dialog.HandleMessage(&reset);
		tagsShown = !dialog.ColumnCheck(tags)->Value();
		dialog.ColumnCheck(tags)->SetValue(tagsShown, false, false);
	});
	EXPECT_EQ(layers->Table()->ColumnByID("Tags") != nullptr, tagsShown);
	VD_DockingView* reopened = fMain->Panel(mainpanel::kTools);
	ASSERT_NE(reopened, nullptr);
	EXPECT_FALSE(PrefsDlogMarked(reopened)) << "the floating Tools panel was built again";
	EXPECT_FALSE(reopened->IsDocked());
}

} // namespace

namespace {

// Counts how often it is drawn.
class PrefsDlogDrawCounter : public VD_View {
public:
	PrefsDlogDrawCounter()
	    : VD_View(0)
	{
		SetSize(20, 20);
	}
	void Draw() override { draws++; }
	int32_t draws = 0;
};

// A layer whose cached image the test can see.
class PrefsDlogCachedLayer : public KovoLayer {
public:
	VD_BaseImage& Cached() { return fCachedImage; }
};

TEST_F(PrefsDlogTest, OkRedrawsEveryWindowAndTheGpuSwitchFreesTheCachedImages)
{
	VD_Message newDocument(3110);
	fMain->HandleMessage(&newDocument);
	Pump();
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	auto owned = std::make_unique<PrefsDlogCachedLayer>();
	PrefsDlogCachedLayer* layer = owned.get();
	ASSERT_TRUE(document->AddLayer(std::move(owned)));
	// Another window, listed in the Window menu as it shows.
	auto* counter = new PrefsDlogDrawCounter();
	fRoot->AddChild(counter);
	fWindow->Show();
	Pump();
	ASSERT_EQ(fMain->GetMainLayer()->OpenWindows().size(), 1u);

	counter->draws = 0;
	ASSERT_EQ(layer->Cached().Allocate(4, 4, 32), 0);
	PreferencesOk(nullptr);
	EXPECT_GT(counter->draws, 0) << "the other window drew again";
	EXPECT_TRUE(layer->Cached().HasPixels()) << "no GPU change, the cache stays";

	const bool gpu = !AppPrefs().disableAllOpenGL;
	PreferencesOk([gpu](PrefsDlog& dialog) { dialog.EnableGPUCheck()->SetValue(!gpu, false, false); });
	EXPECT_EQ(AppPrefs().disableAllOpenGL, gpu);
	EXPECT_FALSE(layer->Cached().HasPixels()) << "made for the other drawing path";
}

} // namespace
