#include "vd_platform/ole/vdp_dragdrop.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/skip_missing.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/ole/vdp_com.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_fakenativewindow.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_platform/window/vdp_windowsystemsdl.h"

namespace {

using Log = std::vector<std::string>;

Log sLog;

// Reference counts that only count; the objects live in the test.
template <class Interface> class Counted : public Interface {
public:
	~Counted() override = default;

	vdp::HRESULT QueryInterface(vdp::InterfaceId, void** object) override
	{
		this->AddRef();
		*object = static_cast<vdp::IUnknown*>(this);
		return vdp::S_OK;
	}
	uint32_t AddRef() override { return ++references; }
	uint32_t Release() override { return --references; }

	uint32_t references = 1;
};

class Data : public Counted<vdp::IDataObject> {
public:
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
	vdp::HRESULT EnumFormatEtc(uint32_t, vdp::IEnumFORMATETC**) override { return vdp::E_NOTIMPL; }
	vdp::HRESULT DAdvise(const vdp::FORMATETC*, uint32_t, vdp::IAdviseSink*, uint32_t*) override
	{
		return vdp::OLE_E_ADVISENOTSUPPORTED;
	}
	vdp::HRESULT DUnadvise(uint32_t) override { return vdp::OLE_E_ADVISENOTSUPPORTED; }
	vdp::HRESULT EnumDAdvise(vdp::IEnumSTATDATA**) override
	{
		return vdp::OLE_E_ADVISENOTSUPPORTED;
	}
};

// The usual source: Escape cancels, the left button goes on, anything else drops.
class Source : public Counted<vdp::IDropSource> {
public:
	vdp::HRESULT QueryContinueDrag(bool escape, uint32_t keyState) override
	{
		if (escape)
			return vdp::DRAGDROP_S_CANCEL;
		return (keyState & vdp::MK_LBUTTON) != 0 ? vdp::S_OK : vdp::DRAGDROP_S_DROP;
	}
	vdp::HRESULT GiveFeedback(uint32_t) override { return vdp::DRAGDROP_S_USEDEFAULTCURSORS; }
};

// Logs each call with its screen point and answers a fixed effect.
class Target : public Counted<vdp::IDropTarget> {
public:
	Target(const char* name, uint32_t effect)
	    : fName(name)
	    , fEffect(effect)
	{
	}

	vdp::HRESULT DragEnter(
	    vdp::IDataObject*, uint32_t, int32_t x, int32_t y, uint32_t* effect) override
	{
		_Log("enter", x, y, *effect);
		*effect = fEffect;
		return vdp::S_OK;
	}
	vdp::HRESULT DragOver(uint32_t, int32_t x, int32_t y, uint32_t* effect) override
	{
		_Log("over", x, y, *effect);
		*effect = fEffect;
		return vdp::S_OK;
	}
	vdp::HRESULT DragLeave() override
	{
		sLog.push_back("leave " + fName);
		return vdp::S_OK;
	}
	vdp::HRESULT Drop(vdp::IDataObject*, uint32_t, int32_t x, int32_t y, uint32_t* effect) override
	{
		_Log("drop", x, y, *effect);
		*effect = fEffect;
		return vdp::S_OK;
	}

private:
	void _Log(const char* what, int32_t x, int32_t y, uint32_t effect)
	{
		std::ostringstream line;
		line << what << " " << fName << " " << x << "," << y << " " << effect;
		sLog.push_back(line.str());
	}

