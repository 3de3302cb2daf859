#include "export/batchexportwnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "dialogs/export/renderoptionsconfigsdlog.h"
#include "application/instancemessages.h"
#include "export/batchexporttextlist.h"
#include "export/exportpresetmenu.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/batchprofile.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgr.h"
#include "lib_kovo/render/kovorendermgrbase.h"
#include "lib_kovo/render/renderoptions.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_platform/ole/vdp_com.h"
#include "vd_platform/ole/vdp_dragdrop.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_radiobutton.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "export/window_icon_check.h"
#include "mainwindow/alert_answers.h"

namespace {

class BatchExportTestApp : public VD_App {
public:
	BatchExportTestApp()
	    : VD_App("Kovo Test")
	{
	}
	void OnQuit() override { }
};

// A render manager that renders nothing: half done until the gate opens.
class BatchExportTestManager : public KovoRenderMgrBase {
public:
	explicit BatchExportTestManager(std::atomic<bool>& gate)
	    : fGate(gate)
	{
	}
	int32_t Begin(ExportSettings*) override { return 0; }
	bool RenderNext() override
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
		return !fGate.load();
	}
	int32_t CurrentFrame() const override { return 0; }
	int32_t WrittenFrame() const override { return 0; }
	int32_t WorkerCount() const override { return 1; }
	float RenderedFraction(int32_t) const override { return 0.5f; }
	float WrittenFraction() const override { return 0.0f; }

private:
	std::atomic<bool>& fGate;
};

// The real renderer, reporting half done while it renders, so that a short document shows a
// status of its own on the way.
class BatchExportHalfWayManager : public KovoRenderMgrBase {
public:
	int32_t Begin(ExportSettings* settings) override { return fReal.Begin(settings); }
	bool RenderNext() override { return fReal.RenderNext(); }
	int32_t CurrentFrame() const override { return fReal.CurrentFrame(); }
	int32_t WrittenFrame() const override { return fReal.WrittenFrame(); }
	int32_t WorkerCount() const override { return 1; }
	float RenderedFraction(int32_t) const override { return 0.5f; }
	float WrittenFraction() const override { return fReal.WrittenFraction(); }
	void Stop() override { fReal.Stop(); }

private:
	KovoRenderMgr fReal;
};

// Keeps every status text the worker posts.
class BatchExportTestWindow : public BatchExportWnd {
public:
	using BatchExportWnd::BatchExportWnd;
	void PostStatus(const char* text) override
	{
		{
			std::lock_guard<std::mutex> guard(statusLock);
			statuses.emplace_back(text != nullptr ? text : "");
		}
		BatchExportWnd::PostStatus(text);
	}
	bool SawStatus(const std::string& text)
	{
		std::lock_guard<std::mutex> guard(statusLock);
		return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
	}
	std::mutex statusLock;
	std::vector<std::string> statuses;
};

class BatchExportWndTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		for (const char* name : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_DATA_HOME", "HOME"}) {
			const char* value = std::getenv(name);
			fSavedEnv.emplace_back(name, value != nullptr ? value : "");
		}
		setenv("XDG_CONFIG_HOME", fFolder.Folder("config").c_str(), 1);
		setenv("XDG_DATA_HOME", fFolder.Folder("data").c_str(), 1);
		setenv("XDG_RUNTIME_DIR", fFolder.Folder("runtime").c_str(), 1);
		setenv("HOME", fFolder.Folder("home").c_str(), 1);
		fApp = std::make_unique<BatchExportTestApp>();
		fSavedContent = KovoModelState::Instance().editableFilesDir;
		KovoModelState::Instance().editableFilesDir = VD_Path(fFolder.Folder("content").c_str());
		BatchExportWnd::Choosers choosers;
		choosers.openFiles = [this](VD_Wnd*, const char*, VD_Handler*, int32_t, const char*,
		                         const char*) { fOpenChoosers++; };
		choosers.selectFolder = [this](VD_Wnd*, const char*, VD_Handler* reply, int32_t code) {
			fFolderChoosers++;
			if (fChosenFolder.empty())
				return;
			VD_Message answer(code);
			answer.Set("path", fChosenFolder.c_str());
			reply->SendMessage(&answer);
		};
		BatchExportWnd::SetChoosers(choosers);
		ExportProblemDialogs dialogs;
		dialogs.showSmartAlert = [this](VD_SmartAlert& alert, VD_Wnd*) {
			fProblems.emplace_back(alert.fMessage.Buffer());
			return fProblemButton;
		};
		dialogs.openFile = [this](VD_Wnd*, const char*, VD_Handler* handler, int32_t code,
		                       const char*, const char*) {
			if (fLocated.empty())
				return;
			VD_Message answer(code);
			answer.Set("path", fLocated.c_str());
			handler->SendMessage(&answer);
		};
		dialogs.selectFolder = [](VD_Wnd*, const char*, VD_Handler*, int32_t) {};
		dialogs.quickAlert = [this](VD_Wnd*, const char* message, int32_t, const char*) {
			fProblems.emplace_back(message);
		};
		BatchExportWnd::SetProblemDialogs(dialogs);
		BatchExportWnd::SetRenderManagerFactory(nullptr);
	}
	void TearDown() override
	{
		fGate = true;
		const std::vector<BatchExportWnd*> open = BatchExportWnd::LiveWindows();
		for (BatchExportWnd* window : open) {
			window->WaitForWorker();
			window->Close();
		}
		Pump();
		BatchExportWnd::SetRenderManagerFactory(nullptr);
		BatchExportWnd::SetChoosers(BatchExportWnd::Choosers());
		BatchExportWnd::SetProblemDialogs(ExportProblemDialogs());
		KovoModelState::Instance().editableFilesDir = fSavedContent;
		fApp.reset();
		WidgetFixture::TearDown();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		for (const auto& [name, value] : fSavedEnv) {
			if (value.empty())
				unsetenv(name.c_str());
			else
				setenv(name.c_str(), value.c_str(), 1);
		}
	}

	BatchExportTestWindow* Open()
	{
		auto* window = new BatchExportTestWindow(VD_Rect(100, 100, 499, 399), nullptr, false);
		window->Show();
		Pump();
		return window;
	}
	// A small document of frames 1 to 2 saved in the folder, with its compositions.
	std::string Document(const std::string& name, const std::vector<std::string>& comps = {},
	    int32_t start = 1, int32_t end = 2)
	{
		KovoDoc document;
		document.SetShape(16, 12);
		document.SetStartFrame(start);
		document.SetEndFrame(end);
		document.AddLayer(std::make_unique<GroupLayer>());
		for (const std::string& comp : comps)
			(void)document.AddLayerCompWithName(comp.c_str());
		const std::string path = fFolder.File(name);
		EXPECT_EQ(document.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
		return path;
	}
	void Add(BatchExportWnd* window, std::initializer_list<std::string> paths)
	{
		VD_StringList list;
		for (const std::string& path : paths)
			list.Append(path.c_str());
		window->DropFiles(list);
	}
	void Send(BatchExportWnd* window, int32_t code)
	{
		VD_Message message(code);
		window->HandleMessage(&message);
	}
	bool PumpUntil(const std::function<bool()>& done)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
		while (!done()) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}
	// Edit Configurations... with the configuration at the menu position chosen in the dialog,
	// which is closed with OK.
	void ChooseDefaultConfiguration(BatchExportWnd* window, int32_t position)
	{
		bool seen = false;
		fFake->InjectEvent([&seen, position] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* dialogWindow = VD_Wnd::FromHWND(native);
				if (dialogWindow == nullptr || !dialogWindow->IsModalLoopRunning()
				    || dialogWindow->CountLayers() == 0)
					continue;
				auto* dialog = dynamic_cast<RenderOptionsConfigsDlog*>(dialogWindow->GetLayer(0));
				if (dialog == nullptr)
					continue;
				seen = true;
				dialog->ConfigurationMenu()->UncheckAll();
				dialog->ConfigurationMenu()->CheckItemAt(position);
				VD_Message select(RenderOptionsConfigsDlog::kSelect);
				dialog->HandleMessage(&select);
				VD_Message ok(VD_Dialog::MSG_OK);
				(void)dialog->HandleModalWindowMessage(&ok, true);
				return;
			}
		});
		Send(window, BatchExportWnd::kEditConfigurations);
		Pump();
		EXPECT_TRUE(seen) << "the configurations dialog ran";
	}
	std::vector<std::string> Labels(BatchExportWnd* window)
	{
		std::vector<std::string> labels;
		for (int32_t i = 0; i < window->List()->CountItems(); i++)
			labels.emplace_back(window->List()->GetItem(i));
		return labels;
	}

	TempFolder fFolder;
	std::unique_ptr<VD_ResourceImages> fImages;
	std::unique_ptr<BatchExportTestApp> fApp;
	std::vector<std::pair<std::string, std::string>> fSavedEnv;
	VD_Path fSavedContent;
	int32_t fOpenChoosers = 0;
	int32_t fFolderChoosers = 0;
	std::string fChosenFolder;
	std::vector<std::string> fProblems;
	int32_t fProblemButton = 0;
	std::string fLocated;
	std::atomic<bool> fGate {false};
};

} // namespace

TEST(BatchExportShortenTest, MiddleShorteningTable)
{
	// One unit per byte: the widths are easy to follow.
	const auto measure = [](const char* text) { return int32_t(std::strlen(text)); };
	EXPECT_EQ(BatchMiddleShorten("short", 10, measure), VD_String("short"));
	// 20 characters into 12 units (the ellipsis is 3 bytes): tries of 20, 18, 16 and 14
	// units are too wide, 12 fits.
	const VD_String shortened = BatchMiddleShorten("abcdefghijklmnopqrst", 12, measure);
	EXPECT_EQ(shortened, VD_String("abcdef\xE2\x80\xA6rst"));
	EXPECT_LE(measure(shortened.Buffer()), 12);
	// Every try is two characters shorter: the widths seen go down by two each time.
	std::vector<int32_t> tried;
	const auto counting = [&tried](const char* text) {
		int32_t characters = 0;
		for (const char* p = text; *p != '\0'; p++)
			characters += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
		tried.push_back(characters);
		return characters;
	};
	(void)BatchMiddleShorten("abcdefghijklmnopqrst", 10, counting);
	EXPECT_EQ(tried, (std::vector<int32_t> {20, 18, 16, 14, 12, 10}));
	// A limit nothing fits gives an empty text, never a loop.
	EXPECT_EQ(BatchMiddleShorten("abcdef", -1, measure), VD_String(""));
}

