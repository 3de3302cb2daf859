#include "vd_platform/ole/vdp_dragdrop.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <utf8proc.h>

#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_mouse.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowloop.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystem.h"

namespace vdp {

namespace {

struct Registration {
	NativeWindow* window;
	IDropTarget* target;
};

// In registration order; a window's entry goes with the window (NativeWindow::Destroy).
std::vector<Registration> sTargets;

std::vector<Registration>::iterator FindRegistration(NativeWindow* window)
{
	return std::find_if(sTargets.begin(), sTargets.end(),
	    [window](const Registration& entry) { return entry.window == window; });
}

uint32_t CurrentKeyState()
{
	uint32_t state = uint32_t(Mouse::KeyState());
	if (Keyboard::IsDown(kVkMenu))
		state |= MK_ALT;
	return state;
}

// One drag: the target under the pointer, entered and not yet left, and the effect it last
// answered.
class DragLoop {
public:
	DragLoop(IDataObject* data, IDropSource* source, uint32_t allowed, int32_t x, int32_t y,
	    const DragImage* image)
	    : fData(data)
	    , fSource(source)
	    , fAllowed(allowed)
	    , fX(x)
	    , fY(y)
	{
		if (image != nullptr && image->width > 0 && image->height > 0
		    && image->pixels.size() == size_t(image->width) * size_t(image->height))
			fImage = image;
	}

