#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_widgets/lists/vd_imagetextlist.h"

class ActionView;
class K_Bone;
class KovoDoc;
class KovoLayer;
class VD_Menu;
class VD_View;
struct VD_PixelBuffer;

// One row of the Actions panel's list: an action of the current layer, or the mainline.
class ActionInfo : public ImageTextInfo {
public:
	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	const char* Describe() const override;

	// A character code, 0 for none.
	int32_t poseKey = 0;
	// What the pose-key column shows.
	VD_String keyText;

private:
	mutable VD_String fDescription;
};

// The Actions panel's table: the mainline row, then the current layer's actions that pass the
// filter tab, with their pose keys. It is its own source and delegate; its menus and double
// clicks reach the panel as message codes, and a drop of dragged rows reorders the layer's
// actions.
class ActionList : public VD_ImageTextList {
public:
	static constexpr int32_t kSelectionMessage = 5213;
	static constexpr int32_t kDropMessage = 5212;
	static constexpr int32_t kPoseKeyWidth = 20;
	static constexpr int32_t kPoseTableSize = 128;
	enum Filter : int32_t { kAll = 0, kRegular, kMorphs, kSmartBones };

	// The view may be null (the menus then enable what their rows allow); the image is the
	// active row's mark, borrowed.
	ActionList(ActionView* view, VD_PixelBuffer* activeImage, int32_t followFlags);
	~ActionList() override;
	ActionList(const ActionList&) = delete;
	ActionList& operator=(const ActionList&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void AttachedToWindow() override;
	ImageTextInfo* NewItem() override;
	// The one selected bone of a bone or switch layer; null unless exactly one is selected.
	static const K_Bone* SoleSelectedBone(KovoLayer* layer);

	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;
	bool IsFilteredOut(VD_Table* table, void* item, const VD_String& filter) override;
	int32_t CompareItems(VD_Table* table, void* a, void* b, const VD_ArrayList& keys) override;
	VD_View* CellViewForItem(VD_Table* table, VD_TableColumn* column, void* item) override;
	void RowColor(VD_Table* table, void* item, uint32_t& color) override;
	bool IsCellEnabled(VD_Table* table, VD_TableColumn* column, void* item) override;
	VD_Menu* MenuForCell(VD_Table* table, void* item, VD_TableColumn* column) override;
	VD_Menu* MenuForTable(VD_Table* table) override;

	// Every row again from the document's current layer, drawn once.
	void Rebuild();
	void SetSorted(bool on);

	void SetDocument(KovoDoc* document) { fDoc = document; }
	KovoDoc* Document() const { return fDoc; }
	void SetFilterMode(int32_t mode) { fFilterMode = mode; }
	int32_t FilterMode() const { return fFilterMode; }
	const VD_String& MainlineLabel() const { return fMainlineLabel; }
	VD_Menu* ContextMenu() const { return fMenu.get(); }
	// The row object at a position among every row (shown or filtered), null outside.
	ActionInfo* RowAt(int32_t index) const;
	// Whether the address is one of the list's own rows.
	bool IsOwnRow(const void* item) const;
	bool IsMainlineRow(const void* item) const;
	VD_View* ActiveTemplate() const { return fActiveTemplate.get(); }
	VD_View* MainlineTemplate() const { return fMainlineTemplate.get(); }

private:
	KovoLayer* _Layer() const;
	// The row of the layer's active action, else the mainline row.
	void _SelectActiveRow();
	bool _IsActiveRow(const ActionInfo* row, const KovoLayer* layer) const;
	void _Drop(VD_Message* message);
	// The enabled state of a panel button, or the fallback without a view.
	bool _ButtonEnabled(int32_t message, bool fallback) const;

	ActionView* fView;
	VD_PixelBuffer* fActiveImage;
	VD_String fMainlineLabel;
	KovoDoc* fDoc = nullptr;
	int32_t fFilterMode = kAll;
	std::unique_ptr<VD_Menu> fMenu;
	std::unique_ptr<VD_View> fActiveTemplate;
	std::unique_ptr<VD_View> fMainlineTemplate;
};