	std::string fName;
	uint32_t fEffect;
};

// Registers the target for the window and revokes it before the target goes.
class Registered {
public:
	Registered(vdp::NativeWindow* window, vdp::IDropTarget* target)
	    : fWindow(window)
	{
		EXPECT_EQ(vdp::RegisterDragDrop(window, target), vdp::S_OK);
	}
	~Registered() { (void)vdp::RevokeDragDrop(fWindow); }
	Registered(const Registered&) = delete;
	Registered& operator=(const Registered&) = delete;

private:
	vdp::NativeWindow* fWindow;
};

// A window procedure that hands input to a running drag first, as the framework's does.
intptr_t Procedure(vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (vdp::DragDropTakesInput(window, message, wParam, lParam))
		return 0;
	if (message == vdp::kWmLButtonUp)
		sLog.push_back("release reached the window");
	return vdp::NativeWindow::DefaultProcedure(window, message, wParam, lParam);
}

// What the drag started from the first move answered.
struct Outcome {
	vdp::HRESULT result = 0;
	uint32_t effect = 99;
	bool ran = false;
};

Outcome sOutcome;
Data* sData = nullptr;
Source* sSource = nullptr;
uint32_t sAllowed = 0;
const vdp::DragImage* sImage = nullptr;

intptr_t StartingProcedure(
    vdp::NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (message == vdp::kWmMouseMove && !sOutcome.ran && !vdp::IsDragRunning()) {
		sOutcome.ran = true;
		const int32_t x = int16_t(uint16_t(lParam & 0xFFFF));
		const int32_t y = int16_t(uint16_t((lParam >> 16) & 0xFFFF));
		sOutcome.result
		    = vdp::DoDragDrop(sData, sSource, sAllowed, &sOutcome.effect, window, x, y, sImage);
		return 0;
	}
	return Procedure(window, message, wParam, lParam);
}

class DragDropTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sLog.clear();
		sOutcome = Outcome();
		sData = &fData;
		sSource = &fSource;
		sAllowed = vdp::DROPEFFECT_COPY | vdp::DROPEFFECT_MOVE;
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		// A at screen (0, 0) and B at (300, 0), both 100 x 100 and shown.
		fA = Make(0, &StartingProcedure);
		fB = Make(300, &Procedure);
	}

	void TearDown() override
	{
		for (vdp::NativeWindow* window : vdp::NativeWindow::LiveWindows())
			vdp::NativeWindow::Destroy(window);
		Drain();
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::Keyboard::ReleaseAll();
		vdp::Mouse::ReleaseAll();
		sData = nullptr;
		sSource = nullptr;
		sImage = nullptr;
	}

	vdp::NativeWindow* Make(int32_t x, vdp::WindowProcedure procedure)
	{
		vdp::WindowParams params;
		params.title = "drag";
		params.x = x;
		params.y = 0;
		params.width = 100;
		params.height = 100;
		params.procedure = procedure;
		vdp::NativeWindow* window = vdp::NativeWindow::Create(params);
		window->Show(false);
		return window;
	}

	void Drain()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	vdp::NativeWindow* fA = nullptr;
	vdp::NativeWindow* fB = nullptr;
	Data fData;
	Source fSource;
};

} // namespace

TEST_F(DragDropTest, RegistrationHoldsOneReferencePerWindow)
{
	Target target("B", vdp::DROPEFFECT_COPY);
	EXPECT_EQ(vdp::RegisterDragDrop(fB, nullptr), vdp::E_INVALIDARG);
	EXPECT_EQ(vdp::RegisterDragDrop(nullptr, &target), vdp::DRAGDROP_E_INVALIDHWND);
	ASSERT_EQ(vdp::RegisterDragDrop(fB, &target), vdp::S_OK);
	EXPECT_EQ(target.references, 2u);
	EXPECT_EQ(vdp::RegisterDragDrop(fB, &target), vdp::DRAGDROP_E_ALREADYREGISTERED);
	EXPECT_EQ(vdp::RegisteredDropTarget(fB), &target);
	EXPECT_EQ(vdp::RegisteredDropTarget(fA), nullptr);
	ASSERT_EQ(vdp::RevokeDragDrop(fB), vdp::S_OK);
	EXPECT_EQ(target.references, 1u);
	EXPECT_EQ(vdp::RevokeDragDrop(fB), vdp::DRAGDROP_E_NOTREGISTERED);
	EXPECT_EQ(vdp::RegisteredDropTarget(fB), nullptr);
}

TEST_F(DragDropTest, AWindowThatGoesTakesItsRegistrationWithIt)
{
	Target gone("gone", vdp::DROPEFFECT_COPY);
	ASSERT_EQ(vdp::RegisterDragDrop(fB, &gone), vdp::S_OK);
	vdp::NativeWindow::Destroy(fB);
	Drain();
	EXPECT_EQ(gone.references, 1u);
	EXPECT_EQ(vdp::RegisteredDropTarget(fB), nullptr);
	EXPECT_EQ(vdp::RevokeDragDrop(fB), vdp::DRAGDROP_E_NOTREGISTERED);
}

TEST_F(DragDropTest, ADragEntersTheTargetUnderThePointerAndDrops)
{
	Target target("B", vdp::DROPEFFECT_MOVE);
	Registered registered(fB, &target);
	fFake->InjectMouseDown(fA, 1, 10, 10);
	fFake->InjectMouseMove(fA, 12, 10);
	fFake->InjectMouseMove(fB, 20, 30);
	fFake->InjectMouseMove(fB, 25, 35);
	fFake->InjectMouseUp(fB, 1, 25, 35);
	Drain();
	ASSERT_TRUE(sOutcome.ran);
	EXPECT_EQ(sOutcome.result, vdp::DRAGDROP_S_DROP);
	EXPECT_EQ(sOutcome.effect, vdp::DROPEFFECT_MOVE);
	EXPECT_EQ(sLog, (Log {"enter B 320,30 3", "over B 325,35 3", "drop B 325,35 3"}));
	EXPECT_FALSE(vdp::IsDragRunning());
	// The drag let go of everything it held.
	EXPECT_EQ(target.references, 2u);
	EXPECT_EQ(fData.references, 1u);
	EXPECT_EQ(fSource.references, 1u);
}

