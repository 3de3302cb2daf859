// The renderer's progress-window mode in the process, on the fake window system: the window it
// opens for a document larger than the work area, and its render to the end.
#include "commandline/commandlinerenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app_test_util.h"
#include "export/animwnd.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class RendererProgressWindowTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		vdp::SetWorkAreaOverride(0, 0, 1279, 1023);
		const char* runtime = std::getenv("XDG_RUNTIME_DIR");
		fSavedRuntime = runtime != nullptr ? runtime : "";
		setenv("XDG_RUNTIME_DIR", fFolder.Path().c_str(), 1);
	}
	void TearDown() override
	{
		WidgetFixture::TearDown();
		vdp::ClearWorkAreaOverride();
		if (fSavedRuntime.empty())
			unsetenv("XDG_RUNTIME_DIR");
		else
			setenv("XDG_RUNTIME_DIR", fSavedRuntime.c_str(), 1);
	}
	bool PumpUntilNoWindow()
	{
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
		while (!AnimWnd::LiveWindows().empty()) {
			if (std::chrono::steady_clock::now() > deadline)
				return false;
			Pump();
			std::this_thread::sleep_for(std::chrono::milliseconds(5));
		}
		return true;
	}

	TempFolder fFolder;
	std::string fSavedRuntime;
};

TEST_F(RendererProgressWindowTest, ALargeDocumentGetsTheWorkAreaLess95CentredAndRendersToTheEnd)
{
	const std::string path = fFolder.File("large.kovoproj");
	{
		KovoDoc document;
		document.SetDimensions(3000, 2000);
		document.SetStartFrame(1);
		document.SetEndFrame(1);
		document.AddLayer(std::make_unique<GroupLayer>());
		ASSERT_EQ(document.SaveToFile(path.c_str(), 3, nullptr, false, nullptr, 0, true), 0);
	}
	fFolder.Folder("out");
	VD_StringList words;
	for (const std::string& word : {std::string("-rui"), path, std::string("-format"),
	         std::string("png"), std::string("-outfolder"), fFolder.File("out")})
		words.Append(word.c_str());
	CommandLineRenderer renderer(words, true);
	ASSERT_EQ(renderer.Run(), 0);
	ASSERT_NE(renderer.progressWindow, nullptr);
	ASSERT_EQ(AnimWnd::LiveWindows().size(), 1u);
	EXPECT_TRUE(renderer.progressWindow->IsStandAlone());

	const VD_Rect area = ScreenWorkArea();
	const int32_t areaWidth = area.right - area.left + 1;
	const vdp::NativeWindow* native = renderer.progressWindow->GetHWND();
	ASSERT_NE(native, nullptr);
	const int32_t scale = renderer.progressWindow->GetPixelScale();
	// The width is the work area's less 94 (right edge at the area less 95), centred.
	EXPECT_EQ(native->Width(), (areaWidth - 94) * scale);
	EXPECT_NEAR(native->X() + native->Width() / 2, (area.left + areaWidth / 2) * scale, scale + 1);
	// With its menu bar and processor bars the whole window keeps to the same limit, centred.
	const int32_t areaHeight = area.bottom - area.top + 1;
	EXPECT_EQ(native->Height(), (areaHeight - 94) * scale);
	EXPECT_NEAR(native->Y() + native->Height() / 2, (area.top + areaHeight / 2) * scale, scale + 1);

	ASSERT_TRUE(PumpUntilNoWindow());
	EXPECT_TRUE(std::filesystem::exists(fFolder.File("out/large_00001.png")));
	EXPECT_TRUE(vdp::QuitPending());
	vdp::ClearQuit();
}

} // namespace

namespace {

// A movie asked for in a folder that is not there: the run ends at once with the folder named,
// and no window opens.
TEST_F(RendererProgressWindowTest, AMovieInAMissingFolderNamesTheFolder)
{
	const std::string path = fFolder.File("copy.kovoproj");
	{
		KovoDoc document;
		document.SetDimensions(64, 48);
		document.SetStartFrame(1);
		document.SetEndFrame(2);
		document.AddLayer(std::make_unique<GroupLayer>());
		ASSERT_EQ(document.SaveToFile(path.c_str(), 3, nullptr, false, nullptr, 0, true), 0);
	}
	const std::string missing = fFolder.File("nonexistent");
	VD_StringList words;
	for (const std::string& word : {std::string("-rui"), path, std::string("-format"),
	         std::string("mp4"), std::string("-output"), missing + "/x.mp4"})
		words.Append(word.c_str());
	CommandLineRenderer renderer(words, true);
	testing::internal::CaptureStderr();
	const int32_t result = renderer.Run();
	const std::string errors = testing::internal::GetCapturedStderr();
	EXPECT_EQ(result, CommandLineRenderer::kErrorNoOutputFolder);
	EXPECT_EQ(errors, "Error (104): The output folder does not exist: " + missing + "\n");
	EXPECT_EQ(renderer.progressWindow, nullptr);
	EXPECT_TRUE(AnimWnd::LiveWindows().empty());
}

} // namespace
