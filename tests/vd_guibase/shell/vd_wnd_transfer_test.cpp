#include "vd_guibase/shell/vd_wnd.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/skip_missing.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/dragdrop/windroptarget.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/ole/vdp_dragdrop.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

namespace {

using TransferLog = std::vector<std::string>;

constexpr int32_t kLeftButton = 1;
constexpr int32_t kRightButton = 2;

// The bytes of a medium's global block.
std::vector<uint8_t> BlockBytes(const vdp::STGMEDIUM& medium)
{
	const auto* bytes = static_cast<const uint8_t*>(vdp::GlobalLock(medium.hGlobal));
	std::vector<uint8_t> copy(bytes, bytes + vdp::GlobalSize(medium.hGlobal));
	(void)vdp::GlobalUnlock(medium.hGlobal);
	return copy;
}

std::u16string WideText(const std::vector<uint8_t>& bytes, size_t offset = 0)
{
	std::u16string text(
	    reinterpret_cast<const char16_t*>(bytes.data() + offset), (bytes.size() - offset) / 2);
	return text;
}

// A drag source: makes the item it was given (or none) and logs what becomes of it.
class Source : public VD_Handler {
public:
	explicit Source(TransferLog& log)
	    : fLog(log)
	{
	}

	bool MakeDragItem(VD_Point point, int32_t modifiers, DragInfo** item) override
	{
		std::ostringstream line;
		line << "make " << point.x << "," << point.y << " " << modifiers;
		fLog.push_back(line.str());
		if (next == nullptr)
			return false;
		*item = next.release();
		return true;
	}
	void DragItemNotify(VD_Point, DragInfo* item, int32_t value) override
	{
		fLog.push_back("notify " + std::to_string(value) + (item != nullptr ? " item" : ""));
	}
	void DragItemEnded(VD_Point point, DragInfo* item, int32_t effect) override
	{
		std::ostringstream line;
		line << "ended " << point.x << "," << point.y << " " << effect
		     << (item != nullptr ? " item" : "");
		fLog.push_back(line.str());
	}

	std::unique_ptr<DragInfo> next;

private:
	TransferLog& fLog;
};

// A drop handler answering a fixed effect over the window and taking the drop when told; it
// reads the dropped data while the drop lasts.
class DropSink : public VD_Handler {
public:
	DropSink(TransferLog& log, const char* name, int32_t effect, bool takes)
	    : fLog(log)
	    , fName(name)
	    , fEffect(effect)
	    , fTakes(takes)
	{
	}

	int32_t DragOver(VD_DragDescription* description, VD_Point point, int32_t modifiers) override
	{
		std::ostringstream line;
		line << "over " << fName << " " << point.x << "," << point.y << " " << modifiers
		     << " allowed " << description->allowedEffects;
		fLog.push_back(line.str());
		return fEffect;
	}
	bool DragExited(VD_DragDescription*, VD_Point, int32_t) override
	{
		fLog.push_back("exited " + fName);
		return fTakes;
	}
	bool Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers) override
	{
		std::ostringstream line;
		line << "drop " << fName << " " << point.x << "," << point.y << " " << modifiers;
		fLog.push_back(line.str());
		internalItem = description->internalItem;
		for (const VD_DragDescription::DropFormat& format : description->formats)
			kinds.push_back(format.kind);
		if (std::unique_ptr<DragInfo> text = VD_Wnd::DroppedText(description->dataObject))
			droppedText = text->TextAt(0) != nullptr ? text->TextAt(0)->Buffer() : "";
		auto* data = static_cast<vdp::IDataObject*>(description->dataObject);
		if (data != nullptr) {
			vdp::IEnumFORMATETC* formats = nullptr;
			vdp::FORMATETC format;
			if (vdp::Succeeded(data->EnumFormatEtc(vdp::DATADIR_GET, &formats))) {
				if (formats->Next(1, &format, nullptr) == vdp::S_OK) {
					droppedFormat = format.cfFormat;
					vdp::STGMEDIUM medium;
					if (vdp::Succeeded(data->GetData(&format, &medium))) {
						dropped = BlockBytes(medium);
						vdp::ReleaseStgMedium(&medium);
					}
				}
				formats->Release();
			}
		}
		return fTakes;
	}

