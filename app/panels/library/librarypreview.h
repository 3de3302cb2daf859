#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_guibase/views/vd_view.h"

class LibraryDockingView;
class LibraryItem;
class VD_Button;
class VD_DynamicText;
class VD_ScrollingView;
class VD_HyperTextControl;
class VD_Menu;
class VD_StaticPicture;
class VD_StaticText;
class VD_TextControl;

// The lower pane of the Library panel: the selected item's picture, name, kind, dates, size and
// path, and the styles of a style document, in a scrolling view. The property table and its Save Changes button stay hidden: nothing fills the property
// list yet.
class LibraryPreview : public VD_View {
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
	bool HasPropertySource() const { return false; }
	const std::vector<std::string>& StyleNames() const { return fStyleNames; }
	VD_DynamicText* StylesText() const { return fStylesText; }
	VD_View* Content() const { return fContent; }

private:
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
};
