// The Kovo Exporter window on the fake back end: documents dropped and handed over, the run
// with its start, pause, stop and finish, removing, splitting and destination commands.
#include "export/exporterwnd.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "application/instancemessages.h"
#include "dialogs/export/exportsettingsdlog.h"
#include "export/exportqueueitem.h"
#include "export/exportqueuetable.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportprofile.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "lib_kovo/render/kovorendermgrbase.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/window/vdp_keepawake.h"
#include "vd_platform/window/vdp_taskbar.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "export/window_icon_check.h"
#include "mainwindow/alert_answers.h"

namespace {

// A render that renders nothing: it records the document each run begins with and steps until
// the gate opens.
class ExporterWndTestManager : public KovoRenderMgrBase {
public:
	struct State {
		std::mutex lock;
		std::vector<std::string> begun;
		std::atomic<bool> finish {false};
	};
	explicit ExporterWndTestManager(State& state)
	    : fState(state)
	{
	}
	int32_t Begin(ExportSettings* settings) override
	{
		std::lock_guard<std::mutex> guard(fState.lock);
		fState.begun.emplace_back(settings != nullptr && settings->document != nullptr
		        ? settings->document->FilePath()
		        : "");
		return 0;
	}
	bool RenderNext() override
	{
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
		return !fState.finish.load();
	}
	int32_t CurrentFrame() const override { return 1; }
	int32_t WrittenFrame() const override { return 1; }
	int32_t WorkerCount() const override { return 1; }
	float RenderedFraction(int32_t) const override { return 0.5f; }
	float WrittenFraction() const override { return 0.5f; }

private:
	State& fState;
};

class ExporterWndTestApp : public VD_App {
public:
	ExporterWndTestApp()
	    : VD_App("Kovo Test")
	{
	}
	void OnQuit() override { }
};

class ExporterWndTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fApp = std::make_unique<ExporterWndTestApp>();
		// The tool buttons' images.
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		vdp::SetDesktopOpener([this](const std::string& target) {
			fOpened.push_back(target);
			return true;
		});
	}
	void TearDown() override
	{
		fState.finish = true;
		if (fExporter != nullptr) {
			(void)fExporter->WaitForWorker();
			fExporter->Close();
			fExporter = nullptr;
		}
		Pump();
		WidgetFixture::TearDown();
		vdp::SetDesktopOpener(nullptr);
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		fApp.reset();
	}

	ExporterWnd* Open(bool withFakeRender = false)
	{
		fExporter = new ExporterWnd(VD_Rect(100, 100, 899, 459), nullptr, false);
		if (withFakeRender) {
			fExporter->SetRenderManagerFactory(
			    [this](bool) { return std::make_unique<ExporterWndTestManager>(fState); });
		}
		fExporter->Show();
		Pump();
		return fExporter;
	}
	// A small document saved in the folder, with the layer compositions named.
	std::string Document(const std::string& name, const std::vector<std::string>& comps = {},
	    const std::string& folder = "")
	{
		KovoDoc document;
		document.SetShape(16, 12);
		document.SetStartFrame(1);
		document.SetEndFrame(2);
		document.AddLayer(std::make_unique<GroupLayer>());
		for (const std::string& comp : comps)
			(void)document.AddLayerCompWithName(comp.c_str());
		const std::string path
		    = folder.empty() ? fFolder.File(name) : fFolder.Folder(folder) + "/" + name;
		EXPECT_EQ(document.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
		return path;
	}
	// As the window procedure does: the window's lock held around the call.
	void Locked(const std::function<void()>& call)
	{
		const bool locked = fExporter->Lock(-1);
		call();
		if (locked)
			(void)fExporter->Unlock();
	}
	void Send(int32_t code)
	{
		Locked([this, code] { fExporter->SendMessage(code); });
	}
	void Drop(const std::vector<std::string>& paths)
	{
		VD_StringList list;
		for (const std::string& path : paths)
			list.Append(path.c_str());
		Locked([this, &list] { fExporter->DropPaths(list); });
		Pump();
	}
	ExportQueueTable& Table() { return *fExporter->Table(); }
	std::string PathAt(int32_t row)
	{
		ExportQueueItem* item = Table().ItemAtRow(row);
		return item != nullptr ? item->docPath.Buffer() : "";
	}
	void SelectRows(const std::vector<int32_t>& rows)
	{
		VD_ArrayList items;
		for (int32_t row : rows)
			items.Append(Table().ItemAtRow(row));
		Table().Table()->SelectItems(items);
		Pump();
	}
	std::vector<std::string> Begun()
	{
		std::lock_guard<std::mutex> guard(fState.lock);
		return fState.begun;
	}
	// Pumps, in real time, until the condition holds; false after a long wait.
	bool PumpUntil(const std::function<bool()>& done)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (!done()) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

	TempFolder fFolder;
	ScopedEnvironment fConfig {"XDG_CONFIG_HOME", fFolder.Folder("config")};
	ScopedEnvironment fData {"XDG_DATA_HOME", fFolder.Folder("data")};
	ScopedEnvironment fRuntime {"XDG_RUNTIME_DIR", fFolder.Folder("runtime")};
	std::unique_ptr<ExporterWndTestApp> fApp;
	std::unique_ptr<VD_ResourceImages> fImages;
	ExporterWnd* fExporter = nullptr;
	ExporterWndTestManager::State fState;
	std::vector<std::string> fOpened;
};

} // namespace