	VD_Handler* internalItem = nullptr;
	std::vector<int32_t> kinds;
	uint32_t droppedFormat = 0;
	std::vector<uint8_t> dropped;
	// The text the window reads from the data, when it offers one.
	std::string droppedText;

private:
	TransferLog& fLog;
	std::string fName;
	int32_t fEffect;
	bool fTakes;
};

// Logs the mouse releases and dropped files that reach it.
class ProbeLayer : public VD_Layer {
public:
	ProbeLayer(TransferLog& log, const char* name)
	    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
	    , fLog(log)
	    , fName(name)
	{
	}

	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message*) override
	{
		std::ostringstream line;
		line << "up " << fName << " " << point.x << "," << point.y << " " << button << " "
		     << modifiers;
		fLog.push_back(line.str());
	}
	void DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t modifiers) override
	{
		std::ostringstream line;
		line << "files " << fName << " " << point.x << "," << point.y << " " << modifiers;
		for (int32_t i = 0; i < paths.Count(); i++)
			line << " " << static_cast<const VD_String*>(paths.ItemAt(i))->Buffer();
		fLog.push_back(line.str());
	}

private:
	TransferLog& fLog;
	std::string fName;
};

class WindowTransferTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		// Two windows side by side: A at screen (0, 0), B at (400, 0), both 200 x 200.
		fA = new VD_Wnd("A", VD_Rect(0, 0, 199, 199), false, 0, nullptr);
		fB = new VD_Wnd("B", VD_Rect(400, 0, 599, 199), false, 0, nullptr);
		fLayerA = new ProbeLayer(fLog, "A");
		fLayerA->SetSize(200, 200);
		fA->AddLayer(fLayerA, false, false, false);
		fA->Show();
		fB->Show();
		Drain();
	}

	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		Drain();
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		vdp::Clipboard::Empty();
	}

	void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	// Presses in A at (20, 30) and makes the drag pending with the item.
	void BeginDragInA(Source& source, std::unique_ptr<DragInfo> item, int32_t button = kLeftButton)
	{
		fFake->InjectMouseDown(fA->GetHWND(), button, 20, 30);
		Drain();
		source.next = std::move(item);
		ASSERT_TRUE(fA->BeginDrag(&source, VD_Point(20, 30), 0));
	}

	static std::unique_ptr<DragInfo> TwoTexts()
	{
		auto item = std::make_unique<DragInfo>(DragInfo::kText);
		item->AddText("a");
		item->AddText("b");
		item->flags = kDragEffectCopy | kDragEffectMove;
		return item;
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	VD_Wnd* fA = nullptr;
	VD_Wnd* fB = nullptr;
	ProbeLayer* fLayerA = nullptr;
	TransferLog fLog;
};

} // namespace

// #pragma mark - Drop handlers

TEST_F(WindowTransferTest, RegisteringAHandlerTwiceKeepsOneEntry)
{
	DropSink first(fLog, "first", 0, false);
	DropSink second(fLog, "second", 0, false);
	EXPECT_EQ(vdp::RegisteredDropTarget(fB->GetHWND()), nullptr);
	fB->RegisterDropHandler(&first);
	fB->RegisterDropHandler(&first);
	fB->RegisterDropHandler(nullptr);
	fB->RegisterDropHandler(&second);
	ASSERT_EQ(fB->dropHandlers.size(), 2u);
	ASSERT_NE(fB->dropTarget, nullptr);
	EXPECT_EQ(vdp::RegisteredDropTarget(fB->GetHWND()), fB->dropTarget);

	fB->UnregisterDropHandler(&first);
	EXPECT_EQ(fB->dropHandlers, std::vector<VD_Handler*> {&second});
	EXPECT_NE(vdp::RegisteredDropTarget(fB->GetHWND()), nullptr);
	// Removing the last one revokes the target.
	fB->UnregisterDropHandler(&second);
	EXPECT_EQ(fB->dropTarget, nullptr);
	EXPECT_EQ(vdp::RegisteredDropTarget(fB->GetHWND()), nullptr);
	fB->UnregisterDropHandler(nullptr);
}

