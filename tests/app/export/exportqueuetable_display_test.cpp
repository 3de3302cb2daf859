// On a real X display (Xvfb in the tests; skipped without one), with the SDL back end: the
// export queue table with three rows in a window. The screen shows the six column headers and a
// document icon in every row, and a row dragged with input synthesised through XTest the way a
// person's mouse moves it goes to the end of the queue.
#include "export/exportqueuetable.h"
#include "support/skip_missing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "export/exportqueueitem.h"
#include "lib_kovo/render/exportformat.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"
// Brings in Xlib: after the framework's headers.
#include "vd_widgets/support/display_session.h"

// Last: X's macros would clash with names in the headers above.
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

constexpr int32_t kEqtDisplayWidth = 960;
constexpr int32_t kEqtDisplayHeight = 260;

// The exporter window's stand-in: the widget's messages stop here.
class EqtDisplayOwner : public VD_Wnd {
public:
	EqtDisplayOwner()
	    : VD_Wnd("Kovo export queue",
	        VD_Rect(60, 60, 60 + kEqtDisplayWidth - 1, 60 + kEqtDisplayHeight - 1), false, 0,
	        nullptr)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		if (message == nullptr || message->fWhat <= 0)
			VD_Wnd::HandleMessage(message);
	}
};

class ExportQueueTableDisplayTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		const std::string skip = fSession.Open();
		if (!skip.empty())
			KOVO_SKIP_MISSING() << skip;
		fX = fSession.X();
		int event = 0;
		int error = 0;
		int major = 0;
		int minor = 0;
		if (!XTestQueryExtension(fX, &event, &error, &major, &minor))
			KOVO_SKIP_MISSING() << "no XTest on the display";
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		fOwner = new EqtDisplayOwner();
		auto* layer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
		layer->SetSize(kEqtDisplayWidth, kEqtDisplayHeight);
		fQueue = new ExportQueueTable(nullptr);
		fQueue->SetSize(kEqtDisplayWidth, kEqtDisplayHeight);
		layer->AddView(fQueue);
		fQueue->MoveTo(0, 0);
		fQueue->Layout();
		for (const char* name : {"Walk Cycle", "Bounce", "Title Card"}) {
			std::unique_ptr<ExportQueueItem> item = ExportQueueTable::NewItem();
			item->docPath = (std::string("/projects/") + name + ".kovo").c_str();
			item->settings.Reset();
			item->settings.outputFormat = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
			item->settings.savePath = (std::string("/renders/") + name + ".mp4").c_str();
			item->status = "Waiting";
			fQueue->AppendCopy(*item);
		}
		fOwner->AddLayer(layer, false, false, false);
		fOwner->Show();
		ASSERT_TRUE(fSession.PumpUntil([this] { return fOwner->GetHWND()->IsActive(); }));
		layer->DrawViews();
		fOwner->GetHWND()->Invalidate(
		    {0, 0, fOwner->GetHWND()->Width(), fOwner->GetHWND()->Height()});
		fSession.Settle();
	}
	void TearDown() override
	{
		fSession.Close();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
	}

	// The window's part of the screen, as the X server shows it.
	bool Grab(VD_BaseImage& image)
	{
		vdp::NativeWindow* native = fOwner->GetHWND();
		XSync(fX, False);
		XImage* shown = XGetImage(fX, DefaultRootWindow(fX), native->X(), native->Y(),
		    unsigned(native->Width()), unsigned(native->Height()), AllPlanes, ZPixmap);
		if (shown == nullptr)
			return false;
		const bool allocated = image.Allocate(native->Width(), native->Height(), 32) == 0;
		for (int32_t y = 0; allocated && y < native->Height(); y++) {
			for (int32_t x = 0; x < native->Width(); x++) {
				const unsigned long pixel = XGetPixel(shown, x, y);
				uint8_t* to = image.PixelAddress(x, y);
				to[0] = uint8_t(pixel & 0xFF);
				to[1] = uint8_t((pixel >> 8) & 0xFF);
				to[2] = uint8_t((pixel >> 16) & 0xFF);
				to[3] = 255;
			}
		}
		XDestroyImage(shown);
		return allocated;
	}

	// A point of the widget on the screen.
	VD_Point OnScreen(VD_Point inTable) const
	{
		const VD_Point window = fQueue->Table()->ViewToWindow(inTable);
		return VD_Point(fOwner->GetHWND()->X() + window.x, fOwner->GetHWND()->Y() + window.y);
	}

	DisplaySession fSession;
	Display* fX = nullptr;
	std::unique_ptr<VD_ResourceImages> fImages;
	EqtDisplayOwner* fOwner = nullptr;
	ExportQueueTable* fQueue = nullptr;
};

