#include <gtest/gtest.h>

#include <thread>

#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_apphooks.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_luaconsole.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

class LuaConsoleTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		SetConsoleColorSink(nullptr, nullptr);
		VD_LuaConsole::Install();
	}
	void TearDown() override
	{
		VD_LuaConsole::CloseConsole();
		Pump();
		SetConsoleColorSink(nullptr, nullptr);
		SetAppQuitHook(nullptr);
		WidgetFixture::TearDown();
	}
};

TEST_F(LuaConsoleTest, OpensOnTheFirstLineAndQuitClosesIt)
{
	EXPECT_EQ(VD_LuaConsole::Instance(), nullptr);
	ConsolePrint("first %d", 1);
	ConsolePrintError("an error");
	VD_LuaConsole* console = VD_LuaConsole::Instance();
	ASSERT_NE(console, nullptr);
	ASSERT_EQ(console->Lines().size(), 2u);
	EXPECT_STREQ(console->Lines()[0].text.Buffer(), "first 1");
	EXPECT_EQ(console->Lines()[0].color, kConsoleTextColor);
	EXPECT_EQ(console->Lines()[1].color, kConsoleErrorColor);

	VD_App app("ConsoleTest");
	app.Quit(true);
	Pump();
	EXPECT_EQ(VD_LuaConsole::Instance(), nullptr);
}

TEST_F(LuaConsoleTest, AWorkerPostsItsLineAndNeverOpensTheWindow)
{
	std::thread worker([] { ConsolePrint("from the worker"); });
	worker.join();
	EXPECT_EQ(VD_LuaConsole::Instance(), nullptr) << "the worker opened no window";
	Pump();
	VD_LuaConsole* console = VD_LuaConsole::Instance();
	ASSERT_NE(console, nullptr);
	ASSERT_EQ(console->Lines().size(), 1u);
	EXPECT_STREQ(console->Lines()[0].text.Buffer(), "from the worker");
}

// The presented pixels of the console's row (14 pixels high, from the top) that are dark: the
// ink of its text on the white ground.
int32_t LuaConsoleInkInRow(const vdp::FakeNativeWindow& native, int32_t row)
{
	int32_t ink = 0;
	for (int32_t y = row * 14; y < row * 14 + 13; y++) {
		for (int32_t x = 0; x < 300; x++) {
			const uint32_t pixel = native.PresentedPixel(x, y);
			const uint32_t sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
			if (sum < 3 * 128)
				ink++;
		}
	}
	return ink;
}

TEST_F(LuaConsoleTest, EachLinePrintedIsOnTheScreen)
{
	ConsolePrint("the first line of the script");
	Pump();
	VD_LuaConsole* console = VD_LuaConsole::Instance();
	ASSERT_NE(console, nullptr);
	auto* native = dynamic_cast<vdp::FakeNativeWindow*>(console->GetHWND());
	ASSERT_NE(native, nullptr);
	EXPECT_GT(LuaConsoleInkInRow(*native, 0), 20);
	EXPECT_EQ(LuaConsoleInkInRow(*native, 1), 0);


	// A line printed while the window is open shows without anything else drawing it.
	ConsolePrintError("and an error after it");
	EXPECT_GT(LuaConsoleInkInRow(*native, 1), 20);
}

} // namespace
