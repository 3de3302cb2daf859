#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_number.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/dragdrop/windataobject.h"
#include "vd_guibase/dragdrop/windropsource.h"
#include "vd_guibase/dragdrop/windroptarget.h"
#include "vd_guibase/dragdrop/winenumformatetc.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/shell/window_test_support.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

// A reference-counted object that only counts: the release object of test media.
class Counted : public vdp::IUnknown {
public:
	~Counted() override = default;
	vdp::HRESULT QueryInterface(vdp::InterfaceId id, void** object) override
	{
		if (id != vdp::InterfaceId::kUnknown) {
			*object = nullptr;
			return vdp::E_NOINTERFACE;
		}
		AddRef();
		*object = this;
		return vdp::S_OK;
	}
	uint32_t AddRef() override { return ++references; }
	uint32_t Release() override { return --references; }

	std::atomic<uint32_t> references {1};
};

vdp::FORMATETC Format(uint32_t clipboardFormat, uint32_t tymed = vdp::TYMED_HGLOBAL)
{
	vdp::FORMATETC format;
	format.cfFormat = clipboardFormat;
	format.dwAspect = vdp::DVASPECT_CONTENT;
	format.lindex = -1;
	format.tymed = tymed;
	return format;
}

vdp::STGMEDIUM GlobalMedium(const char* text)
{
	vdp::STGMEDIUM medium;
	medium.tymed = vdp::TYMED_HGLOBAL;
	const size_t size = std::strlen(text) + 1;
	medium.hGlobal = vdp::GlobalAlloc(vdp::GMEM_FIXED, size);
	std::memcpy(vdp::GlobalLock(medium.hGlobal), text, size);
	(void)vdp::GlobalUnlock(medium.hGlobal);
	return medium;
}

// A target device record of the given size in task memory, its bytes after the size counting up.
vdp::DVTARGETDEVICE* NewDevice(uint32_t size)
{
	auto* device = static_cast<vdp::DVTARGETDEVICE*>(vdp::CoTaskMemAlloc(size));
	std::memset(static_cast<void*>(device), 0, size);
	device->tdSize = size;
	auto* bytes = reinterpret_cast<uint8_t*>(device);
	for (uint32_t i = sizeof(uint32_t); i < size; i++)
		bytes[i] = uint8_t(i);
	return device;
}

// The data object of another program: it offers its formats and nothing else.
class ForeignData : public vdp::IDataObject {
public:
	explicit ForeignData(std::vector<uint32_t> formats, bool enumerates = true)
	    : fEnumerates(enumerates)
	{
		for (uint32_t format : formats)
			fFormats.push_back(Format(format));
	}

	vdp::HRESULT QueryInterface(vdp::InterfaceId, void** object) override
	{
		*object = nullptr;
		return vdp::E_NOINTERFACE;
	}
	uint32_t AddRef() override { return 2; }
	uint32_t Release() override { return 1; }
	vdp::HRESULT GetData(const vdp::FORMATETC*, vdp::STGMEDIUM*) override
	{
		return vdp::DV_E_FORMATETC;
	}
	vdp::HRESULT GetDataHere(const vdp::FORMATETC*, vdp::STGMEDIUM*) override
	{
		return vdp::DV_E_FORMATETC;
	}
	vdp::HRESULT QueryGetData(const vdp::FORMATETC*) override { return vdp::DV_E_FORMATETC; }
	vdp::HRESULT GetCanonicalFormatEtc(const vdp::FORMATETC*, vdp::FORMATETC*) override
	{
		return vdp::E_NOTIMPL;
	}
	vdp::HRESULT SetData(const vdp::FORMATETC*, vdp::STGMEDIUM*, bool) override
	{
		return vdp::E_NOTIMPL;
	}
	vdp::HRESULT EnumFormatEtc(uint32_t direction, vdp::IEnumFORMATETC** enumerator) override
	{
		if (!fEnumerates || direction != vdp::DATADIR_GET)
			return vdp::E_NOTIMPL;
		return WinEnumFormatEtc::CreateFormatEnumerator(
		    uint32_t(fFormats.size()), fFormats.data(), enumerator);
	}
	vdp::HRESULT DAdvise(const vdp::FORMATETC*, uint32_t, vdp::IAdviseSink*, uint32_t*) override
	{
		return vdp::OLE_E_ADVISENOTSUPPORTED;
	}
	vdp::HRESULT DUnadvise(uint32_t) override { return vdp::OLE_E_ADVISENOTSUPPORTED; }
	vdp::HRESULT EnumDAdvise(vdp::IEnumSTATDATA**) override
	{
		return vdp::OLE_E_ADVISENOTSUPPORTED;
	}

	// Protected in the interface: objects of the test live on the stack.
	~ForeignData() override = default;

private:
	std::vector<vdp::FORMATETC> fFormats;
	bool fEnumerates;
};

// A drop handler answering a fixed effect; it remembers what it was last told.
class Sink : public VD_Handler {
public:
	explicit Sink(int32_t effect)
	    : fEffect(effect)
	{
	}