TEST_F(WindowTransferTest, HandlersAnswerInRegistrationOrder)
{
	DropSink none(fLog, "none", 0, false);
	DropSink copy(fLog, "copy", kDragEffectCopy, true);
	DropSink move(fLog, "move", kDragEffectMove, true);
	fB->RegisterDropHandler(&none);
	fB->RegisterDropHandler(&copy);
	fB->RegisterDropHandler(&move);
	VD_DragDescription* description = GetDragDescription();
	description->Clear();
	description->allowedEffects = 6;

	// Every handler is asked over the window; the first non-zero answer counts.
	EXPECT_EQ(fB->DragOver(description, VD_Point(5, 6), 1), kDragEffectCopy);
	EXPECT_EQ(fLog,
	    (TransferLog {"over none 5,6 1 allowed 6", "over copy 5,6 1 allowed 6",
	        "over move 5,6 1 allowed 6"}));
	// The drop and the exit stop at the first handler that takes them.
	fLog.clear();
	EXPECT_TRUE(fB->Drop(description, VD_Point(5, 6), 0));
	EXPECT_TRUE(fB->DragExited(description, VD_Point(5, 6), 0));
	EXPECT_EQ(fLog, (TransferLog {"drop none 5,6 0", "drop copy 5,6 0", "exited none", "exited copy"}));
	fB->UnregisterDropHandler(&none);
	fB->UnregisterDropHandler(&copy);
	fB->UnregisterDropHandler(&move);
}

TEST_F(WindowTransferTest, DroppedFilesGoToTheFrontLayerUnderThePoint)
{
	auto* back = new ProbeLayer(fLog, "back");
	back->SetSize(200, 200);
	auto* front = new ProbeLayer(fLog, "front");
	front->MoveTo(100, 100);
	front->SetSize(50, 50);
	fB->AddLayer(back, false, false, false);
	fB->AddLayer(front, false, false, false);
	VD_String first("/tmp/one.png");
	VD_String second("/tmp/two.png");
	VD_ArrayList paths;
	paths.Append(&first);
	paths.Append(&second);

	fB->DropFiles(paths, VD_Point(110, 120), 2);
	fB->DropFiles(paths, VD_Point(10, 20), 0);
	EXPECT_EQ(fLog,
	    (TransferLog {"files front 10,20 2 /tmp/one.png /tmp/two.png",
	        "files back 10,20 0 /tmp/one.png /tmp/two.png"}));
	EXPECT_EQ(fB->GetModifiers(), 0);
}

// #pragma mark - Dragging between windows

TEST_F(WindowTransferTest, TwoTextsDragFromOneWindowAndDropInTheOther)
{
	Source source(fLog);
	DropSink sink(fLog, "B", kDragEffectCopy, true);
	fB->RegisterDropHandler(&sink);
	BeginDragInA(source, TwoTexts());
	EXPECT_TRUE(VD_Wnd::IsDragPending());

	// The drag runs from the next move; the pointer goes over B and the button comes up there.
	fFake->InjectMouseMove(fA->GetHWND(), 25, 30);
	fFake->InjectMouseMove(fB->GetHWND(), 50, 60);
	fFake->InjectMouseMove(fB->GetHWND(), 55, 65);
	fFake->InjectMouseUp(fB->GetHWND(), kLeftButton, 55, 65);
	Drain();

	EXPECT_FALSE(VD_Wnd::IsDragPending());
	EXPECT_FALSE(vdp::IsDragRunning());
	EXPECT_EQ(fLog,
	    (TransferLog {"make 20,30 0", "over B 50,60 0 allowed 6", "over B 55,65 0 allowed 6",
	        "drop B 55,65 0", "ended 25,30 2 item", "up A 25,30 1 0"}));
	// One CF_UNICODETEXT text: a, carriage return, line feed, b.
	EXPECT_EQ(sink.droppedFormat, vdp::CF_UNICODETEXT);
	EXPECT_EQ(WideText(sink.dropped), std::u16string(u"a\r\nb\0", 5));
	EXPECT_EQ(sink.kinds, std::vector<int32_t> {VD_DragDescription::kFormatText});
	EXPECT_EQ(sink.internalItem, &source);
	EXPECT_EQ(sink.droppedText, "a\r\nb");
	fB->UnregisterDropHandler(&sink);
}

