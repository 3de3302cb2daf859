#include "vd_platform/clipboard/vdp_clipboard.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/ole/vdp_com.h"
#include "vd_platform/window/vdp_windowsystem.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

namespace {

class ClipboardTest : public ::testing::Test {
protected:
	void SetUp() override { vdp::Clipboard::Empty(); }
	void TearDown() override { vdp::Clipboard::Empty(); }
};

// Text through SDL: under X11 when a display is given (the desktop's clipboard), else through
// SDL's own store of the headless driver.
class SdlClipboardTest : public ::testing::TestWithParam<const char*> {
protected:
	void SetUp() override
	{
		const char* driver = GetParam();
		if (std::string(driver) == "x11") {
			const char* display = std::getenv("DISPLAY");
			if (display == nullptr || display[0] == '\0')
				KOVO_SKIP_MISSING() << "no X display";
		}
		fDriver = std::make_unique<ScopedEnvironment>("SDL_VIDEODRIVER", driver);
		if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
			KOVO_SKIP_MISSING() << "SDL video driver " << driver << " does not start";
	}
	void TearDown() override
	{
		if (vdp::WindowSystem::Current() != nullptr) {
			vdp::Clipboard::Empty();
			(void)vdp::WindowSystem::Install(nullptr);
		}
	}

	std::unique_ptr<ScopedEnvironment> fDriver;
};

} // namespace

TEST_F(ClipboardTest, TextReadsBackInsideTheProcess)
{
	EXPECT_FALSE(vdp::Clipboard::HasText());
	std::string text = "unchanged";
	EXPECT_FALSE(vdp::Clipboard::GetText(text));
	EXPECT_EQ(text, "unchanged");

	ASSERT_TRUE(vdp::Clipboard::SetText("Gr\xC3\xBC\xC3\x9F"
	                                    "e"));
	EXPECT_TRUE(vdp::Clipboard::HasText());
	EXPECT_TRUE(vdp::Clipboard::HasFormat(vdp::CF_UNICODETEXT));
	EXPECT_TRUE(vdp::Clipboard::HasFormat(vdp::CF_TEXT));
	ASSERT_TRUE(vdp::Clipboard::GetText(text));
	EXPECT_EQ(text,
	    "Gr\xC3\xBC\xC3\x9F"
	    "e");

	ASSERT_TRUE(vdp::Clipboard::SetText(nullptr));
	ASSERT_TRUE(vdp::Clipboard::GetText(text));
	EXPECT_EQ(text, "");
}

TEST_F(ClipboardTest, OtherFormatsSitBesideTheTextUntilTheNextText)
{
	const uint8_t bytes[] = {1, 2, 3};
	EXPECT_FALSE(vdp::Clipboard::SetData(0, bytes, 3));
	EXPECT_FALSE(vdp::Clipboard::SetData(vdp::CF_UNICODETEXT, bytes, 3));
	EXPECT_FALSE(vdp::Clipboard::SetData(vdp::CF_TEXT, bytes, 3));
	EXPECT_FALSE(vdp::Clipboard::SetData(vdp::CF_DIB, nullptr, 3));

	ASSERT_TRUE(vdp::Clipboard::SetText("text"));
	ASSERT_TRUE(vdp::Clipboard::SetData(vdp::CF_DIB, bytes, 3));
	EXPECT_TRUE(vdp::Clipboard::HasText());
	EXPECT_TRUE(vdp::Clipboard::HasFormat(vdp::CF_DIB));
	std::vector<uint8_t> out;
	ASSERT_TRUE(vdp::Clipboard::GetData(vdp::CF_DIB, out));
	EXPECT_EQ(out, std::vector<uint8_t>(bytes, bytes + 3));
	EXPECT_FALSE(vdp::Clipboard::GetData(vdp::CF_HDROP, out));

	// A new text empties the clipboard first.
	ASSERT_TRUE(vdp::Clipboard::SetText("next"));
	EXPECT_FALSE(vdp::Clipboard::HasFormat(vdp::CF_DIB));
	vdp::Clipboard::Empty();
	EXPECT_FALSE(vdp::Clipboard::HasText());
}

TEST_F(ClipboardTest, RegisteredFormatsAreNumberedByNameInAnyCase)
{
	const uint32_t first = vdp::Clipboard::RegisterFormat("VD_ClipboardTestType");
	EXPECT_GE(first, vdp::Clipboard::kFirstRegisteredFormat);
	EXPECT_EQ(vdp::Clipboard::RegisterFormat("vd_clipboardtesttype"), first);
	const uint32_t second = vdp::Clipboard::RegisterFormat("VD_ClipboardTestType2");
	EXPECT_NE(second, first);
	EXPECT_GE(second, vdp::Clipboard::kFirstRegisteredFormat);
	EXPECT_EQ(vdp::Clipboard::RegisterFormat(""), 0u);
	EXPECT_EQ(vdp::Clipboard::RegisterFormat(nullptr), 0u);
}

TEST_P(SdlClipboardTest, CopiedTextReadsBack)
{
	ASSERT_TRUE(vdp::Clipboard::SetText("Kovo \xE2\x86\x92 clipboard"));
	EXPECT_TRUE(vdp::Clipboard::HasText());
	std::string text;
	ASSERT_TRUE(vdp::Clipboard::GetText(text));
	EXPECT_EQ(text, "Kovo \xE2\x86\x92 clipboard");

	// Formats other than text stay inside the process beside it.
	const uint8_t bytes[] = {7};
	ASSERT_TRUE(vdp::Clipboard::SetData(vdp::CF_DIB, bytes, 1));
	EXPECT_TRUE(vdp::Clipboard::HasFormat(vdp::CF_DIB));
	ASSERT_TRUE(vdp::Clipboard::GetText(text));
	EXPECT_EQ(text, "Kovo \xE2\x86\x92 clipboard");

	vdp::Clipboard::Empty();
	EXPECT_FALSE(vdp::Clipboard::HasText());
	EXPECT_FALSE(vdp::Clipboard::HasFormat(vdp::CF_DIB));
}

INSTANTIATE_TEST_SUITE_P(Drivers, SdlClipboardTest, ::testing::Values("dummy", "x11"));