	int32_t DragOver(VD_DragDescription* description, VD_Point point, int32_t mods) override
	{
		calls++;
		lastPoint = point;
		lastModifiers = mods;
		lastAllowed = description->allowedEffects;
		kinds.clear();
		for (const VD_DragDescription::DropFormat& format : description->formats)
			kinds.push_back(format.kind * 100000 + format.format);
		return fEffect;
	}
	bool Drop(VD_DragDescription* description, VD_Point point, int32_t mods) override
	{
		drops++;
		lastPoint = point;
		lastModifiers = mods;
		lastAllowed = description->allowedEffects;
		return takes;
	}

	int32_t calls = 0;
	int32_t drops = 0;
	bool takes = true;
	VD_Point lastPoint;
	int32_t lastModifiers = -1;
	int32_t lastAllowed = -1;
	// kind * 100000 + format number, per entry.
	std::vector<int32_t> kinds;

private:
	int32_t fEffect;
};

class DropTargetTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		(void)RecordMainThread();
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	}

	void TearDown() override
	{
		ClearDragDescription();
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
	}

	// A window whose client area is at screen (100, 50), 200 x 200 layout units.
	VD_Wnd* MakeWindow()
	{
		return new VD_Wnd("Target", VD_Rect(100, 50, 299, 249), false, 0, nullptr);
	}

	vdp::FakeWindowSystem* fFake = nullptr;
};

} // namespace

// #pragma mark - Drop target

TEST_F(DropTargetTest, ADragFromAnotherProgramIsDescribed)
{
	VD_Wnd* window = MakeWindow();
	Sink sink(kDragEffectCopy);
	window->RegisterDropHandler(&sink);
	ForeignData data({vdp::CF_UNICODETEXT, vdp::CF_HDROP, vdp::CF_TIFF, 0xC123});
	uint32_t effect = vdp::DROPEFFECT_COPY | vdp::DROPEFFECT_MOVE;
	ASSERT_EQ(window->dropTarget->DragEnter(&data, 0, 130, 70, &effect), vdp::S_OK);

	VD_DragDescription* description = GetDragDescription();
	EXPECT_EQ(description->allowedEffects, 6);
	EXPECT_EQ(description->internalItem, nullptr);
	EXPECT_EQ(description->dataObject, &data);
	EXPECT_EQ(sink.kinds, (std::vector<int32_t> {100000, 200000, 300000, 400000 + 0xC123}));
	EXPECT_EQ(sink.lastPoint.x, 30);
	EXPECT_EQ(sink.lastPoint.y, 20);
	EXPECT_EQ(effect, vdp::DROPEFFECT_COPY);
	window->UnregisterDropHandler(&sink);
}

TEST_F(DropTargetTest, DataThatCannotListItsFormatsStillReachesTheHandlers)
{
	VD_Wnd* window = MakeWindow();
	Sink sink(kDragEffectLink);
	window->RegisterDropHandler(&sink);
	ForeignData data({vdp::CF_UNICODETEXT}, false);
	uint32_t effect = vdp::DROPEFFECT_LINK;
	ASSERT_EQ(window->dropTarget->DragEnter(&data, 0, 130, 70, &effect), vdp::S_OK);
	EXPECT_EQ(sink.calls, 1);
	EXPECT_TRUE(sink.kinds.empty());
	EXPECT_EQ(sink.lastAllowed, 1);
	EXPECT_EQ(effect, vdp::DROPEFFECT_LINK);
	window->UnregisterDropHandler(&sink);
}

TEST_F(DropTargetTest, HandlerAnswersBecomeDropEffects)
{
	struct Case {
		int32_t answer;
		uint32_t effect;
	};
	const Case cases[] = {
	    {kDragEffectCopy, vdp::DROPEFFECT_COPY},
	    {kDragEffectMove, vdp::DROPEFFECT_MOVE},
	    {kDragEffectMoveAlias, vdp::DROPEFFECT_MOVE},
	    {kDragEffectLink, vdp::DROPEFFECT_LINK},
	    {3, vdp::DROPEFFECT_NONE},
	    {0, vdp::DROPEFFECT_NONE},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.answer);
		VD_Wnd* window = MakeWindow();
		window->Show();
		VD_Wnd* other = new VD_Wnd("Other", VD_Rect(500, 50, 599, 149), false, 0, nullptr);
		other->Show();
		other->Focus();
		ASSERT_TRUE(other->GetHWND()->IsActive());
		Sink sink(c.answer);
		window->RegisterDropHandler(&sink);
		ForeignData data({vdp::CF_UNICODETEXT});
		uint32_t effect = vdp::DROPEFFECT_COPY | vdp::DROPEFFECT_MOVE | vdp::DROPEFFECT_LINK;
		ASSERT_EQ(window->dropTarget->DragEnter(&data, 0, 130, 70, &effect), vdp::S_OK);
		EXPECT_EQ(effect, c.effect);
		// Only a drag the window would take gives it the focus.
		EXPECT_EQ(window->GetHWND()->IsActive(), c.effect != vdp::DROPEFFECT_NONE);
		effect = vdp::DROPEFFECT_COPY;
		ASSERT_EQ(window->dropTarget->DragOver(0, 131, 71, &effect), vdp::S_OK);
		EXPECT_EQ(effect, c.effect);
		window->UnregisterDropHandler(&sink);
		window->Close();
		other->Close();
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}
}

