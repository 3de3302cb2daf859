// The window's side of data transfer: its drop handlers and files dropped on it, the drag that
// starts from it, and the clipboard.
#include "vd_guibase/shell/vd_wnd.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_palette.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/dragdrop/windataobject.h"
#include "vd_guibase/dragdrop/windropsource.h"
#include "vd_guibase/dragdrop/windroptarget.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_platform/ole/vdp_dragdrop.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystem.h"

namespace {

// The process's one pending drag, from BeginDrag to DragSourceEnded.
std::unique_ptr<DragInfo> sDragItem;
VD_Handler* sDragSource = nullptr;
// Where the pending drag began, window layout units: its image is placed for this point.
VD_Point sDragOrigin;

// The drag image lets the drop indicator under it show through.
constexpr uint32_t kDragImageOpacity = 192;

// The header of a dropped-files block: offset of the list, drop point, non-client flag, wide
// characters.
constexpr size_t kDropFilesHeader = 20;

void PutUint32(uint8_t* at, uint32_t value)
{
	std::memcpy(at, &value, sizeof value);
}

void Append(std::vector<uint8_t>& bytes, const uint8_t* from, size_t count)
{
	const size_t start = bytes.size();
	bytes.resize(start + count);
	if (count > 0)
		std::memcpy(bytes.data() + start, from, count);
}

std::u16string Widened(const char* text)
{
	std::unique_ptr<char16_t[]> wide(Utf8ToWideCopy(text));
	return std::u16string(wide.get());
}

vdp::HGLOBAL GlobalOf(const void* bytes, size_t size)
{
	vdp::HGLOBAL block = vdp::GlobalAlloc(vdp::GMEM_FIXED, size);
	if (block == nullptr)
		return nullptr;
	if (size > 0)
		std::memcpy(vdp::GlobalLock(block), bytes, size);
	(void)vdp::GlobalUnlock(block);
	return block;
}

// The texts joined by CR LF, in UTF-16 with a terminating 0.
vdp::HGLOBAL TextPayload(const DragInfo& item)
{
	VD_String joined;
	for (int32_t i = 0; i < item.CountItems(); i++) {
		const VD_String* text = item.TextAt(i);
		if (text == nullptr)
			continue;
		if (i > 0)
			joined.Append("\r\n");
		joined.Append(*text);
	}
	const std::u16string wide = Widened(joined.Buffer());
	return GlobalOf(wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
}

vdp::HGLOBAL FilesPayload(const DragInfo& item, VD_Point point)
{
	std::u16string list;
	for (int32_t i = 0; i < item.CountItems(); i++) {
		const VD_String* path = item.TextAt(i);
		if (path == nullptr || path->Length() == 0)
			continue;
		list += Widened(path->Buffer());
		list.push_back(u'\0');
	}
	list.push_back(u'\0');
	std::vector<uint8_t> block(kDropFilesHeader + list.size() * sizeof(char16_t));
	PutUint32(block.data(), uint32_t(kDropFilesHeader));
	PutUint32(block.data() + 4, uint32_t(point.x));
	PutUint32(block.data() + 8, uint32_t(point.y));
	PutUint32(block.data() + 12, 0);
	PutUint32(block.data() + 16, 1);
	std::memcpy(block.data() + kDropFilesHeader, list.data(), list.size() * sizeof(char16_t));
	return GlobalOf(block.data(), block.size());
}

// Offsets in the platform image's header, whose first 40 bytes are a plain bitmap header.
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kCompressionOffset = 16;
constexpr size_t kMasksSize = 12;
constexpr uint32_t kBitFields = 3;

// The image as a packed bitmap: a 40-byte header, the colour masks (bit fields) or the colour
// table (8 bits) that readers of that header expect, then the rows as the image stores them.
// Empty without pixels.
std::vector<uint8_t> PackedBitmap(const VD_PlatformImage& image)
{
	std::vector<uint8_t> packed;
	const uint8_t* header = image.Header();
	const VD_PlatformImage::BitmapDescription& bitmap = image.Bitmap();
	if (!image.HasBitmap() || header == nullptr
	    || size_t(image.HeaderBlockSize()) < size_t(VD_PlatformImage::kHeaderSize))
		return packed;
	const size_t rows = size_t(bitmap.height < 0 ? -int64_t(bitmap.height) : bitmap.height)
	    * size_t(bitmap.widthBytes);
	Append(packed, header, kInfoHeaderSize);
	PutUint32(packed.data(), uint32_t(kInfoHeaderSize));
	uint32_t compression = 0;
	std::memcpy(&compression, header + kCompressionOffset, sizeof compression);
	if (compression == kBitFields)
		Append(packed, header + kInfoHeaderSize, kMasksSize);
	else if (bitmap.bitsPixel == 8)
		Append(packed, header + VD_PlatformImage::kHeaderSize,
		       size_t(image.HeaderBlockSize()) - size_t(VD_PlatformImage::kHeaderSize));
	Append(packed, bitmap.bits, rows);
	return packed;
}

vdp::HGLOBAL ImagePayload(const DragInfo& item)
{
	const VD_BaseImage* image = item.ImageAt(0);
	if (image == nullptr)
		return nullptr;
	VD_PlatformImage platform(const_cast<VD_BaseImage*>(image)->Buffer());
	const std::vector<uint8_t> packed = PackedBitmap(platform);
	if (packed.empty())
		return nullptr;
	return GlobalOf(packed.data(), packed.size());
}

// One pixel of the image as premultiplied 0xAARRGGBB at the drag image's opacity. 32-bit
// pixels are premultiplied; an image with no alpha at all is opaque, as the window shows it.
uint32_t DragImagePixel(const uint8_t* pixel, uint32_t depth, bool useAlpha)
{
	uint32_t r = 0;
	uint32_t g = 0;
	uint32_t b = 0;
	uint32_t a = 255;
	switch (depth) {
	case 32:
	case 24:
		b = pixel[0];
		g = pixel[1];
		r = pixel[2];
		if (depth == 32 && useAlpha)
			a = pixel[3];
		break;
	case 16:
	case 15: {
		const uint32_t v = uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8;
		const bool wideGreen = depth == 16;
		r = ((v >> (wideGreen ? 11 : 10)) & 0x1F) * 255 / 31;
		g = wideGreen ? ((v >> 5) & 0x3F) * 255 / 63 : ((v >> 5) & 0x1F) * 255 / 31;
		b = (v & 0x1F) * 255 / 31;
		break;
	}
	case 8: {
		const uint32_t color = GetDefaultPalette()->ColorAt(pixel[0]);
		r = (color >> 16) & 0xFF;
		g = (color >> 8) & 0xFF;
		b = color & 0xFF;
		break;
	}
	default:
		return 0;
	}
	auto faded = [](uint32_t channel) { return (channel * kDragImageOpacity + 127) / 255; };
	return faded(a) << 24 | faded(std::min(r, a)) << 16 | faded(std::min(g, a)) << 8
	    | faded(std::min(b, a));
}

// The drag item's image as the drag loop shows it, its offset from the pointer in device
// pixels; false without an image the loop can show.
bool MakeDragImage(const DragInfo& item, VD_Point origin, VD_Wnd& window, vdp::DragImage& out)
{
	if (item.dragImage == nullptr)
		return false;
	const VD_PixelBuffer& buffer = *const_cast<VD_BaseImage*>(item.dragImage)->Buffer();
	const int32_t bytes = buffer.bytesPerPixel;
	if (buffer.data == nullptr || buffer.width < 1 || buffer.height < 1 || bytes < 1 || bytes > 4)
		return false;
	const ptrdiff_t rowBytes
	    = buffer.rowBytes != 0 ? buffer.rowBytes : ptrdiff_t(buffer.width) * bytes;
	bool hasAlpha = false;
	for (int32_t y = 0; y < buffer.height && buffer.depth == 32 && !hasAlpha; y++) {
		const uint8_t* row = buffer.data + ptrdiff_t(y) * rowBytes;
		for (int32_t x = 0; x < buffer.width && !hasAlpha; x++)
			hasAlpha = row[ptrdiff_t(x) * 4 + 3] != 0;
	}
	out.width = buffer.width;
	out.height = buffer.height;
	out.pixels.resize(size_t(buffer.width) * size_t(buffer.height));
	uint32_t* to = out.pixels.data();
	for (int32_t y = 0; y < buffer.height; y++) {
		const uint8_t* from = buffer.data + ptrdiff_t(y) * rowBytes;
		for (int32_t x = 0; x < buffer.width; x++, from += bytes)
			*to++ = DragImagePixel(from, buffer.depth, hasAlpha);
	}
	const VD_Point corner = window.ToPixels(item.dragImageRect.LeftTop());
	const VD_Point pointer = window.ToPixels(origin);
	out.offsetX = corner.x - pointer.x;
	out.offsetY = corner.y - pointer.y;
	return true;
}

uint32_t AllowedDropEffects(int32_t flags)
{
	uint32_t effects = vdp::DROPEFFECT_NONE;
	if (flags & kDragEffectLink)
		effects |= vdp::DROPEFFECT_LINK;
	if (flags & kDragEffectCopy)
		effects |= vdp::DROPEFFECT_COPY;
	if (flags & kDragEffectMove)
		effects |= vdp::DROPEFFECT_MOVE;
	return effects;
}

int32_t Outcome(vdp::HRESULT result, uint32_t effect)
{
	if (result != vdp::DRAGDROP_S_DROP)
		return kDragEffectNone;
	switch (effect) {
	case vdp::DROPEFFECT_COPY:
		return kDragEffectCopy;
	case vdp::DROPEFFECT_LINK:
		return kDragEffectLink;
	case vdp::DROPEFFECT_MOVE:
		return kDragEffectMove;
	default:
		return kDragEffectNone;
	}
}

} // namespace

// #pragma mark - Drops

void VD_Wnd::DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t mods)
{
	modifiers = mods;
	for (int32_t i = layerCount - 1; i >= 0; i--) {
		VD_Layer* layer = layers[i];
		if (layer->Bounds().Contains(point)) {
			layer->DropFiles(paths, point - layer->Bounds().LeftTop(), mods);
			return;
		}
	}
}

