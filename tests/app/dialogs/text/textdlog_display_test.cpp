// Insert Text opened through its menu command on a real X display under openbox: Devanagari and
// Han pasted into its entry box through the clipboard show on the screen as glyphs, not as the
// interface font's missing-glyph boxes, as wide as the box measures them.
#include <memory>
#include <string>

#include "dialogs/text/textdlog.h"
#include "dialogs/text/textoptionsview.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/dialogs/vd_dialogwnd.h"
#include "vd_widgets/text/vd_nativetexteditor.h"
#include "vd_widgets/text/vd_textcontrol.h"

#include "mainwindow/mainwindow_display_fixture.h"

namespace {

constexpr int32_t kInsertTextCommand = 3280;

class TextDlogOnDisplay : public MainWindowOnDisplay {
protected:
	DisplaySession::Kind SessionKind() const override { return DisplaySession::Kind::kOpenbox; }
};

// What the screen showed of the entry box's first line.
struct EntrySeen {
	bool opened = false;
	std::string pasted;
	int32_t measured = 0;
	int32_t inkLeft = 0;
	int32_t inkRight = -1;
	int32_t lineLeft = 0;
	// Pixels of the line that differ between the text and as many boxes.
	int64_t differingFromBoxes = -1;
};

TEST_F(TextDlogOnDisplay, PastedDevanagariAndHanShowAsGlyphs)
{
	TextDlog::RegisterMaker();
	fMain->NewDocument();
	// Han, a blank, and a Devanagari word: eleven characters.
	const std::string text = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 "
	                         "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87";
	std::string boxes;
	for (int32_t i = 0; i < 10; i++)
		boxes += i == 3 ? " " : "\xF4\x8F\xBF\xBD";
	ASSERT_EQ(boxes.size(), 37u);

	auto seen = std::make_shared<EntrySeen>();
	auto shot = std::make_shared<VD_BaseImage>();
	auto find = [] { return RunningModal("VD_DialogWnd"); };
	auto entryOf = [find]() -> VD_TextControl* {
		auto* window = static_cast<VD_DialogWnd*>(find());
		auto* dialog = window != nullptr ? dynamic_cast<TextDlog*>(window->Dialog()) : nullptr;
		return dialog != nullptr ? dialog->OptionsView()->TextEntry() : nullptr;
	};
	auto cancel = [find] {
		auto* window = static_cast<VD_DialogWnd*>(find());
		if (window != nullptr && window->Dialog() != nullptr) {
			VD_Message message(VD_Dialog::MSG_CANCEL);
			window->Dialog()->HandleMessage(&message);
		}
	};
	auto settled = [this, find] {
		return ShownOnScreen(find, [this](VD_Wnd* shown) {
			VD_BaseImage screen;
			return CaptureScreen(screen) && DifferingFromSurface(screen, *shown->GetHWND()) == 0;
		});
	};
	// The entry's first line on the screen.
	auto lineOnScreen = [find, entryOf] {
		auto* window = static_cast<VD_DialogWnd*>(find());
		VD_TextControl* field = entryOf();
		const VD_Rect area = field->TextArea();
		const VD_Point corner = field->GetLayerFrame().LeftTop();
		const VD_Point inWindow = window->Dialog()->LayerToWindow(
		    VD_Point(corner.x + area.left, corner.y + area.top));
		const VD_Point pixels = window->ToPixels(inWindow);
		const vdp::NativeWindow* native = window->GetHWND();
		const int32_t left = native->X() + pixels.x;
		const int32_t top = native->Y() + pixels.y;
		return VD_Rect(left, top, left + area.Width() - 1, top + field->Font()->Height() - 1);
	};
	// 3. The same place with as many boxes: it must look otherwise.
	auto compared = [this, seen, shot, lineOnScreen, cancel] {
		VD_BaseImage boxesShot;
		if (CaptureScreen(boxesShot)) {
			const VD_Rect line = lineOnScreen();
			seen->differingFromBoxes = 0;
			for (int32_t y = line.top; y <= line.bottom; y++) {
				const auto* a = reinterpret_cast<const uint32_t*>(shot->RowAddress(y));
				const auto* b = reinterpret_cast<const uint32_t*>(boxesShot.RowAddress(y));
				for (int32_t x = line.left; x <= line.right; x++)
					seen->differingFromBoxes += a[x] != b[x];
			}
		}
		cancel();
	};
	// 2. The pasted text, drawn without the caret once the box lost the focus.
	auto pasted = [this, seen, shot, find, entryOf, lineOnScreen, settled, boxes, compared] {
		VD_TextControl* field = entryOf();
		if (field == nullptr || field->NativeEditor() == nullptr)
			return;
		seen->pasted = field->NativeEditor()->Text();
		seen->measured = field->Font()->StringWidth(seen->pasted.c_str());
		field->SetFocus(false);
		auto* window = static_cast<VD_DialogWnd*>(find());
		window->Dialog()->DrawViews();
		window->Invalidate();
		When(OrAfter(settled(), 10), [this, seen, shot, find, entryOf, lineOnScreen, settled,
		                                 boxes, compared] {
			if (!CaptureScreen(*shot))
				return;
			const VD_Rect line = lineOnScreen();
			seen->lineLeft = line.left;
			const uint32_t paper
			    = reinterpret_cast<const uint32_t*>(shot->RowAddress(line.top))[line.left];
			seen->inkLeft = line.right + 1;
			for (int32_t y = line.top; y <= line.bottom; y++) {
				const auto* row = reinterpret_cast<const uint32_t*>(shot->RowAddress(y));
				for (int32_t x = line.left; x <= line.right; x++) {
					if (row[x] != paper) {
						seen->inkLeft = std::min(seen->inkLeft, x);
						seen->inkRight = std::max(seen->inkRight, x);
					}
				}
			}
			entryOf()->SetValue(boxes.c_str(), false, false);
			auto* shown = static_cast<VD_DialogWnd*>(find());
			shown->Dialog()->DrawViews();
			shown->Invalidate();
			When(OrAfter(settled(), 10), compared);
		});
	};
	// 1. The dialog shown with its entry focused: the text is pasted over its selected text.
	When(OrAfter(settled(), 30), [this, seen, find, entryOf, text, pasted] {
		VD_TextControl* field = entryOf();
		if (field == nullptr)
			return;
		seen->opened = true;
		find()->CopyTextToClipboard(text.c_str());
		TypeChord({XK_Control_L, XK_v});
		When(OrAfter(
		         [entryOf, text] {
			         VD_TextControl* entry = entryOf();
			         return entry != nullptr && entry->NativeEditor() != nullptr
			             && entry->NativeEditor()->Text() == text;
		         },
		         10),
		    pasted);
	});
	ChooseMenuCommand(kInsertTextCommand);
	DisplaySession::Pump();

	ASSERT_TRUE(seen->opened);
	EXPECT_EQ(seen->pasted, text);
	ASSERT_LE(seen->inkLeft, seen->inkRight) << "nothing drawn";
	EXPECT_NEAR(seen->inkRight - seen->inkLeft + 1, seen->measured, 3);
	EXPECT_GT(seen->differingFromBoxes, 0) << "the pasted text shows as boxes";
	EXPECT_EQ(RunningModal("VD_DialogWnd"), nullptr);
}

} // namespace