TEST_F(DropTargetTest, KeyStateBecomesModifierBits)
{
	struct Case {
		uint32_t keyState;
		int32_t modifiers;
	};
	const Case cases[] = {
	    {vdp::MK_CONTROL, 2},
	    {vdp::MK_SHIFT | vdp::MK_ALT, 5},
	    {vdp::MK_LBUTTON, 0},
	    {vdp::MK_SHIFT | vdp::MK_CONTROL | vdp::MK_ALT | vdp::MK_LBUTTON, 7},
	};
	VD_Wnd* window = MakeWindow();
	Sink sink(kDragEffectCopy);
	window->RegisterDropHandler(&sink);
	ForeignData data({vdp::CF_UNICODETEXT});
	for (const Case& c : cases) {
		SCOPED_TRACE(c.keyState);
		uint32_t effect = vdp::DROPEFFECT_COPY;
		ASSERT_EQ(window->dropTarget->DragEnter(&data, c.keyState, 130, 70, &effect), vdp::S_OK);
		EXPECT_EQ(sink.lastModifiers, c.modifiers);
		ASSERT_EQ(window->dropTarget->DragOver(c.keyState, 130, 70, &effect), vdp::S_OK);
		EXPECT_EQ(sink.lastModifiers, c.modifiers);
		ASSERT_EQ(window->dropTarget->Drop(&data, c.keyState, 130, 70, &effect), vdp::S_OK);
		EXPECT_EQ(sink.lastModifiers, c.modifiers);
	}
	window->UnregisterDropHandler(&sink);
}

TEST_F(DropTargetTest, PointsAreClientLayoutUnitsAtEveryScale)
{
	UseTallScreen(*fFake, 192);
	VD_Wnd* window = new VD_Wnd("Target", VD_Rect(100, 50, 299, 249), false, 0, nullptr);
	ASSERT_EQ(window->GetPixelScale(), 2);
	Sink sink(kDragEffectCopy);
	window->RegisterDropHandler(&sink);
	ForeignData data({vdp::CF_UNICODETEXT});
	uint32_t effect = vdp::DROPEFFECT_COPY;
	// The client area starts at screen pixel (200, 100).
	ASSERT_EQ(window->dropTarget->DragEnter(&data, 0, 261, 141, &effect), vdp::S_OK);
	EXPECT_EQ(sink.lastPoint.x, 30);
	EXPECT_EQ(sink.lastPoint.y, 20);
	window->UnregisterDropHandler(&sink);
	HiResTextFlag = 0;
}

TEST_F(DropTargetTest, LeavingTellsTheHandlersOnceMoreThenEmptiesTheDescription)
{
	VD_Wnd* window = MakeWindow();
	Sink sink(kDragEffectCopy);
	window->RegisterDropHandler(&sink);
	ForeignData data({vdp::CF_UNICODETEXT, vdp::CF_HDROP});
	uint32_t effect = vdp::DROPEFFECT_COPY;
	ASSERT_EQ(window->dropTarget->DragEnter(&data, 0, 130, 70, &effect), vdp::S_OK);
	fFake->SetCursorPosition(140, 80);
	ASSERT_EQ(window->dropTarget->DragLeave(), vdp::S_OK);
	EXPECT_EQ(sink.calls, 2);
	EXPECT_EQ(sink.lastAllowed, 0);
	// The handlers still saw the formats; the point is the cursor's.
	EXPECT_EQ(sink.kinds.size(), 2u);
	EXPECT_EQ(sink.lastPoint.x, 40);
	EXPECT_EQ(sink.lastPoint.y, 30);
	VD_DragDescription* description = GetDragDescription();
	EXPECT_TRUE(description->formats.empty());
	EXPECT_EQ(description->dataObject, nullptr);
	window->UnregisterDropHandler(&sink);
}

TEST_F(DropTargetTest, DropFillsTheDescriptionAgainAndAnswersTheEffect)
{
	VD_Wnd* window = MakeWindow();
	Sink sink(kDragEffectMove);
	window->RegisterDropHandler(&sink);
	ForeignData entered({vdp::CF_UNICODETEXT});
	ForeignData dropped({vdp::CF_HDROP});
	uint32_t effect = vdp::DROPEFFECT_COPY | vdp::DROPEFFECT_MOVE;
	ASSERT_EQ(window->dropTarget->DragEnter(&entered, 0, 130, 70, &effect), vdp::S_OK);
	effect = vdp::DROPEFFECT_MOVE;
	ASSERT_EQ(window->dropTarget->Drop(&dropped, 0, 150, 90, &effect), vdp::S_OK);
	EXPECT_EQ(effect, vdp::DROPEFFECT_MOVE);
	EXPECT_EQ(sink.drops, 1);
	EXPECT_EQ(sink.lastAllowed, 4);
	EXPECT_EQ(sink.lastPoint.x, 50);
	// The description stays filled after the drop.
	ASSERT_EQ(GetDragDescription()->formats.size(), 1u);
	EXPECT_EQ(GetDragDescription()->formats[0].kind, VD_DragDescription::kFormatFileList);

	// A drop no handler takes has no effect.
	sink.takes = false;
	effect = vdp::DROPEFFECT_MOVE;
	ASSERT_EQ(window->dropTarget->Drop(&dropped, 0, 150, 90, &effect), vdp::S_OK);
	EXPECT_EQ(effect, vdp::DROPEFFECT_NONE);
	window->UnregisterDropHandler(&sink);
}