TEST_F(DragDropTest, MovingAwayLeavesTheTarget)
{
	Target target("B", vdp::DROPEFFECT_COPY);
	Registered registered(fB, &target);
	fFake->InjectMouseDown(fA, 1, 10, 10);
	fFake->InjectMouseMove(fA, 12, 10);
	fFake->InjectMouseMove(fB, 20, 30);
	fFake->InjectMouseMove(fA, 50, 50);
	fFake->InjectMouseUp(fA, 1, 50, 50);
	Drain();
	EXPECT_EQ(sOutcome.result, vdp::DRAGDROP_S_CANCEL);
	EXPECT_EQ(sOutcome.effect, vdp::DROPEFFECT_NONE);
	EXPECT_EQ(sLog, (Log {"enter B 320,30 3", "leave B"}));
}

TEST_F(DragDropTest, EscapeCancelsAndLeavesTheTarget)
{
	Target target("B", vdp::DROPEFFECT_COPY);
	Registered registered(fB, &target);
	fFake->InjectMouseDown(fA, 1, 10, 10);
	fFake->InjectMouseMove(fA, 12, 10);
	fFake->InjectMouseMove(fB, 20, 30);
	fFake->InjectKeyDown(fB, vdp::kVkEscape);
	fFake->InjectMouseUp(fB, 1, 20, 30);
	Drain();
	EXPECT_EQ(sOutcome.result, vdp::DRAGDROP_S_CANCEL);
	EXPECT_EQ(sOutcome.effect, vdp::DROPEFFECT_NONE);
	// The release after the drag is the window's again.
	EXPECT_EQ(sLog, (Log {"enter B 320,30 3", "leave B", "release reached the window"}));
}

TEST_F(DragDropTest, ATargetEffectOutsideTheAllowedOnesDropsNothing)
{
	Target target("B", vdp::DROPEFFECT_LINK);
	Registered registered(fB, &target);
	fFake->InjectMouseDown(fA, 1, 10, 10);
	fFake->InjectMouseMove(fA, 12, 10);
	fFake->InjectMouseMove(fB, 20, 30);
	fFake->InjectMouseUp(fB, 1, 20, 30);
	Drain();
	EXPECT_EQ(sOutcome.result, vdp::DRAGDROP_S_CANCEL);
	EXPECT_EQ(sLog, (Log {"enter B 320,30 3", "leave B"}));
}

TEST_F(DragDropTest, ADragNotHeldByTheLeftButtonDropsWhereItStarts)
{
	Target target("A", vdp::DROPEFFECT_COPY);
	Registered registered(fA, &target);
	fFake->InjectMouseDown(fA, 2, 10, 10);
	fFake->InjectMouseMove(fA, 12, 10);
	Drain();
	EXPECT_EQ(sOutcome.result, vdp::DRAGDROP_S_DROP);
	EXPECT_EQ(sOutcome.effect, vdp::DROPEFFECT_COPY);
	EXPECT_EQ(sLog, (Log {"enter A 12,10 3", "drop A 12,10 3"}));
}

TEST_F(DragDropTest, BadArgumentsAndASecondDragAreRefused)
{
	uint32_t effect = 0;
	EXPECT_EQ(vdp::DoDragDrop(nullptr, &fSource, 1, &effect, fA, 0, 0), vdp::E_INVALIDARG);
	EXPECT_EQ(vdp::DoDragDrop(&fData, nullptr, 1, &effect, fA, 0, 0), vdp::E_INVALIDARG);
	EXPECT_EQ(vdp::DoDragDrop(&fData, &fSource, 1, nullptr, fA, 0, 0), vdp::E_INVALIDARG);
	EXPECT_FALSE(vdp::DragDropTakesInput(fA, vdp::kWmMouseMove, 0, 0));

	// A second drag from inside the first.
	class Nested : public Source {
	public:
		vdp::HRESULT QueryContinueDrag(bool escape, uint32_t keyState) override
		{
			uint32_t inner = 0;
			Data data;
			Source source;
			answer = vdp::DoDragDrop(&data, &source, 1, &inner, nullptr, 0, 0);
			return Source::QueryContinueDrag(escape, keyState);
		}
		vdp::HRESULT answer = 0;
	} nested;
	sSource = &nested;
	fFake->InjectMouseMove(fA, 12, 10);
	Drain();
	EXPECT_EQ(nested.answer, vdp::E_UNEXPECTED);
	EXPECT_EQ(sOutcome.result, vdp::DRAGDROP_S_CANCEL);
}

