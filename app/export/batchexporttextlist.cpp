#include "export/batchexporttextlist.h"

#include <algorithm>

#include "export/batchexportwnd.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

// Follow the left, top, right and bottom edges.
constexpr int32_t kBatchListFollow = 15;
// The pen width of the frame shown while files hover over the list.
constexpr int32_t kBatchListDropPen = 2;

const VD_DragDescription::DropFormat* BatchListFileFormat(const VD_DragDescription* description)
{
	if (description == nullptr)
		return nullptr;
	for (const VD_DragDescription::DropFormat& format : description->formats) {
		if (format.kind == VD_DragDescription::kFormatFileList)
			return &format;
	}
	return nullptr;
}

} // namespace

std::unique_ptr<VD_BaseImage> DocumentIconImage(const char* name)
{
	const int32_t side = BatchExportTextList::kIconSize;
	auto icon = std::make_unique<VD_BaseImage>();
	if (icon->Allocate(side, side, 32) != 0)
		return icon;
	VD_PixelBuffer* source = GetResourceImage(name, false);
	if (source == nullptr || source->data == nullptr || source->width < 1 || source->height < 1)
		return icon;
	int32_t width = side;
	int32_t height = side;
	if (source->width > source->height)
		height = std::max(1, side * source->height / source->width);
	else if (source->height > source->width)
		width = std::max(1, side * source->width / source->height);
	source->BlitScaled(*icon->Buffer(), (side - width) / 2, (side - height) / 2, width, height, true);
	return icon;
}

BatchExportTextList::BatchExportTextList(BatchExportWnd* window)
    : VD_ImageTextList(VD_Point(kIconSize, kIconSize), BatchExportWnd::kSelectionChanged,
          kBatchListFollow, false)
    , fWindow(window)
{
	SetAllowsMultipleSelection(false);
	SetEmptyMessage(Localize("/Windows/BatchExport/AddOrDragFilesToListForExport=Add or drag "
	                         "files to the list for Export"));
}

BatchExportTextList::~BatchExportTextList() = default;

bool BatchExportTextList::HasLegacyIcon(const char* label)
{
	return label != nullptr && ExtensionIsLegacyFormat(label);
}

bool BatchExportTextList::IsLegacyRow(int32_t index) const
{
	ImageTextInfo* item = ItemAt(index);
	return item != nullptr && fLegacyIcon != nullptr && item->image == fLegacyIcon->Buffer();
}

VD_PixelBuffer* BatchExportTextList::_IconFor(const char* label)
{
	if (HasLegacyIcon(label)) {
		if (fLegacyIcon == nullptr)
			fLegacyIcon = DocumentIconImage("DocumentIconLegacy");
		return fLegacyIcon->Buffer();
	}
	if (fIcon == nullptr)
		fIcon = DocumentIconImage("DocumentIcon");
	return fIcon->Buffer();
}

ImageTextInfo* BatchExportTextList::AddItem(const char* label)
{
	return VD_ImageTextList::AddItem(label, _IconFor(label));
}

ImageTextInfo* BatchExportTextList::AddItemAlphabetically(const char* label)
{
	return VD_ImageTextList::AddItemAlphabetically(label, _IconFor(label));
}

ImageTextInfo* BatchExportTextList::InsertItem(const char* label, int32_t index)
{
	return VD_ImageTextList::InsertItem(label, _IconFor(label), index);
}

void BatchExportTextList::SelectionAboutToChange()
{
	VD_ImageTextList::SelectionAboutToChange();
	if (fWindow == nullptr)
		return;
	if (VD_TextControl* start = fWindow->StartField())
		start->SendIfChanged();
	if (VD_TextControl* end = fWindow->EndField())
		end->SendIfChanged();
}

VD_Menu* BatchExportTextList::MenuForCell(VD_Table* table, void* item, VD_TableColumn*)
{
	if (item == nullptr || table == nullptr)
		return nullptr;
	fContextRow = table->VisibleIndexOfItem(item);
	if (fContextMenu == nullptr) {
		fContextMenu = std::make_unique<VD_Menu>("Batch Export");
		fContextMenu->AddItem(Localize("/Windows/BatchExport/ShowDocumentInExplorer=Show In "
		                               "Explorer"),
		    0, BatchExportWnd::kReveal);
		fContextMenu->AddSeparator();
		fContextMenu->AddItem(
		    Localize("/Windows/BatchExport/Remove=Remove"), 0, BatchExportWnd::kContextRemove);
		fContextMenu->AddItem(Localize("/Windows/BatchExport/Duplicate=Duplicate"), 0,
		    BatchExportWnd::kContextDuplicate);
	}
	fContextMenu->SetMessageTarget(fWindow);
	fContextMenu->SetEnabled(
	    BatchExportWnd::kContextDuplicate, fWindow != nullptr && fWindow->RunState() == 0);
	return fContextMenu.get();
}