TEST_F(ExporterWndTest, TwoDocumentsAndANonDocumentGiveTwoRowsAndOneAlert)
{
	Open();
	const std::string one = Document("one.kovoproj");
	const std::string two = Document("two.kovoproj");
	const std::string text = fFolder.Write("notes.kovoproj", "not a document");
	AlertAnswers answers(fFake);
	answers.Press(0);
	Drop({one, text, two});
	ASSERT_EQ(Table().RowCount(), 2);
	EXPECT_EQ(PathAt(0), one);
	EXPECT_EQ(PathAt(1), two);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].informative, text);
	EXPECT_NE(answers.Seen()[0].message.find("could not be read"), std::string::npos);
	// Each row starts from the defaults: an MP4 movie beside the document, the document's
	// frames.
	const ExportQueueItem* row = Table().ItemAtRow(0);
	EXPECT_EQ(std::string(row->settings.outputFormat.Key().Buffer()), "Preset|MP4 (MPEG4-AAC)");
	EXPECT_EQ(std::string(row->settings.savePath.Buffer()), fFolder.File("one.mp4"));
	EXPECT_EQ(row->settings.startFrame, 1);
	EXPECT_EQ(row->settings.endFrame, 2);
	// The last row added is selected, and the buttons follow.
	EXPECT_EQ(Table().AnchorRow(), 1);
	EXPECT_TRUE(fExporter->Layer()->ToolButton(ExporterLayer::kStart)->IsEnabled());
	EXPECT_FALSE(fExporter->Layer()->ToolButton(ExporterLayer::kStop)->IsEnabled());
}

TEST_F(ExporterWndTest, StartExportsBothIntoTheirFoldersAndReturnsToIdle)
{
	Open();
	const std::string one = Document("one.kovoproj", {}, "first");
	const std::string two = Document("two.kovoproj", {}, "second");
	Drop({one, two});
	ASSERT_EQ(Table().RowCount(), 2);
	Send(ExporterWnd::kStartPause);
	EXPECT_EQ(fExporter->RunState(), 1);
	EXPECT_TRUE(fExporter->Layer()->ToolButton(ExporterLayer::kStop)->IsEnabled());
	ASSERT_TRUE(
	    PumpUntil([this] { return fExporter->RunState() == 0 && !fExporter->IsWorkerRunning(); }));
	EXPECT_EQ(Table().RowCount(), 0);
	const VD_PathList& outputs = fExporter->LastOutputs();
	ASSERT_EQ(outputs.Count(), 2);
	EXPECT_EQ(std::string(outputs.StringAt(0)).rfind(fFolder.File("first") + "/", 0), 0u)
	    << outputs.StringAt(0);
	EXPECT_EQ(std::string(outputs.StringAt(1)).rfind(fFolder.File("second") + "/", 0), 0u)
	    << outputs.StringAt(1);
	for (int32_t i = 0; i < outputs.Count(); i++)
		EXPECT_TRUE(std::filesystem::exists(outputs.StringAt(i))) << outputs.StringAt(i);
	EXPECT_FALSE(fExporter->Layer()->ToolButton(ExporterLayer::kStop)->IsEnabled());
	EXPECT_EQ(std::string(fExporter->GetTitle().Buffer()), "Kovo Exporter");
}