TEST_F(DragDropTest, TheCursorPositionIsTheDragsWhileItRuns)
{
	fFake->SetCursorPosition(7, 8);
	int32_t x = 0;
	int32_t y = 0;
	ASSERT_TRUE(vdp::DragCursorPosition(x, y));
	EXPECT_EQ(x, 7);
	EXPECT_EQ(y, 8);

	class Probe : public Target {
	public:
		Probe()
		    : Target("B", vdp::DROPEFFECT_COPY)
		{
		}
		vdp::HRESULT DragOver(uint32_t keyState, int32_t x, int32_t y, uint32_t* effect) override
		{
			(void)vdp::DragCursorPosition(seenX, seenY);
			return Target::DragOver(keyState, x, y, effect);
		}
		int32_t seenX = 0;
		int32_t seenY = 0;
	} probe;
	Registered registered(fB, &probe);
	fFake->InjectMouseDown(fA, 1, 10, 10);
	fFake->InjectMouseMove(fA, 12, 10);
	fFake->InjectMouseMove(fB, 20, 30);
	fFake->InjectMouseMove(fB, 40, 45);
	fFake->InjectMouseUp(fB, 1, 40, 45);
	Drain();
	EXPECT_EQ(probe.seenX, 340);
	EXPECT_EQ(probe.seenY, 45);
}

// The drag image follows the pointer at its offset over the window that holds the pointer, on
// top of what the window shows, and is gone from every window when the drag ends: after a drop
// and after a cancel.
TEST_F(DragDropTest, TheDragImageFollowsThePointerAcrossWindowsUntilTheEnd)
{
	vdp::DragImage image;
	image.width = 2;
	image.height = 1;
	image.offsetX = 16;
	image.offsetY = 2;
	image.pixels = {0xFFFF0000u, 0xFFFF0000u};
	sImage = &image;

	// Where the image was each time the source was asked for feedback, after each step.
	class Watcher : public Source {
	public:
		vdp::HRESULT GiveFeedback(uint32_t effect) override
		{
			std::ostringstream line;
			for (vdp::NativeWindow* window : {a, b}) {
				const vdp::SurfaceRect r = window->OverlayRect();
				if (!r.IsEmpty())
					line << (window == a ? "A " : "B ") << r.left << "," << r.top << " ";
				const auto* fake = static_cast<const vdp::FakeNativeWindow*>(window);
				if (!r.IsEmpty() && fake->PresentedPixel(r.left, r.top) == 0xFFFF0000u)
					line << "shown ";
			}
			seen.push_back(line.str());
			return Source::GiveFeedback(effect);
		}
		vdp::NativeWindow* a = nullptr;
		vdp::NativeWindow* b = nullptr;
		Log seen;
	} watcher;
	watcher.a = fA;
	watcher.b = fB;
	sSource = &watcher;
	Target target("B", vdp::DROPEFFECT_MOVE);
	Registered registered(fB, &target);
	fFake->InjectMouseDown(fA, 1, 10, 10);
	fFake->InjectMouseMove(fA, 12, 10);
	fFake->InjectMouseMove(fA, 30, 40);
	fFake->InjectMouseMove(fB, 20, 30);
	fFake->InjectMouseUp(fB, 1, 20, 30);
	Drain();
	EXPECT_EQ(sOutcome.result, vdp::DRAGDROP_S_DROP);
	EXPECT_EQ(watcher.seen, (Log {"A 28,12 shown ", "A 46,42 shown ", "B 36,32 shown "}));
	EXPECT_FALSE(fA->HasOverlay());
	EXPECT_FALSE(fB->HasOverlay());
	EXPECT_EQ(static_cast<vdp::FakeNativeWindow*>(fB)->PresentedPixel(36, 32), 0xFF000000u);

	// A cancelled drag takes its image away too.
	sOutcome = Outcome();
	watcher.seen.clear();
	fFake->InjectMouseDown(fA, 1, 10, 10);
	fFake->InjectMouseMove(fA, 12, 10);
	fFake->InjectKeyDown(fA, vdp::kVkEscape);
	fFake->InjectMouseUp(fA, 1, 12, 10);
	Drain();
	EXPECT_EQ(sOutcome.result, vdp::DRAGDROP_S_CANCEL);
	EXPECT_EQ(watcher.seen, (Log {"A 28,12 shown "}));
	EXPECT_FALSE(fA->HasOverlay());
	EXPECT_EQ(static_cast<vdp::FakeNativeWindow*>(fA)->PresentedPixel(28, 12), 0xFF000000u);
}

// #pragma mark - Memory