TEST_F(BatchExportWndTest, MiddleShorteningWithTheBuiltInFont)
{
	BatchExportWnd* window = Open();
	VD_Font* font = WidgetFont();
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(BatchExportWnd::ShortenToWidth("/tmp/a.kovo", 390), VD_String("/tmp/a.kovo"));
	std::string longPath = "/home/someone";
	while (font->StringWidth(longPath.c_str()) < 900)
		longPath += "/a-rather-long-folder-name";
	const int32_t labelWidth
	    = font->StringWidth("Selected folder: %s");
	const int32_t limit = 392 - labelWidth;
	const VD_String shown = BatchExportWnd::ShortenToWidth(longPath.c_str(), limit);
	EXPECT_LE(font->StringWidth(shown.Buffer()), limit);
	EXPECT_NE(std::string(shown.Buffer()).find("\xE2\x80\xA6"), std::string::npos);
	EXPECT_EQ(std::string(shown.Buffer()).rfind("/home", 0), 0u);
	(void)window;
}

TEST_F(BatchExportWndTest, OneGoodFileAndOneBadGiveOneEntryAndOneAlert)
{
	BatchExportWnd* window = Open();
	EXPECT_FALSE(window->StartButton()->IsEnabled());
	const std::string good = Document("scene.kovoproj");
	const std::string bad = fFolder.Write("notes.kovoproj", "not a document");
	AlertAnswers answers(fFake);
	answers.Press(0);
	Add(window, {good, bad});
	ASSERT_EQ(window->CountEntries(), 1);
	EXPECT_EQ(window->EntryAt(0)->documentPath, VD_Path(good.c_str()));
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].informative, bad);
	EXPECT_TRUE(window->StartButton()->IsEnabled());
	EXPECT_EQ(Labels(window), (std::vector<std::string> {"scene.kovoproj"}));
	// Removing the last entry disables Start and shows no project.
	Send(window, BatchExportWnd::kRemove);
	EXPECT_EQ(window->CountEntries(), 0);
	EXPECT_FALSE(window->StartButton()->IsEnabled());
	EXPECT_STREQ(window->PathText()->Value().Buffer(), "(No project selected)");
}

TEST_F(BatchExportWndTest, SplittingThreeCompositionsMovesLaterEntriesDownByTwo)
{
	BatchExportWnd* window = Open();
	const std::string scene = Document("scene.kovoproj", {"A", "B", "C"});
	const std::string other = Document("other.kovoproj");
	Add(window, {scene, other});
	ASSERT_EQ(window->CountEntries(), 2);
	window->List()->SetSelItem(0);
	Send(window, BatchExportWnd::kSplit);
	ASSERT_EQ(window->CountEntries(), 4);
	EXPECT_EQ(window->EntryAt(0)->settings.exportLayerCompIndex, 0);
	EXPECT_EQ(window->EntryAt(1)->settings.exportLayerCompIndex, 1);
	EXPECT_EQ(window->EntryAt(2)->settings.exportLayerCompIndex, 2);
	EXPECT_EQ(window->EntryAt(3)->documentPath, VD_Path(other.c_str()));
	const std::vector<std::string> labels = Labels(window);
	EXPECT_EQ(labels[0], "scene.kovoproj (A)");
	EXPECT_EQ(labels[1], "scene (B)");
	EXPECT_EQ(labels[2], "scene (C)");
	EXPECT_EQ(labels[3], "other.kovoproj");
	EXPECT_EQ(window->List()->SelItem(), 0);
	// The split rows take the ordinary icon.
	EXPECT_FALSE(window->List()->IsLegacyRow(1));
}

TEST_F(BatchExportWndTest, TwentyCompositionsSplitInAQueueOfEightKeepEveryEntry)
{
	BatchExportWnd* window = Open();
	std::vector<std::string> comps;
	for (int32_t i = 0; i < 20; i++)
		comps.push_back("comp " + std::to_string(i));
	Add(window, {Document("many.kovoproj", comps)});
	EXPECT_EQ(window->Capacity(), 8);
	window->List()->SetSelItem(0);
	Send(window, BatchExportWnd::kSplit);
	ASSERT_EQ(window->CountEntries(), 20);
	EXPECT_GE(window->Capacity(), 20);
	for (int32_t i = 0; i < 20; i++)
		EXPECT_EQ(window->EntryAt(i)->settings.exportLayerCompIndex, i);
	EXPECT_EQ(window->List()->CountItems(), 20);
}

TEST_F(BatchExportWndTest, ALongCompositionListStopsBeforeTheAllItem)
{
	BatchExportWnd* window = Open();
	std::vector<std::string> comps;
	for (int32_t i = 0; i < 260; i++)
		comps.push_back("c" + std::to_string(i));
	Add(window, {Document("crowded.kovoproj", comps)});
	VD_Menu* menu = window->LayerCompPopup()->Menu();
	EXPECT_EQ(menu->ItemMessage(249), 6349);
	EXPECT_TRUE(menu->ContainsMessage(6350));
	EXPECT_EQ(menu->ItemMessage(menu->CountItems() - 1), 6350);
	EXPECT_EQ(menu->CountItems(), 252);
	// A split makes no more entries than the menu can tell apart.
	window->List()->SetSelItem(0);
	Send(window, BatchExportWnd::kSplit);
	EXPECT_EQ(window->CountEntries(), 250);
}