void VD_Wnd::RegisterDropHandler(VD_Handler* handler)
{
	if (handler == nullptr
	    || std::find(dropHandlers.begin(), dropHandlers.end(), handler) != dropHandlers.end())
		return;
	if (dropTarget == nullptr) {
		dropTarget = new WinDropTarget(this);
		if (hwnd != nullptr)
			(void)vdp::RegisterDragDrop(hwnd, dropTarget);
	}
	dropHandlers.push_back(handler);
}

void VD_Wnd::UnregisterDropHandler(VD_Handler* handler)
{
	if (handler == nullptr)
		return;
	auto found = std::find(dropHandlers.begin(), dropHandlers.end(), handler);
	if (found != dropHandlers.end())
		dropHandlers.erase(found);
	if (dropHandlers.empty())
		ReleaseDropTarget();
}

void VD_Wnd::ReleaseDropTarget()
{
	if (dropTarget == nullptr)
		return;
	if (hwnd != nullptr)
		(void)vdp::RevokeDragDrop(hwnd);
	WinDropTarget* target = dropTarget;
	dropTarget = nullptr;
	target->Release();
}

int32_t VD_Wnd::DragOver(VD_DragDescription* description, VD_Point point, int32_t mods)
{
	int32_t effect = kDragEffectNone;
	// Copied: a handler may unregister itself.
	const std::vector<VD_Handler*> handlers = dropHandlers;
	for (VD_Handler* handler : handlers) {
		const int32_t answer = handler->DragOver(description, point, mods);
		if (effect == kDragEffectNone)
			effect = answer;
	}
	dragEffect = effect;
	return effect;
}