TEST(ComMemoryTest, GlobalBlocksKnowTheirSize)
{
	vdp::HGLOBAL zeroed = vdp::GlobalAlloc(vdp::GMEM_MOVEABLE | vdp::GMEM_ZEROINIT, 64);
	ASSERT_NE(zeroed, nullptr);
	EXPECT_EQ(vdp::GlobalSize(zeroed), 64u);
	const auto* bytes = static_cast<const uint8_t*>(vdp::GlobalLock(zeroed));
	for (size_t i = 0; i < 64; i++)
		EXPECT_EQ(bytes[i], 0) << i;
	EXPECT_TRUE(vdp::GlobalUnlock(zeroed));
	EXPECT_EQ(vdp::GlobalFree(zeroed), nullptr);

	EXPECT_EQ(vdp::GlobalAlloc(vdp::GMEM_FIXED, SIZE_MAX), nullptr);
	EXPECT_EQ(vdp::GlobalLock(nullptr), nullptr);
	EXPECT_FALSE(vdp::GlobalUnlock(nullptr));
	EXPECT_EQ(vdp::GlobalSize(nullptr), 0u);
	EXPECT_EQ(vdp::GlobalFree(nullptr), nullptr);
	vdp::HGLOBAL empty = vdp::GlobalAlloc(vdp::GMEM_FIXED, 0);
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(vdp::GlobalSize(empty), 0u);
	vdp::GlobalFree(empty);
}

TEST(ComMemoryTest, ReleasingAMediumFreesItsDataOrReleasesItsOwner)
{
	Counted<vdp::IUnknown> owner;
	vdp::STGMEDIUM owned;
	owned.tymed = vdp::TYMED_HGLOBAL;
	vdp::HGLOBAL block = vdp::GlobalAlloc(vdp::GMEM_FIXED, 4);
	owned.hGlobal = block;
	owned.pUnkForRelease = &owner;
	owner.AddRef();
	vdp::ReleaseStgMedium(&owned);
	EXPECT_EQ(owner.references, 1u);
	EXPECT_EQ(owned.tymed, vdp::TYMED_NULL);
	EXPECT_EQ(owned.hGlobal, nullptr);
	EXPECT_EQ(owned.pUnkForRelease, nullptr);
	// The owner's block is still there to free.
	EXPECT_EQ(vdp::GlobalSize(block), 4u);
	vdp::GlobalFree(block);

	Counted<vdp::IUnknown> stream;
	vdp::STGMEDIUM streamed;
	streamed.tymed = vdp::TYMED_ISTREAM;
	streamed.pstm = &stream;
	stream.AddRef();
	vdp::ReleaseStgMedium(&streamed);
	EXPECT_EQ(stream.references, 1u);

	vdp::STGMEDIUM file;
	file.tymed = vdp::TYMED_FILE;
	file.lpszFileName = static_cast<char16_t*>(vdp::CoTaskMemAlloc(8));
	vdp::ReleaseStgMedium(&file);
	EXPECT_EQ(file.lpszFileName, nullptr);

	vdp::STGMEDIUM plain;
	plain.tymed = vdp::TYMED_HGLOBAL;
	plain.hGlobal = vdp::GlobalAlloc(vdp::GMEM_FIXED, 16);
	vdp::ReleaseStgMedium(&plain);
	EXPECT_EQ(plain.hGlobal, nullptr);
	vdp::ReleaseStgMedium(nullptr);
}

// #pragma mark - Drops from other programs

namespace {

// Reads the one format the dropped data offers.
class ReadingTarget : public Target {
public:
	ReadingTarget(const char* name, uint32_t effect)
	    : Target(name, effect)
	{
	}

	vdp::HRESULT Drop(
	    vdp::IDataObject* data, uint32_t keyState, int32_t x, int32_t y, uint32_t* effect) override
	{
		vdp::IEnumFORMATETC* formats = nullptr;
		if (vdp::Succeeded(data->EnumFormatEtc(vdp::DATADIR_GET, &formats))) {
			vdp::FORMATETC format;
			uint32_t fetched = 0;
			while (formats->Next(1, &format, &fetched) == vdp::S_OK) {
				vdp::STGMEDIUM medium;
				if (vdp::Succeeded(data->GetData(&format, &medium))) {
					const auto* bytes
					    = static_cast<const uint8_t*>(vdp::GlobalLock(medium.hGlobal));
					blocks.emplace_back(bytes, bytes + vdp::GlobalSize(medium.hGlobal));
					vdp::ReleaseStgMedium(&medium);
				}
				formatNumbers.push_back(format.cfFormat);
			}
			formats->Release();
		}
		return Target::Drop(data, keyState, x, y, effect);
	}

	std::vector<uint32_t> formatNumbers;
	std::vector<std::vector<uint8_t>> blocks;
};

std::u16string Wide(const std::vector<uint8_t>& bytes, size_t offset)
{
	return std::u16string(
	    reinterpret_cast<const char16_t*>(bytes.data() + offset), (bytes.size() - offset) / 2);
}

} // namespace

