#include "vd_guibase/dragdrop/windroptarget.h"

#include <typeinfo>

#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_guibase/dragdrop/windataobject.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/ole/vdp_dragdrop.h"
#include "vd_platform/window/vdp_keyboard.h"
#include "vd_platform/window/vdp_windowmessages.h"

namespace {

constexpr int32_t kShift = 1;
constexpr int32_t kControl = 2;
constexpr int32_t kAlt = 4;

int32_t FormatKind(uint32_t format)
{
	switch (format) {
	case vdp::CF_TEXT:
	case vdp::CF_UNICODETEXT:
		return VD_DragDescription::kFormatText;
	case vdp::CF_HDROP:
		return VD_DragDescription::kFormatFileList;
	case vdp::CF_TIFF:
	case vdp::CF_DIB:
		return VD_DragDescription::kFormatImage;
	default:
		return VD_DragDescription::kFormatOther;
	}
}

} // namespace

WinDropTarget::WinDropTarget(VD_Wnd* window)
    : fWindow(window)
{
}

WinDropTarget::~WinDropTarget()
{
	ClearDragDescription();
}

int32_t WinDropTarget::EffectBits(uint32_t dropEffects)
{
	int32_t bits = kDragEffectNone;
	if ((dropEffects & vdp::DROPEFFECT_COPY) != 0)
		bits |= kDragEffectCopy;
	if ((dropEffects & vdp::DROPEFFECT_MOVE) != 0)
		bits |= kDragEffectMove;
	if ((dropEffects & vdp::DROPEFFECT_LINK) != 0)
		bits |= kDragEffectLink;
	return bits;
}

uint32_t WinDropTarget::DropEffect(int32_t effectBits)
{
	switch (effectBits) {
	case kDragEffectCopy:
		return vdp::DROPEFFECT_COPY;
	case kDragEffectMove:
	case kDragEffectMoveAlias:
		return vdp::DROPEFFECT_MOVE;
	case kDragEffectLink:
		return vdp::DROPEFFECT_LINK;
	default:
		return vdp::DROPEFFECT_NONE;
	}
}

int32_t WinDropTarget::ModifierBits(uint32_t keyState)
{
	int32_t bits = 0;
	if ((keyState & vdp::MK_SHIFT) != 0)
		bits |= kShift;
	if ((keyState & vdp::MK_CONTROL) != 0)
		bits |= kControl;
	if ((keyState & vdp::MK_ALT) != 0)
		bits |= kAlt;
	return bits;
}

void WinDropTarget::FillDragDescription(vdp::IDataObject* data, uint32_t allowedEffects)
{
	VD_DragDescription* description = GetDragDescription();
	description->Clear();
	description->dataObject = data;
	if (data == nullptr)
		return;
	// Only our own data objects know the handler a drag started from.
	if (typeid(*data) == typeid(WinDataObject))
		description->internalItem = static_cast<WinDataObject*>(data)->SourceHandler();
	description->allowedEffects = EffectBits(allowedEffects);
	vdp::IEnumFORMATETC* formats = nullptr;
	if (!vdp::Succeeded(data->EnumFormatEtc(vdp::DATADIR_GET, &formats)) || formats == nullptr)
		return;
	vdp::FORMATETC format;
	uint32_t fetched = 0;
	while (formats->Next(1, &format, &fetched) == vdp::S_OK && fetched == 1) {
		VD_DragDescription::DropFormat entry;
		entry.kind = FormatKind(format.cfFormat);
		if (entry.kind == VD_DragDescription::kFormatOther)
			entry.format = int32_t(format.cfFormat);
		description->formats.push_back(entry);
		vdp::CoTaskMemFree(format.ptd);
	}
	formats->Release();
}

VD_Point WinDropTarget::_ClientPoint(int32_t screenX, int32_t screenY) const
{
	return fWindow->FromPixels(fWindow->ScreenToClientPixels(VD_Point(screenX, screenY)));
}

void WinDropTarget::_Answer(int32_t effectBits, uint32_t* effect)
{
	*effect = DropEffect(effectBits);
	if (*effect != vdp::DROPEFFECT_NONE)
		fWindow->Focus();
}

vdp::HRESULT WinDropTarget::DragEnter(
    vdp::IDataObject* data, uint32_t keyState, int32_t x, int32_t y, uint32_t* effect)
{
	if (data == nullptr || effect == nullptr)
		return vdp::E_INVALIDARG;
	const VD_Point point = _ClientPoint(x, y);
	FillDragDescription(data, *effect);
	_Answer(fWindow->DragOver(GetDragDescription(), point, ModifierBits(keyState)), effect);
	return vdp::S_OK;
}

vdp::HRESULT WinDropTarget::DragOver(uint32_t keyState, int32_t x, int32_t y, uint32_t* effect)
{
	if (effect == nullptr)
		return vdp::E_INVALIDARG;
	const VD_Point point = _ClientPoint(x, y);
	_Answer(fWindow->DragOver(GetDragDescription(), point, ModifierBits(keyState)), effect);
	return vdp::S_OK;
}

vdp::HRESULT WinDropTarget::DragLeave()
{
	int32_t x = 0;
	int32_t y = 0;
	(void)vdp::DragCursorPosition(x, y);
	int32_t modifiers = 0;
	if (vdp::Keyboard::IsDown(vdp::kVkShift))
		modifiers |= kShift;
	if (vdp::Keyboard::IsDown(vdp::kVkControl))
		modifiers |= kControl;
	if (vdp::Keyboard::IsDown(vdp::kVkMenu))
		modifiers |= kAlt;
	VD_DragDescription* description = GetDragDescription();
	description->allowedEffects = 0;
	(void)fWindow->DragOver(description, _ClientPoint(x, y), modifiers);
	ClearDragDescription();
	return vdp::S_OK;
}

vdp::HRESULT WinDropTarget::Drop(
    vdp::IDataObject* data, uint32_t keyState, int32_t x, int32_t y, uint32_t* effect)
{
	if (data == nullptr || effect == nullptr)
		return vdp::E_INVALIDARG;
	const VD_Point point = _ClientPoint(x, y);
	const uint32_t allowed = *effect;
	FillDragDescription(data, allowed);
	// The handlers answer only whether they took the drop; what they did is what they said
	// over the window just before.
	const int32_t promised = fWindow->DropEffect();
	if (!fWindow->Drop(GetDragDescription(), point, ModifierBits(keyState))) {
		*effect = vdp::DROPEFFECT_NONE;
		return vdp::S_OK;
	}
	_Answer(promised != kDragEffectNone ? promised : EffectBits(allowed & vdp::DROPEFFECT_COPY),
	    effect);
	return vdp::S_OK;
}
