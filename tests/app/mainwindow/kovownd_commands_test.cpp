// The main window's command router and its own commands, on the fake window system: the table
// against the whole command list, unknown codes, document notifications, Close All, Revert,
// the close test, recent files and the pending script.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "application/appprefs.h"
#include "application/kovo.h"
#include "dialogs/characterwizard/characterwizarddialog.h"
#include "dialogs/document/projdlog.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "kovownd_command_fixture.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/mainpanel.h"
#include "panels/layers/layerwnd.h"
#include "scripting/scripting_test_util.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/dialogs/vd_alert.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "mainwindow/documenttabwnd.h"

namespace {

using Target = KovoWnd::CommandTarget;

class MainWindowCommandsTest : public KovoWndCommandFixture {
protected:
	void Notify(int32_t code, const void* document)
	{
		VD_Message note(code);
		note.SetPtr("KovoDoc", document);
		VD_NotificationCenter::Get()->Notify(&note);
		Pump();
	}
	std::vector<KovoDoc*> ThreeDocuments(bool modified)
	{
		std::vector<KovoDoc*> documents;
		for (int32_t i = 0; i < 3; i++) {
			Command(3110);
			documents.push_back(fMain->CurrentDocument());
			if (modified)
				documents.back()->MarkModified();
		}
		return documents;
	}
	bool Reached(int32_t code) const
	{
		const std::vector<int32_t>& codes = fRecording->codes;
		return std::find(codes.begin(), codes.end(), code) != codes.end();
	}
};

TEST_F(MainWindowCommandsTest, TheTableHoldsEveryCommandOfTheWindow)
{
	std::map<int32_t, Target> expected;
	auto range = [&](int32_t first, int32_t last, Target target) {
		for (int32_t code = first; code <= last; code++)
			expected[code] = target;
	};
	range(10000, 10134, Target::kTimeline);
	range(21400, 21599, Target::kToolScript);
	range(-40000, -30000, Target::kMainLayer);
	range(3175, 3199, Target::kWindow);
	for (int32_t code : {3110, 3111, 3157, 3200, 3112, 3113, 3114, 3115, 3117, 3122, 3123, 3124, 3156,
	         3152, -1010, 3681, 3720, 3732, 3735, 3723, 3721, 3598, 3599, 3725, 3736, 3734, 3730,
	         3729, 3722, -1011, 3726, 1006, 1501, 1502, 1504, -100973,
	         -100971, -100970, -100969, -100962, -100961, -100960, -100959})
		expected[code] = Target::kWindow;
	for (int32_t code : {-1012, 1000, 1001, 1003, 1004, 1005, 1008, 1010, 1103, 1105, 3385, -1016})
		expected[code] = Target::kMainLayer;
	// Commands carried out by parts of the program still to come: the code goes on meanwhile.
	for (int32_t code : {3118, 3155, 3597, 3731, 3800, 3801, 3802, 3803, 3804})
		expected[code] = Target::kWindow;
	range(3760, 3772, Target::kWindow);
	for (int32_t code : {3840})
		expected[code] = Target::kLater;
	for (int32_t code : {3125, 3126})
		expected[code] = Target::kWindow;
	// The whole-document commands: Save All, imports, exports, styles and panels.
	for (int32_t code : {3116, 3119, 3120, 3161, 3140, 3141, 3154, 3160, 3153, 3870, 1503, -100963,
	         3127, 3129, 3139, 3805, 3158, 3159, 3841, 3842})
		expected[code] = Target::kWindow;
	range(3142, 3151, Target::kWindow);
	range(3131, 3136, Target::kWindow);
	for (int32_t code = 3670; code <= 3692; code++) {
		if (code != 3677)
			expected[code] = Target::kWindow;
	}
	for (int32_t code : {-100996, 3162, 3677})
		expected[code] = Target::kIgnored;
	// Next to the ranges, and codes no row holds.
	for (int32_t code :
	    {3128, 10135, 9999, 21600, 21399, -40001, -29999, 3174, 3201, 5, -100972, -100964})
		expected[code] = Target::kBase;

	for (const auto& [code, target] : expected)
		EXPECT_EQ(KovoWnd::RouteOf(code), target) << "code " << code;
}

// Project Settings answered by a fake run: the width typed, then OK as the dialog window runs
// it.
int32_t sProjectSettingsRuns = 0;
int32_t AnswerProjectSettings(VD_Dialog* dialog)
{
	const std::unique_ptr<VD_Dialog> owned(dialog);
	auto* settings = dynamic_cast<ProjDlog*>(dialog);
	if (settings == nullptr)
		return VD_Dialog::MSG_CANCEL;
	sProjectSettingsRuns++;
	settings->UpdateValues(false);
	settings->ConstrainCheck()->SetValue(false, false, false);
	settings->WidthField()->SetValue("1280", false, false);
	if (!settings->OnValidate())
		return VD_Dialog::MSG_CANCEL;
	settings->UpdateValues(true);
	settings->Ended(VD_Dialog::MSG_OK);
	return VD_Dialog::MSG_OK;
}

TEST_F(MainWindowCommandsTest, ProjectSettingsEditsTheDocumentAsOneUndoStep)
{
	Command(3110);
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	document->SetDimensions(640, 360);
	const int32_t undo = document->UndoPosition();
	sProjectSettingsRuns = 0;
	MainLayer::SetDialogRunner(&AnswerProjectSettings);
	fRecording->codes.clear();
	Command(3122);
	MainLayer::SetDialogRunner(nullptr);
	EXPECT_EQ(sProjectSettingsRuns, 1);
	EXPECT_EQ(document->Width(), 1280);
	EXPECT_EQ(document->Height(), 360);
	EXPECT_TRUE(document->IsModified());
	EXPECT_EQ(document->UndoPosition(), undo + 1);
	EXPECT_EQ(document->TempStateDepth(), 0);
	document->Undo();
	EXPECT_EQ(document->Width(), 640);
}

// The Character Wizard answered by a fake run that presses OK.
int32_t sCharacterWizardRuns = 0;
int32_t AnswerCharacterWizard(VD_Dialog* dialog)
{
	const std::unique_ptr<VD_Dialog> owned(dialog);
	auto* wizard = dynamic_cast<CharacterWizardDialog*>(dialog);
	if (wizard == nullptr)
		return VD_Dialog::MSG_CANCEL;
	sCharacterWizardRuns++;
	wizard->UpdateValues(false);
	if (!wizard->OnValidate())
		return VD_Dialog::MSG_CANCEL;
	wizard->UpdateValues(true);
	return VD_Dialog::MSG_OK;
}

TEST_F(MainWindowCommandsTest, CharacterWizardMakesADocumentWhenNoneIsOpenAndInsertsTheCharacter)
{
	const std::string presets = ::testing::TempDir() + "kovownd_charwiz_presets";
	CharacterWizardDialog::SetPresetsFolderOverride(presets.c_str());
	const bool hadDocument = fMain->CurrentDocument() != nullptr;
	if (hadDocument) {
		ASSERT_TRUE(fMain->CloseDocument());
	}
	ASSERT_EQ(fMain->CurrentDocument(), nullptr);
	sCharacterWizardRuns = 0;
	MainLayer::SetDialogRunner(&AnswerCharacterWizard);
	Command(3678);
	MainLayer::SetDialogRunner(nullptr);
	CharacterWizardDialog::SetPresetsFolderOverride(nullptr);
	EXPECT_EQ(sCharacterWizardRuns, 1);
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	ASSERT_EQ(document->CountLayers(), 2);
	EXPECT_EQ(document->CurrentLayer()->LayerType(), LT_SWITCH);
	EXPECT_TRUE(document->IsModified());
}

TEST_F(MainWindowCommandsTest, CodesWithoutAHandlerHereGoOnToTheBaseHandler)
{
	// Codes the main layer does not carry out go through it and on.
	for (int32_t code : {10135, 21600, 3128, 4242, 3385, 10000, 21400}) {
		SCOPED_TRACE(code);
		fRecording->codes.clear();
		Command(code);
		EXPECT_TRUE(Reached(code));
	}
	// Handled here or by the main layer, or registered and ignored: nothing goes on.
	for (int32_t code : {-100996, 3162, 3677, 1501, 1000, 1001, 1003}) {
		SCOPED_TRACE(code);
		fRecording->codes.clear();
		Command(code);
		EXPECT_FALSE(Reached(code));
	}
}

TEST_F(MainWindowCommandsTest, AToolCommandMakesItsToolCurrent)
{
	Command(3110);
	ScriptManager scripts;
	{
		FakeScriptHost host;
		host.applicationScripts
		    = std::string(KOVO_SHIPPED_RESOURCES) + "/../../tests/app/mainlayer/toolpath_scripts";
		scripts.LoadToolScripts();
	}
	ASSERT_GE(scripts.ToolScripts().size(), 2u);
	MainLayer* layer = fMain->GetMainLayer();
	ASSERT_NE(layer, nullptr);
	layer->SetScriptManager(&scripts);
	fRecording->codes.clear();
	Command(MainLayer::kFirstToolCommand + 1);
	EXPECT_EQ(layer->CurrentTool(), scripts.ToolScripts()[1].get());
	EXPECT_FALSE(Reached(MainLayer::kFirstToolCommand + 1));
	// Past the list the code goes on.
	const int32_t past
	    = MainLayer::kFirstToolCommand + static_cast<int32_t>(scripts.ToolScripts().size());
	Command(past);
	EXPECT_TRUE(Reached(past));
	layer->SetCurrentTool(nullptr);
	layer->SetScriptManager(nullptr);
}

TEST_F(MainWindowCommandsTest, ANoticeAboutADocumentThatIsNotOpenDoesNothing)
{
	std::vector<KovoDoc*> documents = ThreeDocuments(false);
	KovoDoc* closed = documents[1];
	fMain->SetCurrentDocument(1, false);
	ASSERT_TRUE(fMain->CloseDocument());
	KovoDoc* current = fMain->CurrentDocument();
	for (int32_t code : {-100973, -100971, -100970, -100969}) {
		Notify(code, closed);
		Notify(code, reinterpret_cast<const void*>(uintptr_t {0x1234}));
		EXPECT_EQ(fMain->CountDocuments(), 2);
		EXPECT_EQ(fMain->CurrentDocument(), current);
	}
	VD_Message empty(-100971);
	VD_NotificationCenter::Get()->Notify(&empty);
	EXPECT_EQ(fMain->CountDocuments(), 2);
}

TEST_F(MainWindowCommandsTest, TabNoticesSelectAndCloseDocuments)
{
	std::vector<KovoDoc*> documents = ThreeDocuments(false);
	// Closing another document keeps the current one current.
	Notify(-100971, documents[0]);
	EXPECT_EQ(fMain->CountDocuments(), 2);
	EXPECT_EQ(fMain->CurrentDocument(), documents[2]);
	// Closing the current document makes its left neighbour current.
	Notify(-100971, documents[2]);
	EXPECT_EQ(fMain->CurrentDocument(), documents[1]);
	Command(3110);
	Notify(-100973, documents[1]);
	EXPECT_EQ(fMain->CurrentDocument(), documents[1]);
}

TEST_F(MainWindowCommandsTest, CloseAllStopsOnlyAtTheDocumentTheUserKeeps)
{
	std::vector<KovoDoc*> documents = ThreeDocuments(true);
	AnswerAlerts({1, 2, 1});
	Command(3113);
	EXPECT_EQ(fAlerts.size(), 3u);
	ASSERT_EQ(fMain->CountDocuments(), 1);
	EXPECT_EQ(fMain->DocumentAt(0), documents[1]);
}

TEST_F(MainWindowCommandsTest, CanCloseAsksPerDocumentAndStopsAtCancel)
{
	std::vector<KovoDoc*> documents = ThreeDocuments(true);
	fMain->SetCurrentDocument(0, false);
	AnswerAlerts({1, 2});
	EXPECT_FALSE(fMain->CanClose());
	Pump();
	EXPECT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fMain->CountDocuments(), 2);
	EXPECT_EQ(fMain->IndexOfDocument(documents[0]), -1);
	EXPECT_NE(fMain->IndexOfDocument(documents[1]), -1);
	EXPECT_NE(fMain->IndexOfDocument(documents[2]), -1);
	for (const char* key : {"KeyframeDlog_Open", "StyleWnd_Open", "LibraryDockingView_Open",
	         "PoseBlendDlog_Open", "ActionWnd_Open", "LayerCompsView_Open", "SwitchWnd_Open"}) {
		EXPECT_STREQ(Prefs().GetString(key).Buffer(), "FALSE") << key;
	}
	// The window stays open and shown.
	EXPECT_TRUE(fMain->GetHWND()->IsVisible());
}

