#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/render/exportsettings.h"
#include "vd_base/foundation/vd_object.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"

class VD_BaseImage;
class VD_Message;
struct VD_PixelBuffer;

// One queued export of the exporter window: the document, its settings and what its row shows.
// The window fills the fields; the queue table only reads them, except when it copies an item.
class ExportQueueItem : public VD_Object {
public:
	// The column indexes of CellMessage.
	static constexpr int32_t kProjectColumn = 0;
	static constexpr int32_t kFormatColumn = 1;
	static constexpr int32_t kDestinationColumn = 2;
	static constexpr int32_t kExportFileNameColumn = 3;
	static constexpr int32_t kLayerCompColumn = 4;
	static constexpr int32_t kStatusColumn = 5;
	static constexpr int32_t kColumnCount = 6;

	// No icon, empty path and texts, newly constructed settings, empty lists.
	ExportQueueItem();
	ExportQueueItem(const ExportQueueItem&) = delete;
	ExportQueueItem& operator=(const ExportQueueItem&) = delete;
	~ExportQueueItem() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// The item's cell message, emptied and refilled for the column; empty for any other index.
	// Owned by the item and reused for every cell.
	virtual VD_Message* CellMessage(int32_t column);

	// The item owns its icon; icon points at its pixels (null without one).
	void SetIcon(std::unique_ptr<VD_BaseImage> image);
	VD_BaseImage* IconImage() const { return fIconImage.get(); }

	VD_PixelBuffer* icon = nullptr;
	VD_Path docPath;
	ExportSettings settings;
	VD_String layerCompText;
	VD_String status;
	// The names and uuid texts of the document's layer compositions, in document order.
	VD_StringList layerCompNames;
	VD_StringList layerCompIDs;
	// Made on first use.
	std::unique_ptr<VD_Message> cellMessage;

private:
	std::unique_ptr<VD_BaseImage> fIconImage;
};
