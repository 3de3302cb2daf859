// The Welcome window: the click table, the manual in the interface's language or English, the
// do-not-show strip, closing, and the version line's centre.
#include "welcome/welcomewnd.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "application/appprefs.h"
#include "mainwindow/alert_answers.h"
#include "smallwindows_fixture.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

class WelcomeWndTest : public SmallWindowsFixture {
protected:
	void SetUp() override
	{
		SmallWindowsFixture::SetUp();
		AppPrefs().welcomeScreen = true;
	}
	void TearDown() override
	{
		AppPrefs().welcomeScreen = true;
		SmallWindowsFixture::TearDown();
	}
	// The columns of dark ink drawn by the version line on a white strip.
	static std::pair<int32_t, int32_t> WelcomeInkColumns(const char* text)
	{
		VD_BaseImage image;
		EXPECT_EQ(image.Allocate(320, 40, 32), 0);
		image.Fill(rgb_color {255, 255, 255, 255});
		VD_Graphics graphics(image.Buffer());
		WelcomeLayer::DrawVersionLine(&graphics, VD_Rect(0, 0, 319, 39), text);
		int32_t first = 1000;
		int32_t last = -1;
		for (int32_t y = 0; y < image.Height(); y++) {
			for (int32_t x = 0; x < image.Width(); x++) {
				if (image.PixelAddress(x, y)[0] < 128) {
					first = std::min(first, x);
					last = std::max(last, x);
				}
			}
		}
		return {first, last};
	}
};

} // namespace

TEST_F(WelcomeWndTest, TheClickTableOpensLinksOrCloses)
{
	using Action = WelcomeLayer::Action;
	struct Case {
		VD_Point point;
		Action action;
	};
	const Case cases[] = {
	    {VD_Point(32, 206), Action::kManual},
	    {VD_Point(31, 206), Action::kClose},
	    {VD_Point(282, 246), Action::kManual},
	    {VD_Point(32, 247), Action::kClose},
	    {VD_Point(100, 300), Action::kForum},
	    {VD_Point(100, 380), Action::kSocial},
	    {VD_Point(282, 480), Action::kContent},
	    {VD_Point(283, 480), Action::kClose},
	    {VD_Point(100, 520), Action::kDoNotShow},
	    {VD_Point(100, 540), Action::kClose},
	    {VD_Point(5, 5), Action::kClose},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.point.x) + "," + std::to_string(c.point.y));
		EXPECT_EQ(WelcomeLayer::ActionAt(c.point), c.action);
	}
	EXPECT_STREQ(WelcomeLayer::PictureName().Buffer(), "welcome/vantor/welcome.EN");
}

TEST_F(WelcomeWndTest, LinksLeaveTheWindowOpenTheStripTurnsTheScreenOffAndCloses)
{
	SetWebHost("support.example.com");
	auto* window = new WelcomeWnd(fWindow);
	window->Show();
	Pump();
	WelcomeLayer* layer = window->Layer();
	EXPECT_EQ(layer->Bounds().Width(), 320);
	EXPECT_EQ(layer->Bounds().Height(), 560);

	// No manual is installed beside the test: the click names it in an alert instead of
	// opening nothing in silence.
	AlertAnswers answers(fFake);
	answers.Press(0);
	layer->MouseDown(VD_Point(32, 206), 1, 0, nullptr);
	EXPECT_TRUE(started.empty());
	ASSERT_EQ(answers.Seen().size(), 1u);
	EXPECT_EQ(answers.Seen()[0].message, "Failed to open the file:");
	EXPECT_EQ(answers.Seen()[0].informative,
	    "Kovo Tutorial Manual.pdf is not installed with this copy of Kovo.");
	layer->MouseDown(VD_Point(282, 480), 1, 0, nullptr);
	ASSERT_EQ(started.size(), 1u);
	EXPECT_EQ(started[0], (std::vector<std::string> {"xdg-open",
	                          "https://support.example.com/ProductURLSupport.html?product=Kovo&"
	                          "version=13&platform=Linux&variant=Vantor&locale=EN&"
	                          "redirect=buy_content"}));
	EXPECT_FALSE(window->modalDone) << "a link leaves the window open";

	// Below the strip: only closes.
	layer->MouseDown(VD_Point(100, 540), 1, 0, nullptr);
	EXPECT_TRUE(window->modalDone);
	EXPECT_EQ(window->modalResult, WelcomeLayer::kClosedResult);
	EXPECT_TRUE(AppPrefs().welcomeScreen);
	window->modalDone = false;
	layer->MouseDown(VD_Point(100, 520), 1, 0, nullptr);
	EXPECT_FALSE(AppPrefs().welcomeScreen);
	EXPECT_TRUE(window->modalDone);
	EXPECT_EQ(started.size(), 1u);
	window->Close();
	Pump();
}

