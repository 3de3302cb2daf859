// The About window: its credits file, the credit lines' places, the endless scroll, closing on a
// click or a key, and the start-up splash that closes by itself on the window timers' clock.
#include "about/aboutwnd.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "smallwindows_fixture.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

// A 32-bit pixel; the window's image runs bottom up, with a negative rowBytes.
const uint8_t* PixelBytes(const VD_PixelBuffer& buffer, int32_t x, int32_t y)
{
	return buffer.data + ptrdiff_t(y) * buffer.rowBytes + ptrdiff_t(x) * 4;
}

class AboutWndTest : public SmallWindowsFixture {
protected:
	// A credits file of the bytes given, in this test's own folder.
	VD_Path WriteCredits(const std::string& bytes)
	{
		const std::filesystem::path folder
		    = std::filesystem::path(testing::TempDir()) / ("about_" + std::to_string(::getpid()));
		std::filesystem::create_directories(folder);
		const std::filesystem::path file
		    = folder / (std::string(testing::UnitTest::GetInstance()->current_test_info()->name())
		                   + ".txt");
		std::ofstream(file, std::ios::binary) << bytes;
		return VD_Path(file.string().c_str());
	}
	static std::vector<std::string> AboutTexts(const std::vector<VD_String>& lines)
	{
		std::vector<std::string> texts;
		for (const VD_String& line : lines)
			texts.emplace_back(line.Buffer());
		return texts;
	}
};

} // namespace

TEST_F(AboutWndTest, CreditLinesAreTrimmedTitledAndPlacedByTheTable)
{
	const VD_Path file = WriteCredits(
	    "  .Team \r\n   \t \nfirst\n\nsecond\n\n\nthird\n \xC3\xA9t\xC3\xA9 \n\xC2\xA0x\xC2\xA0  \n");
	const std::vector<VD_String> lines = AboutLayer::ReadCredits(file);
	// A byte with the high bit set ends the trimming on its side.
	EXPECT_EQ(AboutTexts(lines), (std::vector<std::string> {".Team", "", "first", "", "second",
	                                 "", "", "third", "\xC3\xA9t\xC3\xA9", "\xC2\xA0x\xC2\xA0"}));
	EXPECT_TRUE(AboutLayer::IsCreditTitle(lines[0]));
	EXPECT_FALSE(AboutLayer::IsCreditTitle(lines[2]));
	EXPECT_TRUE(AboutLayer::ReadCredits(VD_Path("/nonexistent/thisapp_credits.txt")).empty());
	// A file far longer than any credits list is read only so far.
	std::string huge;
	for (int i = 0; i < 10005; i++)
		huge += "line\n";
	EXPECT_EQ(AboutLayer::ReadCredits(WriteCredits(huge)).size(), 10000u);

	struct Case {
		std::vector<VD_String> lines;
		std::vector<int32_t> offsets;
	};
	const Case cases[] = {
	    // Text, empty, text: no gap. Text, empty, empty, text: one line.
	    {{"a", "", "b"}, {0, 10, 10}},
	    {{"a", "", "", "b"}, {0, 10, 10, 20}},
	    // An empty first line takes its room.
	    {{"", "a"}, {0, 10}},
	    {{".Team", "", "a", "b"}, {0, 10, 10, 20}},
	};
	for (const Case& c : cases)
		EXPECT_EQ(AboutLayer::CreditLineOffsets(c.lines, 10), c.offsets);
}

TEST_F(AboutWndTest, TheCreditsRiseFromTheBottomAndStartAgainAfterTheLastLine)
{
	const VD_Path file = WriteCredits(".Team\n\nALPHA\nBETA\n");
	auto* window = new AboutWnd(fWindow, false, file);
	window->Show();
	Pump();
	AboutLayer* layer = window->Layer();
	ASSERT_EQ(layer->Credits().size(), 4u);
	ASSERT_TRUE(layer->CreditsImage().HasPixels());
	const VD_Rect area = layer->CreditsArea();
	const VD_Rect expectedArea = AboutLayer::CreditsAreaFor(480, 320);
	EXPECT_EQ(area.left, expectedArea.left);
	EXPECT_EQ(area.top, expectedArea.top);
	EXPECT_EQ(area.right, expectedArea.right);
	EXPECT_EQ(area.bottom, expectedArea.bottom);
	EXPECT_EQ(layer->CreditsImage().Width(), area.Width());
	const int32_t lineHeight = CurrentRegularFont->Height();
	const int32_t limit = lineHeight * 4 + layer->CreditsImage().Height();

	// The ink of the text colour in the credits area, read from the layer's image.
	const auto textRows = [&]() {
		std::vector<int32_t> rows;
		VD_PlatformImage& image = layer->Image();
		for (int32_t y = area.top; y <= area.bottom; y++) {
			for (int32_t x = area.left; x <= area.right; x++) {
				const uint8_t* p = PixelBytes(*image.Buffer(), x, y);
				if (p[0] > 180 && p[1] > 180 && p[2] > 180) {
					rows.push_back(y - area.top);
					break;
				}
			}
		}
		return rows;
	};
	// Scroll 0: the first line waits just below the area.
	layer->SetScroll(0);
	layer->CreditsTick();
	EXPECT_TRUE(textRows().empty());
	EXPECT_EQ(layer->Scroll(), 1);
	// Half-way up the lines show, the highest the title.
	layer->SetScroll(layer->CreditsImage().Height() / 2);
	layer->CreditsTick();
	const std::vector<int32_t> middle = textRows();
	ASSERT_FALSE(middle.empty());
	EXPECT_GE(middle.front(), layer->CreditsImage().Height() / 2 - 2);
	// After the last line left the top, the scroll starts again from the bottom.
	layer->SetScroll(limit);
	layer->CreditsTick();
	EXPECT_TRUE(textRows().empty());
	EXPECT_EQ(layer->Scroll(), 0);
	layer->SetScroll(limit - 1);
	layer->CreditsTick();
	EXPECT_EQ(layer->Scroll(), limit);
	window->Close();
	Pump();
}