TEST_F(WindowTransferTest, EscapeCancelsTheDrag)
{
	Source source(fLog);
	DropSink sink(fLog, "B", kDragEffectCopy, true);
	fB->RegisterDropHandler(&sink);
	BeginDragInA(source, TwoTexts());

	fFake->InjectMouseMove(fA->GetHWND(), 25, 30);
	fFake->InjectMouseMove(fB->GetHWND(), 50, 60);
	fFake->InjectKeyDown(fB->GetHWND(), vdp::kVkEscape);
	fFake->InjectKeyUp(fB->GetHWND(), vdp::kVkEscape);
	fFake->InjectMouseUp(fB->GetHWND(), kLeftButton, 50, 60);
	Drain();

	EXPECT_FALSE(VD_Wnd::IsDragPending());
	// Leaving tells the handlers once more with nothing allowed; nothing is dropped and the
	// source hears outcome 0.
	ASSERT_GE(fLog.size(), 4u);
	EXPECT_EQ(fLog[0], "make 20,30 0");
	EXPECT_EQ(fLog[1], "over B 50,60 0 allowed 6");
	EXPECT_EQ(fLog[2], "over B 50,60 0 allowed 0");
	EXPECT_EQ(fLog[3], "ended 25,30 0 item");
	for (const std::string& line : fLog)
		EXPECT_EQ(line.find("drop"), std::string::npos) << line;
	EXPECT_TRUE(GetDragDescription()->formats.empty());
	EXPECT_EQ(GetDragDescription()->dataObject, nullptr);
	fB->UnregisterDropHandler(&sink);
}

TEST_F(WindowTransferTest, AReleaseWhereNoHandlerWantsTheDataEndsWithNothing)
{
	Source source(fLog);
	DropSink refuses(fLog, "B", kDragEffectNone, true);
	fB->RegisterDropHandler(&refuses);
	BeginDragInA(source, TwoTexts());
	fFake->InjectMouseMove(fA->GetHWND(), 25, 30);
	fFake->InjectMouseMove(fB->GetHWND(), 50, 60);
	fFake->InjectMouseUp(fB->GetHWND(), kLeftButton, 50, 60);
	Drain();
	EXPECT_EQ(fLog,
	    (TransferLog {"make 20,30 0", "over B 50,60 0 allowed 6", "over B 50,60 0 allowed 0",
	        "ended 25,30 0 item", "up A 25,30 1 0"}));
	fB->UnregisterDropHandler(&refuses);
}

TEST_F(WindowTransferTest, ADragHeldByTheRightButtonDropsAtOnce)
{
	Source source(fLog);
	DropSink sink(fLog, "A", kDragEffectMove, true);
	fA->RegisterDropHandler(&sink);
	BeginDragInA(source, TwoTexts(), kRightButton);
	fFake->InjectMouseMove(fA->GetHWND(), 25, 30);
	Drain();
	EXPECT_EQ(fLog,
	    (TransferLog {"make 20,30 0", "over A 25,30 0 allowed 6", "drop A 25,30 0", "ended 25,30 4 item",
	        "up A 25,30 2 0"}));
	fA->UnregisterDropHandler(&sink);
}

TEST_F(WindowTransferTest, FilePathsTravelAsADropList)
{
	Source source(fLog);
	DropSink sink(fLog, "B", kDragEffectLink, true);
	fB->RegisterDropHandler(&sink);
	auto item = std::make_unique<DragInfo>(DragInfo::kFilePaths);
	item->AddText("/tmp/a.txt");
	item->AddText("");
	item->AddText("/tmp/\xC3\xA9.txt");
	item->flags = kDragEffectLink;
	BeginDragInA(source, std::move(item));
	fFake->InjectMouseMove(fA->GetHWND(), 25, 30);
	fFake->InjectMouseMove(fB->GetHWND(), 50, 60);
	fFake->InjectMouseUp(fB->GetHWND(), kLeftButton, 50, 60);
	Drain();

	EXPECT_EQ(sink.droppedFormat, vdp::CF_HDROP);
	EXPECT_EQ(sink.droppedText, "");
	EXPECT_EQ(sink.kinds, std::vector<int32_t> {VD_DragDescription::kFormatFileList});
	ASSERT_GE(sink.dropped.size(), 20u);
	uint32_t header[5];
	std::memcpy(header, sink.dropped.data(), sizeof header);
	EXPECT_EQ(header[0], 20u);
	EXPECT_EQ(header[1], 25u);
	EXPECT_EQ(header[2], 30u);
	EXPECT_EQ(header[3], 0u);
	EXPECT_EQ(header[4], 1u);
	// The empty path is skipped; one more 0 ends the list.
	EXPECT_EQ(WideText(sink.dropped, 20), std::u16string(u"/tmp/a.txt\0/tmp/\u00e9.txt\0\0", 23));
	EXPECT_NE(std::find(fLog.begin(), fLog.end(), "ended 25,30 1 item"), fLog.end());
	fB->UnregisterDropHandler(&sink);
}