TEST_F(BatchExportWndTest, FrameNumbersAreKeptInRange)
{
	BatchExportWnd* window = Open();
	Add(window, {Document("scene.kovoproj")});
	const struct {
		const char* start;
		const char* end;
		int32_t wantStart;
		int32_t wantEnd;
	} cases[] = {
	    {"-5", "10", 0, 10},
	    {"3", "2000000", 3, 1000000},
	    {"2000000", "5", 1000000, 1000000},
	    {"40", "12", 40, 40},
	};
	for (const auto& c : cases) {
		window->StartField()->SetValue(c.start, false, false);
		window->EndField()->SetValue(c.end, false, false);
		Send(window, BatchExportWnd::kApplyPanel);
		const ExportSettings& settings = window->EntryAt(0)->settings;
		EXPECT_EQ(settings.startFrame, c.wantStart) << c.start;
		EXPECT_EQ(settings.endFrame, c.wantEnd) << c.end;
		EXPECT_EQ(window->StartField()->IntValue(), c.wantStart);
		EXPECT_EQ(window->EndField()->IntValue(), c.wantEnd);
	}
	// Export Entire Animation shows the document's frames and locks the fields.
	window->EntireAnimationBox()->SetValue(true, false, false);
	Send(window, BatchExportWnd::kApplyPanel);
	EXPECT_EQ(window->StartField()->IntValue(), 1);
	EXPECT_EQ(window->EndField()->IntValue(), 2);
	EXPECT_FALSE(window->StartField()->IsEnabled());
}

TEST_F(BatchExportWndTest, TheTemplateTakesThePanelWithNothingSelected)
{
	BatchExportWnd* window = Open();
	window->CheckBoxAt(5)->SetValue(true, false, false);
	Send(window, BatchExportWnd::kApplyPanel);
	EXPECT_TRUE(window->TemplateSettings().reducedParticles);
	Add(window, {Document("scene.kovoproj")});
	EXPECT_TRUE(window->EntryAt(0)->settings.reducedParticles);
}

TEST_F(BatchExportWndTest, ApplicationDefaultsAndConfigurations)
{
	const std::string folder = fFolder.Folder("content/Render Options");
	RenderOptions fast;
	fast.Set((folder + "/Fast.json").c_str());
	fast.halfSize = true;
	fast.antialiasing = false;
	fast.startFrame = 7;
	fast.endFrame = 9;
	ASSERT_EQ(fast.Save(), 0);
	RenderOptions another;
	another.Set((folder + "/Another.json").c_str());
	ASSERT_EQ(another.Save(), 0);

	BatchExportWnd* window = Open();
	ASSERT_EQ(window->Configurations().Count(), 2);
	VD_Menu* menu = window->ConfigurationPopup()->Menu();
	EXPECT_EQ(menu->ItemLabelAt(3), VD_String("Another"));
	EXPECT_EQ(menu->ItemLabelAt(4), VD_String("Fast"));

	// Application Defaults resets the template.
	window->CheckBoxAt(1)->SetValue(true, false, false);
	window->CheckBoxAt(5)->SetValue(true, false, false);
	Send(window, BatchExportWnd::kApplyPanel);
	ASSERT_TRUE(window->TemplateSettings().halfSize);
	menu->UncheckAll();
	menu->CheckItemAt(1);
	Send(window, BatchExportWnd::kApplyConfiguration);
	EXPECT_FALSE(window->TemplateSettings().halfSize);
	EXPECT_FALSE(window->TemplateSettings().reducedParticles);
	EXPECT_EQ(window->TemplateSettings().exportLayerCompIndex, -1);
	EXPECT_EQ(menu->FirstChecked(), 0);

	// A configuration applies to the selected entry without touching its frames.
	Add(window, {Document("scene.kovoproj", {}, 3, 8)});
	menu->UncheckAll();
	menu->CheckItemAt(4);
	Send(window, BatchExportWnd::kApplyConfiguration);
	const ExportSettings& settings = window->EntryAt(0)->settings;
	EXPECT_TRUE(settings.halfSize);
	EXPECT_FALSE(settings.antialiasing);
	EXPECT_EQ(settings.startFrame, 3);
	EXPECT_EQ(settings.endFrame, 8);
	EXPECT_TRUE(window->CheckBoxAt(1)->Value());
	EXPECT_EQ(menu->FirstChecked(), 0);
}

// The configuration left chosen in Edit Configurations... is where new entries start, in this
// window and in the next one, after the program started again; Factory Defaults ends that.
TEST_F(BatchExportWndTest, NewEntriesStartFromTheDefaultConfigurationAlsoAfterARestart)
{
	const std::string folder = fFolder.Folder("content/Render Options");
	RenderOptions fast;
	fast.Set((folder + "/Fast.json").c_str());
	fast.halfSize = true;
	fast.reducedParticles = true;
	fast.antialiasing = false;
	ASSERT_EQ(fast.Save(), 0);

	BatchExportWnd* window = Open();
	Add(window, {Document("before.kovoproj")});
	EXPECT_FALSE(window->EntryAt(0)->settings.halfSize);
	ChooseDefaultConfiguration(window, 2);
	Add(window, {Document("after.kovoproj")});
	EXPECT_TRUE(window->EntryAt(1)->settings.halfSize);
	EXPECT_FALSE(window->EntryAt(0)->settings.halfSize) << "entries made before keep theirs";
	window->Close();
	Pump();

	const auto check = [this](bool fastOnes) {
		BatchExportWnd* again = Open();
		EXPECT_FALSE(again->HasSelection());
		EXPECT_EQ(again->CheckBoxAt(1)->Value(), fastOnes) << "the panel shows the template";
		Add(again, {Document("scene.kovoproj", {}, 2, 5)});
		const ExportSettings& settings = again->EntryAt(0)->settings;
		EXPECT_EQ(settings.halfSize, fastOnes);
		EXPECT_EQ(settings.reducedParticles, fastOnes);
		EXPECT_EQ(settings.antialiasing, !fastOnes);
		EXPECT_EQ(settings.startFrame, 2);
		EXPECT_EQ(settings.endFrame, 5);
		return again;
	};
	window = check(true);
	ChooseDefaultConfiguration(window, 0);
	window->Close();
	Pump();
	check(false);
}