TEST_F(DragDropTest, FilesFromAnotherProgramDropOnTheTarget)
{
	ReadingTarget target("B", vdp::DROPEFFECT_COPY);
	Registered registered(fB, &target);
	fFake->InjectFileDrop(fB, {"/home/u/a.png", "/home/u/b c.png"}, 20, 30);
	Drain();
	EXPECT_EQ(sLog, (Log {"enter B 320,30 7", "drop B 320,30 7"}));
	ASSERT_EQ(target.formatNumbers, std::vector<uint32_t> {vdp::CF_HDROP});
	ASSERT_EQ(target.blocks.size(), 1u);
	EXPECT_EQ(
	    Wide(target.blocks[0], 20), std::u16string(u"/home/u/a.png\0/home/u/b c.png\0\0", 31));
	EXPECT_EQ(target.references, 2u);
}

TEST_F(DragDropTest, AnOutsideDropNoTargetWantsIsLeft)
{
	ReadingTarget refuses("B", vdp::DROPEFFECT_NONE);
	Registered registered(fB, &refuses);
	fFake->InjectTextDrop(fB, "dropped", 5, 6);
	// A window without a target gets nothing.
	fFake->InjectTextDrop(fA, "dropped", 5, 6);
	Drain();
	EXPECT_EQ(sLog, (Log {"enter B 305,6 7", "leave B"}));
	EXPECT_TRUE(refuses.blocks.empty());
}

TEST_F(DragDropTest, DroppedTextArrivesAsUnicodeText)
{
	ReadingTarget target("B", vdp::DROPEFFECT_COPY);
	Registered registered(fB, &target);
	fFake->InjectTextDrop(fB, "h\xC3\xA9llo \xF0\x9F\x98\x80", 5, 6);
	Drain();
	ASSERT_EQ(target.formatNumbers, std::vector<uint32_t> {vdp::CF_UNICODETEXT});
	ASSERT_EQ(target.blocks.size(), 1u);
	EXPECT_EQ(Wide(target.blocks[0], 0), std::u16string(u"h\u00e9llo \U0001F600\0", 9));
}

TEST(OutsideDropBlockTest, BadOrEmptyPathsAreLeftOutAndTextIsCut)
{
	const std::vector<uint8_t> files
	    = vdp::FileDropBlock({"", "/ok", "/bad\xFF", "/also\xED\xA0\x80"}, -3, 4);
	ASSERT_GE(files.size(), 20u);
	int32_t header[5];
	std::memcpy(header, files.data(), sizeof header);
	EXPECT_EQ(header[0], 20);
	EXPECT_EQ(header[1], -3);
	EXPECT_EQ(header[2], 4);
	EXPECT_EQ(header[3], 0);
	EXPECT_EQ(header[4], 1);
	EXPECT_EQ(Wide(files, 20), std::u16string(u"/ok\0\0", 5));

	EXPECT_EQ(Wide(vdp::FileDropBlock({}, 0, 0), 20), std::u16string(u"\0", 1));
	EXPECT_EQ(Wide(vdp::UnicodeTextBlock("ab\xC3"
	                                     "cd"),
	              0),
	    std::u16string(u"ab\0", 3));
	EXPECT_EQ(Wide(vdp::UnicodeTextBlock(nullptr), 0), std::u16string(u"\0", 1));
}

// The SDL back end: the events of a drop from another program reach the window's target. The
// dummy driver needs no display.
TEST(SdlOutsideDropTest, DroppedFilesAndTextReachTheTarget)
{
	ScopedEnvironment driver("SDL_VIDEODRIVER", "dummy");
	auto sdl = std::make_unique<vdp::SdlWindowSystem>();
	vdp::SdlWindowSystem* system = sdl.get();
	ASSERT_TRUE(vdp::WindowSystem::Install(std::move(sdl)));
	sLog.clear();
	vdp::WindowParams params;
	params.title = "drop";
	params.x = 0;
	params.y = 0;
	params.width = 100;
	params.height = 100;
	params.procedure = &Procedure;
	vdp::NativeWindow* window = vdp::NativeWindow::Create(params);
	ASSERT_NE(window, nullptr);
	{
		ReadingTarget target("W", vdp::DROPEFFECT_COPY);
		Registered registered(window, &target);
		ASSERT_TRUE(system->PushOutsideDrop(window, {"/tmp/one.png", "/tmp/two.png"}, false));
		ASSERT_TRUE(system->PushOutsideDrop(window, {"some text"}, true));
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		ASSERT_EQ(
		    target.formatNumbers, (std::vector<uint32_t> {vdp::CF_HDROP, vdp::CF_UNICODETEXT}));
		EXPECT_EQ(
		    Wide(target.blocks[0], 20), std::u16string(u"/tmp/one.png\0/tmp/two.png\0\0", 27));
		EXPECT_EQ(Wide(target.blocks[1], 0), std::u16string(u"some text\0", 10));
	}
	vdp::NativeWindow::Destroy(window);
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	ASSERT_TRUE(vdp::WindowSystem::Install(nullptr));
}

