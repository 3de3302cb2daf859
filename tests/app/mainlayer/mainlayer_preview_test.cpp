// Preview Animation up to the render cache and the playback loop: the movie's size and name,
// the frames written, the end of the preview and a movie that cannot be opened.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <signal.h>
#include <unistd.h>
#include <vector>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer_fixture.h"
#include "mainlayer/previewwriter.h"
#include "mainwindow/alert_answers.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_widgets/dialogs/vd_alert.h"

namespace {

// What the fake writers were asked, across the writers of a test.
struct WriterLog {
	std::vector<std::string> opened;
	std::vector<std::pair<int32_t, int32_t>> openSizes;
	std::vector<std::string> formats;
	std::vector<std::pair<int32_t, int32_t>> frames;
	int32_t closed = 0;
	bool failOpen = false;
};
WriterLog sLog;

// Leaves a file at the path, as the movie writer does.
class FakeWriter : public PreviewWriter {
public:
	void SetSoundFile(const char*) override {}
	bool Open(const char* path, float, VD_BaseImage& first, const char* format) override
	{
		sLog.opened.push_back(path);
		sLog.openSizes.emplace_back(first.Width(), first.Height());
		sLog.formats.push_back(format);
		if (sLog.failOpen)
			return false;
		fPath = path;
		std::ofstream(fPath) << "movie";
		return true;
	}
	bool WriteFrame(VD_PixelBuffer& frame) override
	{
		sLog.frames.emplace_back(frame.width, frame.height);
		return true;
	}
	bool Close() override
	{
		sLog.closed++;
		return true;
	}
	VD_String ErrorText() const override { return VD_String("Encoder not found"); }

private:
	std::string fPath;
};

std::unique_ptr<PreviewWriter> MakeFake(bool)
{
	return std::make_unique<FakeWriter>();
}

std::string sCacheFolder;
int32_t sPrunes = 0;

} // namespace

TEST(PreviewMovieSize, HeightAndWidthAreMultiplesOfEightAtTheCapturesAspect)
{
	const struct {
		int32_t width, height, scale, movieWidth, movieHeight;
	} cases[] = {
	    {889, 500, 1, 896, 504},
	    {1778, 1000, 1, 1280, 720},
	    // Large on screen: 720 high.
	    {889, 500, 2, 1280, 720},
	    {640, 480, 1, 640, 480},
	    {100, 100, 1, 104, 104},
	};
	for (const auto& c : cases) {
		const VD_Point size = MainLayer::PreviewMovieSize(c.width, c.height, c.scale);
		EXPECT_EQ(size.x, c.movieWidth) << c.width << "x" << c.height;
		EXPECT_EQ(size.y, c.movieHeight) << c.width << "x" << c.height;
	}
	EXPECT_EQ(MainLayer::PreviewMovieSize(0, 500, 1).x, 0);
}

class PreviewRenderTest : public MainLayerFixture {
protected:
	void SetUp() override
	{
		MainLayerFixture::SetUp();
		// Alerts run with an application only.
		fApp = std::make_unique<VD_App>("Kovo Test");
		sLog = WriterLog();
		sCacheFolder = fFolder.Folder("cache");
		sPrunes = 0;
		MainLayer::SetPreviewWriterFactory(&MakeFake);
		MainLayer::RenderCacheHooks hooks;
		hooks.folder = [] { return VD_Path(sCacheFolder.c_str()); };
		hooks.prune = [] { sPrunes++; };
		MainLayer::SetRenderCacheHooks(hooks);
		vdp::SetDesktopOpener([this](const std::string& target) {
			fShown.push_back(target);
			return true;
		});
		fSavedPrefs = AppPrefs();
		AppPrefs().overwritePreviewAnimationRenders = false;
		KovoModelState::Instance().frameSkipping.Set(true);
		KovoModelState::Instance().muteSoundtrack.Set(true);
		fDoc->SetName("Scene");
		Open(3);
	}
	void TearDown() override
	{
		MainLayerFixture::TearDown();
		fApp.reset();
		MainLayer::SetPreviewWriterFactory(nullptr);
		MainLayer::SetRenderCacheHooks({});
		vdp::SetDesktopOpener({});
		AppPrefs() = fSavedPrefs;
	}
	bool Sent(int32_t code) const
	{
		return std::find(fWnd->codes.begin(), fWnd->codes.end(), code) != fWnd->codes.end();
	}
	// Pumps until an alert was answered, for as long as a loaded machine may need.
	void PumpUntilAnswered(const AlertAnswers& answers)
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
		while (answers.Seen().empty() && std::chrono::steady_clock::now() < deadline) {
			if (!vdp::MessagePump::Shared().PumpOne(false))
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	}

