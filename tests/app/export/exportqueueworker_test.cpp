#include "export/exportqueueworker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/kovorendermgrbase.h"

namespace {

std::string ExportQueueWorkerTestText(const VD_String& text)
{
	return text.Buffer();
}

// A queue window whose queue is a list of document paths sharing one settings record.
class ExportQueueWorkerTestWindow : public ExportQueueWindow {
public:
	bool LockQueue(int32_t milliseconds) override
	{
		return fLock.try_lock_for(std::chrono::milliseconds(milliseconds));
	}
	void UnlockQueue() override { fLock.unlock(); }
	bool HeadItem(VD_String& documentPath, ExportSettings& settings) override
	{
		if (fQueue.empty())
			return false;
		documentPath.Set(fQueue.front().c_str());
		settings.Assign(fSettings);
		return true;
	}
	void RemoveFirstItem() override
	{
		fQueue.pop_front();
		fRemoved++;
	}
	void PostStatus(const char* text) override { fStatus.emplace_back(text); }
	void PostProgress(const char* fileName, int32_t percent, int32_t) override
	{
		fProgress.emplace_back(std::string(fileName) + " " + std::to_string(percent));
	}
	void SetTitleSuffix(const char*) override { }
	int32_t RunState() const override { return fRunState.load(); }
	void FinishExport() override { fFinishes++; }
	VD_BaseImage* WorkImage() override { return nullptr; }