	// A new pointer position or key state; escape when Escape went down.
	void Step(bool escape)
	{
		if (fDone)
			return;
		const uint32_t keyState = CurrentKeyState();
		const HRESULT answer = fSource->QueryContinueDrag(escape, keyState);
		if (answer == DRAGDROP_S_CANCEL) {
			_Leave();
			_End(DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
			return;
		}
		if (answer != DRAGDROP_S_DROP) {
			_Track(keyState);
			// The target may have closed windows; the image goes where the pointer is now.
			_PlaceImage();
			(void)fSource->GiveFeedback(fEffect);
			return;
		}
		// A release drops on the target already entered; a window not yet entered (a drag
		// that drops at once) is entered first to learn its effect.
		if (_TargetUnderPointer() != fTarget)
			_Track(keyState);
		if (fTarget == nullptr || fEffect == DROPEFFECT_NONE) {
			_Leave();
			_End(DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
			return;
		}
		// The image goes before the target acts on the drop (which may open windows).
		_HideImage();
		IDropTarget* target = fTarget;
		fTarget = nullptr;
		uint32_t effect = fAllowed;
		(void)target->Drop(fData, keyState, fX, fY, &effect);
		target->Release();
		effect &= fAllowed;
		_End(effect != DROPEFFECT_NONE ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL, effect);
	}

	// A quit ended the loop around the drag.
	void Abandon()
	{
		_Leave();
		_End(DRAGDROP_S_CANCEL, DROPEFFECT_NONE);
	}

	void MoveTo(int32_t x, int32_t y)
	{
		fX = x;
		fY = y;
	}

	bool Done() const { return fDone; }
	HRESULT Result() const { return fResult; }
	uint32_t Effect() const { return fFinalEffect; }
	int32_t X() const { return fX; }
	int32_t Y() const { return fY; }

private:
	bool _Holds(const NativeWindow* window) const
	{
		return window->IsVisible() && fX >= window->X() && fX < window->X() + window->Width()
		    && fY >= window->Y() && fY < window->Y() + window->Height();
	}

	// The topmost visible window under the pointer. Without a stacking order the active window
	// counts as the top one, then the newest.
	NativeWindow* _WindowUnderPointer() const
	{
		NativeWindow* found = nullptr;
		for (NativeWindow* window : NativeWindow::LiveWindows()) {
			if (!_Holds(window))
				continue;
			if (window->IsActive())
				return window;
			found = window;
		}
		return found;
	}

	// The window under the pointer decides: its target, or none.
	IDropTarget* _TargetUnderPointer() const
	{
		NativeWindow* window = _WindowUnderPointer();
		return window != nullptr ? RegisteredDropTarget(window) : nullptr;
	}

	// The drag image follows the pointer over the window that holds it.
	void _PlaceImage()
	{
		if (fImage == nullptr)
			return;
		NativeWindow* under = _WindowUnderPointer();
		if (under != fImageWindow)
			_HideImage();
		if (under == nullptr)
			return;
		const int32_t x = fX - under->X() + fImage->offsetX;
		const int32_t y = fY - under->Y() + fImage->offsetY;
		if (under == fImageWindow) {
			under->MoveOverlay(x, y);
			return;
		}
		fImageWindow = under;
		under->SetOverlay(fImage->pixels, fImage->width, fImage->height, x, y);
	}

	void _HideImage()
	{
		if (NativeWindow::IsLive(fImageWindow))
			fImageWindow->ClearOverlay();
		fImageWindow = nullptr;
	}

	void _Track(uint32_t keyState)
	{
		IDropTarget* under = _TargetUnderPointer();
		if (under != fTarget) {
			_Leave();
			if (under == nullptr)
				return;
			under->AddRef();
			fTarget = under;
			uint32_t effect = fAllowed;
			if (!Succeeded(fTarget->DragEnter(fData, keyState, fX, fY, &effect)))
				effect = DROPEFFECT_NONE;
			fEffect = effect & fAllowed;
			return;
		}
		if (fTarget == nullptr)
			return;
		uint32_t effect = fAllowed;
		if (!Succeeded(fTarget->DragOver(keyState, fX, fY, &effect)))
			effect = DROPEFFECT_NONE;
		fEffect = effect & fAllowed;
	}

	void _Leave()
	{
		if (fTarget == nullptr)
			return;
		IDropTarget* target = fTarget;
		fTarget = nullptr;
		fEffect = DROPEFFECT_NONE;
		(void)target->DragLeave();
		target->Release();
	}

	void _End(HRESULT result, uint32_t effect)
	{
		_HideImage();
		fDone = true;
		fResult = result;
		fFinalEffect = effect;
	}

	IDataObject* fData;
	IDropSource* fSource;
	uint32_t fAllowed;
	int32_t fX;
	int32_t fY;
	IDropTarget* fTarget = nullptr;
	uint32_t fEffect = DROPEFFECT_NONE;
	bool fDone = false;
	HRESULT fResult = DRAGDROP_S_CANCEL;
	uint32_t fFinalEffect = DROPEFFECT_NONE;
	// Borrowed for the drag; null without an image.
	const DragImage* fImage = nullptr;
	// The window that shows the image, checked for being live before use.
	NativeWindow* fImageWindow = nullptr;
};

DragLoop* sLoop = nullptr;

// The formats of an outside drop: one.
class OneFormatEnumerator : public ComObject<IEnumFORMATETC, InterfaceId::kEnumFormatEtc> {
public:
	OneFormatEnumerator(const FORMATETC& format, uint32_t index)
	    : fFormat(format)
	    , fIndex(index)
	{
	}

	HRESULT Next(uint32_t count, FORMATETC* formats, uint32_t* fetched) override
	{
		if (count == 0 || formats == nullptr)
			return E_INVALIDARG;
		uint32_t copied = 0;
		if (fIndex == 0) {
			formats[0] = fFormat;
			fIndex = 1;
			copied = 1;
		}
		if (fetched != nullptr)
			*fetched = copied;
		return copied == count ? S_OK : S_FALSE;
	}
	HRESULT Skip(uint32_t count) override
	{
		fIndex = uint32_t(std::min<uint64_t>(uint64_t(fIndex) + count, 2));
		return fIndex > 1 ? S_FALSE : S_OK;
	}
	HRESULT Reset() override
	{
		fIndex = 0;
		return S_OK;
	}
	HRESULT Clone(IEnumFORMATETC** clone) override
	{
		if (clone == nullptr)
			return E_INVALIDARG;
		*clone = new (std::nothrow) OneFormatEnumerator(fFormat, fIndex);
		return *clone != nullptr ? S_OK : E_OUTOFMEMORY;
	}

private:
	~OneFormatEnumerator() override = default;

	FORMATETC fFormat;
	uint32_t fIndex;
};

class OutsideData : public ComObject<IDataObject, InterfaceId::kDataObject> {
public:
	// A pending object stands for a drag still on its way: it names its format, but its data
	// comes only with the drop.
	OutsideData(uint32_t format, const std::vector<uint8_t>& block, bool pending = false)
	    : fBlock(block)
	    , fPending(pending)
	{
		fFormat.cfFormat = format;
		fFormat.dwAspect = DVASPECT_CONTENT;
		fFormat.lindex = -1;
		fFormat.tymed = TYMED_HGLOBAL;
	}

	HRESULT GetData(const FORMATETC* format, STGMEDIUM* medium) override
	{
		if (format == nullptr || medium == nullptr)
			return E_INVALIDARG;
		if (!_Matches(*format))
			return DV_E_FORMATETC;
		if (fPending)
			return E_UNEXPECTED;
		HGLOBAL copy = GlobalAlloc(GMEM_FIXED, fBlock.size());
		if (copy == nullptr)
			return E_OUTOFMEMORY;
		if (!fBlock.empty())
			std::memcpy(GlobalLock(copy), fBlock.data(), fBlock.size());
		(void)GlobalUnlock(copy);
		medium->tymed = TYMED_HGLOBAL;
		medium->hGlobal = copy;
		medium->pUnkForRelease = nullptr;
		return S_OK;
	}
	HRESULT GetDataHere(const FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
	HRESULT QueryGetData(const FORMATETC* format) override
	{
		if (format == nullptr)
			return E_INVALIDARG;
		return _Matches(*format) ? S_OK : DV_E_FORMATETC;
	}
	HRESULT GetCanonicalFormatEtc(const FORMATETC*, FORMATETC* canonical) override
	{
		if (canonical != nullptr)
			canonical->ptd = nullptr;
		return E_NOTIMPL;
	}
	HRESULT SetData(const FORMATETC*, STGMEDIUM*, bool) override { return E_NOTIMPL; }
	HRESULT EnumFormatEtc(uint32_t direction, IEnumFORMATETC** enumerator) override
	{
		if (enumerator == nullptr)
			return E_INVALIDARG;
		if (direction != DATADIR_GET)
			return E_NOTIMPL;
		*enumerator = new (std::nothrow) OneFormatEnumerator(fFormat, 0);
		return *enumerator != nullptr ? S_OK : E_OUTOFMEMORY;
	}
	HRESULT DAdvise(const FORMATETC*, uint32_t, IAdviseSink*, uint32_t*) override
	{
		return OLE_E_ADVISENOTSUPPORTED;
	}
	HRESULT DUnadvise(uint32_t) override { return OLE_E_ADVISENOTSUPPORTED; }
	HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
	~OutsideData() override = default;

	bool _Matches(const FORMATETC& format) const
	{
		return (format.tymed & TYMED_HGLOBAL) != 0 && format.cfFormat == fFormat.cfFormat
		    && format.dwAspect == fFormat.dwAspect;
	}

	FORMATETC fFormat;
	std::vector<uint8_t> fBlock;
	bool fPending = false;
};

void PutUint32(std::vector<uint8_t>& block, size_t at, uint32_t value)
{
	std::memcpy(block.data() + at, &value, sizeof value);
}

// Appends the UTF-16 units of a UTF-8 text, stopping at the first byte that is not well-formed;
// false when it stopped there.
bool AppendUtf16(const char* utf8, std::u16string& out)
{
	const auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(utf8);
	utf8proc_ssize_t length = utf8proc_ssize_t(std::strlen(utf8));
	while (length > 0) {
		utf8proc_int32_t codePoint = 0;
		const utf8proc_ssize_t used = utf8proc_iterate(bytes, length, &codePoint);
		if (used <= 0 || codePoint < 0)
			return false;
		if (codePoint >= 0x10000) {
			codePoint -= 0x10000;
			out.push_back(char16_t(0xD800 + (codePoint >> 10)));
			out.push_back(char16_t(0xDC00 + (codePoint & 0x3FF)));
		} else {
			out.push_back(char16_t(codePoint));
		}
		bytes += used;
		length -= used;
	}
	return true;
}

} // namespace

HRESULT RegisterDragDrop(NativeWindow* window, IDropTarget* target)
{
	if (target == nullptr)
		return E_INVALIDARG;
	if (!NativeWindow::IsLive(window))
		return DRAGDROP_E_INVALIDHWND;
	if (FindRegistration(window) != sTargets.end())
		return DRAGDROP_E_ALREADYREGISTERED;
	target->AddRef();
	sTargets.push_back({window, target});
	return S_OK;
}

HRESULT RevokeDragDrop(NativeWindow* window)
{
	auto found = FindRegistration(window);
	if (found == sTargets.end())
		return DRAGDROP_E_NOTREGISTERED;
	IDropTarget* target = found->target;
	sTargets.erase(found);
	target->Release();
	return S_OK;
}

IDropTarget* RegisteredDropTarget(NativeWindow* window)
{
	if (!NativeWindow::IsLive(window))
		return nullptr;
	auto found = FindRegistration(window);
	return found != sTargets.end() ? found->target : nullptr;
}

HRESULT DoDragDrop(IDataObject* data, IDropSource* source, uint32_t allowedEffects,
    uint32_t* effect, NativeWindow* window, int32_t x, int32_t y, const DragImage* image)
{
	if (data == nullptr || source == nullptr || effect == nullptr)
		return E_INVALIDARG;
	if (sLoop != nullptr)
		return E_UNEXPECTED;
	*effect = DROPEFFECT_NONE;
	if (NativeWindow::IsLive(window)) {
		x += window->X();
		y += window->Y();
	}
	data->AddRef();
	source->AddRef();
	DragLoop loop(data, source, allowedEffects, x, y, image);
	sLoop = &loop;
	// The button may be gone already: a drag that is not held by the left button ends here.
	loop.Step(false);
	if (!RunNestedLoop([&loop] { return loop.Done(); }))
		loop.Abandon();
	sLoop = nullptr;
	source->Release();
	data->Release();
	*effect = loop.Effect();
	return loop.Result();
}

bool IsDragRunning()
{
	return sLoop != nullptr;
}

bool DragDropTakesInput(NativeWindow* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
	if (sLoop == nullptr || sLoop->Done())
		return false;
	switch (message) {
	case kWmMouseMove:
	case kWmLButtonDown:
	case kWmLButtonUp:
	case kWmLButtonDblClk:
	case kWmRButtonDown:
	case kWmRButtonUp:
	case kWmRButtonDblClk:
	case kWmMButtonDown:
	case kWmMButtonUp:
	case kWmMButtonDblClk: {
		if (NativeWindow::IsLive(window)) {
			const int32_t clientX = int16_t(uint16_t(lParam & 0xFFFF));
			const int32_t clientY = int16_t(uint16_t((lParam >> 16) & 0xFFFF));
			sLoop->MoveTo(window->X() + clientX, window->Y() + clientY);
		}
		sLoop->Step(false);
		return true;
	}
	case kWmKeyDown:
	case kWmSysKeyDown:
		sLoop->Step(int32_t(wParam) == kVkEscape);
		return true;
	case kWmKeyUp:
	case kWmSysKeyUp:
		sLoop->Step(false);
		return true;
	case kWmChar:
	case kWmSysChar:
	case kWmMouseWheel:
	case kWmMouseHWheel:
		return true;
	default:
		return false;
	}
}

bool DragCursorPosition(int32_t& x, int32_t& y)
{
	if (sLoop != nullptr) {
		x = sLoop->X();
		y = sLoop->Y();
		return true;
	}
	WindowSystem* system = WindowSystem::Current();
	return system != nullptr && system->CursorPosition(x, y);
}

} // namespace vdp

namespace vdp {

bool DropFromOutside(
    NativeWindow* window, uint32_t format, const std::vector<uint8_t>& block, int32_t x, int32_t y)
{
	IDropTarget* target = RegisteredDropTarget(window);
	if (target == nullptr || sLoop != nullptr)
		return false;
	auto* data = new (std::nothrow) OutsideData(format, block);
	if (data == nullptr)
		return false;
	target->AddRef();
	const int32_t screenX = window->X() + x;
	const int32_t screenY = window->Y() + y;
	const uint32_t keyState = CurrentKeyState();
	const uint32_t allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
	uint32_t effect = allowed;
	bool taken = false;
	if (Succeeded(target->DragEnter(data, keyState, screenX, screenY, &effect))
	    && (effect & allowed) != DROPEFFECT_NONE) {
		effect = allowed;
		taken = Succeeded(target->Drop(data, keyState, screenX, screenY, &effect))
		    && (effect & allowed) != DROPEFFECT_NONE;
	} else {
		(void)target->DragLeave();
	}
	target->Release();
	data->Release();
	return taken;
}

namespace {

// The drag from another program now over one of our windows: the window, its target (one
// reference) and the data object standing for the drag (one reference).
struct OutsideDragState {
	NativeWindow* window = nullptr;
	IDropTarget* target = nullptr;
	OutsideData* data = nullptr;
};

OutsideDragState sOutsideDrag;

// The target still belongs to the live window it was entered on.
bool OutsideDragTargetHere()
{
	return sOutsideDrag.target != nullptr && NativeWindow::IsLive(sOutsideDrag.window)
	    && RegisteredDropTarget(sOutsideDrag.window) == sOutsideDrag.target;
}

void ForgetOutsideDrag()
{
	if (sOutsideDrag.target != nullptr)
		sOutsideDrag.target->Release();
	if (sOutsideDrag.data != nullptr)
		sOutsideDrag.data->Release();
	sOutsideDrag = OutsideDragState {};
}

} // namespace

bool OutsideDragEnter(NativeWindow* window, uint32_t format, int32_t x, int32_t y)
{
	OutsideDragLeave();
	IDropTarget* target = RegisteredDropTarget(window);
	if (target == nullptr || sLoop != nullptr)
		return false;
	auto* data = new (std::nothrow) OutsideData(format, {}, true);
	if (data == nullptr)
		return false;
	target->AddRef();
	sOutsideDrag.window = window;
	sOutsideDrag.target = target;
	sOutsideDrag.data = data;
	uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
	(void)target->DragEnter(data, CurrentKeyState(), window->X() + x, window->Y() + y, &effect);
	return true;
}

void OutsideDragMove(int32_t x, int32_t y)
{
	if (!OutsideDragTargetHere()) {
		ForgetOutsideDrag();
		return;
	}
	NativeWindow* window = sOutsideDrag.window;
	uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
	(void)sOutsideDrag.target->DragOver(
	    CurrentKeyState(), window->X() + x, window->Y() + y, &effect);
}

void OutsideDragLeave()
{
	if (OutsideDragTargetHere())
		(void)sOutsideDrag.target->DragLeave();
	ForgetOutsideDrag();
}

NativeWindow* OutsideDragWindow()
{
	return OutsideDragTargetHere() ? sOutsideDrag.window : nullptr;
}

std::vector<uint8_t> FileDropBlock(const std::vector<std::string>& paths, int32_t x, int32_t y)
{
	std::u16string list;
	for (const std::string& path : paths) {
		std::u16string wide;
		if (path.empty() || !AppendUtf16(path.c_str(), wide))
			continue;
		list += wide;
		list.push_back(u'\0');
	}
	list.push_back(u'\0');
	constexpr size_t kHeader = 20;
	std::vector<uint8_t> block(kHeader + list.size() * sizeof(char16_t));
	PutUint32(block, 0, uint32_t(kHeader));
	PutUint32(block, 4, uint32_t(x));
	PutUint32(block, 8, uint32_t(y));
	PutUint32(block, 12, 0);
	PutUint32(block, 16, 1);
	std::memcpy(block.data() + kHeader, list.data(), list.size() * sizeof(char16_t));
	return block;
}

std::vector<uint8_t> UnicodeTextBlock(const char* utf8)
{
	std::u16string wide;
	if (utf8 != nullptr)
		(void)AppendUtf16(utf8, wide);
	wide.push_back(u'\0');
	std::vector<uint8_t> block(wide.size() * sizeof(char16_t));
	std::memcpy(block.data(), wide.data(), block.size());
	return block;
}

} // namespace vdp
