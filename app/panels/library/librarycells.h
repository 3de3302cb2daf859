#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/controls/vd_staticpicture.h"

class LibraryItem;
class VD_RefreshButton;
class VD_Table;

// A Name cell of the library tables: the picture with its caption. It keeps a copy of the
// picture it is given, since the panel renders every row's icon into one image.
class LibraryPictureCell : public VD_StaticPicture {
public:
	LibraryPictureCell(VD_PixelBuffer* image, const VD_TextControlSettings& caption);
	LibraryPictureCell(const LibraryPictureCell& source);
	~LibraryPictureCell() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;

private:
	void _KeepCopy();

	VD_BaseImage fShown;
};

// The Name cell of folder rows: the picture with its caption and a spinner at the right edge
// that turns while the folder is being read. The spinner is hidden when the cell is too narrow.
class NameColumnViewControl : public LibraryPictureCell {
public:
	NameColumnViewControl(VD_PixelBuffer* image, const VD_TextControlSettings& caption);
	NameColumnViewControl(const NameColumnViewControl& source);
	~NameColumnViewControl() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void SetSize(int32_t width, int32_t height) override;
	void SetSizeQuietly(int32_t width, int32_t height) override;
	void AttachedToWindow() override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	void EnabledChanged(bool enabled) override;

	void SetRefreshing(bool refreshing);
	bool Refreshing() const { return fRefreshing; }
	bool Refreshable() const { return fRefreshable; }
	VD_RefreshButton* Spinner() const { return fSpinner; }

	// Where the spinner goes in a cell of the size, after an image whose right edge is
	// imageRight: the right end, centred; an empty rectangle (no width) when it does not fit.
	static VD_Rect SpinnerRect(int32_t cellWidth, int32_t cellHeight, int32_t imageRight,
	    int32_t spinnerWidth, int32_t spinnerHeight);
	// The caption's width before a spinner at spinnerLeft, never below 0.
	static int32_t CaptionWidth(int32_t captionLeft, int32_t spinnerLeft);

private:
	void _PlaceSpinner();

	VD_RefreshButton* fSpinner = nullptr;
	bool fRefreshable = false;
	bool fRefreshing = false;
};

// The badge cell of the Open Document Assets table: a pencil while the row's file changed since
// the document was opened and since its last review. A click marks it reviewed (with Alt, every
// file of the document).
class AssetModifiedControl : public VD_StaticPicture {
public:
	static constexpr int32_t kReviewAll = 14046;
	static constexpr int32_t kReviewOne = 14047;
	static constexpr int32_t kAltModifier = 4;

	AssetModifiedControl(VD_PixelBuffer* changed, VD_PixelBuffer* unchanged, VD_Table* table);
	AssetModifiedControl(const AssetModifiedControl& source);
	~AssetModifiedControl() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	std::unique_ptr<VD_View> Clone() const override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void SetValueFromObject(VD_Object* object, bool redraw, bool notify) override;
	bool WantsCellPresses() const override { return true; }

	LibraryItem* Asset() const { return fAsset; }

private:
	VD_PixelBuffer* fChanged;
	VD_PixelBuffer* fUnchanged;
	VD_Table* fTable;
	LibraryItem* fAsset = nullptr;
};