TEST_F(DropTargetTest, MissingArgumentsAreRefused)
{
	VD_Wnd* window = MakeWindow();
	Sink sink(kDragEffectCopy);
	window->RegisterDropHandler(&sink);
	ForeignData data({vdp::CF_UNICODETEXT});
	uint32_t effect = vdp::DROPEFFECT_COPY;
	vdp::IDropTarget* target = window->dropTarget;
	EXPECT_EQ(target->DragEnter(nullptr, 0, 0, 0, &effect), vdp::E_INVALIDARG);
	EXPECT_EQ(target->DragEnter(&data, 0, 0, 0, nullptr), vdp::E_INVALIDARG);
	EXPECT_EQ(target->Drop(nullptr, 0, 0, 0, &effect), vdp::E_INVALIDARG);
	EXPECT_EQ(target->Drop(&data, 0, 0, 0, nullptr), vdp::E_INVALIDARG);
	EXPECT_EQ(sink.calls + sink.drops, 0);

	void* object = nullptr;
	EXPECT_EQ(target->QueryInterface(vdp::InterfaceId::kDataObject, &object), vdp::E_NOINTERFACE);
	EXPECT_EQ(object, nullptr);
	ASSERT_EQ(target->QueryInterface(vdp::InterfaceId::kDropTarget, &object), vdp::S_OK);
	EXPECT_EQ(object, target);
	static_cast<vdp::IUnknown*>(object)->Release();
	window->UnregisterDropHandler(&sink);
}

TEST_F(DropTargetTest, ReleasingTheTargetClearsTheDescription)
{
	VD_Wnd* window = MakeWindow();
	auto* target = new WinDropTarget(window);
	ForeignData data({vdp::CF_UNICODETEXT});
	WinDropTarget::FillDragDescription(&data, vdp::DROPEFFECT_COPY);
	EXPECT_EQ(GetDragDescription()->formats.size(), 1u);
	EXPECT_EQ(target->AddRef(), 2u);
	EXPECT_EQ(target->Release(), 1u);
	EXPECT_EQ(GetDragDescription()->formats.size(), 1u);
	EXPECT_EQ(target->Release(), 0u);
	EXPECT_TRUE(GetDragDescription()->formats.empty());
}

// #pragma mark - Drop source

TEST(WinDropSourceTest, OnlyTheLeftButtonKeepsTheDragGoing)
{
	EXPECT_EQ(WinDropSource::CreateDropSource(nullptr), vdp::E_INVALIDARG);
	vdp::IDropSource* source = nullptr;
	ASSERT_EQ(WinDropSource::CreateDropSource(&source), vdp::S_OK);
	EXPECT_EQ(source->QueryContinueDrag(true, vdp::MK_LBUTTON), vdp::DRAGDROP_S_CANCEL);
	EXPECT_EQ(source->QueryContinueDrag(false, vdp::MK_LBUTTON | vdp::MK_SHIFT), vdp::S_OK);
	EXPECT_EQ(source->QueryContinueDrag(false, 0), vdp::DRAGDROP_S_DROP);
	// A right-button drag drops at once.
	EXPECT_EQ(source->QueryContinueDrag(false, vdp::MK_RBUTTON), vdp::DRAGDROP_S_DROP);
	EXPECT_EQ(source->GiveFeedback(vdp::DROPEFFECT_COPY), vdp::DRAGDROP_S_USEDEFAULTCURSORS);

	void* object = nullptr;
	EXPECT_EQ(source->QueryInterface(vdp::InterfaceId::kDropTarget, &object), vdp::E_NOINTERFACE);
	EXPECT_EQ(object, nullptr);
	ASSERT_EQ(source->QueryInterface(vdp::InterfaceId::kUnknown, &object), vdp::S_OK);
	EXPECT_EQ(static_cast<vdp::IUnknown*>(object)->Release(), 1u);
	EXPECT_EQ(source->Release(), 0u);
}

// #pragma mark - Data object

