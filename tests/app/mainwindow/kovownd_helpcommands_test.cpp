// The Help and Scripts menus' web pages and manuals, chosen as the menus send them: each opens
// its page or manual, or tells the person why it cannot in an alert; none fails in silence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovownd_command_fixture.h"
#include "mainwindow/kovownd.h"
#include "vd_platform/process/vdp_process.h"

namespace {

class MainWindowHelpCommandsTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		vdp::SetProgramStarter([this](const std::vector<std::string>& argv) {
			fStarted.push_back(argv);
			return true;
		});
	}
	void TearDown() override
	{
		vdp::SetProgramStarter(nullptr);
		KovoWndCommandFixture::TearDown();
	}

	std::vector<std::vector<std::string>> fStarted;
};

// Help > Online Tutorials, Community Forums, Technical Support, Online Video Gallery, Download
// Free Content, Buy Content; Scripts > Other Popular Scripts and Scripting Documentation.
constexpr int32_t kWebCommands[] = {3725, 3736, 3734, 3730, 3729, 3722, 3598, 3599};

} // namespace

TEST_F(MainWindowHelpCommandsTest, WebItemsWithoutAHostSayWhyAndStartNothing)
{
	OpenMainWindow();
	for (const char* host : {"", "-oProxy=evil"}) {
		fApp->GetPrefs().Set("ProductWebHost", host);
		for (int32_t code : kWebCommands) {
			SCOPED_TRACE(std::to_string(code) + " with host \"" + host + "\"");
			fAlerts.clear();
			AnswerAlerts({0});
			Command(code);
			ASSERT_EQ(fAlerts.size(), 1u);
			EXPECT_EQ(fAlerts[0].rfind("Kovo cannot open the product's web page. | ", 0), 0u)
			    << fAlerts[0];
			EXPECT_NE(fAlerts[0].find("ProductWebHost"), std::string::npos) << fAlerts[0];
		}
	}
	EXPECT_TRUE(fStarted.empty());

	// With a host each opens its page, and nobody is troubled with an alert.
	fApp->GetPrefs().Set("ProductWebHost", "support.example.com");
	fAlerts.clear();
	for (int32_t code : kWebCommands)
		Command(code);
	ASSERT_EQ(fStarted.size(), std::size(kWebCommands));
	for (const std::vector<std::string>& argv : fStarted) {
		ASSERT_EQ(argv.size(), 2u);
		EXPECT_EQ(argv[0], "xdg-open");
		EXPECT_EQ(argv[1].rfind("https://support.example.com/ProductURLSupport.html?", 0), 0u);
	}
	EXPECT_TRUE(fAlerts.empty());
}

TEST_F(MainWindowHelpCommandsTest, AManualThatIsNotInstalledIsNamedInAnAlert)
{
	OpenMainWindow();
	struct Case {
		int32_t code;
		const char* file;
	};
	for (const Case& c : {Case {3720, "Kovo Users Manual.pdf"}, Case {3732, "Kovo Tutorial Manual.pdf"}}) {
		SCOPED_TRACE(c.code);
		fAlerts.clear();
		AnswerAlerts({0});
		Command(c.code);
		ASSERT_EQ(fAlerts.size(), 1u);
		EXPECT_EQ(fAlerts[0],
		    std::string("Failed to open the file: | ") + c.file
		        + " is not installed with this copy of Kovo.");
	}
	EXPECT_TRUE(fStarted.empty());
}