	TempFolder fFolder;
	std::unique_ptr<VD_App> fApp;
	AppPreferences fSavedPrefs;
	std::vector<std::string> fShown;
};

TEST_F(PreviewRenderTest, APreviewWritesEveryFrameAtTheMovieSizeAndShowsTheMovieAtTheEnd)
{
	Send(3128);
	ASSERT_TRUE(fMain->PreviewRendering());
	ASSERT_EQ(sLog.opened, std::vector<std::string> {sCacheFolder + "/Scene Preview 1.mp4"});
	EXPECT_EQ(sLog.formats[0], "Preset|MP4 (MPEG4-AAC)");
	// Playback starts at frame 0, every frame shown.
	EXPECT_TRUE(fMain->IsPlaying());
	EXPECT_EQ(fDoc->CurFrame(), 0);
	EXPECT_FALSE(KovoModelState::Instance().frameSkipping.Get());

	KovoView* view = fMain->CurrentView();
	ASSERT_NE(view, nullptr);
	VD_BaseImage capture;
	view->CaptureImage(capture);
	const VD_Point size = MainLayer::PreviewMovieSize(capture.Width(), capture.Height(), 1);
	EXPECT_EQ(sLog.openSizes[0], std::make_pair(size.x, size.y));
	EXPECT_TRUE(fMain->WritePreviewFrame());
	fDoc->Refresh(1, true, false);
	EXPECT_TRUE(fMain->WritePreviewFrame());
	EXPECT_EQ(sLog.frames,
	    (std::vector<std::pair<int32_t, int32_t>> {{size.x, size.y}, {size.x, size.y}}));

	fMain->EndPreviewRender();
	EXPECT_FALSE(fMain->PreviewRendering());
	EXPECT_EQ(sLog.closed, 1);
	EXPECT_EQ(fShown, std::vector<std::string> {sCacheFolder + "/Scene Preview 1.mp4"});
	EXPECT_EQ(sPrunes, 1);
	EXPECT_EQ(fDoc->CurFrame(), 3);
	EXPECT_TRUE(KovoModelState::Instance().frameSkipping.Get());
	EXPECT_EQ(fMain->PreviewFrame(), nullptr);
	EXPECT_FALSE(fMain->WritePreviewFrame());
}

// Through the playback loop: each tick writes the frame it brought the document to, and the
// tick past the last frame stops playback, which closes and shows the movie.
TEST_F(PreviewRenderTest, ThePlaybackLoopWritesEachFrameAndItsEndClosesTheMovie)
{
	Send(3128);
	ASSERT_TRUE(fMain->PreviewRendering());
	ASSERT_TRUE(fMain->IsPlaying());
	const int32_t last = fDoc->EffectiveEndFrame();
	int32_t ticks = 0;
	while (fMain->PreviewRendering() && ticks < last + 5) {
		Send(1108);
		ticks++;
	}
	EXPECT_FALSE(fMain->PreviewRendering());
	EXPECT_FALSE(fMain->IsPlaying());
	EXPECT_EQ(int32_t(sLog.frames.size()), last);
	EXPECT_EQ(sLog.closed, 1);
	EXPECT_EQ(fShown, std::vector<std::string> {sCacheFolder + "/Scene Preview 1.mp4"});
	EXPECT_EQ(fDoc->CurFrame(), 3);
}