TEST_F(BatchExportWndTest, RemovingRowZeroWhilePausedGivesNoRestartWhileRenderingARestart)
{
	BatchExportWnd::SetRenderManagerFactory(
	    [this](bool) { return std::make_unique<BatchExportTestManager>(fGate); });
	AlertAnswers answers(fFake);
	BatchExportWnd* window = Open();
	Add(window, {Document("one.kovoproj"), Document("two.kovoproj"), Document("three.kovoproj")});
	Send(window, BatchExportWnd::kStart);
	ASSERT_EQ(window->RunState(), 1);
	EXPECT_STREQ(window->StartButton()->Label().Buffer(), "Pause");
	// Row 0 is locked while it renders.
	window->List()->SetSelItem(0);
	EXPECT_FALSE(window->CheckBoxAt(0)->IsEnabled());
	EXPECT_FALSE(window->DuplicateButton()->IsEnabled());
	window->List()->SetSelItem(1);
	EXPECT_TRUE(window->CheckBoxAt(0)->IsEnabled());

	// Paused: Yes removes the entry and nothing starts again.
	Send(window, BatchExportWnd::kStart);
	ASSERT_EQ(window->RunState(), 2);
	window->List()->SetSelItem(0);
	answers.Press(1);
	Send(window, BatchExportWnd::kRemove);
	EXPECT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(window->CountEntries(), 2);
	EXPECT_EQ(window->RunState(), 0);
	EXPECT_TRUE(window->IsFinished());

	// Rendering: Yes removes it and a new run starts with the next entry.
	Send(window, BatchExportWnd::kStart);
	ASSERT_EQ(window->RunState(), 1);
	window->List()->SetSelItem(0);
	answers.Press(1);
	Send(window, BatchExportWnd::kRemove);
	EXPECT_EQ(window->CountEntries(), 1);
	EXPECT_EQ(window->RunState(), 1);
	EXPECT_EQ(window->EntryAt(0)->documentPath.FileName(), VD_String("three.kovoproj"));
	// No keeps the entry and the run.
	window->List()->SetSelItem(0);
	answers.Press(0);
	Send(window, BatchExportWnd::kRemove);
	EXPECT_EQ(window->CountEntries(), 1);
	EXPECT_EQ(window->RunState(), 1);
	window->WaitForWorker();
}

// The outputs of a run are no change for the watched folders: the watcher is off from Start
// to the end of the run, and on again after it, stopped or finished.
TEST_F(BatchExportWndTest, TheFolderWatcherIsOffForTheRun)
{
	BatchExportWnd::SetRenderManagerFactory(
	    [this](bool) { return std::make_unique<BatchExportTestManager>(fGate); });
	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	ASSERT_TRUE(watcher->IsEnabled());
	BatchExportWnd* window = Open();
	Add(window, {Document("one.kovoproj"), Document("two.kovoproj")});
	Send(window, BatchExportWnd::kStart);
	ASSERT_EQ(window->RunState(), 1);
	ASSERT_TRUE(PumpUntil([&] { return !window->IsFinished() && !watcher->IsEnabled(); }));
	// Paused, the run is not over.
	Send(window, BatchExportWnd::kStart);
	ASSERT_EQ(window->RunState(), 2);
	EXPECT_FALSE(watcher->IsEnabled());
	Send(window, BatchExportWnd::kStart);
	fGate = true;
	ASSERT_TRUE(PumpUntil([&] { return window->RunState() == 0 && window->CountEntries() == 0; }));
	window->WaitForWorker();
	EXPECT_TRUE(watcher->IsEnabled());

	// A run stopped by closing the window gives the watcher back too.
	fGate = false;
	Add(window, {Document("three.kovoproj")});
	Send(window, BatchExportWnd::kStart);
	ASSERT_TRUE(PumpUntil([&] { return !watcher->IsEnabled(); }));
	window->WaitForWorker();
	EXPECT_TRUE(watcher->IsEnabled());
}

TEST_F(BatchExportWndTest, ATwoDocumentRunWritesIntoTheChosenFolder)
{
	BatchExportWnd::SetRenderManagerFactory(
	    [](bool) { return std::make_unique<BatchExportHalfWayManager>(); });
	BatchExportTestWindow* window = Open();
	const std::string output = fFolder.Folder("out");
	fChosenFolder = output;
	Send(window, BatchExportWnd::kSelectFolder);
	EXPECT_EQ(window->DestinationFolder(), VD_Path(output.c_str()));
	EXPECT_TRUE(window->SingleFolderRadio()->Value());
	EXPECT_EQ(fApp->GetAppSettings().GetString("BatchExportDir"), VD_String(output.c_str()));
	Add(window, {Document("scene.kovoproj", {}, 1, 4), Document("other.kovoproj")});
	EXPECT_EQ(window->EntryAt(0)->settings.startFrame, 1);
	EXPECT_EQ(window->EntryAt(0)->settings.endFrame, 4);
	Send(window, BatchExportWnd::kStart);
	EXPECT_EQ(window->EntryAt(0)->settings.endFrame, 4);
	ASSERT_EQ(window->RunState(), 1);
	ASSERT_TRUE(PumpUntil([&] { return window->RunState() == 0 && window->CountEntries() == 0; }));
	EXPECT_TRUE(window->SawStatus("scene - 50%")) << ::testing::PrintToString(window->statuses);
	ASSERT_TRUE(std::filesystem::is_directory(output + "/scene"));
	ASSERT_TRUE(std::filesystem::is_directory(output + "/other"));
	EXPECT_FALSE(std::filesystem::is_empty(output + "/scene"));
	EXPECT_FALSE(std::filesystem::is_empty(output + "/other"));
	EXPECT_FALSE(window->StartButton()->IsEnabled());
	EXPECT_STREQ(window->StartButton()->Label().Buffer(), "Start");
	// Nothing was written beside the documents.
	EXPECT_FALSE(std::filesystem::exists(fFolder.File("scene")));
}