TEST_F(ExporterWndTest, RemovingRowsZeroAndThreeWhileRunningRestartsWithTheNewFirstRow)
{
	Open(true);
	std::vector<std::string> paths;
	for (const char* name : {"a.kovoproj", "b.kovoproj", "c.kovoproj", "d.kovoproj"})
		paths.push_back(Document(name));
	Drop(paths);
	Send(ExporterWnd::kStartPause);
	ASSERT_TRUE(PumpUntil([this] { return Begun().size() == 1; }));
	EXPECT_EQ(Begun()[0], paths[0]);
	SelectRows({0, 3});
	AlertAnswers answers(fFake);
	answers.Press(1);
	Send(ExporterWnd::kRemove);
	// Only row 0 asks; both rows go and the queue starts again with b.
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Rendering in progress.");
	ASSERT_EQ(Table().RowCount(), 2);
	EXPECT_EQ(PathAt(0), paths[1]);
	EXPECT_EQ(PathAt(1), paths[2]);
	EXPECT_EQ(fExporter->RunState(), 1);
	EXPECT_TRUE(fExporter->IsWorkerRunning());
	ASSERT_TRUE(PumpUntil([this] { return Begun().size() == 2; }));
	EXPECT_EQ(Begun()[1], paths[1]);
}

TEST_F(ExporterWndTest, RemovingTheFirstRowWhilePausedStopsWithoutRestarting)
{
	Open(true);
	const std::string a = Document("a.kovoproj");
	const std::string b = Document("b.kovoproj");
	Drop({a, b});
	Send(ExporterWnd::kStartPause);
	ASSERT_TRUE(PumpUntil([this] { return Begun().size() == 1; }));
	Send(ExporterWnd::kStartPause);
	EXPECT_EQ(fExporter->RunState(), 2);
	SelectRows({0});
	AlertAnswers answers(fFake);
	answers.Press(1);
	Send(ExporterWnd::kRemove);
	EXPECT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(fExporter->RunState(), 0);
	EXPECT_FALSE(fExporter->IsWorkerRunning());
	ASSERT_EQ(Table().RowCount(), 1);
	EXPECT_EQ(PathAt(0), b);
	Pump();
	EXPECT_EQ(Begun().size(), 1u);
}

TEST_F(ExporterWndTest, RefusingToDeleteTheExportingRowKeepsItAndTheWorker)
{
	Open(true);
	const std::string a = Document("a.kovoproj");
	const std::string b = Document("b.kovoproj");
	Drop({a, b});
	Send(ExporterWnd::kStartPause);
	ASSERT_TRUE(PumpUntil([this] { return Begun().size() == 1; }));
	SelectRows({0, 1});
	AlertAnswers answers(fFake);
	answers.Press(0);
	Send(ExporterWnd::kRemove);
	ASSERT_EQ(Table().RowCount(), 1);
	EXPECT_EQ(PathAt(0), a);
	EXPECT_EQ(fExporter->RunState(), 1);
	EXPECT_TRUE(fExporter->IsWorkerRunning());
}

TEST_F(ExporterWndTest, StopWhileRunningReturnsToIdleAndClearsTheStatus)
{
	Open(true);
	Drop({Document("a.kovoproj")});
	Send(ExporterWnd::kStartPause);
	ASSERT_TRUE(PumpUntil([this] { return Table().ItemAtRow(0)->status.Length() > 0; }));
	Send(ExporterWnd::kStop);
	EXPECT_EQ(fExporter->RunState(), 0);
	EXPECT_FALSE(fExporter->IsWorkerRunning());
	Pump();
	ASSERT_EQ(Table().RowCount(), 1);
	EXPECT_EQ(Table().ItemAtRow(0)->status.Length(), 0);
	EXPECT_EQ(std::string(fExporter->GetTitle().Buffer()), "Kovo Exporter");
	// Stop while idle does nothing.
	Send(ExporterWnd::kStop);
	EXPECT_EQ(fExporter->RunState(), 0);
}

TEST_F(ExporterWndTest, TheFolderWatcherIsOffWhileTheQueueRuns)
{
	VD_FolderWatcher* watcher = VD_FolderWatcher::Instance();
	ASSERT_TRUE(watcher->IsEnabled());
	Open(true);
	Drop({Document("a.kovoproj")});
	Send(ExporterWnd::kStartPause);
	ASSERT_TRUE(PumpUntil([watcher] { return !watcher->IsEnabled(); }));
	Send(ExporterWnd::kStop);
	EXPECT_FALSE(fExporter->IsWorkerRunning());
	EXPECT_TRUE(watcher->IsEnabled());
}