TEST_F(MainWindowCommandsTest, RevertOpensTheFileAgainInItsTabPlace)
{
	Command(3110);
	const std::string path = fFolder.File("revert.kovo");
	Command(3115, path);
	KovoDoc* saved = fMain->CurrentDocument();
	Command(3110);
	Command(3110);
	fMain->SetCurrentDocument(fMain->IndexOfDocument(saved), false);
	const int32_t tab = fMain->TabPosition(fMain->CurrentIndex());
	saved->SetName("changed in memory");
	saved->MarkModified();

	// Cancel keeps everything; Revert with the check box stops the question from then on.
	AnswerAlerts({1});
	Command(3117);
	EXPECT_EQ(fMain->CurrentDocument(), saved);
	AnswerAlerts({-1});
	Command(3117);
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[1].rfind("Are you sure you want to revert the current document?", 0), 0u);
	EXPECT_EQ(fMain->CountDocuments(), 3);
	KovoDoc* reverted = fMain->CurrentDocument();
	EXPECT_STREQ(reverted->FilePath(), path.c_str());
	EXPECT_FALSE(reverted->IsModified());
	EXPECT_EQ(fMain->TabPosition(fMain->CurrentIndex()), tab);
	EXPECT_FALSE(KovoModelState::Instance().confirmRevertDocument);

	// A document never saved comes back as a new empty one, without a question now.
	Command(3110);
	KovoDoc* untitled = fMain->CurrentDocument();
	untitled->MarkModified();
	Command(3117);
	EXPECT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fMain->CountDocuments(), 4);
	EXPECT_FALSE(fMain->CurrentDocument()->IsModified());
	EXPECT_FALSE(fMain->CurrentDocument()->HasFilePath());
}