TEST_F(PreviewRenderTest, NumberedNamesWithoutOverwritingAndOneFixedNameWithIt)
{
	for (int32_t i = 0; i < 2; i++) {
		Send(3128);
		fMain->EndPreviewRender();
	}
	EXPECT_EQ(sLog.opened, (std::vector<std::string> {sCacheFolder + "/Scene Preview 1.mp4",
	                           sCacheFolder + "/Scene Preview 2.mp4"}));

	AppPrefs().overwritePreviewAnimationRenders = true;
	for (int32_t i = 0; i < 2; i++) {
		Send(3128);
		fMain->EndPreviewRender();
	}
	EXPECT_EQ(sLog.opened[2], sCacheFolder + "/Scene Preview.mp4");
	EXPECT_EQ(sLog.opened[3], sCacheFolder + "/Scene Preview.mp4");
}

TEST_F(PreviewRenderTest, WithoutARenderCacheTheMovieGoesToTheTemporaryFolder)
{
	MainLayer::SetRenderCacheHooks({});
	EXPECT_EQ(MainLayer::NextPreviewPath(*fDoc).ParentFolder().Buffer(),
	    std::string(GetTempFolder().Buffer()));
}

TEST_F(PreviewRenderTest, AMovieThatCannotBeOpenedEndsThePreviewWithTheWritersError)
{
	sLog.failOpen = true;
	AlertAnswers answers(fFake);
	answers.Press(0);
	Send(3128);
	Pump();
	ASSERT_EQ(sLog.opened.size(), 1u);
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "The preview movie could not be created.");
	EXPECT_EQ(answers.Seen()[0].informative, "Encoder not found");
	EXPECT_FALSE(fMain->PreviewRendering());
	EXPECT_FALSE(fMain->IsPlaying());
	EXPECT_TRUE(fShown.empty());
	EXPECT_EQ(fDoc->CurFrame(), 3);
	EXPECT_TRUE(KovoModelState::Instance().frameSkipping.Get());
}

// The movie no program opened stays where it was written; an alert, after the preview has
// ended, says where.
TEST_F(PreviewRenderTest, AMovieNoProgramOpenedIsNamedInAnAlert)
{
	const std::string movie = sCacheFolder + "/Scene Preview.mp4";
	AppPrefs().overwritePreviewAnimationRenders = true;
	for (const bool opens : {true, false}) {
		SCOPED_TRACE(opens ? "opened" : "not opened");
		vdp::SetDesktopOpener([this, opens](const std::string& target) {
			fShown.push_back(target);
			return opens;
		});
		fShown.clear();
		AlertAnswers answers(fFake);
		answers.Press(0);
		Send(3128);
		fMain->EndPreviewRender();
		EXPECT_EQ(fShown, std::vector<std::string> {movie});
		EXPECT_TRUE(answers.Seen().empty());
		if (opens) {
			// The answer is posted at once: a few passes would show its alert.
			for (int32_t pass = 0; pass < 3; pass++)
				(void)vdp::MessagePump::Shared().PumpOne(false);
			EXPECT_TRUE(answers.Seen().empty());
			continue;
		}
		PumpUntilAnswered(answers);
		ASSERT_EQ(answers.Seen().size(), 1u);
		EXPECT_EQ(answers.Seen()[0].kind, VD_ALERT_WARNING);
		EXPECT_EQ(answers.Seen()[0].message, "No program opened the preview movie listed below.");
		EXPECT_EQ(answers.Seen()[0].informative, movie);
		EXPECT_TRUE(std::filesystem::is_regular_file(movie));
	}
}