bool VD_Wnd::DragExited(VD_DragDescription* description, VD_Point point, int32_t mods)
{
	const std::vector<VD_Handler*> handlers = dropHandlers;
	for (VD_Handler* handler : handlers) {
		if (handler->DragExited(description, point, mods))
			return true;
	}
	return false;
}

bool VD_Wnd::Drop(VD_DragDescription* description, VD_Point point, int32_t mods)
{
	const std::vector<VD_Handler*> handlers = dropHandlers;
	for (VD_Handler* handler : handlers) {
		if (handler->Drop(description, point, mods))
			return true;
	}
	return false;
}

// #pragma mark - Dragging out

bool VD_Wnd::IsDragPending()
{
	return sDragSource != nullptr;
}

VD_Handler* VD_Wnd::PendingDragSource()
{
	return sDragSource;
}

DragInfo* VD_Wnd::PendingDragItem()
{
	return sDragItem.get();
}

bool VD_Wnd::BeginDrag(VD_Handler* source, VD_Point point, int32_t mods)
{
	if (source == nullptr || IsDragPending())
		return false;
	DragInfo* made = nullptr;
	const bool answered = source->MakeDragItem(point, mods, &made);
	std::unique_ptr<DragInfo> item(made);
	if (!answered || item == nullptr)
		return false;
	sDragItem = std::move(item);
	sDragSource = source;
	sDragOrigin = point;
	return true;
}