TEST_F(WindowTransferTest, RegisteredFormatDataTravelsAsItsBytes)
{
	Source source(fLog);
	DropSink sink(fLog, "B", kDragEffectCopy, true);
	fB->RegisterDropHandler(&sink);
	const uint32_t format = vdp::Clipboard::RegisterFormat("VD_TestDragDataType");
	ASSERT_NE(format, 0u);
	auto item = std::make_unique<DragInfo>(DragInfo::kRegisteredFormat);
	item->format = int32_t(format);
	const uint8_t bytes[] = {1, 2, 3, 250};
	item->AddBytes(bytes, sizeof bytes);
	item->flags = kDragEffectCopy;
	BeginDragInA(source, std::move(item));
	fFake->InjectMouseMove(fA->GetHWND(), 25, 30);
	fFake->InjectMouseMove(fB->GetHWND(), 50, 60);
	fFake->InjectMouseUp(fB->GetHWND(), kLeftButton, 50, 60);
	Drain();
	EXPECT_EQ(sink.droppedFormat, format);
	EXPECT_EQ(sink.dropped, std::vector<uint8_t>(bytes, bytes + sizeof bytes));
	ASSERT_EQ(sink.kinds.size(), 1u);
	EXPECT_EQ(sink.kinds[0], VD_DragDescription::kFormatOther);
	fB->UnregisterDropHandler(&sink);
}

TEST_F(WindowTransferTest, ADragWithNothingToCarryEndsAtOnce)
{
	Source source(fLog);
	// A registered format of number 0 makes no payload.
	auto item = std::make_unique<DragInfo>(DragInfo::kRegisteredFormat);
	item->AddBytes("x", 1);
	BeginDragInA(source, std::move(item));
	fFake->InjectMouseMove(fA->GetHWND(), 25, 30);
	Drain();
	EXPECT_FALSE(VD_Wnd::IsDragPending());
	EXPECT_EQ(fLog, (TransferLog {"make 20,30 0", "ended 25,30 0 item"}));
}

TEST_F(WindowTransferTest, BeginDragNeedsAnItemAndNoPendingDrag)
{
	Source source(fLog);
	EXPECT_FALSE(fA->BeginDrag(nullptr, VD_Point(1, 2), 0));
	// The source declines.
	EXPECT_FALSE(fA->BeginDrag(&source, VD_Point(1, 2), 4));
	EXPECT_FALSE(VD_Wnd::IsDragPending());

	source.next = TwoTexts();
	ASSERT_TRUE(fA->BeginDrag(&source, VD_Point(1, 2), 0));
	EXPECT_EQ(VD_Wnd::PendingDragSource(), &source);
	Source other(fLog);
	other.next = TwoTexts();
	EXPECT_FALSE(fA->BeginDrag(&other, VD_Point(1, 2), 0));

	fA->DragSourceNotify(VD_Point(3, 4), 7);
	fA->DragSourceEnded(VD_Point(3, 4), 2);
	fA->DragSourceNotify(VD_Point(3, 4), 8);
	EXPECT_EQ(fLog, (TransferLog {"make 1,2 4", "make 1,2 0", "notify 7 item", "ended 3,4 2 item"}));
	EXPECT_FALSE(VD_Wnd::IsDragPending());
}

// #pragma mark - Clipboard

TEST_F(WindowTransferTest, CopiedTextReadsBack)
{
	fA->CopyTextToClipboard("Caf\xC3\xA9 \xF0\x9F\x98\x80");
	const char* text = fA->ClipboardText();
	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(text, "Caf\xC3\xA9 \xF0\x9F\x98\x80");
	EXPECT_EQ(text, fA->scratchText.Buffer());

	vdp::Clipboard::Empty();
	EXPECT_EQ(fA->ClipboardText(), nullptr);
}

TEST_F(WindowTransferTest, ClipboardTextIsCutAtTheFirstBadUnit)
{
	ASSERT_TRUE(vdp::Clipboard::SetText("good\xFF"
	                                    "bad"));
	const char* text = fA->ClipboardText();
	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(text, "good");
}