TEST_F(BatchExportWndTest, TheFirstRadioButtonEmptiesTheStoredFolder)
{
	fApp->GetAppSettings().Set("BatchExportDir", fFolder.Folder("kept").c_str());
	BatchExportWnd* window = Open();
	EXPECT_EQ(window->DestinationFolder(), VD_Path(fFolder.File("kept").c_str()));
	EXPECT_TRUE(window->SingleFolderRadio()->Value());
	window->ProjectFolderRadio()->SetValue(true, false, false);
	Send(window, BatchExportWnd::kDestination);
	EXPECT_TRUE(window->DestinationFolder().IsEmpty());
	EXPECT_TRUE(fApp->GetAppSettings().HasKey("BatchExportDir"));
	EXPECT_EQ(fApp->GetAppSettings().GetString("BatchExportDir"), VD_String(""));
	EXPECT_STREQ(window->FolderText()->Value().Buffer(), "Selected folder: (No Selection)");
}

TEST_F(BatchExportWndTest, AStoredFolderThatCannotBeWrittenIsDropped)
{
	fApp->GetAppSettings().Set("BatchExportDir", "/proc/no-such-folder");
	BatchExportWnd* window = Open();
	EXPECT_TRUE(window->DestinationFolder().IsEmpty());
	EXPECT_TRUE(window->ProjectFolderRadio()->Value());
	EXPECT_FALSE(window->SingleFolderRadio()->Value());
}

TEST_F(BatchExportWndTest, ProfileWithAMissingDocumentLocatedKeepsTheNewPath)
{
	BatchExportWnd* window = Open();
	const std::string located = Document("moved.kovoproj");
	BatchProfile profile;
	profile.path = VD_Path(fFolder.File("batch.kovoexport").c_str());
	ExportSettings settings;
	settings.Reset();
	settings.startFrame = -5;
	settings.endFrame = 2000000;
	settings.exportEntireAnimation = false;
	profile.AddItem(fFolder.File("gone.kovoproj").c_str(), settings, nullptr, nullptr);
	ASSERT_TRUE(profile.Write());

	fProblemButton = 0;
	fLocated = located;
	ASSERT_TRUE(window->OpenProfileAt(profile.path.Buffer()));
	ASSERT_EQ(window->CountEntries(), 1);
	EXPECT_EQ(window->EntryAt(0)->documentPath, VD_Path(located.c_str()));
	EXPECT_EQ(fProblems.size(), 1u);
	EXPECT_EQ(window->EntryAt(0)->settings.startFrame, 0);
	EXPECT_EQ(window->EntryAt(0)->settings.endFrame, 1000000);
	EXPECT_TRUE(window->StartButton()->IsEnabled());

	// Saved again, the located path is what the profile holds.
	VD_Message save(BatchExportWnd::kSaveProfile);
	save.Set("path", fFolder.File("again").c_str());
	window->HandleMessage(&save);
	BatchProfile again;
	again.path = VD_Path(fFolder.File("again.kovoexport").c_str());
	ASSERT_TRUE(again.Read());
	ASSERT_EQ(again.CountItems(), 1);
	EXPECT_EQ(again.ItemAt(0)->documentPath, VD_Path(located.c_str()));
}

TEST_F(BatchExportWndTest, OpeningTheSameProfileTwiceMovesItToTheTop)
{
	BatchExportWnd* window = Open();
	const std::string document = Document("scene.kovoproj");
	auto write = [&](const std::string& name) {
		BatchProfile profile;
		profile.path = VD_Path(fFolder.File(name).c_str());
		ExportSettings settings;
		settings.Reset();
		profile.AddItem(document.c_str(), settings, nullptr, nullptr);
		EXPECT_TRUE(profile.Write());
		return std::string(profile.path.Buffer());
	};
	const std::string first = write("first.kovoexport");
	const std::string second = write("second.kovoexport");
	ASSERT_TRUE(window->OpenProfileAt(first.c_str()));
	ASSERT_TRUE(window->OpenProfileAt(second.c_str()));
	ASSERT_TRUE(window->OpenProfileAt(first.c_str()));
	const BatchRecentProfiles& recent = window->Layer()->Recent();
	EXPECT_EQ(recent.RecentProfile(0), VD_Path(first.c_str()));
	EXPECT_EQ(recent.RecentProfile(1), VD_Path(second.c_str()));
	EXPECT_TRUE(recent.RecentProfile(2).IsEmpty());
	EXPECT_EQ(window->CountEntries(), 3);
}