TEST(WinDataObjectTest, GetDataHandsOutTheStoredMediumAndKeepsTheObjectAlive)
{
	vdp::IDataObject* data = nullptr;
	// A refused medium stays the caller's.
	vdp::STGMEDIUM refused = GlobalMedium("x");
	EXPECT_EQ(
	    WinDataObject::CreateDataObject(Format(vdp::CF_TEXT), refused, nullptr), vdp::E_INVALIDARG);
	vdp::ReleaseStgMedium(&refused);
	vdp::STGMEDIUM stored = GlobalMedium("hello");
	ASSERT_EQ(WinDataObject::CreateDataObject(Format(vdp::CF_TEXT), stored, &data), vdp::S_OK);

	const vdp::FORMATETC request = Format(vdp::CF_TEXT, vdp::TYMED_HGLOBAL | vdp::TYMED_FILE);
	vdp::STGMEDIUM first;
	vdp::STGMEDIUM second;
	ASSERT_EQ(data->GetData(&request, &first), vdp::S_OK);
	ASSERT_EQ(data->GetData(&request, &second), vdp::S_OK);
	EXPECT_EQ(first.hGlobal, stored.hGlobal);
	EXPECT_EQ(second.hGlobal, stored.hGlobal);
	EXPECT_EQ(first.pUnkForRelease, data);
	EXPECT_STREQ(static_cast<const char*>(vdp::GlobalLock(first.hGlobal)), "hello");

	// The drag ends first; the receivers still hold the data.
	EXPECT_EQ(data->Release(), 2u);
	vdp::ReleaseStgMedium(&first);
	EXPECT_EQ(first.hGlobal, nullptr);
	EXPECT_STREQ(static_cast<const char*>(vdp::GlobalLock(second.hGlobal)), "hello");
	// The last release frees the object with its data.
	EXPECT_EQ(data->AddRef(), 2u);
	vdp::ReleaseStgMedium(&second);
	EXPECT_EQ(data->Release(), 0u);
}

TEST(WinDataObjectTest, RequestsMatchOnFormatAspectAndStorage)
{
	vdp::IDataObject* data = nullptr;
	ASSERT_EQ(
	    WinDataObject::CreateDataObject(Format(vdp::CF_UNICODETEXT), GlobalMedium("t"), &data),
	    vdp::S_OK);
	struct Case {
		vdp::FORMATETC request;
		vdp::HRESULT answer;
	};
	vdp::FORMATETC otherAspect = Format(vdp::CF_UNICODETEXT);
	otherAspect.dwAspect = 4;
	vdp::FORMATETC otherIndex = Format(vdp::CF_UNICODETEXT);
	otherIndex.lindex = 3;
	const Case cases[] = {
	    {Format(vdp::CF_UNICODETEXT), vdp::S_OK},
	    {Format(vdp::CF_UNICODETEXT, vdp::TYMED_HGLOBAL | vdp::TYMED_ISTREAM), vdp::S_OK},
	    {Format(vdp::CF_UNICODETEXT, vdp::TYMED_ISTREAM), vdp::DV_E_FORMATETC},
	    {Format(vdp::CF_TEXT), vdp::DV_E_FORMATETC},
	    {otherAspect, vdp::DV_E_FORMATETC},
	    {otherIndex, vdp::S_OK},
	};
	for (const Case& c : cases) {
		EXPECT_EQ(data->QueryGetData(&c.request), c.answer);
		vdp::STGMEDIUM medium;
		const vdp::HRESULT answer = data->GetData(&c.request, &medium);
		EXPECT_EQ(answer, c.answer);
		if (answer == vdp::S_OK)
			vdp::ReleaseStgMedium(&medium);
	}
	vdp::STGMEDIUM medium;
	EXPECT_EQ(data->GetDataHere(&cases[0].request, &medium), vdp::DV_E_FORMATETC);
	vdp::FORMATETC canonical = Format(vdp::CF_TEXT);
	canonical.ptd = reinterpret_cast<vdp::DVTARGETDEVICE*>(&canonical);
	EXPECT_EQ(data->GetCanonicalFormatEtc(&cases[0].request, &canonical), vdp::E_NOTIMPL);
	EXPECT_EQ(canonical.ptd, nullptr);
	EXPECT_EQ(data->DAdvise(nullptr, 0, nullptr, nullptr), vdp::OLE_E_ADVISENOTSUPPORTED);
	EXPECT_EQ(data->DUnadvise(1), vdp::OLE_E_ADVISENOTSUPPORTED);
	EXPECT_EQ(data->EnumDAdvise(nullptr), vdp::OLE_E_ADVISENOTSUPPORTED);
	void* object = nullptr;
	EXPECT_EQ(data->QueryInterface(vdp::InterfaceId::kDropSource, &object), vdp::E_NOINTERFACE);
	EXPECT_EQ(object, nullptr);
	ASSERT_EQ(data->QueryInterface(vdp::InterfaceId::kDataObject, &object), vdp::S_OK);
	EXPECT_EQ(object, data);
	EXPECT_EQ(data->Release(), 1u);
	EXPECT_EQ(data->Release(), 0u);
}

TEST(WinDataObjectTest, StreamsAreAddRefdNotTheObject)
{
	Counted stream;
	vdp::STGMEDIUM medium;
	medium.tymed = vdp::TYMED_ISTREAM;
	medium.pstm = &stream;
	vdp::IDataObject* data = nullptr;
	ASSERT_EQ(WinDataObject::CreateDataObject(Format(0xC001, vdp::TYMED_ISTREAM), medium, &data),
	    vdp::S_OK);
	const vdp::FORMATETC request = Format(0xC001, vdp::TYMED_ISTREAM);
	vdp::STGMEDIUM out;
	ASSERT_EQ(data->GetData(&request, &out), vdp::S_OK);
	EXPECT_EQ(out.pstm, &stream);
	EXPECT_EQ(out.pUnkForRelease, nullptr);
	EXPECT_EQ(stream.references, 2u);
	vdp::ReleaseStgMedium(&out);
	EXPECT_EQ(stream.references, 1u);
	// The object's own medium goes with it.
	EXPECT_EQ(data->Release(), 0u);
	EXPECT_EQ(stream.references, 0u);
}