TEST_F(ExporterWndTest, PausingShowsThePausedTextAndContinuingDropsIt)
{
	Open(true);
	Drop({Document("scene.kovoproj")});
	Send(ExporterWnd::kStartPause);
	ASSERT_TRUE(PumpUntil([this] { return fExporter->Percent() == 50; }));
	Send(ExporterWnd::kStartPause);
	Pump();
	const std::string paused = fExporter->GetTitle().Buffer();
	EXPECT_EQ(paused.rfind("Kovo Exporter - ", 0), 0u) << paused;
	EXPECT_EQ(paused.substr(paused.size() - 17), " - 50% - (Paused)") << paused;
	EXPECT_EQ(std::string(Table().ItemAtRow(0)->status.Buffer()).find("50% - 00:0"), 0u);
	EXPECT_NE(
	    std::string(Table().ItemAtRow(0)->status.Buffer()).find("(Paused)"), std::string::npos);
	Send(ExporterWnd::kStartPause);
	Pump();
	const std::string running = fExporter->GetTitle().Buffer();
	EXPECT_EQ(running.substr(running.size() - 6), " - 50%") << running;
	EXPECT_EQ(running.find("Paused"), std::string::npos);
}

TEST_F(ExporterWndTest, SplittingCompositionsAtRowTwoGivesRowsTwoToFour)
{
	Open();
	const std::string first = Document("first.kovoproj");
	const std::string second = Document("second.kovoproj");
	const std::string scene = Document("scene.kovoproj", {"A", "B", "C"});
	const std::string last = Document("last.kovoproj");
	Drop({first, second, scene, last});
	SelectRows({2});
	EXPECT_TRUE(fExporter->Layer()->ToolButton(ExporterLayer::kSplit)->IsEnabled());
	Send(ExporterWnd::kSplit);
	ASSERT_EQ(Table().RowCount(), 6);
	const char* names[] = {"A", "B", "C"};
	for (int32_t j = 0; j < 3; j++) {
		const ExportQueueItem* item = Table().ItemAtRow(2 + j);
		EXPECT_EQ(std::string(item->docPath.Buffer()), scene);
		EXPECT_EQ(std::string(item->layerCompText.Buffer()), names[j]);
		EXPECT_EQ(item->settings.exportLayerCompIndex, j);
	}
	EXPECT_EQ(PathAt(5), last);
	EXPECT_EQ(Table().AnchorRow(), 2);
	// A row without compositions stays as it is.
	SelectRows({0});
	EXPECT_FALSE(fExporter->Layer()->ToolButton(ExporterLayer::kSplit)->IsEnabled());
	Send(ExporterWnd::kSplit);
	EXPECT_EQ(Table().RowCount(), 6);
}

TEST_F(ExporterWndTest, AQuickTimeOrAviDefaultRefusesToStart)
{
	Open(true);
	Drop({Document("a.kovoproj")});
	for (const char* name : {"AVI Movie", "QuickTime Movie"}) {
		fExporter->MutableDefaultSettings().outputFormat
		    = ExportFormat(ExportFormat::kMovie, name, 0);
		AlertAnswers answers(fFake);
		answers.Press(0);
		Send(ExporterWnd::kStartPause);
		ASSERT_EQ(answers.Seen().size(), 1u) << name;
		EXPECT_NE(answers.Seen()[0].message.find("compression method"), std::string::npos);
		EXPECT_EQ(fExporter->RunState(), 0);
		EXPECT_FALSE(fExporter->IsWorkerRunning());
		EXPECT_EQ(
		    std::string(
		        fExporter->Layer()->ToolButton(ExporterLayer::kStart)->ToolTipText().Buffer()),
		    "Start");
	}
	EXPECT_TRUE(Begun().empty());
}

// A profile's rows are made together once it is read; the selection asked for meanwhile (the
// row selected before the profile, or the last document dropped after it) still holds.
TEST_F(ExporterWndTest, ProfilesDroppedWithDocumentsGiveEveryRowInOrderAndTheAskedSelection)
{
	Open();
	const std::string a = Document("a.kovoproj");
	const std::string b = Document("b.kovoproj");
	const std::string c = Document("c.kovoproj", {"Red", "Blue"});
	ExportProfile profile;
	profile.Set(fFolder.File("bc.kovoexport").c_str());
	ExportSettings settings;
	settings.Reset();
	settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	profile.AddEntry(b.c_str(), settings, nullptr, nullptr);
	settings.exportLayerCompIndex = 1;
	profile.AddEntry(c.c_str(), settings, nullptr, nullptr);
	ASSERT_TRUE(profile.Write());

	Drop({a});
	Drop({fFolder.File("bc.kovoexport")});
	ASSERT_EQ(Table().RowCount(), 3);
	EXPECT_EQ(PathAt(0), a);
	EXPECT_EQ(PathAt(1), b);
	EXPECT_EQ(PathAt(2), c);
	EXPECT_EQ(Table().AnchorRow(), 0);
	const ExportQueueItem* row = Table().ItemAtRow(2);
	EXPECT_EQ(std::string(row->settings.outputFormat.Key().Buffer()), "Image|PNG");
	ASSERT_EQ(row->layerCompNames.Count(), 2);
	EXPECT_EQ(std::string(row->layerCompText.Buffer()), row->layerCompNames.StringAt(1));

	Drop({fFolder.File("bc.kovoexport"), a});
	ASSERT_EQ(Table().RowCount(), 6);
	EXPECT_EQ(PathAt(3), b);
	EXPECT_EQ(PathAt(4), c);
	EXPECT_EQ(PathAt(5), a);
	EXPECT_EQ(Table().AnchorRow(), 5);
	EXPECT_TRUE(fExporter->Layer()->ToolButton(ExporterLayer::kStart)->IsEnabled());

	// A profile alone after that: its rows come last, the selected row stays.
	SelectRows({1});
	Drop({fFolder.File("bc.kovoexport")});
	ASSERT_EQ(Table().RowCount(), 8);
	EXPECT_EQ(PathAt(7), c);
	EXPECT_EQ(Table().AnchorRow(), 1);
}

