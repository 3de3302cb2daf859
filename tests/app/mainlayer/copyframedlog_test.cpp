// Animation > Copy Current Frame opened from its menu in the main window: each row of the
// channel list shows the channel's icon with its name beside it, as drawn into the dialog's
// window, and the dialog's Cancel button, clicked, closes it without a change.
#include "mainlayer/copyframedlog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "samplescene.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kCopyFrameCommand = 3367;

// What the dialog showed for one channel row.
struct CopyFrameRowSeen {
	std::string expectedName;
	std::string caption;
	bool hasIcon = false;
	// The icon's opaque pixels, and how many of them the window's image shows as they are.
	int32_t opaque = 0;
	int32_t shown = 0;
	// Pixels of the caption's area that differ from its background: the name's ink.
	int32_t captionInk = 0;
};

struct CopyFrameSeen {
	bool opened = false;
	std::vector<CopyFrameRowSeen> rows;
	bool cancelClicked = false;
	// The click did not end the dialog: the test ended it.
	bool forced = false;
};

void CopyFrameCollect(VD_View* view, std::vector<VD_StaticPicture*>& pictures,
    std::vector<VD_Button*>& buttons)
{
	if (auto* picture = dynamic_cast<VD_StaticPicture*>(view))
		pictures.push_back(picture);
	if (auto* button = dynamic_cast<VD_Button*>(view))
		buttons.push_back(button);
	for (int32_t i = 0; i < view->CountChildren(); i++)
		CopyFrameCollect(view->ChildAt(i), pictures, buttons);
}

uint32_t CopyFramePixel(const VD_PixelBuffer& image, int32_t x, int32_t y)
{
	return reinterpret_cast<const uint32_t*>(image.data + ptrdiff_t(y) * image.rowBytes)[x];
}

class CopyFrameDialogTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		// The channel icons come from the program's pictures.
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		const std::string path = fFolder.Folder("sample") + "/sample.kovoproj";
		std::unique_ptr<KovoDoc> sample = BuildSampleScene();
		ASSERT_EQ(sample->SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
		Command(3111, path);
		ASSERT_NE(fMain->CurrentDocument(), nullptr);
	}
	void TearDown() override
	{
		KovoWndCommandFixture::TearDown();
		SetCurrentResourceImages(nullptr);
	}

	// Chooses the menu item: its menu sends the command to its target.
	void ChooseMenuItem(int32_t command)
	{
		VD_MenuBar* bar = fMain->GetMainLayer()->MenuBar();
		for (int32_t i = 0; i < bar->CountMenus(); i++) {
			VD_Menu* menu = bar->MenuAt(i);
			if (menu->ContainsMessage(command) && menu->MessageTarget() != nullptr) {
				menu->MessageTarget()->SendMessage(command);
				return;
			}
		}
		FAIL() << "no menu item sends " << command;
	}

	// Once the dialog runs: looks at the rows its window shows, then clicks Cancel.
	void LookThenCancel(std::shared_ptr<CopyFrameSeen> seen, KovoLayer* layer,
	    std::chrono::steady_clock::time_point deadline)
	{
		fFake->InjectEvent([this, seen, layer, deadline] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window == nullptr || !window->IsModalLoopRunning() || window->CountLayers() == 0)
					continue;
				auto* dialog = dynamic_cast<CopyFrameDlog*>(window->GetLayer(0));
				if (dialog == nullptr)
					continue;
				seen->opened = true;
				_Look(*seen, *dialog, *layer);
				for (VD_Button* button : fButtons) {
					if (button->Message() != VD_Dialog::MSG_CANCEL)
						continue;
					const VD_Rect frame = button->GetLayerFrame();
					const VD_Point middle = window->ToPixels(dialog->LayerToWindow(
					    VD_Point((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2)));
					fFake->InjectMouseDown(native, 1, middle.x, middle.y);
					fFake->InjectMouseUp(native, 1, middle.x, middle.y);
					seen->cancelClicked = true;
				}
				_EndIfStillRunning(seen, std::chrono::steady_clock::now() + std::chrono::seconds(20));
				return;
			}
			if (std::chrono::steady_clock::now() < deadline)
				LookThenCancel(seen, layer, deadline);
		});
	}

	// Once the dialog runs: hands it and its window to act, then cancels it.
	void ActThenCancel(std::function<void(CopyFrameDlog&, VD_Wnd&)> act,
	    std::chrono::steady_clock::time_point deadline)
	{
		fFake->InjectEvent([this, act, deadline] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window == nullptr || !window->IsModalLoopRunning() || window->CountLayers() == 0)
					continue;
				auto* dialog = dynamic_cast<CopyFrameDlog*>(window->GetLayer(0));
				if (dialog == nullptr)
					continue;
				act(*dialog, *window);
				VD_Message cancel(VD_Dialog::MSG_CANCEL);
				(void)dialog->HandleModalWindowMessage(&cancel, true);
				return;
			}
			if (std::chrono::steady_clock::now() < deadline)
				ActThenCancel(act, deadline);
		});
	}

	std::unique_ptr<VD_ResourceImages> fImages;
	std::vector<VD_Button*> fButtons;