void VD_Wnd::StartDrag(VD_Message* event, VD_Point point)
{
	if (sDragItem == nullptr || sDragSource == nullptr || !sDragItem->HasData()
	    || vdp::IsDragRunning())
		return;
	const DragInfo& item = *sDragItem;
	vdp::FORMATETC format;
	format.dwAspect = vdp::DVASPECT_CONTENT;
	format.lindex = -1;
	format.tymed = vdp::TYMED_HGLOBAL;
	vdp::HGLOBAL payload = nullptr;
	switch (item.kind) {
	case DragInfo::kText:
		payload = TextPayload(item);
		format.cfFormat = vdp::CF_UNICODETEXT;
		break;
	case DragInfo::kFilePaths:
		payload = FilesPayload(item, point);
		format.cfFormat = vdp::CF_HDROP;
		break;
	case DragInfo::kImage:
		payload = ImagePayload(item);
		format.cfFormat = vdp::CF_DIB;
		break;
	case DragInfo::kRegisteredFormat:
		if (item.format != 0) {
			payload = GlobalOf(item.DataAt(0), item.LengthAt(0));
			format.cfFormat = uint32_t(item.format);
		}
		break;
	default:
		break;
	}
	// Nothing to carry: the drag ends at once, so that it does not stay pending for ever.
	if (payload == nullptr) {
		DragSourceEnded(point, kDragEffectNone);
		return;
	}

	vdp::STGMEDIUM medium;
	medium.tymed = vdp::TYMED_HGLOBAL;
	medium.hGlobal = payload;
	vdp::IDataObject* data = nullptr;
	if (!vdp::Succeeded(WinDataObject::CreateDataObject(format, medium, &data))) {
		vdp::ReleaseStgMedium(&medium);
		DragSourceEnded(point, kDragEffectNone);
		return;
	}
	vdp::IDropSource* source = nullptr;
	if (!vdp::Succeeded(WinDropSource::CreateDropSource(&source))) {
		data->Release();
		DragSourceEnded(point, kDragEffectNone);
		return;
	}
	const VD_Point start = ToPixels(point);
	vdp::DragImage image;
	const bool hasImage = MakeDragImage(item, sDragOrigin, *this, image);
	uint32_t effect = vdp::DROPEFFECT_NONE;
	const vdp::HRESULT result = vdp::DoDragDrop(data, source, AllowedDropEffects(item.flags),
	    &effect, hwnd, start.x, start.y, hasImage ? &image : nullptr);
	DragSourceEnded(point, Outcome(result, effect));

	// The drag took the real release; the window's views still want one.
	int32_t eventModifiers = 0;
	int32_t button = 0;
	if (event != nullptr) {
		(void)event->FindInt("modifiers", eventModifiers);
		(void)event->FindInt("button", button);
	}
	VD_Message release(0);
	release.Set("where", point);
	release.Set("modifiers", eventModifiers);
	release.Set("pressure", 0.0f);
	DispatchMouseUp(point, button, eventModifiers, &release);
	source->Release();
	data->Release();
}

void VD_Wnd::DragSourceNotify(VD_Point point, int32_t value)
{
	if (sDragSource != nullptr)
		sDragSource->DragItemNotify(point, sDragItem.get(), value);
}