TEST_F(ExporterWndTest, InstanceTextsOpenTheProfileFirstAndIgnoreAMisplacedMarker)
{
	Open();
	const std::string inProfile = Document("listed.kovoproj");
	const std::string handed = Document("handed.kovoproj");
	ExportProfile profile;
	profile.Set(fFolder.File("a.kovoexport").c_str());
	ExportSettings settings;
	settings.Reset();
	settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	profile.AddEntry(inProfile.c_str(), settings, nullptr, nullptr);
	ASSERT_TRUE(profile.Write());

	const std::string misplaced = std::string("x") + kInstanceMessageMarker + "\t" + handed;
	Locked([this, &misplaced] {
		fExporter->HandleCopyData(misplaced.c_str(), int32_t(misplaced.size() + 1));
	});
	EXPECT_EQ(Table().RowCount(), 0);

	const std::string text
	    = std::string(kInstanceMessageMarker) + "\t" + fFolder.File("a.kovoexport") + "\t" + handed;
	Locked([this, &text] { fExporter->HandleCopyData(text.c_str(), int32_t(text.size() + 1)); });
	Pump();
	ASSERT_EQ(Table().RowCount(), 2);
	EXPECT_EQ(PathAt(0), inProfile);
	EXPECT_EQ(PathAt(1), handed);
	// The opened profile is remembered.
	ASSERT_GE(fExporter->Store().ExportProfiles().Count(), 1);
	EXPECT_EQ(
	    std::string(fExporter->Store().ExportProfiles().StringAt(0)), fFolder.File("a.kovoexport"));
}

TEST_F(ExporterWndTest, AFolderFailingTheWriteProbeIsNeverApplied)
{
	Open();
	const std::string one = Document("one.kovoproj");
	Drop({one});
	SelectRows({0});
	const std::string before = Table().ItemAtRow(0)->settings.savePath.Buffer();
	std::vector<std::string> folders = {GetApplicationFolder().Buffer(), "relative/out", "/a"};
	// The superuser writes into any folder, so a read-only folder only fails for others.
	if (geteuid() != 0) {
		const std::string locked = fFolder.Folder("locked");
		ASSERT_EQ(chmod(locked.c_str(), 0500), 0);
		folders.push_back(locked);
	}
	for (const std::string& folder : folders) {
		AlertAnswers answers(fFake);
		answers.Press(1);
		Locked([this, &folder] { fExporter->SetFolderOfSelected(folder.c_str()); });
		ASSERT_EQ(answers.Seen().size(), 1u) << folder;
		EXPECT_EQ(answers.Seen()[0].message, "The folder you selected cannot be used.");
		EXPECT_EQ(std::string(Table().ItemAtRow(0)->settings.savePath.Buffer()), before);
	}
	EXPECT_EQ(fExporter->Store().ExportFolders().Count(), 0);

	const std::string out = fFolder.Folder("out");
	Locked([this, &out] { fExporter->SetFolderOfSelected(out.c_str()); });
	EXPECT_EQ(std::string(Table().ItemAtRow(0)->settings.savePath.Buffer()), out + "/one.mp4");
	ASSERT_EQ(fExporter->Store().ExportFolders().Count(), 1);
	EXPECT_EQ(std::string(fExporter->Store().ExportFolders().StringAt(0)), out);
}

