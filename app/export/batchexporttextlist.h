#pragma once

#include <cstdint>
#include <memory>

#include "vd_widgets/lists/vd_imagetextlist.h"

class BatchExportWnd;
class VD_BaseImage;
class VD_Menu;

// The 16 x 16 icon of a named interface image, scaled to fit with smoothing.
std::unique_ptr<VD_BaseImage> DocumentIconImage(const char* name);

// The batch export window's document list: one row per queue entry with the document's icon,
// files dropped from elsewhere handed to the window, a frame while such a drag is over it, a
// context menu on rows, and the frame fields committed before the selection moves.
class BatchExportTextList : public VD_ImageTextList {
public:
	static constexpr int32_t kIconSize = 16;

	explicit BatchExportTextList(BatchExportWnd* window);
	~BatchExportTextList() override;

	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	void Draw() override;
	int32_t DragOver(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool DragExited(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;
	bool Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers) override;

	ImageTextInfo* AddItem(const char* label) override;
	ImageTextInfo* AddItemAlphabetically(const char* label) override;
	ImageTextInfo* InsertItem(const char* label, int32_t index) override;
	void SelectionAboutToChange() override;
	VD_Menu* MenuForCell(VD_Table* table, void* item, VD_TableColumn* column) override;

	// Whether the label names a document of the older text format (the legacy icon).
	static bool HasLegacyIcon(const char* label);
	bool IsLegacyRow(int32_t index) const;
	bool DropHighlight() const { return fDropHighlight; }
	int32_t ContextRow() const { return fContextRow; }
	VD_Menu* ContextMenu() const { return fContextMenu.get(); }

private:
	VD_PixelBuffer* _IconFor(const char* label);
	bool _TakesFiles(VD_DragDescription* description, VD_Point point) const;
	void _SetDropHighlight(bool on);
	// The highlight frame one unit inside the inner table's edge.
	void _DrawDropFrame();

	BatchExportWnd* fWindow;
	bool fDropHighlight = false;
	std::unique_ptr<VD_Menu> fContextMenu;
	int32_t fContextRow = -1;
	std::unique_ptr<VD_BaseImage> fIcon;
	std::unique_ptr<VD_BaseImage> fLegacyIcon;
	VD_Wnd* fDropWindow = nullptr;
};