TEST(WinDataObjectTest, SetDataTakesOwnershipAndReplacesTheFormatsMedium)
{
	vdp::IDataObject* data = nullptr;
	ASSERT_EQ(WinDataObject::CreateDataObject(Format(vdp::CF_TEXT), GlobalMedium("first"), &data),
	    vdp::S_OK);
	auto* object = static_cast<WinDataObject*>(data);

	vdp::FORMATETC format = Format(vdp::CF_DIB);
	vdp::STGMEDIUM medium = GlobalMedium("copy me");
	EXPECT_EQ(data->SetData(&format, &medium, false), vdp::E_NOTIMPL);
	vdp::ReleaseStgMedium(&medium);

	vdp::FORMATETC withDevice = Format(vdp::CF_DIB);
	withDevice.ptd = NewDevice(16);
	medium = GlobalMedium("device");
	EXPECT_EQ(data->SetData(&withDevice, &medium, true), vdp::DV_E_DVTARGETDEVICE);
	vdp::ReleaseStgMedium(&medium);
	vdp::CoTaskMemFree(withDevice.ptd);

	// A new format adds an entry; the same format again replaces and releases the first medium.
	Counted firstOwner;
	Counted secondOwner;
	vdp::STGMEDIUM owned = GlobalMedium("one");
	owned.pUnkForRelease = &firstOwner;
	vdp::HGLOBAL firstBlock = owned.hGlobal;
	ASSERT_EQ(data->SetData(&format, &owned, true), vdp::S_OK);
	EXPECT_EQ(object->CountEntries(), 2);
	vdp::STGMEDIUM replacement = GlobalMedium("two");
	replacement.pUnkForRelease = &secondOwner;
	ASSERT_EQ(data->SetData(&format, &replacement, true), vdp::S_OK);
	EXPECT_EQ(object->CountEntries(), 2);
	EXPECT_EQ(firstOwner.references, 0u);
	EXPECT_EQ(secondOwner.references, 1u);
	vdp::GlobalFree(firstBlock);

	// The entry's storage follows the medium it now holds.
	vdp::STGMEDIUM out;
	const vdp::FORMATETC request = Format(vdp::CF_DIB);
	ASSERT_EQ(data->GetData(&request, &out), vdp::S_OK);
	EXPECT_STREQ(static_cast<const char*>(vdp::GlobalLock(out.hGlobal)), "two");
	EXPECT_EQ(out.pUnkForRelease, &secondOwner);
	vdp::ReleaseStgMedium(&out);
	EXPECT_EQ(secondOwner.references, 1u);
	EXPECT_EQ(data->Release(), 0u);
	EXPECT_EQ(secondOwner.references, 0u);
	// Media with a release object of their own leave their blocks to it.
	vdp::GlobalFree(replacement.hGlobal);
}

TEST(WinDataObjectTest, AMediumReleasedThroughTheObjectItselfHoldsNoReference)
{
	vdp::IDataObject* data = nullptr;
	ASSERT_EQ(
	    WinDataObject::CreateDataObject(Format(vdp::CF_TEXT), GlobalMedium("a"), &data), vdp::S_OK);
	// A medium handed out by GetData and given back.
	vdp::STGMEDIUM out;
	const vdp::FORMATETC request = Format(vdp::CF_TEXT);
	ASSERT_EQ(data->GetData(&request, &out), vdp::S_OK);
	EXPECT_EQ(data->AddRef(), 3u);
	EXPECT_EQ(data->Release(), 2u);
	vdp::STGMEDIUM mine = GlobalMedium("b");
	mine.pUnkForRelease = data;
	data->AddRef();
	vdp::FORMATETC format = Format(0xC002);
	ASSERT_EQ(data->SetData(&format, &mine, true), vdp::S_OK);
	// The reference the medium carried was dropped.
	EXPECT_EQ(data->AddRef(), 3u);
	EXPECT_EQ(data->Release(), 2u);
	vdp::ReleaseStgMedium(&out);
	EXPECT_EQ(data->Release(), 0u);
}

TEST(WinDataObjectTest, FormatsAreEnumeratedForGettingOnly)
{
	vdp::IDataObject* data = nullptr;
	ASSERT_EQ(
	    WinDataObject::CreateDataObject(Format(vdp::CF_UNICODETEXT), GlobalMedium("a"), &data),
	    vdp::S_OK);
	vdp::FORMATETC second = Format(vdp::CF_HDROP);
	vdp::STGMEDIUM medium = GlobalMedium("b");
	ASSERT_EQ(data->SetData(&second, &medium, true), vdp::S_OK);

	vdp::IEnumFORMATETC* formats = nullptr;
	EXPECT_EQ(data->EnumFormatEtc(vdp::DATADIR_SET, &formats), vdp::E_NOTIMPL);
	ASSERT_EQ(data->EnumFormatEtc(vdp::DATADIR_GET, &formats), vdp::S_OK);
	vdp::FORMATETC out[3];
	uint32_t fetched = 0;
	EXPECT_EQ(formats->Next(0, out, &fetched), vdp::E_INVALIDARG);
	EXPECT_EQ(formats->Next(3, out, &fetched), vdp::S_FALSE);
	EXPECT_EQ(fetched, 2u);
	EXPECT_EQ(out[0].cfFormat, vdp::CF_UNICODETEXT);
	EXPECT_EQ(out[1].cfFormat, vdp::CF_HDROP);
	formats->Release();
	EXPECT_EQ(data->Release(), 0u);
}

