#include "export/exportqueueitem.h"

#include <cstring>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_staticpicture.h"

ExportQueueItem::ExportQueueItem() = default;

ExportQueueItem::~ExportQueueItem() = default;

const char* ExportQueueItem::ClassName() const
{
	return "ExportQueueItem";
}

bool ExportQueueItem::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "ExportQueueItem") == 0 || VD_Object::IsKindOf(name));
}

void ExportQueueItem::SetIcon(std::unique_ptr<VD_BaseImage> image)
{
	fIconImage = std::move(image);
	icon = fIconImage != nullptr ? fIconImage->Buffer() : nullptr;
}

VD_Message* ExportQueueItem::CellMessage(int32_t column)
{
	if (cellMessage == nullptr)
		cellMessage = std::make_unique<VD_Message>();
	VD_Message& message = *cellMessage;
	message.ClearKeys();
	switch (column) {
	case kProjectColumn:
		message.Set(kStaticPictureLabelKey, docPath.FileName().Buffer());
		message.SetPtr(kStaticPictureImageKey, icon);
		break;
	case kFormatColumn:
		message.Set("WidgetValue", settings.outputFormat.DisplayName().Buffer());
		break;
	case kDestinationColumn:
		message.Set("WidgetValue", settings.savePath.ParentFolder().Buffer());
		break;
	case kExportFileNameColumn:
		message.Set("WidgetValue", settings.savePath.FileName().Buffer());
		break;
	case kLayerCompColumn:
		message.Set("WidgetValue", layerCompText.Buffer());
		break;
	case kStatusColumn:
		message.Set("WidgetValue", status.Buffer());
		break;
	default:
		break;
	}
	return cellMessage.get();
}
