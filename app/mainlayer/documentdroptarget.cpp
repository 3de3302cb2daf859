// The main layer as its window's drop target: files and images dragged over the document
// views, the highlight while such a drag hovers, and where a drop goes.
#include "mainlayer/mainlayer.h"

#include <memory>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"

namespace {

constexpr int32_t kTakesFiles = 1;
constexpr int32_t kTakesImage = 2;
constexpr int32_t kPasteImage = 3022;

// The first offered format of the kind; null when the drag offers none.
const VD_DragDescription::DropFormat* Offered(const VD_DragDescription* description, int32_t kind)
{
	if (description == nullptr)
		return nullptr;
	for (const VD_DragDescription::DropFormat& format : description->formats) {
		if (format.kind == kind)
			return &format;
	}
	return nullptr;
}

// What the data would give: files before an image.
int32_t TakenKind(const VD_DragDescription* description)
{
	if (Offered(description, VD_DragDescription::kFormatFileList) != nullptr)
		return kTakesFiles;
	if (Offered(description, VD_DragDescription::kFormatImage) != nullptr)
		return kTakesImage;
	return 0;
}

} // namespace

void MainLayer::_SetDropHighlight(bool on)
{
	if (fDropHighlight == on)
		return;
	fDropHighlight = on;
	_RedrawAll();
}

int32_t MainLayer::DropEffect(VD_DragDescription* description, VD_Point windowPoint)
{
	const VD_Point point = WindowToLayer(windowPoint);
	const int32_t taken = ViewportArea().Contains(point) ? TakenKind(description) : 0;
	_SetDropHighlight(taken != 0);
	return taken;
}

bool MainLayer::AcceptsDrop(VD_DragDescription* description, VD_Point windowPoint)
{
	return DropEffect(description, windowPoint) != 0;
}

int32_t MainLayer::DragOver(VD_DragDescription* description, VD_Point point, int32_t)
{
	return DropEffect(description, point);
}

bool MainLayer::DragExited(VD_DragDescription*, VD_Point, int32_t)
{
	_SetDropHighlight(false);
	return false;
}

bool MainLayer::Drop(VD_DragDescription* description, VD_Point windowPoint, int32_t modifiers)
{
	_SetDropHighlight(false);
	const VD_Point point = WindowToLayer(windowPoint);
	if (!ViewportArea().Contains(point))
		return false;
	const int32_t taken = TakenKind(description);
	if (taken == 0)
		return false;
	// The drop comes from the drag loop, outside the window's message handling: the window's
	// mutex is taken as for a message (it is recursive, so a drop inside one is no deadlock).
	const bool locked = LockWindow(-1);
	const bool handled = _DeliverDrop(description, taken, point, modifiers);
	if (locked)
		UnlockWindow();
	return handled;
}

bool MainLayer::_DeliverDrop(
    VD_DragDescription* description, int32_t taken, VD_Point point, int32_t modifiers)
{
	if (taken == kTakesFiles) {
		std::unique_ptr<DragInfo> files = ReadPastedImage(true,
		    *Offered(description, VD_DragDescription::kFormatFileList),
		    static_cast<vdp::IDataObject*>(description->dataObject));
		if (files == nullptr || files->CountItems() == 0)
			return false;
		VD_ArrayList paths;
		for (int32_t i = 0; i < files->CountItems(); i++) {
			if (const VD_String* path = files->TextAt(i))
				paths.Append(const_cast<VD_String*>(path));
		}
		DropFiles(paths, point, modifiers);
		return true;
	}
	if (taken == kTakesImage) {
		VD_Message paste(kPasteImage);
		paste.Set("clipboard", "1");
		HandleMessage(&paste);
		return true;
	}
	return false;
}

void MainLayer::DetachFromWindow()
{
	// The playback timer is the window's.
	_StopFirst();
	if (Window() != nullptr)
		Window()->UnregisterDropHandler(this);
	VD_Layer::DetachFromWindow();
}