// "Dont ask again" holds when the program quits and starts again.
TEST_F(MainWindowCommandsTest, DontAskAgainOnRevertHoldsAfterARestart)
{
	Command(3110);
	Command(3115, fFolder.File("again.kovo"));
	AnswerAlerts({-1});
	Command(3117);
	ASSERT_EQ(fAlerts.size(), 1u);
	// Quit: the preferences saved. Start: every value at its default, the file read.
	WritePrefs(Prefs());
	ASSERT_TRUE(fApp->SaveUserPrefs());
	SetDefaultPrefs();
	Prefs() = VD_Message();
	fApp->LoadPreferences();
	ReadPrefs(Prefs());
	EXPECT_STREQ(Prefs().GetString("ConfirmRevertDocument").Buffer(), "FALSE");
	// Revert again: a question, should one come, is cancelled.
	AnswerAlerts({1});
	VD_Message revert(3117);
	fMain->HandleMessage(&revert);
	ForgetAnswers();
	Pump();
	EXPECT_EQ(fAlerts.size(), 1u) << "no question after the restart";
}

TEST_F(MainWindowCommandsTest, RecentFileCommands)
{
	std::vector<std::string> paths;
	for (int32_t i = 0; i < 26; i++) {
		paths.push_back(fFolder.Write("recent" + std::to_string(i) + ".kovo", ""));
		fMain->AddRecentFile(paths.back().c_str());
	}
	ASSERT_EQ(fMain->RecentFiles().size(), 25u);
	// 3199 is the 25th entry, the oldest one still listed: recent1 (an empty file, which does
	// not open, and says so).
	AnswerAlerts({0});
	Command(3199);
	ASSERT_EQ(fAlerts.size(), 1u);
	Command(3200);
	EXPECT_TRUE(fMain->RecentFiles().empty());
	EXPECT_FALSE(Prefs().HasKey("RecentFile1"));
	EXPECT_FALSE(Prefs().HasKey("RecentFile25"));
	Command(3175);
	EXPECT_EQ(fMain->CountDocuments(), 0);
}

