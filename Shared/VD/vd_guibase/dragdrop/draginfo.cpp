#include "vd_guibase/dragdrop/draginfo.h"

#include "vd_base/drawing/vd_baseimage.h"

DragInfo::DragInfo(int32_t kind)
    : kind(kind)
{
}

DragInfo::~DragInfo() = default;

void DragInfo::AddText(const char* utf8)
{
	Item item;
	item.text = std::make_unique<VD_String>(utf8 != nullptr ? utf8 : "");
	fItems.push_back(std::move(item));
}

void DragInfo::SetImage(std::unique_ptr<VD_BaseImage> image)
{
	if (image == nullptr)
		return;
	Item item;
	item.image = std::move(image);
	fItems.push_back(std::move(item));
}

void DragInfo::AddBytes(const void* bytes, size_t length)
{
	Item item;
	const auto* first = static_cast<const uint8_t*>(bytes);
	if (first != nullptr)
		item.bytes.assign(first, first + length);
	fItems.push_back(std::move(item));
}

const VD_String* DragInfo::TextAt(int32_t index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[size_t(index)].text.get();
}

const VD_BaseImage* DragInfo::ImageAt(int32_t index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	return fItems[size_t(index)].image.get();
}

const void* DragInfo::DataAt(int32_t index) const
{
	if (index < 0 || index >= CountItems())
		return nullptr;
	const Item& item = fItems[size_t(index)];
	if (item.text != nullptr)
		return item.text->Buffer();
	if (item.image != nullptr)
		return nullptr;
	return item.bytes.data();
}

size_t DragInfo::LengthAt(int32_t index) const
{
	if (index < 0 || index >= CountItems())
		return 0;
	const Item& item = fItems[size_t(index)];
	if (item.text != nullptr)
		return size_t(item.text->Length()) + 1;
	return item.bytes.size();
}