void VD_Wnd::DragSourceEnded(VD_Point point, int32_t effect)
{
	if (sDragSource == nullptr)
		return;
	// Taken first: the source may begin the next drag from here.
	std::unique_ptr<DragInfo> item = std::move(sDragItem);
	VD_Handler* source = sDragSource;
	sDragSource = nullptr;
	source->DragItemEnded(point, item.get(), effect);
}

// #pragma mark - Clipboard

const char* VD_Wnd::ClipboardText()
{
	if (!vdp::Clipboard::HasText())
		return nullptr;
	std::string text;
	if (!vdp::Clipboard::GetText(text))
		return nullptr;
	// Cut at the first unit that is not well-formed UTF-8.
	std::vector<char16_t> wide(text.size() + 1);
	const char* from = text.data();
	char16_t* to = wide.data();
	if (ConvertUtf8ToUtf16(&from, text.data() + text.size(), &to, wide.data() + wide.size())
	    != kConversionOK)
		text.resize(size_t(from - text.data()));
	scratchText = text.c_str();
	return scratchText.Buffer();
}

void VD_Wnd::CopyTextToClipboard(const char* text)
{
	(void)vdp::Clipboard::SetText(text != nullptr ? text : "");
}

void VD_Wnd::CopyImageToClipboard(const VD_PlatformImage& image)
{
	const std::vector<uint8_t> packed = PackedBitmap(image);
	if (packed.empty())
		return;
	vdp::Clipboard::Empty();
	(void)vdp::Clipboard::SetData(vdp::CF_DIB, packed.data(), packed.size());
}

std::unique_ptr<DragInfo> VD_Wnd::DroppedText(void* dataObject)
{
	if (dataObject == nullptr)
		return nullptr;
	VD_DragDescription::DropFormat text;
	text.kind = VD_DragDescription::kFormatText;
	return ReadPastedImage(true, text, static_cast<vdp::IDataObject*>(dataObject));
}

// #pragma mark - Icon and cursor

bool VD_Wnd::SetIcon(int32_t resourceId)
{
	const VD_String name("AppIcons/%d", resourceId);
	return _SetIconPicture(name.Buffer());
}

bool VD_Wnd::_SetIconPicture(const char* name)
{
	if (hwnd == nullptr)
		return false;
	VD_BaseImage picture;
	if (!FindResourceImage(name, picture))
		return false;
	VD_PixelBuffer* pixels = picture.Buffer();
	if (pixels == nullptr || pixels->data == nullptr || pixels->depth != 32 || pixels->width < 1
	    || pixels->height < 1)
		return false;
	pixels->EnsureRowBytes();
	std::vector<uint32_t> words(size_t(pixels->width) * size_t(pixels->height));
	for (int32_t y = 0; y < pixels->height; y++)
		std::memcpy(words.data() + size_t(y) * size_t(pixels->width),
		    pixels->data + int64_t(y) * pixels->rowBytes, size_t(pixels->width) * 4);
	return hwnd->SetIcon(words.data(), pixels->width, pixels->height);
}

void VD_Wnd::SetCursor(VD_Cursor* newCursor)
{
	cursor = newCursor;
	(void)ShowCurrentCursor();
}

bool VD_Wnd::ShowCurrentCursor()
{
	vdp::WindowSystem* system = vdp::WindowSystem::Current();
	if (system == nullptr)
		return false;
	const VD_Cursor::Image* image
	    = CursorsDisabled || cursor == nullptr ? nullptr : cursor->Handle();
	// The cursor shown last would otherwise stay over every view without one of its own (the
	// menu bar, the panels), and everywhere once cursors are turned off.
	if (image == nullptr) {
		system->ShowStandardCursor();
		return false;
	}
	vdp::PointerShape shape;
	shape.width = image->width;
	shape.height = image->height;
	shape.hotX = image->hotX;
	shape.hotY = image->hotY;
	shape.andMask = image->andMask;
	shape.xorMask = image->xorMask;
	if (system->ShowCursor(shape))
		return true;
	system->ShowStandardCursor();
	return false;
}