TEST_F(ExporterWndTest, DeleteAndBackspaceRemoveTheSelectedRow)
{
	Open();
	Drop({Document("a.kovoproj"), Document("b.kovoproj")});
	SelectRows({0});
	Locked([this] { fExporter->KeyDown(-5, 0, 0); });
	Pump();
	ASSERT_EQ(Table().RowCount(), 1);
	EXPECT_EQ(PathAt(0), fFolder.File("b.kovoproj"));
	SelectRows({0});
	Locked([this] { fExporter->KeyDown(-4, 0, 0); });
	Pump();
	EXPECT_EQ(Table().RowCount(), 0);
	// Without a row the keys do nothing.
	Locked([this] { fExporter->KeyDown(-4, 0, 0); });
	EXPECT_EQ(Table().RowCount(), 0);
	EXPECT_FALSE(fExporter->Layer()->ToolButton(ExporterLayer::kStart)->IsEnabled());
}

TEST_F(ExporterWndTest, ShowingThreeRowsOfOneDocumentOpensItsFolderOnce)
{
	Open();
	const std::string one = Document("one.kovoproj", {}, "docs");
	Drop({one, one, one});
	SelectRows({0, 1, 2});
	Send(ExporterWnd::kShowInExplorer);
	ASSERT_EQ(fOpened.size(), 1u);
	EXPECT_EQ(fOpened[0], fFolder.File("docs"));
}

TEST_F(ExporterWndTest, FormatAndProjectFolderFollowTheSelectedRows)
{
	Open();
	const std::string one = Document("one.kovoproj", {}, "docs");
	Drop({one});
	SelectRows({0});
	const std::string out = fFolder.Folder("out");
	Locked([this, &out] { fExporter->SetFolderOfSelected(out.c_str()); });
	Send(ExporterWnd::kSameFolderAsProject);
	EXPECT_EQ(std::string(Table().ItemAtRow(0)->settings.savePath.Buffer()),
	    fFolder.File("docs") + "/one.mp4");
}

TEST_F(ExporterWndTest, StandaloneMenusFollowTheRowsSelectionAndRecentProfiles)
{
	fExporter = new ExporterWnd(VD_Rect(100, 100, 899, 459), nullptr, true);
	fExporter->Show();
	Pump();
	ExporterLayer* layer = fExporter->Layer();
	ASSERT_NE(layer->MenuBar(), nullptr);
	EXPECT_EQ(layer->MenuBar()->Width(), layer->Bounds().Width());
	EXPECT_STRNE(fExporter->EndpointPath(), "");
	VD_Menu* actions = layer->ActionsMenu();
	layer->PrepareMenuBar();
	EXPECT_FALSE(actions->IsEnabled(ExporterWnd::kStartPause));
	EXPECT_FALSE(actions->IsEnabled(ExporterWnd::kRemove));
	Drop({Document("a.kovoproj")});
	layer->PrepareMenuBar();
	EXPECT_TRUE(actions->IsEnabled(ExporterWnd::kStartPause));
	EXPECT_TRUE(actions->IsEnabled(ExporterWnd::kRemove));
	EXPECT_FALSE(actions->IsEnabled(ExporterWnd::kStop));

	// Three recent profiles, the second one gone.
	const std::string first = fFolder.Write("first.kovoexport", "{}");
	const std::string second = fFolder.Write("second.kovoexport", "{}");
	const std::string third = fFolder.Write("third.kovoexport", "{}");
	for (const std::string& path : {third, second, first})
		fExporter->Store().AddExportProfile(path.c_str());
	std::filesystem::remove(second);
	layer->UpdateProfilesMenu();
	VD_Menu* recent = layer->RecentProfilesMenu();
	EXPECT_EQ(std::string(recent->ItemLabel(5510).Buffer()), "first.kovoexport");
	EXPECT_TRUE(recent->IsEnabled(5510));
	EXPECT_EQ(std::string(recent->ItemLabel(5511).Buffer()), "-");
	EXPECT_FALSE(recent->IsEnabled(5511));
	EXPECT_EQ(std::string(recent->ItemLabel(5512).Buffer()), "third.kovoexport");
	EXPECT_TRUE(recent->IsEnabled(5512));
	for (int32_t code = 5513; code <= 5519; code++)
		EXPECT_FALSE(recent->IsEnabled(code)) << code;
	EXPECT_TRUE(recent->IsEnabled(ExporterWnd::kClearRecentProfiles));
	Send(ExporterWnd::kClearRecentProfiles);
	EXPECT_EQ(fExporter->Store().ExportProfiles().Count(), 0);
	EXPECT_FALSE(recent->IsEnabled(5510));
	EXPECT_FALSE(recent->IsEnabled(ExporterWnd::kClearRecentProfiles));
}