TEST(WinDataObjectTest, CreateDataObjectKnowsThePendingDragsSource)
{
	class Source : public VD_Handler {
	public:
		bool MakeDragItem(VD_Point, int32_t, DragInfo** item) override
		{
			auto* made = new DragInfo(DragInfo::kText);
			made->AddText("x");
			*item = made;
			return true;
		}
	};
	(void)RecordMainThread();
	auto fake = std::make_unique<vdp::FakeWindowSystem>();
	ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
	{
		VD_Wnd* window = new VD_Wnd("Source", VD_Rect(0, 0, 99, 99), false, 0, nullptr);
		Source source;
		ASSERT_TRUE(window->BeginDrag(&source, VD_Point(1, 1), 0));
		vdp::IDataObject* data = nullptr;
		ASSERT_EQ(WinDataObject::CreateDataObject(Format(vdp::CF_TEXT), GlobalMedium("a"), &data),
		    vdp::S_OK);
		EXPECT_EQ(static_cast<WinDataObject*>(data)->SourceHandler(), &source);
		// Dropped on a window of this process, the object names its source.
		WinDropTarget::FillDragDescription(data, vdp::DROPEFFECT_COPY);
		EXPECT_EQ(GetDragDescription()->internalItem, &source);
		ClearDragDescription();
		window->DragSourceEnded(VD_Point(1, 1), 0);
		EXPECT_EQ(data->Release(), 0u);

		ASSERT_EQ(WinDataObject::CreateDataObject(Format(vdp::CF_TEXT), GlobalMedium("a"), &data),
		    vdp::S_OK);
		EXPECT_EQ(static_cast<WinDataObject*>(data)->SourceHandler(), nullptr);
		EXPECT_EQ(data->Release(), 0u);
		vdp::NativeWindow::Destroy(window->GetHWND());
	}
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	(void)vdp::WindowSystem::Install(nullptr);
}

TEST(WinDataObjectTest, HelpersCopyBlocksAndFindIdentities)
{
	vdp::STGMEDIUM medium = GlobalMedium("block");
	vdp::HGLOBAL copy = WinDataObject::DuplicateGlobal(medium.hGlobal);
	ASSERT_NE(copy, nullptr);
	EXPECT_NE(copy, medium.hGlobal);
	EXPECT_EQ(vdp::GlobalSize(copy), 6u);
	EXPECT_STREQ(static_cast<const char*>(vdp::GlobalLock(copy)), "block");
	vdp::GlobalFree(copy);
	EXPECT_EQ(WinDataObject::DuplicateGlobal(nullptr), nullptr);
	vdp::ReleaseStgMedium(&medium);

	Counted counted;
	EXPECT_EQ(WinDataObject::Identity(&counted), &counted);
	EXPECT_EQ(counted.references, 1u);
	EXPECT_EQ(WinDataObject::Identity(nullptr), nullptr);
}

// #pragma mark - Format enumerator