TEST_F(WindowTransferTest, ACopiedImageIsAPackedBitmap)
{
	struct Case {
		int32_t depth;
		// What follows the 40-byte header: masks or a colour table.
		size_t extra;
	};
	const Case cases[] = {{32, 0}, {24, 0}, {16, 12}, {8, 1024}};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.depth);
		VD_PlatformImage image;
		ASSERT_EQ(image.Allocate(3, 2, c.depth, false), 0);
		image.Bitmap().bits[0] = 0x5A;
		fA->CopyTextToClipboard("before");
		fA->CopyImageToClipboard(image);
		std::vector<uint8_t> packed;
		ASSERT_TRUE(vdp::Clipboard::GetData(vdp::CF_DIB, packed));
		const size_t rows = size_t(image.Bitmap().widthBytes) * 2;
		ASSERT_EQ(packed.size(), 40 + c.extra + rows);
		uint32_t header[5];
		std::memcpy(header, packed.data(), sizeof header);
		EXPECT_EQ(header[0], 40u);
		// Width, height, planes and bit count as the image's own header has them.
		EXPECT_EQ(0, std::memcmp(packed.data() + 4, image.Header() + 4, 36));
		EXPECT_EQ(packed[40 + c.extra], 0x5A);
		// The image replaced the text.
		EXPECT_EQ(fA->ClipboardText(), nullptr);
	}

	// An image without pixels changes nothing.
	VD_PlatformImage empty;
	fA->CopyTextToClipboard("kept");
	fA->CopyImageToClipboard(empty);
	EXPECT_STREQ(fA->ClipboardText(), "kept");
}

// #pragma mark - Drops from other programs

TEST_F(WindowTransferTest, FilesFromAnotherProgramReachTheDropHandlers)
{
	DropSink sink(fLog, "B", kDragEffectCopy, true);
	fB->RegisterDropHandler(&sink);
	fFake->InjectFileDrop(fB->GetHWND(), {"/tmp/x.kovo"}, 15, 25);
	Drain();
	EXPECT_EQ(fLog, (TransferLog {"over B 15,25 0 allowed 7", "drop B 15,25 0"}));
	EXPECT_EQ(sink.internalItem, nullptr);
	EXPECT_EQ(sink.kinds, std::vector<int32_t> {VD_DragDescription::kFormatFileList});
	EXPECT_EQ(sink.droppedFormat, vdp::CF_HDROP);
	EXPECT_EQ(WideText(sink.dropped, 20), std::u16string(u"/tmp/x.kovo\0\0", 13));
	fB->UnregisterDropHandler(&sink);
}

// #pragma mark - Icon

// Icons come from the "AppIcons" pictures of the images folder: a captioned window starts with
// the program's picture, SetIcon replaces it with the numbered one, and a number without a
// picture changes nothing.
TEST_F(WindowTransferTest, WindowIconsComeFromTheNumberedPictures)
{
	ScratchFolder scratch;
	ASSERT_TRUE(VD_Path((scratch / "AppIcons").c_str()).CreateFolder(false, false));
	// Straight alpha: the half-transparent pixel keeps its colour.
	const uint32_t numbered[] = {0xFF102030u, 0x80FF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,
	    0xFF000000u};
	VD_BaseImage picture;
	ASSERT_EQ(picture.Allocate(3, 2, 32), 0);
	for (int32_t y = 0; y < 2; y++)
		std::memcpy(picture.RowAddress(y), numbered + y * 3, 12);
	ASSERT_EQ(SaveImageFile((scratch / "AppIcons/77.png").c_str(), &picture), 0);
	VD_BaseImage program;
	ASSERT_EQ(program.Allocate(4, 4, 32), 0);
	program.Fill(rgb_color {0, 0, 255, 255});
	ASSERT_EQ(SaveImageFile((scratch / "AppIcons/IDI_ICON1.png").c_str(), &program), 0);
	VD_ResourceImages::Folders folders;
	folders.images = VD_Path(scratch.Path().c_str());
	VD_ResourceImages images(folders);
	SetCurrentResourceImages(&images);

	auto* captioned = new VD_Wnd("Icon", VD_Rect(0, 0, 99, 99), false, 0, nullptr);
	auto* popup = new VD_Wnd("Pop-up", VD_Rect(0, 0, 99, 99), false, 4, nullptr);
	auto* native = static_cast<vdp::FakeNativeWindow*>(captioned->GetHWND());
	auto* popupNative = static_cast<vdp::FakeNativeWindow*>(popup->GetHWND());
	ASSERT_EQ(native->IconSets(), 1);
	EXPECT_EQ(native->IconWidth(), 4);
	EXPECT_EQ(native->IconPixels(), std::vector<uint32_t>(16, 0xFF0000FFu));
	EXPECT_EQ(popupNative->IconSets(), 0);

	EXPECT_TRUE(captioned->SetIcon(77));
	ASSERT_EQ(native->IconSets(), 2);
	EXPECT_EQ(native->IconWidth(), 3);
	EXPECT_EQ(native->IconHeight(), 2);
	EXPECT_EQ(native->IconPixels(), std::vector<uint32_t>(numbered, numbered + 6));

	// A missing picture neither fails loudly nor touches the icon.
	EXPECT_FALSE(captioned->SetIcon(78));
	EXPECT_EQ(native->IconSets(), 2);
	EXPECT_EQ(images.Count(), 0);
	// Without any picture a captioned window has no icon.
	SetCurrentResourceImages(nullptr);
	VD_ResourceImages empty(VD_ResourceImages::Folders {});
	SetCurrentResourceImages(&empty);
	auto* bare = new VD_Wnd("Bare", VD_Rect(0, 0, 99, 99), false, 0, nullptr);
	EXPECT_EQ(static_cast<vdp::FakeNativeWindow*>(bare->GetHWND())->IconSets(), 0);
	EXPECT_FALSE(bare->SetIcon(77));
	SetCurrentResourceImages(nullptr);
	for (VD_Wnd* window : {captioned, popup, bare})
		vdp::NativeWindow::Destroy(window->GetHWND());
	Drain();
}

