// The document dialogs opened through their menu commands on a real X display: at first sight
// every field shows the value the dialog holds, and a digit typed at once replaces the whole
// text of the first field.
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/keys/audioleveldlog.h"
#include "dialogs/keys/randomthickness.h"
#include "dialogs/keys/scalekeysdlog.h"
#include "dialogs/keys/smartdialdlog.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "vd_widgets/dialogs/vd_dialogwnd.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/text/vd_textcontrol.h"

#include "mainwindow/mainwindow_display_fixture.h"

namespace {

// The text fields of a view tree, in the order the tree holds them.
void DocDialogsFields(VD_View* view, std::vector<VD_TextControl*>& fields)
{
	if (auto* field = dynamic_cast<VD_TextControl*>(view))
		fields.push_back(field);
	for (int32_t i = 0; i < view->CountChildren(); i++)
		DocDialogsFields(view->ChildAt(i), fields);
}

std::vector<VD_TextControl*> DocDialogsFieldsOf(VD_Dialog* dialog)
{
	std::vector<VD_TextControl*> fields;
	for (int32_t i = 0; i < dialog->CountViews(); i++)
		DocDialogsFields(dialog->ViewAt(i), fields);
	return fields;
}

// The field's area on the screen, in pixels.
VD_Rect DocDialogsOnScreen(VD_Wnd* window, VD_Dialog* dialog, VD_View* field)
{
	const VD_Rect inLayer = field->GetLayerFrame();
	const VD_Point topLeft = dialog->LayerToWindow(inLayer.LeftTop());
	const VD_Rect inWindow = window->ToPixels(VD_Rect(topLeft.x, topLeft.y,
	    topLeft.x + inLayer.Width() - 1, topLeft.y + inLayer.Height() - 1));
	const vdp::NativeWindow* native = window->GetHWND();
	return VD_Rect(native->X() + inWindow.left, native->Y() + inWindow.top,
	    native->X() + inWindow.right, native->Y() + inWindow.bottom);
}

int64_t DocDialogsColoured(VD_BaseImage& screen, const VD_Rect& area, const rgb_color& colour)
{
	const uint32_t wanted
	    = 0xFF000000u | (uint32_t(colour.r) << 16) | (uint32_t(colour.g) << 8) | colour.b;
	int64_t count = 0;
	for (int32_t y = area.top; y <= area.bottom; y++) {
		const auto* row = reinterpret_cast<const uint32_t*>(screen.RowAddress(y));
		for (int32_t x = area.left; x <= area.right; x++)
			count += row[x] == wanted;
	}
	return count;
}

// How many pixels of the window, outside the area, two screens show differently.
int64_t DocDialogsDifferingOutside(VD_BaseImage& before, VD_BaseImage& after,
    const vdp::NativeWindow& window, const VD_Rect& skipped)
{
	int64_t differing = 0;
	for (int32_t y = window.Y(); y < window.Y() + window.Height(); y++) {
		const auto* rowA = reinterpret_cast<const uint32_t*>(before.RowAddress(y));
		const auto* rowB = reinterpret_cast<const uint32_t*>(after.RowAddress(y));
		for (int32_t x = window.X(); x < window.X() + window.Width(); x++) {
			if (x >= skipped.left && x <= skipped.right && y >= skipped.top && y <= skipped.bottom)
				continue;
			differing += rowA[x] != rowB[x];
		}
	}
	return differing;
}

struct DocDialogCase {
	const char* name;
	int32_t command;
	// Makes the layer the command works on the current one.
	std::function<void(KovoDoc&)> prepare;
	// What every text field holds when the dialog opens, in the order of the dialog's tree.
	std::vector<std::string> values;
	// When set, the values as the dialog remembers them from its last opening in this process
	// (the run without a window manager types into it before the one under openbox).
	std::function<std::vector<std::string>()> remembered = {};
};

std::string DocDialogsPercent(float fraction)
{
	char text[32];
	std::snprintf(text, sizeof(text), "%g", double(fraction * 100.0f));
	return text;
}

// What a run of one dialog showed and took.
struct DocDialogSeen {
	bool opened = false;
	std::vector<std::string> values;
	bool firstFieldFocused = false;
	int64_t firstFieldSelectionPixels = 0;
	// Pixels of the window (the focused field aside: its caret blinks) that the first sight
	// showed otherwise than the dialog draws them with its values.
	int64_t staleAtFirstSight = -1;
	std::string typed;
};

class DocDialogsOnDisplayBase : public MainWindowOnDisplay {
protected:
	void SetUp() override
	{
		MainWindowOnDisplay::SetUp();
		if (IsSkipped() || HasFatalFailure())
			return;
		// The program registers them as its interface starts.
		ScaleKeysDlog::RegisterMaker();
		RandomThickness::RegisterMaker();
		SmartDialDlog::RegisterMaker();
		AudioLevelDlog::RegisterMaker();
		SmartDialDlog::Remembered() = SmartDialDlog::Settings();
		KovoModelState::Instance().gridSize = 20;
		fMain->NewDocument();
		fDoc = fMain->CurrentDocument();
		ASSERT_NE(fDoc, nullptr);
		ASSERT_GT(fDoc->CountLayers(), 0);
		fVector = fDoc->Layer(0);
		fVector->fRotationZ.SetValue(24, 1.0f);

		auto bones = std::make_unique<BoneLayer>();
		bones->SetDocument(fDoc);
		fBones = bones.get();
		K_Bone* bone = fBones->Skeleton()->AddBone(0);
		bone->SetName("Dial");
		bone->fSelected = true;
		(void)fDoc->AddLayer(std::move(bones));

		auto audio = std::make_unique<AudioLayer>();
		audio->SetDocument(fDoc);
		fAudio = audio.get();
		fAudio->fAudioLevel.SetValue(0, 0.75f);
		(void)fDoc->AddLayer(std::move(audio));
	}
	void TearDown() override
	{
		SmartDialDlog::Remembered() = SmartDialDlog::Settings();
		MainWindowOnDisplay::TearDown();
	}