TEST_F(MainWindowCommandsTest, OpenWithSeveralChosenFilesOpensThemInOrder)
{
	std::vector<std::string> paths;
	for (const char* name : {"b.kovo", "a.kovo", "c.kovo"}) {
		paths.push_back(fFolder.File(name));
		WriteDocument(paths.back(), 1);
	}
	VD_Message message(3111);
	auto chosen = std::make_unique<VD_Message>();
	for (const std::string& path : paths)
		chosen->Set(path.c_str(), "");
	message.Set("path", std::move(chosen));
	fMain->HandleMessage(&message);
	Pump();
	ASSERT_EQ(fMain->CountDocuments(), 3);
	for (int32_t i = 0; i < 3; i++)
		EXPECT_STREQ(fMain->DocumentAt(i)->FilePath(), paths[static_cast<size_t>(i)].c_str());
}

// The program's own application object, whose script manager runs the scripts.
class MainWindowScriptTest : public MainWindowCommandsTest {
protected:
	std::unique_ptr<VD_App> MakeApp() override { return std::make_unique<Kovo>(fStatus); }
	int32_t fStatus = 0;
};

TEST_F(MainWindowScriptTest, AScriptOpenedAsAFileRunsOnItsNewDocumentAfterTwoSeconds)
{
	const std::string marker = fFolder.File("ran.txt");
	const std::string script = fFolder.Write(
	    "mark.lua", "local f = io.open(\"" + marker + "\", \"w\")\nf:write(\"ran\")\nf:close()\n");
	fMain->OpenFile(script.c_str(), false);
	ASSERT_EQ(fMain->CountDocuments(), 1);
	EXPECT_NE(fMain->ScriptTimer(), 0);
	Advance(1500, 250);
	EXPECT_FALSE(VD_Path(marker.c_str()).IsFile());
	Advance(1000, 250);
	EXPECT_EQ(FileText(marker), "ran");
	EXPECT_EQ(fMain->ScriptTimer(), 0);
	EXPECT_TRUE(KovoWnd::PendingScriptPath().IsEmpty());
}