// #pragma mark - Files dropped from elsewhere

void BatchExportTextList::AttachedToWindow()
{
	VD_ImageTextList::AttachedToWindow();
	fDropWindow = GetWnd();
	if (fDropWindow != nullptr)
		fDropWindow->RegisterDropHandler(this);
}

void BatchExportTextList::DetachedFromWindow()
{
	if (fDropWindow != nullptr)
		fDropWindow->UnregisterDropHandler(this);
	fDropWindow = nullptr;
	fDropHighlight = false;
	VD_ImageTextList::DetachedFromWindow();
}

bool BatchExportTextList::_TakesFiles(VD_DragDescription* description, VD_Point point) const
{
	if (description == nullptr || (description->allowedEffects & kDragEffectLink) == 0
	    || BatchListFileFormat(description) == nullptr)
		return false;
	const VD_Point local = WindowToView(point);
	return local.x >= 0 && local.y >= 0 && local.x <= Width() && local.y <= Height();
}

int32_t BatchExportTextList::DragOver(
    VD_DragDescription* description, VD_Point point, int32_t)
{
	// The list's own rows are no files for it.
	if (description != nullptr && description->internalItem != nullptr
	    && description->internalItem == Table())
		return kDragEffectNone;
	const bool taken = _TakesFiles(description, point);
	_SetDropHighlight(taken);
	return taken ? kDragEffectLink : kDragEffectNone;
}

bool BatchExportTextList::DragExited(VD_DragDescription*, VD_Point, int32_t)
{
	_SetDropHighlight(false);
	return false;
}

bool BatchExportTextList::Drop(VD_DragDescription* description, VD_Point point, int32_t)
{
	if (description != nullptr && description->internalItem != nullptr
	    && description->internalItem == Table())
		return false;
	_SetDropHighlight(false);
	VD_Wnd* window = GetWnd();
	if (window == nullptr || fWindow == nullptr || !_TakesFiles(description, point))
		return false;
	std::unique_ptr<DragInfo> files = ReadPastedImage(true, *BatchListFileFormat(description),
	    static_cast<vdp::IDataObject*>(description->dataObject));
	const bool locked = window->Lock(-1);
	if (files != nullptr) {
		VD_StringList paths;
		for (int32_t i = 0; i < files->CountItems(); i++) {
			if (const VD_String* path = files->TextAt(i); path != nullptr && !path->IsEmpty())
				paths.Append(path->Buffer());
		}
		if (paths.Count() > 0)
			fWindow->DropFiles(paths);
	}
	if (locked)
		(void)window->Unlock();
	return true;
}

void BatchExportTextList::_SetDropHighlight(bool on)
{
	if (fDropHighlight == on)
		return;
	fDropHighlight = on;
	if (GetWnd() == nullptr)
		return;
	// The inner table covers the list: drawn again whole, with the frame over it or without.
	Draw();
	UpdateScreen();
}

void BatchExportTextList::Draw()
{
	VD_ImageTextList::Draw();
	if (fDropHighlight)
		_DrawDropFrame();
}

void BatchExportTextList::_DrawDropFrame()
{
	// Over the inner table, which draws after the list's own content.
	VD_View* table = Table();
	VD_Graphics* graphics = table != nullptr ? table->GetGraphics() : GetGraphics();
	if (graphics == nullptr)
		return;
	const VD_Rect box = table != nullptr ? table->LocalBounds() : LocalBounds();
	const int32_t pen = kBatchListDropPen;
	const VD_Rect inner(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
	graphics->SetColor(VD_ThemeColors::HighlightColor);
	graphics->FillRect(VD_Rect(inner.left, inner.top, inner.right, inner.top + pen - 1));
	graphics->FillRect(VD_Rect(inner.left, inner.bottom - pen + 1, inner.right, inner.bottom));
	graphics->FillRect(VD_Rect(inner.left, inner.top, inner.left + pen - 1, inner.bottom));
	graphics->FillRect(VD_Rect(inner.right - pen + 1, inner.top, inner.right, inner.bottom));
	graphics->EndDraw();
}