TEST_F(ExportQueueTableDisplayTest, TheScreenShowsTheHeadersAndAnIconPerRowAndARowDragsToTheEnd)
{
	VD_Table* table = fQueue->Table();
	ASSERT_EQ(fQueue->RowCount(), 3);
	ASSERT_NE(table->HeaderBar(), nullptr);
	const char* titles[]
	    = {"Project", "Format", "Destination", "Export File Name", "Layer Comp", "Status"};
	ASSERT_EQ(table->ColumnCount(), 6);
	for (int32_t i = 0; i < 6; i++) {
		auto* header = dynamic_cast<VD_TextControl*>(table->ColumnAt(i)->HeaderView());
		ASSERT_NE(header, nullptr);
		EXPECT_STREQ(header->Text().Buffer(), titles[i]);
	}

	VD_BaseImage screen;
	ASSERT_TRUE(Grab(screen));
	InitImageFiles();
	const std::string path = ::testing::TempDir() + "kovo_export_queue_table.png";
	EXPECT_EQ(SaveImageFile(path.c_str(), &screen), 0);
	std::printf("[ image    ] %s\n", path.c_str());

	// Every header cell holds ink: its title.
	const VD_View* bar = table->HeaderBar();
	for (int32_t i = 0; i < 6; i++) {
		SCOPED_TRACE(titles[i]);
		const VD_Rect cell = table->ColumnRect(i);
		const VD_Rect area = bar->ViewToWindow(VD_Rect(
		    cell.left + 4, 3, cell.left + std::min(cell.Width(), 60) - 1, bar->Height() - 4));
		int32_t dark = 0;
		for (int32_t y = area.top; y <= area.bottom; y++) {
			for (int32_t x = area.left; x <= area.right; x++) {
				const uint8_t* p = screen.PixelAddress(x, y);
				dark += (int32_t(p[0]) + p[1] + p[2]) / 3 < 100 ? 1 : 0;
			}
		}
		EXPECT_GT(dark, 10);
	}
	// Every row shows the document icon: its blue mark where the picture draws its image.
	VD_TableColumn* project = table->ColumnByID("Project");
	ASSERT_NE(project, nullptr);
	for (int32_t row = 0; row < 3; row++) {
		SCOPED_TRACE(row);
		auto* picture = dynamic_cast<VD_StaticPicture*>(project->CellViewForRow(row));
		ASSERT_NE(picture, nullptr);
		ASSERT_NE(picture->Image(), nullptr);
		EXPECT_EQ(picture->Image(), fQueue->ItemAtRow(row)->icon);
		EXPECT_EQ(picture->Image()->width, 16);
		const VD_Point corner = picture->ViewToWindow(picture->ImageRect(picture->Image()));
		const VD_Rect image(corner.x, corner.y, corner.x + 15, corner.y + 15);
		int32_t blue = 0;
		for (int32_t y = image.top; y <= image.bottom; y++) {
			for (int32_t x = image.left; x <= image.right; x++) {
				const uint8_t* p = screen.PixelAddress(x, y);
				blue += p[0] > p[2] + 60 ? 1 : 0;
			}
		}
		EXPECT_GT(blue, 3);
	}

	// The second row pressed, dragged down past the last row and let go.
	ExportQueueItem* second = fQueue->ItemAtRow(1);
	const VD_Rect from = table->RowRect(1);
	const VD_Rect last = table->RowRect(2);
	const VD_Point start = OnScreen(VD_Point(from.left + 60, (from.top + from.bottom) / 2));
	const VD_Point end = OnScreen(VD_Point(from.left + 60, last.bottom + 12));
	XTestFakeMotionEvent(fX, -1, start.x, start.y, CurrentTime);
	XSync(fX, False);
	fSession.Settle();
	XTestFakeButtonEvent(fX, 1, True, CurrentTime);
	XSync(fX, False);
	fSession.Settle();
	// Every move is queued before the drag's own loop takes them, the release last.
	constexpr int32_t kSteps = 6;
	for (int32_t step = 1; step <= kSteps; step++) {
		XTestFakeMotionEvent(
		    fX, -1, start.x, start.y + (end.y - start.y) * step / kSteps, CurrentTime);
	}
	XTestFakeMotionEvent(fX, -1, end.x, end.y, CurrentTime);
	XTestFakeButtonEvent(fX, 1, False, CurrentTime);
	XSync(fX, False);
	ASSERT_TRUE(fSession.PumpUntil([&] { return fQueue->ItemAt(2) == second; }))
	    << "the row is still at " << fQueue->RowOfItem(second);
	fSession.Settle();
	EXPECT_EQ(fQueue->RowOfItem(second), 2);
	EXPECT_STREQ(fQueue->ItemAtRow(1)->docPath.FileName().Buffer(), "Title Card.kovo");
	EXPECT_STREQ(fQueue->ItemAtRow(0)->docPath.FileName().Buffer(), "Walk Cycle.kovo");

	fOwner->GetLayer(0)->DrawViews();
	fOwner->GetHWND()->Invalidate({0, 0, fOwner->GetHWND()->Width(), fOwner->GetHWND()->Height()});
	fSession.Settle();
	VD_BaseImage after;
	ASSERT_TRUE(Grab(after));
	const std::string afterPath = ::testing::TempDir() + "kovo_export_queue_table_dragged.png";
	EXPECT_EQ(SaveImageFile(afterPath.c_str(), &after), 0);
	std::printf("[ image    ] %s\n", afterPath.c_str());
}

} // namespace