TEST_F(WelcomeWndTest, AnyKeyOrAPressOutsideTheLinksEndsTheRunWithOK)
{
	for (int round = 0; round < 2; round++) {
		fFake->InjectEvent([this, round] {
			vdp::NativeWindow* welcome = NewestOtherWindow();
			ASSERT_NE(welcome, nullptr);
			if (round == 0) {
				fFake->InjectKeyDown(welcome, 'Q');
				fFake->InjectText(welcome, "q");
				fFake->InjectKeyUp(welcome, 'Q');
			} else {
				fFake->InjectMouseDown(welcome, 1, 10, 100);
				fFake->InjectMouseUp(welcome, 1, 10, 100);
			}
		});
		EXPECT_EQ(ShowWelcomeWindow(fWindow), WelcomeLayer::kClosedResult) << round;
		EXPECT_EQ(NewestOtherWindow(), nullptr);
	}
	EXPECT_TRUE(AppPrefs().welcomeScreen);
}

TEST_F(WelcomeWndTest, AManualMissingInTheLanguageFallsBackToEnglish)
{
	const std::filesystem::path support = std::filesystem::path(testing::TempDir())
	    / ("welcome_support_" + std::to_string(::getpid()));
	const std::filesystem::path manuals = support / "Vantor" / "Manuals";
	std::filesystem::create_directories(manuals / "English");
	std::ofstream(manuals / "English" / "Kovo Tutorial Manual.pdf") << "%PDF";
	const VD_Path folder(support.string().c_str());
	EXPECT_EQ(std::string(WelcomeLayer::TutorialManualPath(folder, "French").Buffer()),
	    (manuals / "English" / "Kovo Tutorial Manual.pdf").string());
	std::filesystem::create_directories(manuals / "French");
	std::ofstream(manuals / "French" / "Kovo Tutorial Manual.pdf") << "%PDF";
	EXPECT_EQ(std::string(WelcomeLayer::TutorialManualPath(folder, "French").Buffer()),
	    (manuals / "French" / "Kovo Tutorial Manual.pdf").string());
	std::filesystem::remove_all(support);
}

TEST_F(WelcomeWndTest, TheVersionLineIsCentredOnX102UnlessThatCutsItOff)
{
	// The longest line the picture can hold centred there is 204 wide.
	for (const char* text : {"V 1", "Version 13.5.4", WelcomeLayer::VersionLine()}) {
		SCOPED_TRACE(text);
		const auto [first, last] = WelcomeInkColumns(text);
		ASSERT_LE(first, last);
		if (CurrentRegularFont->StringWidth(text) <= 188)
			EXPECT_NEAR((first + last) / 2.0, 102.0, 2.0);
		else
			EXPECT_GE(first, 8);
	}
	// Wider than twice the centre: it starts at the inset, never left of the window.
	const char* wide = "Version 13.5.4, Build 20220425 (64-bit), with a longer tail";
	ASSERT_GT(CurrentRegularFont->StringWidth(wide), 188);
	const auto [first, last] = WelcomeInkColumns(wide);
	EXPECT_GE(first, 8);
	EXPECT_LE(first, 10);
	EXPECT_GT(last, 200);
}