TEST_F(BatchExportWndTest, TheDocumentListsIconsMenuAndCommittedFrames)
{
	BatchExportWnd::SetRenderManagerFactory(
	    [this](bool) { return std::make_unique<BatchExportTestManager>(fGate); });
	BatchExportWnd* window = Open();
	EXPECT_TRUE(BatchExportTextList::HasLegacyIcon("old.zlto"));
	EXPECT_FALSE(BatchExportTextList::HasLegacyIcon("new.kovo"));
	EXPECT_FALSE(BatchExportTextList::HasLegacyIcon("scene (A)"));
	window->List()->AddItem("old.zlto");
	window->List()->AddItem("new.kovo");
	EXPECT_TRUE(window->List()->IsLegacyRow(0));
	EXPECT_FALSE(window->List()->IsLegacyRow(1));
	window->List()->RemoveAllItems();

	Add(window, {Document("one.kovoproj"), Document("two.kovoproj")});
	// A start frame typed into the field reaches the entry still selected before the selection
	// moves on.
	window->List()->SetSelItem(0);
	fNative = window->GetHWND();
	window->Layer()->DrawViews();
	const VD_Rect box = window->StartField()->ViewToWindow(window->StartField()->LocalBounds());
	Click(VD_Point((box.left + box.right) / 2, (box.top + box.bottom) / 2));
	window->StartField()->SelectAllAndFocus();
	TypeText("2");
	EXPECT_STREQ(window->StartField()->Value(), "2");
	window->List()->SetSelItem(1);
	EXPECT_EQ(window->EntryAt(0)->settings.startFrame, 2);
	EXPECT_EQ(window->EntryAt(1)->settings.startFrame, 1);

	// During a run the row menu offers no Duplicate.
	VD_Menu* idle = window->List()->MenuForCell(
	    window->List()->Table(), window->List()->ItemAt(0), nullptr);
	ASSERT_NE(idle, nullptr);
	EXPECT_TRUE(idle->IsEnabled(BatchExportWnd::kContextDuplicate));
	Send(window, BatchExportWnd::kStart);
	ASSERT_EQ(window->RunState(), 1);
	VD_Menu* running = window->List()->MenuForCell(
	    window->List()->Table(), window->List()->ItemAt(1), nullptr);
	EXPECT_FALSE(running->IsEnabled(BatchExportWnd::kContextDuplicate));
	EXPECT_EQ(window->List()->ContextRow(), 1);
	window->WaitForWorker();
}

TEST_F(BatchExportWndTest, AFileDragFromAnotherProgramFramesTheListUntilItLeaves)
{
	BatchExportWnd* window = Open();
	window->Layer()->DrawViews();
	Pump();
	BatchExportTextList* list = window->List();
	const VD_Rect box = window->ToPixels(list->ViewToWindow(list->LocalBounds()));
	const VD_Rect table = window->ToPixels(list->ViewToWindow(list->Table()->Frame()));
	const int32_t x = (box.left + box.right) / 2;
	const int32_t y = (box.top + box.bottom) / 2;
	auto* native = static_cast<vdp::FakeNativeWindow*>(window->GetHWND());
	// A pixel of the frame drawn inside the table's edge.
	const int32_t edgeX = (table.left + table.right) / 2;
	const int32_t edgeY = table.top + window->ToPixels(1);
	const uint32_t before = native->PresentedPixel(edgeX, edgeY);

	ASSERT_TRUE(vdp::OutsideDragEnter(window->GetHWND(), vdp::CF_HDROP, x, y));
	Pump();
	EXPECT_TRUE(list->DropHighlight());
	EXPECT_NE(native->PresentedPixel(edgeX, edgeY), before);
	// Moving out of the list takes the frame away, and back in shows it again.
	vdp::OutsideDragMove(box.right + 40, y);
	EXPECT_FALSE(list->DropHighlight());
	vdp::OutsideDragMove(x, y);
	EXPECT_TRUE(list->DropHighlight());
	vdp::OutsideDragLeave();
	Pump();
	EXPECT_FALSE(list->DropHighlight());
	EXPECT_EQ(native->PresentedPixel(edgeX, edgeY), before);

	// A drag of text is no drag of files.
	ASSERT_TRUE(vdp::OutsideDragEnter(window->GetHWND(), vdp::CF_UNICODETEXT, x, y));
	EXPECT_FALSE(list->DropHighlight());
	vdp::OutsideDragLeave();
	EXPECT_EQ(window->CountEntries(), 0);
}

TEST_F(BatchExportWndTest, InstanceMessagesOpenProfilesFirstAndIgnoreForeignTexts)
{
	BatchExportWnd* window = Open();
	const std::string document = Document("scene.kovoproj");
	const std::string other = Document("other.kovoproj");
	BatchProfile profile;
	profile.path = VD_Path(fFolder.File("p.kovoexport").c_str());
	ExportSettings settings;
	settings.Reset();
	profile.AddItem(other.c_str(), settings, nullptr, nullptr);
	ASSERT_TRUE(profile.Write());

	const std::string shortText = "abc\t" + document;
	window->HandleCopyData(shortText.c_str(), int32_t(shortText.size() + 1));
	const std::string late = std::string("x") + kInstanceMessageMarker + "\t" + document;
	window->HandleCopyData(late.c_str(), int32_t(late.size() + 1));
	EXPECT_EQ(window->CountEntries(), 0);

	const std::string text = std::string(kInstanceMessageMarker) + "\t" + document + "\t"
	    + profile.path.Buffer();
	window->HandleCopyData(text.c_str(), int32_t(text.size() + 1));
	ASSERT_EQ(window->CountEntries(), 2);
	EXPECT_EQ(window->EntryAt(0)->documentPath, VD_Path(other.c_str()));
	EXPECT_EQ(window->EntryAt(1)->documentPath, VD_Path(document.c_str()));
}

