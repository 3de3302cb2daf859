#include "vd_base/foundation/vd_stringlist.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_string.h"

namespace {

constexpr int32_t kInitialCapacity = 4;

} // namespace

VD_StringList::VD_StringList()
    : fCount(0)
    , fCapacity(kInitialCapacity)
    , fSorted(true)
    , fItems(new VD_String[kInitialCapacity])
{
}

VD_StringList::VD_StringList(const VD_StringList& other)
    : VD_Object(other)
    , fCount(other.fCount)
    , fCapacity(other.fCapacity)
    , fSorted(other.fSorted)
    , fItems(new VD_String[other.fCapacity])
{
	for (int32_t i = 0; i < fCount; i++)
		fItems[i].Set(other.fItems[i]);
}

VD_StringList& VD_StringList::operator=(const VD_StringList& other)
{
	if (this != &other) {
		VD_Object::operator=(other);
		Set(other);
	}
	return *this;
}

VD_StringList::~VD_StringList() = default;

const char* VD_StringList::ClassName() const
{
	return "VD_StringList";
}

bool VD_StringList::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "VD_StringList") == 0)
		return true;
	return VD_Object::IsKindOf(name);
}

const char* VD_StringList::Describe() const
{
	VD_String text("%s (%p) {", ClassName(), (const void*)this);
	text.Append("\r\n");
	for (int32_t i = 0; i < fCount; i++) {
		if (i > 0)
			text.Append(",\r\n");
		text.Append("[ \"");
		text.Append(fItems[i]);
		text.Append("\" ]");
	}
	text.Append("\r\n}");
	VD_String& description = _DescriptionCache();
	description.Set(text);
	return description.Buffer();
}

const char* VD_StringList::StringAt(int32_t index) const
{
	assert(index >= 0 && index < fCount);
	return fItems[index].Buffer();
}

void VD_StringList::_Grow()
{
	SetCapacity(fCapacity > 0 ? fCapacity * 2 : kInitialCapacity);
}

void VD_StringList::Append(const char* text)
{
	if (fCount == fCapacity)
		_Grow();
	fItems[fCount].Set(text);
	fCount++;
	// Appending in any order: the flag may only claim order while it cannot be wrong.
	fSorted = fSorted && fCount < 2;
}

void VD_StringList::Prepend(const char* text)
{
	// Copied first: text may be one of our own strings.
	VD_String copy(text);
	if (fCount == fCapacity)
		_Grow();
	for (int32_t i = fCount; i > 0; i--)
		fItems[i].Set(fItems[i - 1]);
	fItems[0].Set(copy);
	fCount++;
	fSorted = fSorted && fCount < 2;
}

bool VD_StringList::AddUnique(const char* text)
{
	if (IndexOf(text) != -1)
		return false;
	Append(text);
	fSorted = false;
	return true;
}

void VD_StringList::AppendList(const VD_StringList& other)
{
	int32_t otherCount = other.fCount;
	if (fCount + otherCount >= fCapacity)
		SetCapacity(otherCount + 2 * fCapacity);
	for (int32_t i = 0; i < otherCount; i++)
		Append(other.fItems[i].Buffer());
}

void VD_StringList::SetAt(int32_t index, const char* text)
{
	assert(index >= 0 && index < fCount);
	fItems[index].Set(text);
	fSorted = fCount < 2;
}

void VD_StringList::RemoveAt(int32_t index)
{
	RemoveRange(index, 1);
}

void VD_StringList::RemoveRange(int32_t start, int32_t count)
{
	assert(start >= 0 && count >= 0 && start + count <= fCount);
	if (count <= 0)
		return;
	for (int32_t i = start; i + count < fCount; i++)
		fItems[i].Set(fItems[i + count]);
	for (int32_t i = fCount - count; i < fCount; i++)
		fItems[i].Set("");
	fCount -= count;
}

void VD_StringList::RemoveAll()
{
	for (int32_t i = 0; i < fCount; i++)
		fItems[i].Set("");
	fCount = 0;
	fSorted = true;
}

int32_t VD_StringList::IndexOf(const char* text) const
{
	if (fSorted)
		return BinarySearch(text, 0, fCount - 1);
	for (int32_t i = 0; i < fCount; i++) {
		if (fItems[i].Equals(text))
			return i;
	}
	return -1;
}

int32_t VD_StringList::BinarySearch(const char* text, int32_t low, int32_t high) const
{
	while (low <= high) {
		int32_t mid = low + (high - low) / 2;
		int c = fItems[mid].Compare(text);
		if (c == 0)
			return mid;
		if (c < 0)
			low = mid + 1;
		else
			high = mid - 1;
	}
	return -1;
}

void VD_StringList::Sort()
{
	if (fSorted)
		return;
	if (fCount > 1) {
		std::vector<int32_t> order(static_cast<size_t>(fCount));
		for (int32_t i = 0; i < fCount; i++)
			order[size_t(i)] = i;
		std::sort(order.begin(), order.end(),
		    [this](int32_t a, int32_t b) { return fItems[a] < fItems[b]; });
		std::unique_ptr<VD_String[]> items(new VD_String[fCapacity]);
		for (int32_t i = 0; i < fCount; i++)
			items[i].Set(fItems[order[size_t(i)]]);
		fItems = std::move(items);
	}
	fSorted = true;
}

void VD_StringList::SortUnique()
{
	Sort();
	int32_t out = 0;
	for (int32_t i = 0; i < fCount; i++) {
		if (out > 0 && fItems[i].Equals(fItems[out - 1]))
			continue;
		if (out != i)
			fItems[out].Set(fItems[i]);
		out++;
	}
	for (int32_t i = out; i < fCount; i++)
		fItems[i].Set("");
	fCount = out;
}

void VD_StringList::SetCapacity(int32_t capacity)
{
	assert(capacity >= fCount);
	std::unique_ptr<VD_String[]> items(new VD_String[capacity]);
	for (int32_t i = 0; i < fCount; i++)
		items[i].Set(fItems[i]);
	fItems = std::move(items);
	fCapacity = capacity;
}

void VD_StringList::Set(const VD_StringList& other)
{
	if (this == &other)
		return;
	std::unique_ptr<VD_String[]> items(new VD_String[other.fCapacity]);
	for (int32_t i = 0; i < other.fCount; i++)
		items[i].Set(other.fItems[i]);
	fItems = std::move(items);
	fCount = other.fCount;
	fCapacity = other.fCapacity;
	fSorted = other.fSorted;
}

VD_String VD_StringList::Join() const
{
	std::string text;
	for (int32_t i = 0; i < fCount; i++) {
		if (i > 0)
			text += '|';
		text.append(fItems[i].Buffer(), size_t(fItems[i].Length()));
	}
	return VD_String(text.c_str());
}

VD_String* VD_StringList::JoinNew() const
{
	return new VD_String(Join());
}

void VD_StringList::SetJoined(const char* text)
{
	std::unique_ptr<VD_StringList> pieces(VD_String(text).Split("|"));
	Set(*pieces);
}

bool IsPathListText(const char* text)
{
	if (text == nullptr || strchr(text, '|') == nullptr)
		return false;
	size_t length = strlen(text);
	bool layered = text[length - 1] == '*'
	    && (strstr(text, ".psd") != nullptr || strstr(text, ".PSD") != nullptr);
	return !layered;
}