TEST_F(MainWindowCommandsTest, CheckForUpdatesAndRelaunchAnswerPlainly)
{
	AnswerAlerts({0});
	Command(3723);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0].rfind("Kovo cannot check for updates.", 0), 0u) << fAlerts[0];

	// Relaunch closes the documents first, then reports that the 32-bit program is missing.
	Command(3110);
	AnswerAlerts({0});
	Command(3152);
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[1],
	    "An error occurred while trying to relaunch. | The required application may be missing "
	    "or moved.");
	EXPECT_EQ(fMain->CountDocuments(), 0);
	EXPECT_FALSE(fMain->AutosaveFile().IsEmpty());
}

} // namespace

// With no chooser program to start (zenity absent from PATH), each command that asks for a file
// says so, naming the program, instead of doing nothing.
TEST_F(MainWindowCommandsTest, ACommandWhoseChooserCannotStartSaysWhatIsMissing)
{
	vdp::SetChooser({});
	// The lower layers' alerts show as windows, as the program has them from its start.
	struct Restore {
		std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
		VD_AlertFunction alerts = AlertHook();
		~Restore()
		{
			setenv("PATH", path.c_str(), 1);
			SetAlertHook(alerts);
		}
	} restore;
	InstallWidgetAlertHook();
	setenv("PATH", fFolder.Folder("empty-path").c_str(), 1);
	Command(3110);
	ASSERT_NE(fMain->CurrentDocument(), nullptr);
	struct Case {
		const char* name;
		int32_t code;
	};
	for (const Case& c : {Case {"Open", 3111}, Case {"Save As", 3115}, Case {"Import Image", 3142}}) {
		fAlerts.clear();
		AnswerAlerts({0});
		Command(c.code);
		ASSERT_EQ(fAlerts.size(), 1u) << c.name;
		EXPECT_NE(fAlerts[0].find("\"zenity\""), std::string::npos) << c.name << ": " << fAlerts[0];
	}
}

// Each import command that brings in a picture shows it in the view at once: the view is drawn
// again after the import, not at the next frame change.
TEST_F(MainWindowCommandsTest, AnImportedPictureShowsInTheViewAtOnce)
{
	// The imports go through the Layers panel, as in the program.
	mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
	struct Restore {
		~Restore() { mainpanel::SetMaker(mainpanel::kLayers, nullptr); }
	} restore;
	struct Case {
		const char* name;
		int32_t code;
	};
	for (const Case& c : {Case {"Image", 3142}, Case {"General Import", 3140},
	         Case {"Image Sequence", 3143}}) {
		SCOPED_TRACE(c.name);
		VD_BaseImage red;
		ASSERT_EQ(red.Allocate(2000, 2000, 32), 0);
		for (int32_t y = 0; y < red.Height(); y++) {
			auto* row = reinterpret_cast<uint32_t*>(red.RowAddress(y));
			std::fill(row, row + red.Width(), 0xFFFF0000u);
		}
		const std::string path = fFolder.File(std::string("red_") + std::to_string(c.code) + ".png");
		ASSERT_EQ(SaveImageFile(path.c_str(), &red), 0);
		Command(3110);
		ASSERT_NE(fMain->CurrentDocument(), nullptr);
		Pump();
		KovoView* view = fMain->GetMainLayer()->CurrentView();
		ASSERT_NE(view, nullptr);
		// Beside the origin's cross in the middle of the view.
		const VD_Point centre = fMain->ToPixels(
		    view->ViewToWindow(VD_Point(view->Width() / 2 + 30, view->Height() / 2 + 30)));
		auto* native = static_cast<vdp::FakeNativeWindow*>(fMain->GetHWND());
		const uint32_t before = native->PresentedPixel(centre.x, centre.y) & 0xFFFFFFu;
		ASSERT_NE(before, 0xFF0000u);

		fChooserPaths.push_back(path);
		Command(c.code);
		ASSERT_TRUE(fChooserPaths.empty());
		ASSERT_NE(fMain->Panel(mainpanel::kLayers), nullptr);
		ASSERT_EQ(fMain->CurrentDocument()->CountLayers(), 2);
		Pump();
		EXPECT_EQ(native->PresentedPixel(centre.x, centre.y) & 0xFFFFFFu, 0xFF0000u) << std::hex << before;
	}
}
