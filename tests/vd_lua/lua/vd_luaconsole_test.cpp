#include <gtest/gtest.h>

#include <thread>

#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_apphooks.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_luaconsole.h"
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

} // namespace