TEST_F(BatchExportWndTest, TheStandaloneWindowShowsTheExporterIconAndTheHostedOneTheProgramIcon)
{
	// The test's application object made a cache of its own current.
	SetCurrentResourceImages(fImages.get());
	auto* standalone = new BatchExportWnd(VD_Rect(100, 100, 499, 399), nullptr, true);
	EXPECT_TRUE(WindowShowsIcon(standalone, "AppIcons/133"));
	auto* hosted = new BatchExportWnd(VD_Rect(100, 100, 499, 399), nullptr, false);
	EXPECT_TRUE(WindowShowsIcon(hosted, VD_Wnd::kClassIconName));
	EXPECT_EQ(WindowIconSets(hosted), 1);
}

TEST_F(BatchExportWndTest, WithoutTheIconPictureTheStandaloneWindowOpensWithNoIcon)
{
	const std::string images = fFolder.File("images");
	ASSERT_TRUE(CopyImagesWithoutIcons(KOVO_IMAGES_DIR, images));
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(images.c_str());
	VD_ResourceImages withoutIcons(folders);
	SetCurrentResourceImages(&withoutIcons);
	AlertAnswers answers(fFake);
	auto* window = new BatchExportWnd(VD_Rect(100, 100, 499, 399), nullptr, true);
	window->Show();
	Pump();
	EXPECT_EQ(WindowIconSets(window), 0);
	EXPECT_TRUE(window->GetHWND()->IsVisible());
	EXPECT_TRUE(answers.Seen().empty());
	window->Close();
	Pump();
	SetCurrentResourceImages(fImages.get());
}

TEST_F(BatchExportWndTest, UnhandledCodesAreForwardedWhenHosted)
{
	VD_Handler owner;
	struct Recorder : VD_Handler {
		void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
		std::vector<int32_t> codes;
	} recorder;
	auto* window = new BatchExportWnd(VD_Rect(100, 100, 499, 399), &recorder, false);
	window->Show();
	Pump();
	for (int32_t code : {5506, 5513, 5514, 5515})
		Send(window, code);
	EXPECT_EQ(recorder.codes, (std::vector<int32_t> {5506, 5513, 5514, 5515}));
	window->Close();
	Pump();
	(void)owner;
}

TEST_F(BatchExportWndTest, DeleteRemovesFromTheListButEditsAFocusedField)
{
	BatchExportWnd* window = Open();
	Add(window, {Document("one.kovoproj"), Document("two.kovoproj")});
	fNative = window->GetHWND();
	window->Layer()->DrawViews();
	const VD_Rect box = window->StartField()->ViewToWindow(window->StartField()->LocalBounds());
	Click(VD_Point((box.left + box.right) / 2, (box.top + box.bottom) / 2));
	window->StartField()->SelectAllAndFocus();
	// Delete on the focused field edits its text and keeps both entries.
	KeyDown(0x2E);
	KeyUp(0x2E);
	EXPECT_EQ(window->CountEntries(), 2);
	window->Layer()->SetFocusView(window->List());
	KeyDown(0x2E);
	KeyUp(0x2E);
	EXPECT_EQ(window->CountEntries(), 1);
	EXPECT_EQ(window->EntryAt(0)->documentPath.FileName(), VD_String("one.kovoproj"));
}

TEST_F(BatchExportWndTest, ShowInExplorerOpensTheFolderOrSaysTheFileIsGone)
{
	std::vector<std::string> opened;
	vdp::SetDesktopOpener([&opened](const std::string& target) {
		opened.push_back(target);
		return true;
	});
	BatchExportWnd* window = Open();
	const std::string document = Document("scene.kovoproj");
	Add(window, {document});
	(void)window->List()->MenuForCell(window->List()->Table(), window->List()->ItemAt(0), nullptr);
	Send(window, BatchExportWnd::kReveal);
	ASSERT_EQ(opened.size(), 1u);
	EXPECT_EQ(opened[0], fFolder.Path());
	std::filesystem::remove(document);
	AlertAnswers answers(fFake);
	answers.Press(0);
	Send(window, BatchExportWnd::kReveal);
	EXPECT_EQ(opened.size(), 1u);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_NE(answers.Seen()[0].message.find("could not be revealed"), std::string::npos);
	vdp::SetDesktopOpener(nullptr);
}

TEST_F(BatchExportWndTest, ClosingWhileRenderingAsksAndNoKeepsTheRun)
{
	BatchExportWnd::SetRenderManagerFactory(
	    [this](bool) { return std::make_unique<BatchExportTestManager>(fGate); });
	BatchExportWnd* window = Open();
	Add(window, {Document("one.kovoproj")});
	EXPECT_TRUE(window->CanClose());
	Send(window, BatchExportWnd::kStart);
	ASSERT_EQ(window->RunState(), 1);
	AlertAnswers answers(fFake);
	answers.Press(0);
	EXPECT_FALSE(window->CanClose());
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].informative, "Are you sure you want to quit?");
	EXPECT_FALSE(window->IsFinished());
	EXPECT_EQ(window->RunState(), 1);
	answers.Press(1);
	EXPECT_TRUE(window->CanClose());
	// The worker has ended and the entry it was on stays in the queue.
	EXPECT_TRUE(window->IsFinished());
	EXPECT_EQ(window->CountEntries(), 1);
}
