// File > Preview through the main window: the render window in the window's list of modeless
// windows, placed after the one before, and a script's render to a file.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "export/renderview.h"
#include "export/renderwnd.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "kovownd_command_fixture.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/render/kovorendermgrbase.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"

namespace {

// Paints the frame green in one step.
class KovoWndRenderTestManager : public KovoRenderMgrBase {
public:
	int32_t Begin(ExportSettings* settings) override
	{
		fTarget = settings->targetImage;
		return 0;
	}
	bool RenderNext() override
	{
		if (fTarget != nullptr && fTarget->HasPixels())
			fTarget->Fill(rgb_color {0, 200, 0, 255});
		return false;
	}
	int32_t CurrentFrame() const override { return 0; }
	int32_t WrittenFrame() const override { return 0; }
	int32_t WorkerCount() const override { return 1; }
	float RenderedFraction(int32_t) const override { return 1.0f; }
	float WrittenFraction() const override { return 1.0f; }
	void Stop() override { }

private:
	VD_BaseImage* fTarget = nullptr;
};

class KovoWndRenderTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		AppPrefs().maxRenderCacheFiles = 0;
		KovoModelState::Instance().disableAudioFeedback.Set(true);
		RenderView::SetRenderManagerFactory(
		    [] { return std::make_unique<KovoWndRenderTestManager>(); });
	}
	void TearDown() override
	{
		RenderView::SetRenderManagerFactory(nullptr);
		KovoWndCommandFixture::TearDown();
	}
};

} // namespace

TEST_F(KovoWndRenderTest, PreviewOpensRenderWindowsThatTheMainWindowListsAndPlaces)
{
	// Nothing without a document.
	Command(3125);
	EXPECT_TRUE(fMain->ModelessWindows().empty());

	Command(3110);
	ASSERT_NE(fMain->CurrentDocument(), nullptr);
	Command(3125);
	ASSERT_EQ(fMain->ModelessWindows().size(), 1u);
	auto* first = dynamic_cast<RenderWnd*>(fMain->ModelessWindows()[0]);
	ASSERT_NE(first, nullptr);
	EXPECT_TRUE(first->IsFinished());
	EXPECT_STREQ(first->GetTitle().Buffer(), "Render...done!");
	EXPECT_FALSE(fMain->RenderWindowRunning());

	Command(3126);
	ASSERT_EQ(fMain->ModelessWindows().size(), 2u);
	auto* second = dynamic_cast<RenderWnd*>(fMain->ModelessWindows()[1]);
	ASSERT_NE(second, nullptr);
	EXPECT_STREQ(second->GetTitle().Buffer(), "Preview...done!");
	// Placed from the first one's corner, down and right by the caption, when it fits.
	const VD_Point a = first->GetPosition();
	const VD_Point b = second->GetPosition();
	EXPECT_EQ(b.x - a.x, b.y - a.y);
	EXPECT_GE(b.x, a.x);

	// A closed window leaves the list; the main window's close closes the rest.
	second->Close();
	Pump();
	ASSERT_EQ(fMain->ModelessWindows().size(), 1u);
	EXPECT_EQ(fMain->ModelessWindows()[0], first);
}

TEST_F(KovoWndRenderTest, AScriptsRenderWritesTheFrameAndClosesTheWindow)
{
	Command(3110);
	const std::string path = fFolder.File("frame.png");
	Command(3125, path);
	EXPECT_TRUE(fMain->ModelessWindows().empty());
	VD_BaseImage image;
	ASSERT_EQ(LoadImageFile(path.c_str(), &image, 0, false, nullptr, false), 0);
	EXPECT_EQ(image.Width(), fMain->CurrentDocument()->Width());
	const uint32_t pixel = *reinterpret_cast<const uint32_t*>(image.Buffer()->data);
	EXPECT_EQ((pixel >> 8) & 255u, 200u);
}

// A document whose frame is larger than a render makes opens and is edited at the view's size;
// File > Preview and Export with previous settings tell that it cannot be rendered, naming the
// file and its size, and make no frame.
TEST_F(KovoWndRenderTest, AFrameLargerThanARenderMakesOpensButIsNotRendered)
{
	const std::string path = fFolder.File("huge.kovoproj");
	{
		std::unique_ptr<KovoDoc> document;
		KovoDocController::Instance()->NewDocument(document);
		fMain->InitNewDocument(document.get());
		document->SetShape(65536, 65536);
		ASSERT_EQ(document->SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
	}
	fMain->OpenFile(path.c_str(), false);
	Pump();
	ASSERT_EQ(fMain->CountDocuments(), 1);
	ASSERT_NE(fMain->CurrentDocument(), nullptr);
	EXPECT_EQ(fMain->CurrentDocument()->Width(), 65536);
	EXPECT_TRUE(fAlerts.empty());

	const std::string told = "The document cannot be rendered. | " + path
	    + " cannot be rendered: its frame of 65536 x 65536 pixels is larger than the largest "
	      "frame the program renders (81000000 pixels, 9000 x 9000).";
	AnswerAlerts({0});
	Command(3125);
	EXPECT_TRUE(fMain->ModelessWindows().empty());
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0], told);

	// Export with previous settings: an entry as the export dialog leaves it.
	ExportSettings settings;
	settings.Reset();
	settings.savePath = VD_Path(fFolder.File("huge.png").c_str());
	fMain->CurrentDocument()->SetExportEntry(ExportSettingsEntry(settings));
	AnswerAlerts({0});
	Command(3129);
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[1], told);
	EXPECT_FALSE(std::filesystem::exists(fFolder.File("huge.png")));
}

// Closing the last document forgets what the render window remembered of it (a later document
// may come at the same address) and closes the Audio Recording window.
TEST_F(KovoWndRenderTest, ClosingTheLastDocumentForgetsTheRenderViewAndClosesAudioRecording)
{
	Command(3110);
	Command(3125);
	ASSERT_EQ(fMain->ModelessWindows().size(), 1u);
	auto* render = dynamic_cast<RenderWnd*>(fMain->ModelessWindows()[0]);
	ASSERT_NE(render, nullptr);
	render->ShowZoom(2.0f);
	render->Close();
	Pump();
	ASSERT_TRUE(RenderWnd::HasViewState());
	Command(3676);
	ASSERT_NE(fMain->RecordingWindow(), nullptr);

	// Close goes to the window in front: the main window is brought forward first.
	fMain->Focus();
	Pump();
	ASSERT_EQ(GetFocusWindow(), fMain);
	Command(3112);
	ASSERT_EQ(fMain->CurrentDocument(), nullptr);
	EXPECT_FALSE(RenderWnd::HasViewState());
	EXPECT_EQ(fMain->RecordingWindow(), nullptr);
}