// #pragma mark - Cursor

TEST_F(WindowTransferTest, TheWindowsCursorIsShownAtOnceAndOverTheClientArea)
{
	ScratchFolder scratch;
	const std::string path = scratch / "cursor.png";
	VD_BaseImage image;
	ASSERT_EQ(image.Allocate(16, 16, 32), 0);
	image.Fill(rgb_color {0, 0, 0, 255});
	ASSERT_EQ(SaveImageFile(path.c_str(), &image), 0);
	VD_Cursor cursor(path.c_str(), 2, 3);
	ASSERT_NE(cursor.Handle(), nullptr);

	fA->SetCursor(&cursor);
	EXPECT_EQ(fA->GetCursor(), &cursor);
	ASSERT_EQ(fFake->CursorsShown(), 1);
	EXPECT_EQ(fFake->ShownCursor().hotX, 2);
	EXPECT_EQ(fFake->ShownCursor().hotY, 3);
	EXPECT_EQ(fFake->ShownCursor().andMask, cursor.Handle()->andMask);
	EXPECT_EQ(fFake->ShownCursor().xorMask, cursor.Handle()->xorMask);

	EXPECT_FALSE(fFake->StandardCursorShown());

	// The window procedure shows it again while the pointer is inside.
	fFake->InjectMessage(fA->GetHWND(), vdp::kWmSetCursor, 0, 1);
	Drain();
	EXPECT_EQ(fFake->CursorsShown(), 1);
	// A move over no view with a cursor of its own takes the window's away: the arrow shows.
	fFake->InjectMouseMove(fA->GetHWND(), 5, 5);
	Drain();
	EXPECT_EQ(fA->GetCursor(), nullptr);
	EXPECT_TRUE(fFake->StandardCursorShown());
	fA->SetCursor(&cursor);
	EXPECT_EQ(fFake->CursorsShown(), 2);
	fFake->InjectMessage(fA->GetHWND(), vdp::kWmSetCursor, 0, 1);
	Drain();
	EXPECT_EQ(fFake->CursorsShown(), 3);
	EXPECT_FALSE(fFake->StandardCursorShown());

	// A null cursor, or cursors disabled, show the standard arrow, never the cursor shown last.
	fA->SetCursor(nullptr);
	EXPECT_EQ(fFake->CursorsShown(), 3);
	EXPECT_TRUE(fFake->StandardCursorShown());
	fA->SetCursor(&cursor);
	EXPECT_EQ(fFake->CursorsShown(), 4);
	VD_Wnd::CursorsDisabled = true;
	fA->SetCursor(&cursor);
	EXPECT_TRUE(fFake->StandardCursorShown());
	fFake->InjectMessage(fA->GetHWND(), vdp::kWmSetCursor, 0, 1);
	Drain();
	VD_Wnd::CursorsDisabled = false;
	EXPECT_EQ(fFake->CursorsShown(), 4);
	EXPECT_TRUE(fFake->StandardCursorShown());
	// So does a cursor without an image.
	fA->SetCursor(&cursor);
	EXPECT_FALSE(fFake->StandardCursorShown());
	VD_Cursor missing((scratch / "missing.png").c_str(), 0, 0);
	fA->SetCursor(&missing);
	EXPECT_EQ(fFake->CursorsShown(), 5);
	EXPECT_TRUE(fFake->StandardCursorShown());
	fA->SetCursor(nullptr);
}