	// Opens the dialog through its menu command, looks at it, types "5" at once and cancels.
	DocDialogSeen Run(const DocDialogCase& c)
	{
		auto seen = std::make_shared<DocDialogSeen>();
		auto firstSight = std::make_shared<VD_BaseImage>();
		auto focusedArea = std::make_shared<VD_Rect>();
		auto find = [] { return RunningModal("VD_DialogWnd"); };
		auto dialogOf = [find] {
			auto* window = static_cast<VD_DialogWnd*>(find());
			return window != nullptr ? window->Dialog() : nullptr;
		};
		auto cancel = [dialogOf] {
			if (VD_Dialog* dialog = dialogOf()) {
				VD_Message message(VD_Dialog::MSG_CANCEL);
				dialog->HandleMessage(&message);
			}
		};
		// 3. What the digit did; the run ends.
		auto afterTyping = [seen, dialogOf, cancel] {
			VD_Dialog* dialog = dialogOf();
			if (dialog != nullptr) {
				const std::vector<VD_TextControl*> fields = DocDialogsFieldsOf(dialog);
				if (!fields.empty())
					seen->typed = fields.front()->Value();
			}
			cancel();
		};
		// 2. The dialog drawn again with what it holds: the first sight must have shown it.
		auto redrawn = [this, seen, find, dialogOf, firstSight, focusedArea, afterTyping] {
			VD_Wnd* window = find();
			VD_BaseImage now;
			if (window != nullptr && CaptureScreen(now))
				seen->staleAtFirstSight = DocDialogsDifferingOutside(
				    *firstSight, now, *window->GetHWND(), *focusedArea);
			TypeKey(XK_5);
			When(OrAfter(
			         [dialogOf] {
				         VD_Dialog* dialog = dialogOf();
				         const std::vector<VD_TextControl*> fields
				             = dialog != nullptr ? DocDialogsFieldsOf(dialog)
				                                 : std::vector<VD_TextControl*> {};
				         return !fields.empty() && std::string(fields.front()->Value()) == "5";
			         },
			         10),
			    afterTyping);
		};
		// 1. The first sight, once the screen shows what the window drew.
		auto firstLook = [this, seen, find, dialogOf, firstSight, focusedArea, redrawn] {
			VD_Wnd* window = find();
			VD_Dialog* dialog = dialogOf();
			if (window == nullptr || dialog == nullptr)
				return;
			seen->opened = true;
			if (!CaptureScreen(*firstSight)) {
				redrawn();
				return;
			}
			const std::vector<VD_TextControl*> fields = DocDialogsFieldsOf(dialog);
			for (VD_TextControl* field : fields)
				seen->values.emplace_back(field->Value());
			if (!fields.empty()) {
				seen->firstFieldFocused = dialog->FocusView() == fields.front();

				*focusedArea = DocDialogsOnScreen(window, dialog, fields.front());
				seen->firstFieldSelectionPixels
				    = DocDialogsColoured(*firstSight, *focusedArea, VD_ThemeColors::TextHighlight);
			}
			dialog->DrawViews();
			window->Invalidate();
			When(ShownOnScreen(find,
			         [this](VD_Wnd* shown) {
				         VD_BaseImage screen;
				         return CaptureScreen(screen)
				             && DifferingFromSurface(screen, *shown->GetHWND()) == 0;
			         }),
			    redrawn);
		};
		When(OrAfter(ShownOnScreen(find,
		                 [this](VD_Wnd* shown) {
			                 VD_BaseImage screen;
			                 return CaptureScreen(screen)
			                     && DifferingFromSurface(screen, *shown->GetHWND()) == 0;
		                 }),
		         30),
		    firstLook);
		c.prepare(*fDoc);
		ChooseMenuCommand(c.command);
		// The steps left (none when the dialog never came) must not outlive the test.
		DisplaySession::Pump();
		return *seen;
	}