private:
	// A dialog the click left open would hold the test forever.
	void _EndIfStillRunning(
	    std::shared_ptr<CopyFrameSeen> seen, std::chrono::steady_clock::time_point deadline)
	{
		fFake->InjectEvent([this, seen, deadline] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window == nullptr || !window->IsModalLoopRunning() || window->CountLayers() == 0)
					continue;
				auto* dialog = dynamic_cast<CopyFrameDlog*>(window->GetLayer(0));
				if (dialog == nullptr)
					continue;
				if (std::chrono::steady_clock::now() < deadline) {
					_EndIfStillRunning(seen, deadline);
				} else {
					seen->forced = true;
					VD_Message cancel(VD_Dialog::MSG_CANCEL);
					(void)dialog->HandleModalWindowMessage(&cancel, true);
				}
				return;
			}
		});
	}

	void _Look(CopyFrameSeen& seen, CopyFrameDlog& dialog, KovoLayer& layer)
	{
		// The whole window as it is drawn when shown.
		dialog.DrawViews();
		std::vector<VD_StaticPicture*> pictures;
		fButtons.clear();
		for (int32_t i = 0; i < dialog.CountViews(); i++)
			CopyFrameCollect(dialog.ViewAt(i), pictures, fButtons);
		VD_PixelBuffer& image = *dialog.Image().Buffer();
		image.EnsureRowBytes();
		// The rows the list shows without scrolling.
		VD_Rect visible;
		for (VD_View* parent = dialog.ChannelCheck(0); parent != nullptr; parent = parent->Parent()) {
			if (auto* scroller = dynamic_cast<VD_ScrollingView*>(parent)) {
				const VD_View* clip = scroller->ContentView();
				visible = clip->ViewToLayer(clip->LocalBounds());
				break;
			}
		}
		const int32_t count = std::min(layer.CountChannels(), CopyFrameDlog::kMaxChannels);
		for (int32_t i = 0; i < count && size_t(i) < pictures.size(); i++) {
			VD_StaticPicture* picture = pictures[size_t(i)];
			const VD_Rect frame = picture->GetLayerFrame();
			if (!visible.Contains(frame.LeftTop()) || !visible.Contains(frame.RightBottom()))
				continue;
			KovoLayerChannel info;
			info.Clear();
			layer.GetChannelInfo(i, info, false);
			CopyFrameRowSeen row;
			row.expectedName = info.name.Buffer();
			auto* caption = dynamic_cast<VD_TextControl*>(picture->CaptionField());
			if (caption != nullptr) {
				row.caption = caption->Value();
				const VD_Rect area = caption->GetLayerFrame();
				const uint32_t paper = CopyFramePixel(image, area.left, area.top);
				for (int32_t y = area.top; y <= area.bottom; y++) {
					for (int32_t x = area.left; x <= area.right; x++)
						row.captionInk += CopyFramePixel(image, x, y) != paper;
				}
			}
			const VD_PixelBuffer* icon = picture->Image();
			row.hasIcon = icon != nullptr && icon == info.icon;
			if (icon != nullptr) {
				const VD_Point corner = picture->ImageRect(picture->Image());
				VD_PixelBuffer copy = *icon;
				copy.EnsureRowBytes();
				for (int32_t y = 0; y < icon->height; y++) {
					for (int32_t x = 0; x < icon->width; x++) {
						const uint32_t wanted = CopyFramePixel(copy, x, y);
						if ((wanted >> 24) != 0xFF)
							continue;
						row.opaque++;
						const uint32_t drawn = CopyFramePixel(
						    image, frame.left + corner.x + x, frame.top + corner.y + y);
						row.shown += (drawn & 0xFFFFFF) == (wanted & 0xFFFFFF);
					}
				}
			}
			seen.rows.push_back(row);
		}
	}
};

