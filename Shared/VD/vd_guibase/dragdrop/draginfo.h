#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_string.h"

class VD_BaseImage;

// The description of dragged or pasted data: what kind it is and its items. Texts and paths are
// UTF-8 (kinds 1 and 2, one item each), an image is one item (kind 3), the data of a registered
// clipboard format is the first item's bytes (kind 4). The items are owned.
class DragInfo {
public:
	enum Kind : int32_t {
		kText = 1,
		kFilePaths = 2,
		kImage = 3,
		kRegisteredFormat = 4,
	};

	explicit DragInfo(int32_t kind = kText);
	~DragInfo();
	DragInfo(const DragInfo&) = delete;
	DragInfo& operator=(const DragInfo&) = delete;

	// Appends a text or a path item.
	void AddText(const char* utf8);
	void SetImage(std::unique_ptr<VD_BaseImage> image);
	void AddBytes(const void* bytes, size_t length);

	int32_t CountItems() const { return int32_t(fItems.size()); }
	// The first item's data is set: there is something to drag.
	bool HasData() const { return !fItems.empty(); }
	// A text item; null for an index outside the items or an item of another sort.
	const VD_String* TextAt(int32_t index) const;
	const VD_BaseImage* ImageAt(int32_t index) const;
	// The item's bytes: a text's with its terminating 0, raw bytes as given; null and 0 for an
	// index outside the items or an image.
	const void* DataAt(int32_t index) const;
	size_t LengthAt(int32_t index) const;

	int32_t kind;
	// The registered clipboard format (kind 4) and its name.
	int32_t format = 0;
	VD_String name;
	// The framework's effect bits the source allows: 1 link, 2 copy, 4 move.
	int32_t flags = 0;
	// Whether a drag image of several items carries their count in a badge.
	bool countBadge = true;
	// The picture that follows the pointer while the drag runs, borrowed from the source (which
	// keeps it until the drag ends); null for none. Its rectangle is in the window's layout
	// units, placed for the point the drag began at.
	const VD_BaseImage* dragImage = nullptr;
	VD_Rect dragImageRect;

private:
	struct Item {
		std::unique_ptr<VD_String> text;
		std::unique_ptr<VD_BaseImage> image;
		std::vector<uint8_t> bytes;
	};

	std::vector<Item> fItems;
};