	KovoDoc* fDoc = nullptr;
	KovoLayer* fVector = nullptr;
	BoneLayer* fBones = nullptr;
	AudioLayer* fAudio = nullptr;
};

using DocDialogsOnDisplay = UnderEitherDisplay<DocDialogsOnDisplayBase>;
KOVO_ON_EITHER_DISPLAY(DocDialogsOnDisplay);

TEST_P(DocDialogsOnDisplay, EveryFieldShowsItsValueAtFirstSightAndTheFirstTakesTheDigitTyped)
{
	const DocDialogCase cases[] = {
	    {"Grid Settings", 3632, [](KovoDoc&) {}, {"20"}},
	    {"Rescale Keyframes", 3366,
	        [this](KovoDoc& doc) { doc.SetCurrentLayer(fVector); }, {"1", "1", "24", "24"}},
	    {"Random Line Width", 3283,
	        [this](KovoDoc& doc) { doc.SetCurrentLayer(fVector); }, {"50", "200"},
	        [] {
		        return std::vector<std::string> {
		            DocDialogsPercent(RandomThickness::RememberedMinimum()),
		            DocDialogsPercent(RandomThickness::RememberedMaximum())};
	        }},
	    {"Create Smart Dial", 3332,
	        [this](KovoDoc& doc) { doc.SetCurrentLayer(fBones); }, {"Dial", "-90", "90", "100"}},
	    {"Audio Level", 3390,
	        [this](KovoDoc& doc) { doc.SetCurrentLayer(fAudio); }, {"0.75"}},
	};
	for (const DocDialogCase& c : cases) {
		SCOPED_TRACE(c.name);
		const std::vector<std::string> expected = c.remembered ? c.remembered() : c.values;
		const DocDialogSeen seen = Run(c);
		ASSERT_TRUE(seen.opened);
		EXPECT_EQ(seen.values, expected);
		EXPECT_EQ(seen.staleAtFirstSight, 0);
		EXPECT_TRUE(seen.firstFieldFocused);
		// Its whole text shows selected.
		EXPECT_GT(seen.firstFieldSelectionPixels, 0);
		EXPECT_EQ(seen.typed, "5");
		EXPECT_EQ(RunningModal("VD_DialogWnd"), nullptr);
	}
}

// What a dialog opened through its command measured while it ran.
struct DocDialogWidths {
	bool opened = false;
	std::string title;
	int32_t windowWidth = 0;
	int32_t titleNeeds = 0;
	// The Cancel button's (the rightmost one's) distance from the window's right edge.
	int32_t cancelToRight = -1;
};

TEST_P(DocDialogsOnDisplay, EveryDialogIsWideEnoughForItsTitleInTheFrame)
{
	const DocDialogCase cases[] = {
	    {"Random Line Width", 3283, [this](KovoDoc& doc) { doc.SetCurrentLayer(fVector); }, {}},
	    {"Audio Level", 3390, [this](KovoDoc& doc) { doc.SetCurrentLayer(fAudio); }, {}},
	    {"Grid Settings", 3632, [](KovoDoc&) {}, {}},
	};
	for (const DocDialogCase& c : cases) {
		SCOPED_TRACE(c.name);
		auto seen = std::make_shared<DocDialogWidths>();
		auto find = [] { return RunningModal("VD_DialogWnd"); };
		When(OrAfter([find] { return find() != nullptr; }, 30), [seen, find] {
			auto* window = static_cast<VD_DialogWnd*>(find());
			VD_Dialog* dialog = window != nullptr ? window->Dialog() : nullptr;
			if (dialog == nullptr)
				return;
			seen->opened = true;
			seen->title = dialog->Title().Buffer();
			seen->windowWidth = window->GetClientFrame().Width();
			seen->titleNeeds = VD_Dialog::TitleBarWidth(dialog->Title().Buffer());
			if (VD_Button* cancel = dialog->CancelButton())
				seen->cancelToRight = seen->windowWidth - 1 - cancel->GetLayerFrame().right;
			VD_Message message(VD_Dialog::MSG_CANCEL);
			dialog->HandleMessage(&message);
		});
		c.prepare(*fDoc);
		ChooseMenuCommand(c.command);
		DisplaySession::Pump();
		ASSERT_TRUE(seen->opened);
		EXPECT_EQ(seen->title, c.name);
		// The title in the interface font beside the frame's buttons.
		EXPECT_GE(seen->windowWidth, seen->titleNeeds);
		EXPECT_GT(seen->titleNeeds, 0);
		// A dialog widened for its title keeps its buttons at its right edge.
		EXPECT_GE(seen->cancelToRight, 0);
		EXPECT_LE(seen->cancelToRight, 9);
	}
}

// The shortcut typed with the pointer over the view and a digit typed at once, before the
// dialog could show: the server sends the digit where the keys were, the window the dialog's run
// then blocks, and the dialog takes it all the same.
TEST_P(DocDialogsOnDisplay, ADigitTypedAtOnceAfterTheShortcutReachesTheDialogsFirstField)
{
	const vdp::NativeWindow* main = fMain->GetHWND();
	MovePointer(main->X() + main->Width() / 2, main->Y() + main->Height() / 2);
	fSession.Settle();
	auto typed = std::make_shared<std::optional<std::string>>();
	auto dialogOf = [] {
		auto* window = static_cast<VD_DialogWnd*>(RunningModal("VD_DialogWnd"));
		return window != nullptr ? window->Dialog() : nullptr;
	};
	auto firstField = [dialogOf]() -> std::optional<std::string> {
		VD_Dialog* dialog = dialogOf();
		const std::vector<VD_TextControl*> fields
		    = dialog != nullptr ? DocDialogsFieldsOf(dialog) : std::vector<VD_TextControl*> {};
		if (fields.empty())
			return std::nullopt;
		return std::string(fields.front()->Value());
	};
	When(OrAfter([firstField] { return firstField() == std::optional<std::string>("5"); }, 30),
	    [typed, dialogOf, firstField] {
		    *typed = firstField().value_or("(no dialog)");
		    if (VD_Dialog* dialog = dialogOf()) {
			    VD_Message message(VD_Dialog::MSG_CANCEL);
			    dialog->HandleMessage(&message);
		    }
	    });
	TypeChord({XK_Control_L, XK_Shift_L, XK_g});
	TypeKey(XK_5);
	EXPECT_TRUE(fSession.PumpUntil([typed] { return typed->has_value(); }));
	DisplaySession::Pump();
	EXPECT_EQ(typed->value_or("no dialog"), "5");
	EXPECT_EQ(RunningModal("VD_DialogWnd"), nullptr);
}

} // namespace
