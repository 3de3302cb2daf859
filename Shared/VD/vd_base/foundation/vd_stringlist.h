#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_object.h"

class VD_String;

// Growable array of strings owned by value. Slots beyond the count keep their buffers for reuse.
// The sorted flag lets IndexOf use a binary search; it is trusted, not checked.
class VD_StringList : public VD_Object {
public:
	VD_StringList();
	VD_StringList(const VD_StringList& other);
	VD_StringList& operator=(const VD_StringList& other);
	~VD_StringList() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// Lists every string; the text is rebuilt on each call.
	const char* Describe() const override;

	int32_t Count() const { return fCount; }
	int32_t Capacity() const { return fCapacity; }
	bool IsSorted() const { return fSorted; }
	// The index must lie inside the list.
	const char* StringAt(int32_t index) const;

	void Append(const char* text);
	void Prepend(const char* text);
	bool AddUnique(const char* text);
	void AppendList(const VD_StringList& other);
	void SetAt(int32_t index, const char* text);
	void RemoveAt(int32_t index);
	void RemoveRange(int32_t start, int32_t count);
	void RemoveAll();

	int32_t IndexOf(const char* text) const;
	bool Contains(const char* text) const { return IndexOf(text) != -1; }
	int32_t BinarySearch(const char* text, int32_t low, int32_t high) const;
	void Sort();
	void SortUnique();
	void SetCapacity(int32_t capacity);
	void Set(const VD_StringList& other);

	// The strings joined with "|".
	VD_String Join() const;
	[[nodiscard]] VD_String* JoinNew() const;
	// Replaces the list with the pieces of text split at "|".
	void SetJoined(const char* text);

private:
	void _Grow();

	int32_t fCount;
	int32_t fCapacity;
	bool fSorted;
	std::unique_ptr<VD_String[]> fItems;
};

// True when text holds several paths joined with "|" (a layered-image reference such as
// "pic.psd|*" is one path).
bool IsPathListText(const char* text);