TEST_F(WindowTransferTest, ADraggedImageArrivesAsAPackedBitmapThatReadsBack)
{
	// Reads the image out of the data while the drop lasts.
	class ImageSink : public VD_Handler {
	public:
		int32_t DragOver(VD_DragDescription*, VD_Point, int32_t) override
		{
			return kDragEffectCopy;
		}
		bool Drop(VD_DragDescription* description, VD_Point, int32_t) override
		{
			if (description->formats.empty())
				return false;
			read = ReadPastedImage(true, description->formats[0],
			    static_cast<vdp::IDataObject*>(description->dataObject));
			return true;
		}
		std::unique_ptr<DragInfo> read;
	} sink;
	fB->RegisterDropHandler(&sink);
	auto image = std::make_unique<VD_BaseImage>();
	ASSERT_EQ(image->Allocate(5, 3, 32), 0);
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 5; x++) {
			const uint8_t pixel[4] = {uint8_t(x * 40), uint8_t(y * 80), uint8_t(x + y), 255};
			std::memcpy(image->RowAddress(y) + x * 4, pixel, 4);
		}
	}
	auto item = std::make_unique<DragInfo>(DragInfo::kImage);
	item->SetImage(std::move(image));
	item->flags = kDragEffectCopy;
	const VD_BaseImage* sent = item->ImageAt(0);
	std::vector<uint8_t> expected;
	for (int32_t y = 0; y < 3; y++)
		expected.insert(expected.end(), sent->RowAddress(y), sent->RowAddress(y) + 20);

	Source source(fLog);
	BeginDragInA(source, std::move(item));
	fFake->InjectMouseMove(fA->GetHWND(), 25, 30);
	fFake->InjectMouseMove(fB->GetHWND(), 50, 60);
	fFake->InjectMouseUp(fB->GetHWND(), kLeftButton, 50, 60);
	Drain();

	ASSERT_NE(sink.read, nullptr);
	const VD_BaseImage* received = sink.read->ImageAt(0);
	ASSERT_NE(received, nullptr);
	// The packed bitmap carries the platform image's width, rounded up to 4 pixels.
	ASSERT_EQ(received->Width(), 8);
	ASSERT_EQ(received->Height(), 3);
	std::vector<uint8_t> got;
	for (int32_t y = 0; y < 3; y++)
		got.insert(got.end(), received->RowAddress(y), received->RowAddress(y) + 20);
	EXPECT_EQ(got, expected);
	fB->UnregisterDropHandler(&sink);
}

// The desktop's clipboard: SDL on the X display given (Xvfb in the tests), skipped without one.
TEST(WindowClipboardOnXTest, CopiedTextReadsBackThroughTheDesktop)
{
	const char* display = std::getenv("DISPLAY");
	if (display == nullptr || display[0] == '\0')
		KOVO_SKIP_MISSING() << "no X display";
	(void)RecordMainThread();
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
		KOVO_SKIP_MISSING() << "SDL does not start on the display";
	VD_Wnd* window = new VD_Wnd("Clipboard", VD_Rect(10, 10, 109, 109), false, 0, nullptr);
	window->CopyTextToClipboard("Kovo \xE2\x9C\x93 line one\nline two");
	const char* text = window->ClipboardText();
	ASSERT_NE(text, nullptr);
	EXPECT_STREQ(text, "Kovo \xE2\x9C\x93 line one\nline two");
	vdp::Clipboard::Empty();
	EXPECT_EQ(window->ClipboardText(), nullptr);
	vdp::NativeWindow::Destroy(window->GetHWND());
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	ASSERT_TRUE(vdp::WindowSystem::Install(nullptr));
}
