#pragma once

#include <cstdarg>
#include <cstdint>

class BStringList;

// A reference-counted UTF-8 text. A block is shared by copies made on the thread that
// allocated it; a copy on any other thread gets a block of its own. The counts are atomic so
// that a list that shares blocks without that test can move to another thread safely.
class BString {
public:
	// The count meaning "up to the end of the text" (Mid, and construction from a text and a
	// length); compared as a full 64-bit count.
	static constexpr uint64_t kToEnd = 4294967195ULL;

	BString();
	BString(const char* text);
	BString(const char* text, uint64_t length);
	explicit BString(char c);
	BString(const BString& other);
	~BString();
	BString& operator=(const BString& other)
	{
		Assign(other);
		return *this;
	}
	BString& operator=(const char* text)
	{
		Assign(text);
		return *this;
	}

	const char* String() const { return fText; }
	uint64_t Length() const;
	bool IsEmpty() const { return Length() == 0; }

	int64_t FindChar(char c, bool fromEnd = false) const;
	int64_t FindText(const char* text) const;
	BString Left(uint64_t n) const;
	BString Mid(uint64_t start, uint64_t n) const;
	static BString Concat(const BString& a, const BString& b);
	BString WithoutExtension() const;

	// True only when the text is not empty and the conversion consumed all of it.
	[[nodiscard]] bool ToInt32(int32_t& out) const;
	[[nodiscard]] bool ToUInt32(uint32_t& out) const;
	[[nodiscard]] bool ToDouble(double& out) const;

	void Assign(const char* text, uint64_t length);
	void Assign(const char* text);
	void Assign(const BString& other);
	void Append(const char* bytes, uint64_t length);
	void Append(const char* text);
	void Append(const BString& other) { Append(other.String(), other.Length()); }
	void Append(char c);

	void Reserve(uint64_t n);
	char* PrepareBuffer(uint64_t n);
	char* AllocBuffer(uint64_t n);
	char* LockBuffer(uint64_t n);
	void UnlockBuffer();
	void MakeUnique();
	void MakeOwnCopy();

	// The new length; -1 when no buffer could be had.
	int Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
	int FormatV(const char* format, va_list arguments);
	// The number of replacements; a null or empty replacement deletes the occurrences.
	int Replace(const char* pattern, const char* replacement, bool all);
	void Truncate(uint64_t pos);
	void TrimEnd();

	// The block's holders (-1 for the shared empty text) and capacity.
	int32_t RefCount() const;
	uint64_t Capacity() const;
	uint32_t OwnerThread() const;
	// Tests only: sets the block's holder count, to reach the sharing limit.
	void SetRefCountForTesting(int32_t count);

	bool operator==(const char* text) const;
	bool operator==(const BString& other) const;

	// The header before a block's text.
	struct Block {
		int32_t count; // -1 the shared empty text, 0 locked for writing, else holders
		uint64_t length;
		uint64_t capacity;
		uint32_t owner;
	};

private:
	friend class BStringList;
	static Block* _BlockOf(const char* text);
	static Block* _NewBlock(uint64_t n);
	static void _Release(char* text);
	static void _Retain(const char* text);
	void _SetNewBlock(uint64_t n, uint64_t length);
	Block* _Block() const { return _BlockOf(fText); }

	char* fText;
};

// Splits a path into folder, name and extension (the extension without its '.'); any output
// may be null. Both '/' and '\' separate.
void SplitPath(const char* path, BString* folder, BString* name, BString* extension);

// A list of texts sharing the strings' blocks.
class BStringList {
public:
	using Compare = int (*)(const char* a, const char* b);

	BStringList() = default;
	BStringList(const BStringList& other);
	BStringList& operator=(const BStringList& other)
	{
		Assign(other);
		return *this;
	}
	~BStringList();

	int32_t Add(const BString& s);
	void Insert(const BString& s, int32_t index);
	void AddList(const BStringList& other);
	void Assign(const BStringList& other);
	void Reset(int32_t capacity);
	void MakeEmpty();
	void Sort(Compare compare);

	int32_t Count() const { return fCount; }
	int32_t Capacity() const { return fCapacity; }
	const char* ItemAt(int32_t index) const { return fItems[index]; }
	bool IsSorted() const { return fSorted; }
	void SetSorted(bool sorted) { fSorted = sorted; }

private:
	void _Grow();
	void _ReleaseAll();

	int32_t fCapacity = 0;
	int32_t fCount = 0;
	char** fItems = nullptr;
	bool fSorted = false;
};