TEST_F(ExporterWndTest, TheStandaloneWindowShowsTheExporterIconAndTheEmbeddedOneTheProgramIcon)
{
	fExporter = new ExporterWnd(VD_Rect(100, 100, 899, 459), nullptr, true);
	EXPECT_TRUE(WindowShowsIcon(fExporter, "AppIcons/133"));
	auto* embedded = new ExporterWnd(VD_Rect(100, 100, 899, 459), nullptr, false);
	EXPECT_TRUE(WindowShowsIcon(embedded, VD_Wnd::kClassIconName));
	EXPECT_EQ(WindowIconSets(embedded), 1);
	embedded->Close();
	Pump();
}

TEST_F(ExporterWndTest, WithoutTheIconPictureTheStandaloneWindowOpensWithNoIcon)
{
	const std::string images = fFolder.File("images");
	ASSERT_TRUE(CopyImagesWithoutIcons(KOVO_IMAGES_DIR, images));
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(images.c_str());
	VD_ResourceImages withoutIcons(folders);
	SetCurrentResourceImages(&withoutIcons);
	AlertAnswers answers(fFake);
	fExporter = new ExporterWnd(VD_Rect(100, 100, 899, 459), nullptr, true);
	fExporter->Show();
	Pump();
	EXPECT_EQ(WindowIconSets(fExporter), 0);
	EXPECT_TRUE(fExporter->GetHWND()->IsVisible());
	EXPECT_TRUE(answers.Seen().empty());
	fExporter->Close();
	fExporter = nullptr;
	Pump();
	SetCurrentResourceImages(fImages.get());
}

TEST_F(ExporterWndTest, ClosingWhilePausedAsksAndNoKeepsEverything)
{
	Open(true);
	Drop({Document("a.kovoproj")});
	Send(ExporterWnd::kStartPause);
	ASSERT_TRUE(PumpUntil([this] { return Begun().size() == 1; }));
	Send(ExporterWnd::kStartPause);
	ASSERT_EQ(fExporter->RunState(), 2);
	{
		AlertAnswers answers(fFake);
		answers.Press(0);
		bool closes = true;
		Locked([this, &closes] { closes = fExporter->CanClose(); });
		EXPECT_FALSE(closes);
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].message, "Rendering in progress.");
		EXPECT_EQ(answers.Seen()[0].informative, "Are you sure you want to quit?");
		EXPECT_EQ(fExporter->RunState(), 2);
		EXPECT_TRUE(fExporter->IsWorkerRunning());
	}
	// Yes: the worker is stopped while the window's lock is held, and the queue stays.
	AlertAnswers answers(fFake);
	answers.Press(1);
	bool closes = false;
	Locked([this, &closes] { closes = fExporter->CanClose(); });
	EXPECT_TRUE(closes);
	EXPECT_FALSE(fExporter->IsWorkerRunning());
	EXPECT_EQ(fExporter->RunState(), 0);
	EXPECT_EQ(Table().RowCount(), 1);
}

TEST_F(ExporterWndTest, SettingsForTwoRowsKeepEachFileNameInTheDialogsFolder)
{
	Open();
	const std::string a = Document("a.kovoproj");
	const std::string b = Document("b.kovoproj");
	Drop({a, b});
	SelectRows({0, 1});
	const std::string out = fFolder.Folder("out");
	int32_t shown = 0;
	ExporterWnd::Choosers choosers = ExporterWnd::Choosers::System();
	choosers.runSettings = [&](ExportSettingsDlog& dialog) {
		shown++;
		ExportSettings& settings = dialog.MutableSettings();
		settings.savePath = VD_Path(out.c_str());
		settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
		settings.exportEntireAnimation = false;
		settings.startFrame = 0;
		settings.endFrame = 240;
		// OK hands the dialog's settings back.
		dialog.Ended(VD_Dialog::MSG_OK);
		return int32_t(VD_Dialog::MSG_OK);
	};
	fExporter->SetChoosers(choosers);
	Send(ExporterWnd::kSettings);
	EXPECT_EQ(shown, 1);
	const char* names[] = {"a.png", "b.png"};
	for (int32_t row = 0; row < 2; row++) {
		const ExportSettings& settings = Table().ItemAtRow(row)->settings;
		EXPECT_EQ(std::string(settings.savePath.Buffer()), out + "/" + names[row]);
		EXPECT_EQ(std::string(settings.outputFormat.Key().Buffer()), "Image|PNG");
		// Clamped to the document's frames 1 to 2; a start of 0 stays.
		EXPECT_EQ(settings.startFrame, 0);
		EXPECT_EQ(settings.endFrame, 2);
	}
	// Cancel changes nothing.
	choosers.runSettings = [](ExportSettingsDlog&) { return int32_t(VD_Dialog::MSG_CANCEL); };
	fExporter->SetChoosers(choosers);
	Send(ExporterWnd::kSettings);
	EXPECT_EQ(std::string(Table().ItemAtRow(0)->settings.savePath.Buffer()), out + "/a.png");
}