	std::timed_mutex fLock;
	std::deque<std::string> fQueue;
	ExportSettings fSettings;
	std::atomic<int32_t> fRunState {1};
	std::atomic<int32_t> fFinishes {0};
	int32_t fRemoved = 0;
	std::vector<std::string> fStatus;
	std::vector<std::string> fProgress;
};

// A render manager that renders nothing: it answers true for a number of steps, counting the
// steps and the pause requests.
class ExportQueueWorkerTestManager : public KovoRenderMgrBase {
public:
	struct Counts {
		std::atomic<int32_t> steps {0};
		std::atomic<int32_t> pauses {0};
		std::atomic<int32_t> resumes {0};
		int32_t length = 1000000;
		// The last step waits for it when set.
		std::atomic<bool>* gate = nullptr;
	};
	explicit ExportQueueWorkerTestManager(Counts& counts)
	    : fCounts(counts)
	{
	}
	int32_t Begin(ExportSettings*) override { return 0; }
	bool RenderNext() override
	{
		const bool more = ++fCounts.steps < fCounts.length;
		while (!more && fCounts.gate != nullptr && !fCounts.gate->load())
			std::this_thread::yield();
		return more;
	}
	int32_t CurrentFrame() const override { return 0; }
	int32_t WrittenFrame() const override { return 0; }
	int32_t WorkerCount() const override { return 1; }
	float RenderedFraction(int32_t) const override { return 0.5f; }
	float WrittenFraction() const override { return 0.0f; }
	void SetPaused(int32_t paused) override
	{
		if (paused == 1)
			fCounts.pauses++;
		else
			fCounts.resumes++;
	}

private:
	Counts& fCounts;
};

// A small document of the given frames saved in the folder; with the composition names given.
std::string ExportQueueWorkerTestDocument(
    const TempFolder& folder, const std::string& name, const std::vector<std::string>& comps = {})
{
	KovoDoc document;
	document.SetShape(16, 12);
	document.SetStartFrame(1);
	document.SetEndFrame(2);
	// A document needs a layer to load.
	document.AddLayer(std::make_unique<GroupLayer>());
	for (const std::string& comp : comps)
		(void)document.AddLayerCompWithName(comp.c_str());
	const std::string path = folder.File(name);
	EXPECT_EQ(document.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
	return path;
}

void ExportQueueWorkerTestPngSettings(ExportSettings& settings)
{
	settings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	settings.exportEntireAnimation = true;
	settings.overwriteExistingFiles = false;
	settings.enableMultithreading = false;
}

} // namespace

TEST(ExportQueueWorkerTest, OutputSizes)
{
	const ExportFormat png = ExportFormat::ParseKey("Image|PNG");
	const ExportFormat avi(ExportFormat::kMovie, "AVI Movie", 0);
	const ExportFormat preset = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	const ExportFormat gif(ExportFormat::kAnimatedGIF, "Animated GIF", 0);
	const ExportFormat quickTime = ExportFormat::ParseKey("mov");
	struct {
		const ExportFormat* format;
		bool half;
		int32_t width, height;
		int32_t documentWidth, documentHeight, frameWidth, frameHeight;
	} cases[] = {
	    {&png, true, 1281, 721, 640, 360, 640, 360},
	    {&avi, false, 1281, 721, 1284, 721, 1284, 721},
	    {&preset, false, 1281, 721, 1284, 724, 1284, 724},
	    {&gif, false, 5000, 2500, 5000, 2500, 1920, 960},
	    {&quickTime, false, 5000, 2500, 4000, 2000, 4000, 2000},
	};
	for (const auto& c : cases) {
		const ExportOutputSize size = ExportQueueOutputSize(*c.format, c.half, c.width, c.height);
		EXPECT_EQ(size.documentWidth, c.documentWidth) << c.format->name.Buffer();
		EXPECT_EQ(size.documentHeight, c.documentHeight) << c.format->name.Buffer();
		EXPECT_EQ(size.frameWidth, c.frameWidth) << c.format->name.Buffer();
		EXPECT_EQ(size.frameHeight, c.frameHeight) << c.format->name.Buffer();
	}
	EXPECT_EQ(ExportQueueMovieFrames(1, 101, true), 50);
	EXPECT_EQ(ExportQueueMovieFrames(1, 10, true), 5);
	EXPECT_EQ(ExportQueueMovieFrames(1, 10, false), 10);
	EXPECT_EQ(ExportQueueMovieFrames(5, 1, false), 0);
}

TEST(ExportQueueWorkerTest, OutputNamesNeverOverwriteWithOverwriteOff)
{
	TempFolder folder;
	const VD_String where(folder.Path().c_str());
	const ExportFormat mp4 = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	const VD_String extension = mp4.FileExtension();
	ASSERT_FALSE(extension.IsEmpty());
	const std::string ext = std::string(".") + extension.Buffer();

	const VD_Path first = ExportQueueOutputPath(where, "scene", "scene", "", mp4, false);
	EXPECT_EQ(ExportQueueWorkerTestText(first), folder.File("scene" + ext));
	folder.Write("scene" + ext, "x");
	const VD_Path second = ExportQueueOutputPath(where, "scene", "scene", "", mp4, false);
	EXPECT_EQ(ExportQueueWorkerTestText(second), folder.File("scene1" + ext));
	// Overwrite on keeps the name.
	EXPECT_EQ(
	    ExportQueueWorkerTestText(ExportQueueOutputPath(where, "scene", "scene", "", mp4, true)),
	    folder.File("scene" + ext));

	// A sequence folder that exists gives a fresh numbered one.
	const ExportFormat png = ExportFormat::ParseKey("Image|PNG");
	folder.Folder("scene");
	const VD_Path frames = ExportQueueOutputPath(where, "scene", "scene", "", png, false);
	EXPECT_EQ(ExportQueueWorkerTestText(frames), folder.File("scene_1/scene.png"));
	EXPECT_TRUE(std::filesystem::is_directory(folder.File("scene_1")));

	// Unsafe characters of a composition name, and a name with nothing before its last dot.
	EXPECT_EQ(ExportQueueWorkerTestText(
	              ExportQueueOutputPath(where, "scene", "scene", "a:b?c", mp4, false)),
	    folder.File("scene-a_b_c" + ext));
	EXPECT_EQ(
	    ExportQueueWorkerTestText(ExportQueueOutputPath(where, ".hidden", "doc", "", mp4, false)),
	    folder.File("doc" + ext));
}

TEST(ExportQueueWorkerTest, ExportsEachItemAndReportsTheMissingOne)
{
	TempFolder folder;
	ExportQueueWorkerTestWindow window;
	ExportQueueWorkerTestPngSettings(window.fSettings);
	window.fQueue.push_back(ExportQueueWorkerTestDocument(folder, "one.kovoproj"));
	window.fQueue.push_back(folder.File("missing.kovoproj"));
	window.fQueue.push_back(ExportQueueWorkerTestDocument(folder, "two.kovoproj"));

	ExportQueueWorker worker(window);
	ASSERT_TRUE(worker.Start());
	worker.Join();
	EXPECT_TRUE(worker.Finished());
	EXPECT_TRUE(window.fQueue.empty());
	EXPECT_EQ(window.fRemoved, 3);
	EXPECT_EQ(window.fFinishes.load(), 1);
	ASSERT_EQ(worker.Outputs().Count(), 2);
	EXPECT_TRUE(std::filesystem::exists(folder.File("one/one_0001.png"))
	    || !std::filesystem::is_empty(folder.File("one")));
	EXPECT_FALSE(std::filesystem::is_empty(folder.File("two")));
	ASSERT_EQ(worker.FailedItems().Count(), 1);
	EXPECT_EQ(std::string(worker.FailedItems().StringAt(0)), folder.File("missing.kovoproj"));
	ASSERT_EQ(window.fStatus.size(), 1u);
	EXPECT_NE(window.fStatus[0].find("missing.kovoproj"), std::string::npos);
}

// A document asking for a frame beyond what a render makes fails as an item of its own, told by
// its name and size, and the queue goes on.
TEST(ExportQueueWorkerTest, AFrameLargerThanARenderMakesFailsItsItemOnly)
{
	TempFolder folder;
	ExportQueueWorkerTestWindow window;
	ExportQueueWorkerTestPngSettings(window.fSettings);
	const std::string huge = ExportQueueWorkerTestDocument(folder, "huge.kovoproj");
	{
		std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(huge.c_str());
		ASSERT_FALSE(document->LoadFailed());
		document->SetShape(65536, 65536);
		ASSERT_EQ(document->SaveToFile(huge.c_str(), 3, "", false, nullptr, 0, false), 0);
	}
	window.fQueue.push_back(huge);
	window.fQueue.push_back(ExportQueueWorkerTestDocument(folder, "one.kovoproj"));

	ExportQueueWorker worker(window);
	ASSERT_TRUE(worker.Start());
	worker.Join();
	EXPECT_EQ(worker.Outputs().Count(), 1);
	ASSERT_EQ(worker.FailedItems().Count(), 1);
	EXPECT_EQ(std::string(worker.FailedItems().StringAt(0)), huge);
	ASSERT_EQ(window.fStatus.size(), 1u);
	EXPECT_EQ(window.fStatus[0],
	    "Could not export " + huge + ": " + huge
	        + " cannot be rendered: its frame of 65536 x 65536 pixels is larger than the largest "
	          "frame the program renders (81000000 pixels, 9000 x 9000).");
	EXPECT_FALSE(std::filesystem::exists(folder.File("huge"))) << "no output folder is made";
}

TEST(ExportQueueWorkerTest, EmptyQueueSendsTheFinishCodeOnce)
{
	ExportQueueWorkerTestWindow window;
	ExportQueueWorker worker(window);
	ASSERT_TRUE(worker.Start());
	worker.Join();
	EXPECT_EQ(window.fFinishes.load(), 1);
	EXPECT_TRUE(worker.Finished());
}

TEST(ExportQueueWorkerTest, AllCompositionsGiveOneOutputEachThenTheItemLeaves)
{
	TempFolder folder;
	ExportQueueWorkerTestWindow window;
	ExportQueueWorkerTestPngSettings(window.fSettings);
	window.fSettings.exportLayerCompIndex = 20000;
	window.fQueue.push_back(
	    ExportQueueWorkerTestDocument(folder, "scene.kovoproj", {"Red", "Gre:en", "Blue"}));
	ExportQueueWorker worker(window);
	ASSERT_TRUE(worker.Start());
	worker.Join();
	EXPECT_EQ(worker.Outputs().Count(), 3);
	EXPECT_EQ(window.fRemoved, 1);
	for (const char* name : {"scene-Red", "scene-Gre_en", "scene-Blue"})
		EXPECT_TRUE(std::filesystem::is_directory(folder.File(name))) << name;
	EXPECT_EQ(window.fFinishes.load(), 1);
}

TEST(ExportQueueWorkerTest, PauseTellsTheManagerAndStopEndsTheRender)
{
	TempFolder folder;
	ExportQueueWorkerTestWindow window;
	ExportQueueWorkerTestPngSettings(window.fSettings);
	window.fQueue.push_back(ExportQueueWorkerTestDocument(folder, "scene.kovoproj"));
	ExportQueueWorkerTestManager::Counts counts;
	ExportQueueWorker worker(window);
	worker.SetRenderManagerFactory(
	    [&](bool) { return std::make_unique<ExportQueueWorkerTestManager>(counts); });
	ASSERT_TRUE(worker.Start());
	while (counts.steps.load() < 3)
		std::this_thread::yield();
	window.fRunState = 2;
	while (counts.pauses.load() < 1)
		std::this_thread::yield();
	const int32_t pausedAt = counts.steps.load();
	std::this_thread::sleep_for(std::chrono::milliseconds(250));
	EXPECT_EQ(counts.steps.load(), pausedAt);
	worker.Stop();
	EXPECT_TRUE(worker.Finished());
	EXPECT_EQ(counts.steps.load(), pausedAt);
	// A stop leaves the item queued and sends no finish code.
	EXPECT_EQ(window.fFinishes.load(), 0);
	EXPECT_EQ(window.fQueue.size(), 1u);
}

TEST(ExportQueueWorkerTest, StopRacingTheQueueEndReturns)
{
	ExportQueueWorkerTestWindow window;
	ExportQueueWorker worker(window);
	// The window holds its lock while it stops the worker, as its stop command does.
	window.fLock.lock();
	ASSERT_TRUE(worker.Start());
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	worker.Stop();
	window.fLock.unlock();
	EXPECT_TRUE(worker.Finished());
	EXPECT_EQ(window.fFinishes.load(), 0);
}

TEST(ExportQueueWorkerTest, FinishedItemIsNotRenderedAgainWhenTheLockStaysBusy)
{
	TempFolder folder;
	ExportQueueWorkerTestWindow window;
	ExportQueueWorkerTestPngSettings(window.fSettings);
	window.fQueue.push_back(ExportQueueWorkerTestDocument(folder, "scene.kovoproj"));
	ExportQueueWorkerTestManager::Counts counts;
	counts.length = 2;
	std::atomic<bool> held {false};
	counts.gate = &held;
	std::atomic<int32_t> made {0};
	ExportQueueWorker worker(window);
	worker.SetRenderManagerFactory([&](bool) {
		made++;
		return std::make_unique<ExportQueueWorkerTestManager>(counts);
	});
	ASSERT_TRUE(worker.Start());
	while (counts.steps.load() < 2)
		std::this_thread::yield();
	// Held past the 3 seconds the worker waits after the item.
	window.fLock.lock();
	held = true;
	std::this_thread::sleep_for(std::chrono::milliseconds(3500));
	window.fLock.unlock();
	worker.Join();
	EXPECT_EQ(made.load(), 1);
	EXPECT_EQ(window.fRemoved, 1);
	EXPECT_EQ(window.fFinishes.load(), 1);
}