// The desktop's own opener on a PATH where it finds no program for the movie.
TEST_F(PreviewRenderTest, WhenXdgOpenFindsNoProgramTheAlertNamesTheMovie)
{
	std::string xdgOpen;
	std::stringstream folders(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
	for (std::string folder; xdgOpen.empty() && std::getline(folders, folder, ':');) {
		if (!folder.empty() && access((folder + "/xdg-open").c_str(), X_OK) == 0)
			xdgOpen = folder + "/xdg-open";
	}
	ASSERT_FALSE(xdgOpen.empty()) << "no xdg-open on PATH (scripts/install-deps test installs it)";
	const std::string bin = fFolder.File("bin");
	std::filesystem::create_directory(bin);
	std::filesystem::create_symlink(xdgOpen, bin + "/xdg-open");
	ScopedEnvironment path("PATH", bin.c_str());
	ScopedEnvironment browser("BROWSER", nullptr);
	vdp::SetDesktopOpener({});

	AlertAnswers answers(fFake);
	answers.Press(0);
	Send(3128);
	fMain->EndPreviewRender();
	PumpUntilAnswered(answers);
	ASSERT_EQ(answers.Seen().size(), 1u) << "no alert within a minute";
	EXPECT_EQ(answers.Seen()[0].message, "No program opened the preview movie listed below.");
	EXPECT_EQ(answers.Seen()[0].informative, sCacheFolder + "/Scene Preview 1.mp4");
}

// The desktop's opener waits for the player it started, which may end with a failure once the
// movie was watched, long after: no alert comes then. The stand-in opener's player runs longer
// than the opener's own checks can take; the opener then ends with 4, as xdg-open does.
TEST_F(PreviewRenderTest, NoAlertComesWhenThePlayerEndsWithAFailureAfterItRan)
{
	const std::string bin = fFolder.File("bin");
	std::filesystem::create_directory(bin);
	const std::string ended = fFolder.File("ended");
	std::ofstream(bin + "/xdg-open") << "#!/bin/sh\nsleep 6\necho $$ > \"" << ended
	                                 << ".part\"\nmv \"" << ended << ".part\" \"" << ended
	                                 << "\"\nexit 4\n";
	std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
	ScopedEnvironment path("PATH", (bin + ":/usr/bin:/bin").c_str());
	vdp::SetDesktopOpener({});
	// An alert that comes all the same is answered: the test fails instead of waiting in it.
	AlertAnswers answers(fFake);
	answers.Press(0);
	Send(3128);
	fMain->EndPreviewRender();

	// Pumping, until the opener has ended and been reaped, as long as a loaded machine may need;
	// then its answer, posted as it was reaped, has a moment to arrive.
	const auto pump = [&](std::chrono::steady_clock::time_point until, auto done) {
		while (!done() && answers.Seen().empty() && std::chrono::steady_clock::now() < until) {
			if (!vdp::MessagePump::Shared().PumpOne(false))
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
	};
	pid_t opener = 0;
	pump(std::chrono::steady_clock::now() + std::chrono::seconds(60), [&] {
		if (opener == 0)
			opener = pid_t(std::atol(FileText(ended).c_str()));
		return opener != 0 && kill(opener, 0) != 0;
	});
	ASSERT_NE(opener, 0) << "the opener did not end";
	pump(std::chrono::steady_clock::now() + std::chrono::seconds(1), [] { return false; });
	EXPECT_TRUE(answers.Seen().empty()) << answers.Seen()[0].message;
}

TEST(MoviePreviewWriter, WritesAnMp4ThroughTheMovieWriter)
{
	TempFolder folder;
	const std::string path = folder.File("Scene Preview.mp4");
	std::unique_ptr<PreviewWriter> writer = MakeMoviePreviewWriter(false);
	VD_BaseImage frame;
	ASSERT_EQ(frame.Allocate(64, 48, 32), 0);
	ASSERT_TRUE(writer->Open(path.c_str(), 24.0f, frame, "Preset|MP4 (MPEG4-AAC)"))
	    << writer->ErrorText().Buffer();
	for (int32_t i = 0; i < 3; i++)
		EXPECT_TRUE(writer->WriteFrame(*frame.Buffer()));
	EXPECT_TRUE(writer->Close());
	EXPECT_GT(std::filesystem::file_size(path), 0u);

	// A folder that does not exist cannot take the movie; the writer says why.
	std::unique_ptr<PreviewWriter> failing = MakeMoviePreviewWriter(false);
	EXPECT_FALSE(failing->Open(folder.File("gone/x.mp4").c_str(), 24.0f, frame,
	    "Preset|MP4 (MPEG4-AAC)"));
	EXPECT_FALSE(failing->ErrorText().IsEmpty());
}

TEST_F(PreviewRenderTest, AnOpenedDocumentBecomesCurrent)
{
	fMain->ClearDocument();
	fMain->AttachOpenedDocument(fDoc.get());
	EXPECT_EQ(fMain->Document(), fDoc.get());
	EXPECT_NE(fMain->CurrentView(), nullptr);
	EXPECT_TRUE(fWnd->GetHWND()->IsActive());
}