TEST_F(ExporterWndTest, KeepsAwakeAndShowsTaskbarProgressOnlyWhileItRuns)
{
	Open(true);
	Drop({Document("a.kovoproj")});
	EXPECT_FALSE(vdp::SystemKeptAwake());
	Send(ExporterWnd::kStartPause);
	EXPECT_TRUE(vdp::SystemKeptAwake());
	vdp::TaskbarProgress progress;
	ASSERT_TRUE(vdp::TaskbarProgressOf(fExporter->GetHWND(), progress));
	EXPECT_EQ(progress.state, vdp::TaskbarState::kNormal);
	EXPECT_EQ(progress.total, 100);
	// The 0.1-second timer hands the last percent to the taskbar button.
	ASSERT_TRUE(PumpUntil([this, &progress] {
		Advance(100);
		return vdp::TaskbarProgressOf(fExporter->GetHWND(), progress) && progress.value == 50;
	}));
	Send(ExporterWnd::kStop);
	EXPECT_FALSE(vdp::SystemKeptAwake());
	ASSERT_TRUE(vdp::TaskbarProgressOf(fExporter->GetHWND(), progress));
	EXPECT_EQ(progress.state, vdp::TaskbarState::kNone);
}

TEST_F(ExporterWndTest, AnEmptyQueueDoesNotStartAndALateProgressChangesNothing)
{
	Open(true);
	Send(ExporterWnd::kStartPause);
	EXPECT_EQ(fExporter->RunState(), 0);
	EXPECT_FALSE(fExporter->IsWorkerRunning());
	// A progress report that arrives with no row left shows nowhere.
	fExporter->PostProgress("late.mp4", 42, 65);
	Pump();
	EXPECT_EQ(std::string(fExporter->GetTitle().Buffer()), "Kovo Exporter");
	EXPECT_EQ(fExporter->Percent(), 0);
}

TEST_F(ExporterWndTest, ASavedQueueOpensAgainAndSkipAllPassesOverTheMissingProjects)
{
	Open();
	const std::string a = Document("a.kovoproj", {"Red", "Blue"});
	const std::string b = Document("b.kovoproj");
	const std::string c = Document("c.kovoproj");
	Drop({a, b, c});
	ExportQueueItem* first = Table().ItemAtRow(0);
	first->settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	ExporterWnd::SetLayerCompIndex(*first, 1);
	const std::string comp = first->layerCompText.Buffer();
	EXPECT_EQ(comp, first->layerCompNames.StringAt(1));

	VD_Message save(ExporterWnd::kSaveProfile);
	save.Set("path", fFolder.File("queue").c_str());
	Locked([this, &save] { fExporter->HandleMessage(&save); });
	const std::string profile = fFolder.File("queue.kovoexport");
	ASSERT_TRUE(std::filesystem::exists(profile));
	ASSERT_GE(fExporter->Store().ExportProfiles().Count(), 1);
	EXPECT_EQ(std::string(fExporter->Store().ExportProfiles().StringAt(0)), profile);

	Table().RemoveAllItems();
	std::filesystem::remove(b);
	std::filesystem::remove(c);
	std::vector<std::string> alerts;
	ExportProblemDialogs dialogs = ExportProblemDialogs::System();
	dialogs.showSmartAlert = [&alerts](VD_SmartAlert& alert, VD_Wnd*) {
		alerts.emplace_back(alert.fMessage.Buffer());
		// Cancel, with "Skip all missing project files" ticked.
		alert.fCheckBoxState = true;
		return int32_t(1);
	};
	fExporter->SetProblemDialogs(dialogs);
	VD_Message open(ExporterWnd::kOpenProfile);
	open.Set("path", profile.c_str());
	Locked([this, &open] { fExporter->HandleMessage(&open); });
	EXPECT_EQ(alerts.size(), 1u);
	ASSERT_EQ(Table().RowCount(), 1);
	const ExportQueueItem* row = Table().ItemAtRow(0);
	EXPECT_EQ(std::string(row->docPath.Buffer()), a);
	EXPECT_EQ(std::string(row->settings.outputFormat.Key().Buffer()), "Image|PNG");
	EXPECT_EQ(row->settings.exportLayerCompIndex, 1);
	EXPECT_EQ(std::string(row->layerCompText.Buffer()), comp);
	EXPECT_FALSE(comp.empty());
}