// #pragma mark - Drags from other programs on their way

namespace {

// Notes, on entering, the formats the drag offers and whether its data can be read yet.
class PeekingTarget : public Target {
public:
	PeekingTarget(const char* name, uint32_t effect)
	    : Target(name, effect)
	{
	}

	vdp::HRESULT DragEnter(vdp::IDataObject* data, uint32_t keyState, int32_t x, int32_t y,
	    uint32_t* effect) override
	{
		vdp::IEnumFORMATETC* formats = nullptr;
		if (vdp::Succeeded(data->EnumFormatEtc(vdp::DATADIR_GET, &formats))) {
			vdp::FORMATETC format;
			uint32_t fetched = 0;
			while (formats->Next(1, &format, &fetched) == vdp::S_OK) {
				formatNumbers.push_back(format.cfFormat);
				vdp::STGMEDIUM medium;
				if (vdp::Succeeded(data->GetData(&format, &medium))) {
					readable = true;
					vdp::ReleaseStgMedium(&medium);
				}
			}
			formats->Release();
		}
		return Target::DragEnter(data, keyState, x, y, effect);
	}

	std::vector<uint32_t> formatNumbers;
	bool readable = false;
};

} // namespace

TEST_F(DragDropTest, AnOutsideDragEntersMovesAndLeavesWithoutData)
{
	PeekingTarget target("B", vdp::DROPEFFECT_LINK);
	Registered registered(fB, &target);
	// A window without a target is not entered.
	EXPECT_FALSE(vdp::OutsideDragEnter(fA, vdp::CF_HDROP, 1, 2));
	EXPECT_EQ(vdp::OutsideDragWindow(), nullptr);

	EXPECT_TRUE(vdp::OutsideDragEnter(fB, vdp::CF_HDROP, 20, 30));
	EXPECT_EQ(vdp::OutsideDragWindow(), fB);
	vdp::OutsideDragMove(25, 35);
	vdp::OutsideDragLeave();
	EXPECT_EQ(vdp::OutsideDragWindow(), nullptr);
	// A second leave, or a move with no drag, reaches nobody.
	vdp::OutsideDragLeave();
	vdp::OutsideDragMove(1, 1);
	EXPECT_EQ(sLog, (Log {"enter B 320,30 7", "over B 325,35 7", "leave B"}));
	EXPECT_EQ(target.formatNumbers, std::vector<uint32_t> {vdp::CF_HDROP});
	EXPECT_FALSE(target.readable);
	// Every reference taken for the drag was given back.
	EXPECT_EQ(target.references, 2u);
}

TEST_F(DragDropTest, AnOutsideDragOverAWindowThatGoesEndsSilently)
{
	auto* target = new PeekingTarget("B", vdp::DROPEFFECT_COPY);
	ASSERT_EQ(vdp::RegisterDragDrop(fB, target), vdp::S_OK);
	ASSERT_TRUE(vdp::OutsideDragEnter(fB, vdp::CF_UNICODETEXT, 5, 5));
	vdp::NativeWindow::Destroy(fB);
	fB = nullptr;
	Drain();
	vdp::OutsideDragMove(6, 6);
	vdp::OutsideDragLeave();
	EXPECT_EQ(sLog, (Log {"enter B 305,5 7"}));
	EXPECT_EQ(vdp::OutsideDragWindow(), nullptr);
	EXPECT_EQ(target->references, 1u);
	delete target;
}

namespace {

// The top-level X window with the title given, or 0.
::Window DragDropXWindowTitled(Display* display, const char* title)
{
	::Window root = 0;
	::Window parent = 0;
	::Window* children = nullptr;
	unsigned int count = 0;
	::Window found = 0;
	if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
		return 0;
	for (unsigned int i = 0; i < count && found == 0; i++) {
		char* name = nullptr;
		if (XFetchName(display, children[i], &name) != 0 && name != nullptr) {
			if (std::strcmp(name, title) == 0)
				found = children[i];
			XFree(name);
		}
	}
	if (children != nullptr)
		XFree(children);
	return found;
}

void DragDropSendXdnd(Display* display, ::Window target, const char* type, long l1, long l2,
    long l3 = 0, long l4 = 0, long l0 = 0)
{
	XEvent event {};
	event.xclient.type = ClientMessage;
	event.xclient.display = display;
	event.xclient.window = target;
	event.xclient.message_type = XInternAtom(display, type, False);
	event.xclient.format = 32;
	event.xclient.data.l[0] = l0;
	event.xclient.data.l[1] = l1;
	event.xclient.data.l[2] = l2;
	event.xclient.data.l[3] = l3;
	event.xclient.data.l[4] = l4;
	XSendEvent(display, target, False, NoEventMask, &event);
	XFlush(display);
}

// Pumps until the log holds the count of lines, or a few seconds went.
bool DragDropPumpForLines(size_t lines)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (sLog.size() < lines && std::chrono::steady_clock::now() < deadline) {
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return sLog.size() >= lines;
}

} // namespace

