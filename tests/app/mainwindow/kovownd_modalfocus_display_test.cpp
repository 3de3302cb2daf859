// Keyboard focus around nested modal runs on a real X display, with and without a window
// manager: a picker a dialog opens with the main window as its owner (the Photoshop layer picker
// of Layer Settings) hands the keys back to that dialog when its OK is clicked, so Escape typed
// next closes the dialog.
#include <memory>
#include <optional>
#include <string>

#include "app_test_util.h"
#include "dialogs/import/insertlayerdlog.h"
#include "dialogs/layersettings/layersettings.h"
#include "lib_kovo/image/imagelayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/media/psd_test_util.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/lists/vd_listview.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/dialogs/vd_dialog.h"
#include "mainwindow/mainwindow_display_fixture.h"

namespace {

class ModalFocusDialog : public VD_Dialog {
public:
	ModalFocusDialog(const char* title, VD_Wnd* owner)
	    : VD_Dialog(title, owner)
	{
		auto* layout = new VD_LayoutView(1, 8, VD_Point(8, 8), FOLLOW_LEFT | FOLLOW_TOP);
		layout->AddChild(new VD_View(FOLLOW_LEFT | FOLLOW_TOP));
		layout->ChildAt(0)->SetSize(240, 40);
		AddOKCancelButtons(layout);
		AddView(layout);
	}
};

// The middle of the view on the screen, in pixels.
VD_Point ModalFocusCentre(VD_Dialog& dialog, VD_View* view)
{
	VD_Wnd* window = dialog.DialogWindow();
	const VD_Rect inLayer = view->GetLayerFrame();
	const VD_Point topLeft = dialog.LayerToWindow(inLayer.LeftTop());
	const VD_Rect inWindow = window->ToPixels(VD_Rect(topLeft.x, topLeft.y,
	    topLeft.x + inLayer.Width() - 1, topLeft.y + inLayer.Height() - 1));
	const vdp::NativeWindow* native = window->GetHWND();
	return VD_Point(native->X() + (inWindow.left + inWindow.right) / 2,
	    native->Y() + (inWindow.top + inWindow.bottom) / 2);
}

bool ModalFocusShownAndActive(const VD_Dialog& dialog)
{
	const VD_Wnd* window = dialog.DialogWindow();
	return window != nullptr && window->IsModalLoopRunning() && window->GetHWND()->IsVisible()
	    && window->GetHWND()->IsActive();
}

using ModalFocusOnDisplay = UnderEitherDisplay<MainWindowOnDisplay>;
KOVO_ON_EITHER_DISPLAY(ModalFocusOnDisplay);

TEST_P(ModalFocusOnDisplay, AfterAPickerOwnedByTheMainWindowEscapeClosesTheDialogThatOpenedIt)
{
	ModalFocusDialog outer("Outer Settings", fMain);
	ModalFocusDialog picker("Pick A Layer", fMain);
	int32_t picked = 0;
	bool pickerShown = false;
	// Once the outer dialog shows: the picker runs, and a click on its OK ends it; then Escape.
	When(OrAfter([&outer] { return ModalFocusShownAndActive(outer); }, 30), [&] {
		if (outer.DialogWindow() == nullptr)
			return;
		When(OrAfter([&picker] { return ModalFocusShownAndActive(picker); }, 30), [&] {
			if (picker.DialogWindow() == nullptr)
				return;
			pickerShown = true;
			fSession.Settle();
			const VD_Point ok = ModalFocusCentre(picker, picker.OKButton());
			ClickAt(ok.x, ok.y);
			// A click that never came must not hold the run forever.
			When(OrAfter([&picker] { return picker.DialogWindow() == nullptr; }, 15), [&picker] {
				if (picker.DialogWindow() != nullptr) {
					VD_Message cancel(VD_Dialog::MSG_CANCEL);
					picker.HandleMessage(&cancel);
				}
			});
		});
		picked = picker.DoModal();
		fSession.Settle();
		TypeKey(XK_Escape);
		When(OrAfter([&outer] { return outer.DialogWindow() == nullptr; }, 15), [&outer] {
			// The Escape went elsewhere: OK ends the run, which the test then reports.
			if (outer.DialogWindow() != nullptr) {
				VD_Message ok(VD_Dialog::MSG_OK);
				outer.HandleMessage(&ok);
			}
		});
	});
	EXPECT_EQ(outer.DoModal(), VD_Dialog::MSG_CANCEL);
	EXPECT_TRUE(pickerShown);
	EXPECT_EQ(picked, VD_Dialog::MSG_OK);
	DisplaySession::Pump();
}

// The route a person takes: Layer Settings of an image layer (a modeless window over the main
// window), Set Source Image... with a Photoshop file, the layer pick (Insert Object, owned by the
// main window) and a click on its OK; Escape typed next closes Layer Settings.
TEST_P(ModalFocusOnDisplay, AfterTheLayerPickOfAPhotoshopSourceEscapeClosesLayerSettings)
{
	InitImageFiles();
	TempFolder folder;
	PsdTestFile file;
	file.width = 16;
	file.height = 8;
	for (const char* name : {"Back", "Eyes", "Front"}) {
		PsdTestLayer layer;
		layer.name = name;
		layer.channels
		    = {RawChannel(3, ""), RawChannel(0, ""), RawChannel(1, ""), RawChannel(2, "")};
		file.layers.push_back(layer);
	}
	const std::string psd = folder.Write("art.psd", BuildPsd(file));
	VD_BaseImage still;
	ASSERT_EQ(still.Allocate(8, 8, 32), 0);
	const std::string png = folder.File("still.png");
	ASSERT_EQ(SaveImageFile(png.c_str(), &still), 0);

	if (fMain->CurrentDocument() == nullptr)
		fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	auto made = std::make_unique<ImageLayer>();
	ImageLayer* image = made.get();
	image->SetSourceImage(png.c_str());
	document->AddLayer(std::move(made));
	document->SetSelLayer(image, false, false);
	document->SetCurrentLayer(image);

	auto settings = std::make_unique<LayerDlog>(fMain, document, image);
	settings->DoModeless(false);
	ASSERT_TRUE(fSession.PumpUntil([&settings] {
		VD_Wnd* window = settings->DialogWindow();
		return window != nullptr && window->GetHWND()->IsVisible()
		    && window->GetHWND()->IsActive();
	}));
	fSession.Settle();
	vdp::SetChooser([psd](const vdp::ChooserRequest&) {
		std::optional<vdp::ChooserAnswer> answer;
		answer.emplace();
		answer->paths.push_back(psd);
		return answer;
	});

	// The pick while its modal run holds the keys; null before and after.
	const auto runningPick = []() -> InsertLayerDlog* {
		for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
			VD_Wnd* window = VD_Wnd::FromHWND(native);
			if (window == nullptr || !window->IsModalLoopRunning() || !native->IsVisible()
			    || !native->IsActive())
				continue;
			for (int32_t i = 0; i < window->CountLayers(); i++) {
				if (auto* pick = dynamic_cast<InsertLayerDlog*>(window->GetLayer(i)))
					return pick;
			}
		}
		return nullptr;
	};
	bool pickShown = false;
	// Once the pick runs and holds the keys: a click on its first row, then on its OK.
	When(OrAfter([runningPick] { return runningPick() != nullptr; }, 30), [&] {
		InsertLayerDlog* pick = runningPick();
		if (pick == nullptr)
			return;
		pickShown = true;
		fSession.Settle();
		VD_Wnd* window = pick->DialogWindow();
		const VD_Point list = ModalFocusCentre(*pick, pick->List());
		const VD_Rect listFrame = pick->List()->GetLayerFrame();
		ClickAt(list.x, list.y - window->ToPixels(listFrame.Height() / 2) + 12);
		fSession.Settle();
		const VD_Point ok = ModalFocusCentre(*pick, pick->OKButton());
		ClickAt(ok.x, ok.y);
		// The pick goes with its run: it is looked for again, never kept.
		When(OrAfter([runningPick] { return runningPick() == nullptr; }, 15), [runningPick] {
			if (InsertLayerDlog* still = runningPick()) {
				VD_Message cancel(VD_Dialog::MSG_CANCEL);
				still->HandleMessage(&cancel);
			}
		});
	});
	VD_Message choose(LayerDlog::kSetSourceImage);
	settings->HandleMessage(&choose);
	EXPECT_TRUE(pickShown);
	EXPECT_EQ(settings->PendingSourceImage().Buffer()[0] != '\0'
	        && std::string(settings->PendingSourceImage().Buffer()).rfind(psd + "*", 0) == 0,
	    true)
	    << settings->PendingSourceImage().Buffer();

	fSession.Settle();
	TypeKey(XK_Escape);
	EXPECT_TRUE(fSession.PumpUntil([&settings] { return settings->DialogWindow() == nullptr; }));
	if (settings->DialogWindow() != nullptr) {
		VD_Message cancel(VD_Dialog::MSG_CANCEL);
		settings->DialogWindow()->HandleMessage(&cancel);
		DisplaySession::Pump();
	}
	DisplaySession::Pump();
}

} // namespace