TEST(WinEnumFormatEtcTest, HandsOutCopiesWithTheirOwnTargetDevices)
{
	vdp::FORMATETC formats[3] = {Format(vdp::CF_TEXT), Format(vdp::CF_DIB), Format(0xC010)};
	formats[1].ptd = NewDevice(24);
	vdp::IEnumFORMATETC* enumerator = nullptr;
	EXPECT_EQ(WinEnumFormatEtc::CreateFormatEnumerator(0, formats, &enumerator), vdp::E_INVALIDARG);
	EXPECT_EQ(WinEnumFormatEtc::CreateFormatEnumerator(3, nullptr, &enumerator), vdp::E_INVALIDARG);
	EXPECT_EQ(WinEnumFormatEtc::CreateFormatEnumerator(3, formats, nullptr), vdp::E_INVALIDARG);
	ASSERT_EQ(WinEnumFormatEtc::CreateFormatEnumerator(3, formats, &enumerator), vdp::S_OK);
	// The enumerator keeps its own copies.
	vdp::CoTaskMemFree(formats[1].ptd);
	formats[1].ptd = nullptr;

	vdp::FORMATETC out[2];
	uint32_t fetched = 0;
	ASSERT_EQ(enumerator->Next(2, out, &fetched), vdp::S_OK);
	EXPECT_EQ(fetched, 2u);
	EXPECT_EQ(out[0].ptd, nullptr);
	ASSERT_NE(out[1].ptd, nullptr);
	EXPECT_EQ(out[1].ptd->tdSize, 24u);
	EXPECT_EQ(reinterpret_cast<const uint8_t*>(out[1].ptd)[23], 23);
	vdp::FORMATETC again;
	vdp::IEnumFORMATETC* clone = nullptr;
	ASSERT_EQ(enumerator->Clone(&clone), vdp::S_OK);
	ASSERT_EQ(clone->Next(1, &again, nullptr), vdp::S_OK);
	EXPECT_EQ(again.cfFormat, 0xC010u);
	EXPECT_EQ(clone->Next(1, &again, &fetched), vdp::S_FALSE);
	EXPECT_EQ(fetched, 0u);
	ASSERT_EQ(clone->Reset(), vdp::S_OK);
	ASSERT_EQ(clone->Next(1, &again, nullptr), vdp::S_OK);
	EXPECT_EQ(again.cfFormat, vdp::CF_TEXT);
	EXPECT_EQ(clone->Release(), 0u);

	// A second copy of the device is a block of its own.
	ASSERT_EQ(enumerator->Reset(), vdp::S_OK);
	ASSERT_EQ(enumerator->Skip(1), vdp::S_OK);
	ASSERT_EQ(enumerator->Next(1, &again, nullptr), vdp::S_OK);
	ASSERT_NE(again.ptd, nullptr);
	EXPECT_NE(again.ptd, out[1].ptd);
	vdp::CoTaskMemFree(again.ptd);
	vdp::CoTaskMemFree(out[1].ptd);

	EXPECT_EQ(enumerator->Skip(1), vdp::S_OK);
	EXPECT_EQ(enumerator->Skip(1), vdp::S_FALSE);
	EXPECT_EQ(enumerator->Skip(0xFFFFFFFFu), vdp::S_FALSE);
	EXPECT_EQ(enumerator->Next(1, &again, &fetched), vdp::S_FALSE);
	EXPECT_EQ(enumerator->Next(1, nullptr, &fetched), vdp::E_INVALIDARG);

	void* object = nullptr;
	EXPECT_EQ(
	    enumerator->QueryInterface(vdp::InterfaceId::kDataObject, &object), vdp::E_NOINTERFACE);
	ASSERT_EQ(enumerator->QueryInterface(vdp::InterfaceId::kEnumFormatEtc, &object), vdp::S_OK);
	EXPECT_EQ(object, enumerator);
	EXPECT_EQ(enumerator->Release(), 1u);
	EXPECT_EQ(enumerator->Release(), 0u);
}

// #pragma mark - Registered clipboard types

TEST(RegisterClipboardTypeTest, StoresTheFormatNumberInANumber)
{
	VD_Number number;
	ASSERT_TRUE(RegisterClipboardType("VD_ImageTextListDragDataType", &number));
	EXPECT_EQ(number.Type(), VD_Number::kUInt32);
	EXPECT_GE(number.AsUInt(), 0xC000u);
	VD_Number again;
	ASSERT_TRUE(RegisterClipboardType("VD_ImageTextListDragDataType", &again));
	EXPECT_EQ(again.AsUInt(), number.AsUInt());
	VD_Number other;
	ASSERT_TRUE(RegisterClipboardType("VD_OtherDragDataType", &other));
	EXPECT_NE(other.AsUInt(), number.AsUInt());

	VD_String notANumber("x");
	EXPECT_FALSE(RegisterClipboardType("VD_OtherDragDataType", &notANumber));
	EXPECT_FALSE(RegisterClipboardType(nullptr, &number));
	EXPECT_FALSE(RegisterClipboardType("VD_OtherDragDataType", nullptr));
	EXPECT_FALSE(RegisterClipboardType("", &number));
}

// #pragma mark - Drag items

TEST(DragInfoTest, ItemsAnswerByTheirSort)
{
	DragInfo texts(DragInfo::kText);
	EXPECT_FALSE(texts.HasData());
	texts.AddText("one");
	texts.AddText(nullptr);
	EXPECT_TRUE(texts.HasData());
	ASSERT_EQ(texts.CountItems(), 2);
	EXPECT_STREQ(texts.TextAt(0)->Buffer(), "one");
	EXPECT_STREQ(texts.TextAt(1)->Buffer(), "");
	EXPECT_EQ(texts.LengthAt(0), 4u);
	EXPECT_STREQ(static_cast<const char*>(texts.DataAt(0)), "one");
	EXPECT_EQ(texts.TextAt(2), nullptr);
	EXPECT_EQ(texts.TextAt(-1), nullptr);
	EXPECT_EQ(texts.DataAt(5), nullptr);
	EXPECT_EQ(texts.LengthAt(5), 0u);
	EXPECT_EQ(texts.ImageAt(0), nullptr);

	DragInfo bytes(DragInfo::kRegisteredFormat);
	const uint8_t raw[] = {9, 8, 7};
	bytes.AddBytes(raw, sizeof raw);
	EXPECT_EQ(bytes.TextAt(0), nullptr);
	EXPECT_EQ(bytes.LengthAt(0), 3u);
	EXPECT_EQ(0, std::memcmp(bytes.DataAt(0), raw, 3));
	bytes.SetImage(nullptr);
	EXPECT_EQ(bytes.CountItems(), 1);
}