// The SDL back end on a real X display (Xvfb in the tests): another program's drag messages,
// sent as a drag source sends them, enter, move over and leave the window's target. Skipped
// without a display.
TEST(SdlOutsideDragTest, XdndMessagesEnterMoveAndLeaveTheTarget)
{
	const char* name = std::getenv("DISPLAY");
	if (name == nullptr || name[0] == '\0')
		KOVO_SKIP_MISSING() << "no X display";
	ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
	if (!vdp::WindowSystem::Install(std::make_unique<vdp::SdlWindowSystem>()))
		KOVO_SKIP_MISSING() << "SDL's X11 driver does not start";
	sLog.clear();
	vdp::WindowParams params;
	params.title = "kovo xdnd probe";
	params.x = 40;
	params.y = 50;
	params.width = 120;
	params.height = 100;
	params.acceptFiles = true;
	params.procedure = &Procedure;
	vdp::NativeWindow* window = vdp::NativeWindow::Create(params);
	ASSERT_NE(window, nullptr);
	window->Show(false);
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	Display* display = vdp::OpenXDisplay(nullptr);
	ASSERT_NE(display, nullptr);
	const ::Window target = DragDropXWindowTitled(display, params.title);
	ASSERT_NE(target, 0u);
	// The drag's source: a window of its own, which SDL's answers go to.
	const ::Window source
	    = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
	const long uriList = long(XInternAtom(display, "text/uri-list", False));
	const long pngImage = long(XInternAtom(display, "image/png", False));
	const long copy = long(XInternAtom(display, "XdndActionCopy", False));
	const long version = 5L << 24;
	{
		PeekingTarget peeking("W", vdp::DROPEFFECT_LINK);
		Registered registered(window, &peeking);
		const int32_t x = window->X() + 20;
		const int32_t y = window->Y() + 30;
		DragDropSendXdnd(display, target, "XdndEnter", version, uriList, 0, 0, long(source));
		DragDropSendXdnd(display, target, "XdndPosition", 0, (long(x) << 16) | y, CurrentTime,
		    copy, long(source));
		ASSERT_TRUE(DragDropPumpForLines(1));
		EXPECT_EQ(peeking.formatNumbers, std::vector<uint32_t> {vdp::CF_HDROP});
		EXPECT_EQ(vdp::OutsideDragWindow(), window);
		DragDropSendXdnd(display, target, "XdndPosition", 0, (long(x + 5) << 16) | (y + 5),
		    CurrentTime, copy, long(source));
		ASSERT_TRUE(DragDropPumpForLines(2));
		DragDropSendXdnd(display, target, "XdndLeave", 0, 0, 0, 0, long(source));
		ASSERT_TRUE(DragDropPumpForLines(3));
		std::ostringstream enter;
		enter << "enter W " << x << "," << y << " 7";
		std::ostringstream over;
		over << "over W " << x + 5 << "," << y + 5 << " 7";
		EXPECT_EQ(sLog, (Log {enter.str(), over.str(), "leave W"}));
		EXPECT_EQ(vdp::OutsideDragWindow(), nullptr);

		// A drag of something that is neither files nor text enters nothing: the first line
		// after it is the next file drag's.
		sLog.clear();
		DragDropSendXdnd(display, target, "XdndEnter", version, pngImage, 0, 0, long(source));
		DragDropSendXdnd(display, target, "XdndPosition", 0, (long(x) << 16) | y, CurrentTime,
		    copy, long(source));
		DragDropSendXdnd(display, target, "XdndLeave", 0, 0, 0, 0, long(source));
		DragDropSendXdnd(display, target, "XdndEnter", version, uriList, 0, 0, long(source));
		DragDropSendXdnd(display, target, "XdndPosition", 0, (long(x) << 16) | y, CurrentTime,
		    copy, long(source));
		DragDropSendXdnd(display, target, "XdndLeave", 0, 0, 0, 0, long(source));
		ASSERT_TRUE(DragDropPumpForLines(2));
		EXPECT_EQ(sLog, (Log {enter.str(), "leave W"}));
	}
	XDestroyWindow(display, source);
	XCloseDisplay(display);
	vdp::NativeWindow::Destroy(window);
	while (vdp::MessagePump::Shared().PumpOne(false)) { }
	ASSERT_TRUE(vdp::WindowSystem::Install(nullptr));
}