TEST_F(CopyFrameDialogTest, EachRowShowsTheChannelsIconBesideItsName)
{
	KovoDoc* document = fMain->CurrentDocument();
	auto* rig = dynamic_cast<GroupLayer*>(document->LayerByName("Rig"));
	ASSERT_NE(rig, nullptr);
	KovoLayer* arm = rig->LayerByName("Arm");
	ASSERT_NE(arm, nullptr);
	document->SetCurrentLayer(arm);
	const int32_t undoBefore = document->UndoPosition();

	auto seen = std::make_shared<CopyFrameSeen>();
	LookThenCancel(seen, arm, std::chrono::steady_clock::now() + std::chrono::seconds(60));
	ChooseMenuItem(kCopyFrameCommand);
	Pump();

	ASSERT_TRUE(seen->opened);
	ASSERT_FALSE(seen->rows.empty());
	int32_t withIcons = 0;
	for (const CopyFrameRowSeen& row : seen->rows) {
		SCOPED_TRACE(row.expectedName);
		EXPECT_EQ(row.caption, row.expectedName);
		EXPECT_GT(row.captionInk, 0) << "the name is drawn";
		if (!row.hasIcon)
			continue;
		withIcons++;
		ASSERT_GT(row.opaque, 0);
		EXPECT_EQ(row.shown, row.opaque) << "the icon is drawn as it is";
	}
	EXPECT_EQ(withIcons, int32_t(seen->rows.size())) << "every channel of a vector layer has an icon";

	// The click on Cancel ended the dialog: nothing was copied.
	EXPECT_TRUE(seen->cancelClicked);
	EXPECT_FALSE(seen->forced);
	for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
		VD_Wnd* window = VD_Wnd::FromHWND(native);
		EXPECT_FALSE(window != nullptr && window->CountLayers() > 0
		    && dynamic_cast<CopyFrameDlog*>(window->GetLayer(0)) != nullptr);
	}
	EXPECT_EQ(document->UndoPosition(), undoBefore);
}

// The dialog's window is named "CopyFrameDlog": it opens where it was when last closed, and
// closing it stores where it is.
TEST_F(CopyFrameDialogTest, TheDialogOpensWhereItWasLastClosed)
{
	Prefs().Set("CopyFrameDlog_location", VD_Point(300, 200));
	for (const VD_Point& moveTo : {VD_Point(320, 240), VD_Point(280, 150)}) {
		SCOPED_TRACE(VD_String("moved to %d %d", moveTo.x, moveTo.y).Buffer());
		const VD_String stored = Prefs().GetString("CopyFrameDlog_location");
		std::string name;
		VD_Point opened(-1, -1);
		ActThenCancel(
		    [&](CopyFrameDlog& dialog, VD_Wnd& window) {
			    name = dialog.WindowName().Buffer();
			    opened = window.GetPosition();
			    window.MoveTo(moveTo.x, moveTo.y);
		    },
		    std::chrono::steady_clock::now() + std::chrono::seconds(60));
		ChooseMenuItem(kCopyFrameCommand);
		Pump();
		EXPECT_EQ(name, "CopyFrameDlog");
		EXPECT_STREQ(VD_String("%d %d", opened.x, opened.y).Buffer(), stored.Buffer());
		EXPECT_STREQ(Prefs().GetString("CopyFrameDlog_location").Buffer(),
		    VD_String("%d %d", moveTo.x, moveTo.y).Buffer());
	}
}

} // namespace