TEST_F(AboutWndTest, WithoutACreditsFileOnlyThePictureAndTheVersionShow)
{
	auto* window = new AboutWnd(fWindow, false, VD_Path("/nonexistent/thisapp_credits.txt"));
	window->Show();
	Pump();
	AboutLayer* layer = window->Layer();
	EXPECT_TRUE(layer->Credits().empty());
	VD_PixelBuffer* picture = GetResourceImage(AboutWnd::PictureName(), false);
	ASSERT_EQ(picture->width, layer->Bounds().Width());
	const VD_Rect area = layer->CreditsArea();
	VD_PlatformImage& image = layer->Image();
	int32_t differing = 0;
	for (int32_t y = area.top + 10; y <= area.bottom - 10; y += 3) {
		for (int32_t x = area.left; x <= area.right; x += 3) {
			const uint8_t* shown = PixelBytes(*image.Buffer(), x, y);
			const uint8_t* drawn = PixelBytes(*picture, x, y);
			for (int c = 0; c < 3; c++)
				differing += std::abs(int(shown[c]) - int(drawn[c])) > 3 ? 1 : 0;
		}
	}
	EXPECT_EQ(differing, 0);
	// The version line: light ink at the bottom right, below the credits area.
	int32_t versionInk = 0;
	for (int32_t y = area.bottom + 1; y < layer->Bounds().Height(); y++) {
		for (int32_t x = layer->Bounds().Width() / 2; x < layer->Bounds().Width(); x++) {
			const uint8_t* p = PixelBytes(*image.Buffer(), x, y);
			versionInk += p[0] > 180 && p[1] > 180 && p[2] > 180 ? 1 : 0;
		}
	}
	EXPECT_GT(versionInk, 20);
	window->Close();
	Pump();
}

TEST_F(AboutWndTest, AClickOrAKeyClosesTheWindowWithOK)
{
	const VD_Path file = WriteCredits("a\n");
	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		fFake->InjectEvent([this, round] {
			vdp::NativeWindow* about = NewestOtherWindow();
			ASSERT_NE(about, nullptr);
			if (round == 0) {
				fFake->InjectMouseDown(about, 1, 200, 150);
				fFake->InjectMouseUp(about, 1, 200, 150);
			} else if (round == 1) {
				fFake->InjectKeyDown(about, 'A');
				fFake->InjectText(about, "a");
				fFake->InjectKeyUp(about, 'A');
			} else {
				fFake->InjectKeyDown(about, vdp::kVkEscape);
				fFake->InjectKeyUp(about, vdp::kVkEscape);
			}
		});
		EXPECT_EQ(RunAboutWindow(fWindow, false, file), AboutLayer::kClosedResult);
		EXPECT_EQ(NewestOtherWindow(), nullptr) << "the window is gone when the run answers";
	}
}

TEST_F(AboutWndTest, TheSplashClosesItselfAfterItsTimeAndTheAboutFormWaits)
{
	const VD_Path file = WriteCredits("a\n");
	bool openBeforeItsTime = false;
	fFake->InjectEvent([&] {
		fFake->AdvanceClock(1400);
		fFake->InjectEvent([&] {
			openBeforeItsTime = NewestOtherWindow() != nullptr;
			fFake->AdvanceClock(100);
		});
	});
	EXPECT_EQ(RunAboutWindow(fWindow, true, file), AboutLayer::kClosedResult);
	EXPECT_TRUE(openBeforeItsTime);
	EXPECT_EQ(NewestOtherWindow(), nullptr);

	// The About command's form is still there long after; a click then ends it.
	bool openLongAfter = false;
	fFake->InjectEvent([&] {
		fFake->AdvanceClock(10000);
		fFake->InjectEvent([&] {
			vdp::NativeWindow* about = NewestOtherWindow();
			openLongAfter = about != nullptr;
			if (about != nullptr) {
				fFake->InjectMouseDown(about, 1, 5, 5);
				fFake->InjectMouseUp(about, 1, 5, 5);
			}
		});
	});
	EXPECT_EQ(RunAboutWindow(fWindow, false, file), AboutLayer::kClosedResult);
	EXPECT_TRUE(openLongAfter);
}
