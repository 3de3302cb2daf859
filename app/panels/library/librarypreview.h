#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"
#include "vd_widgets/tables/vd_tabledatasource.h"
#include "vd_widgets/tables/vd_tableuidelegate.h"

class LibraryDockingView;
class LibraryItem;
class VD_Button;
class VD_ComboBox;
class VD_DynamicText;
class VD_ScrollingView;
class VD_HyperTextControl;
class VD_Menu;
class VD_StaticPicture;
class VD_StaticText;
class VD_Table;
class VD_TextControl;

// The lower pane of the Library panel: the selected item's picture, name, kind, dates, size and
// path, the styles of a style document, and the table of the panel's property list with its
// Save Changes button, in a scrolling view.
class LibraryPreview : public VD_View, public VD_TableDataSource, public VD_TableUIDelegate {
public:
	static constexpr int32_t kPathClicked = 14028;
	static constexpr int32_t kSaveChanges = 14029;
	static constexpr int32_t kEnableSave = 14030;
	static constexpr int32_t kPictureSide = 128;
	static constexpr int32_t kHidden = 10000;

	explicit LibraryPreview(LibraryDockingView* panel);
	~LibraryPreview() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	VD_Point MinimumSize() override;
	VD_Point MaximumSize() override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;

	void ShowItem(LibraryItem* item, bool force);
	void Layout() override;
	// Makes the property table for the panel's property list as it is now, in place of the
	// one before: whoever fills the list builds the table again.
	void BuildPropertyTable();
	// The tags of the "AppGeneralTags" preference, sorted and each once; one disabled item when
	// there are none.
	static void FillTagMenu(VD_Menu* menu);

	LibraryItem* CurrentItem() const { return fItem; }
	VD_TextControl* NameField() const { return fName; }
	VD_TextControl* KindField() const { return fKind; }
	VD_TextControl* SizeField() const { return fSize; }
	VD_StaticText* SizeLabel() const { return fSizeLabel; }
	VD_HyperTextControl* PathLink() const { return fPath; }
	VD_Button* SaveButton() const { return fSave; }
	VD_Table* PropertyTable() const { return fTable; }
	VD_ComboBox* TagBox() const { return fTagBox.get(); }
	const std::vector<std::string>& StyleNames() const { return fStyleNames; }
	VD_DynamicText* StylesText() const { return fStylesText; }
	VD_View* Content() const { return fContent; }

	// The property table's source: one row per property of the panel's list.
	int32_t NumberOfChildren(VD_Table* table, void* parent) override;
	void* ChildAt(VD_Table* table, int32_t index, void* parent) override;
	VD_Object* ValueForCell(VD_Table* table, VD_TableColumn* column, void* item) override;
	void SetValueForCell(
	    VD_Table* table, VD_TableColumn* column, void* item, VD_Message* value) override;
	// The tags row edits its value in the tag box.
	VD_View* CellViewForItem(VD_Table* table, VD_TableColumn* column, void* item) override;

private:
	bool _ShowsProperties() const;

	LibraryDockingView* fPanel;
	LibraryItem* fItem = nullptr;
	VD_BaseImage fPlaceholder;
	VD_BaseImage fImage;
	VD_ScrollingView* fScroll = nullptr;
	VD_View* fContent = nullptr;
	VD_DynamicText* fStylesText = nullptr;
	std::vector<std::string> fStyleNames;
	VD_StaticPicture* fPicture = nullptr;
	VD_TextControl* fName = nullptr;
	VD_StaticText* fKindLabel = nullptr;
	VD_StaticText* fCreatedLabel = nullptr;
	VD_StaticText* fModifiedLabel = nullptr;
	VD_StaticText* fSizeLabel = nullptr;
	VD_TextControl* fKind = nullptr;
	VD_TextControl* fCreated = nullptr;
	VD_TextControl* fModified = nullptr;
	VD_TextControl* fSize = nullptr;
	VD_StaticText* fPathLabel = nullptr;
	VD_HyperTextControl* fPath = nullptr;
	VD_Button* fSave = nullptr;
	VD_Table* fTable = nullptr;
	// A template the table clones for the tags row; the table never deletes it.
	std::unique_ptr<VD_ComboBox> fTagBox;
	// The texts handed to the table for the cell it asks about.
	VD_String fLabelText;
	VD_String fValueText;
};
