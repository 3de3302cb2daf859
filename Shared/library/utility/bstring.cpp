#include "library/utility/bstring.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "vd_platform/thread/vdp_thread.h"

namespace {

// The sharing limit: a block with this many holders is copied instead.
constexpr int32_t kBStringShareLimit = 0x7FFFFFFE;
// The stack buffer that formatting tries first.
constexpr int kBStringFormatStack = 1024;

// The one shared empty text: a block header that is never changed or freed, then its NUL.
struct BStringEmpty {
	BString::Block header;
	char text[8];
};
constinit BStringEmpty sBStringEmpty{{-1, 0, 0, 0}, {}};

uint64_t BStringCapacityFor(uint64_t n)
{
	return (n & ~uint64_t(15)) + 19;
}

std::atomic_ref<int32_t> BStringCount(int32_t& count)
{
	return std::atomic_ref<int32_t>(count);
}

} // namespace

static_assert(offsetof(BStringEmpty, text) == sizeof(BString::Block));

static char* BStringEmptyText()
{
	return sBStringEmpty.text;
}

BString::Block* BString::_BlockOf(const char* text)
{
	return reinterpret_cast<Block*>(const_cast<char*>(text)) - 1;
}

BString::Block* BString::_NewBlock(uint64_t n)
{
	uint64_t capacity = BStringCapacityFor(n);
	void* memory = std::malloc(sizeof(Block) + capacity + 1);
	if (memory == nullptr)
		throw std::bad_alloc();
	Block* block = static_cast<Block*>(memory);
	block->count = 1;
	block->length = 0;
	block->capacity = capacity;
	block->owner = vdp::CurrentThreadId();
	reinterpret_cast<char*>(block + 1)[0] = '\0';
	return block;
}

void BString::_Release(char* text)
{
	Block* block = _BlockOf(text);
	int32_t count = BStringCount(block->count).load();
	if (count < 0)
		return;
	if (count == 0 || BStringCount(block->count).fetch_sub(1) == 1)
		std::free(block);
}

void BString::_Retain(const char* text)
{
	Block* block = _BlockOf(text);
	if (BStringCount(block->count).load() >= 0)
		BStringCount(block->count).fetch_add(1);
}

void BString::_SetNewBlock(uint64_t n, uint64_t length)
{
	Block* block = _NewBlock(n);
	block->length = length;
	fText = reinterpret_cast<char*>(block + 1);
	fText[length] = '\0';
}

BString::BString() : fText(BStringEmptyText()) {}

BString::BString(const char* text) : fText(BStringEmptyText())
{
	Assign(text);
}

BString::BString(const char* text, uint64_t length) : fText(BStringEmptyText())
{
	if (text == nullptr)
		return;
	if (length == kToEnd)
		length = std::strlen(text);
	Assign(text, length);
}

BString::BString(char c) : fText(BStringEmptyText())
{
	Assign(&c, 1);
}

BString::BString(const BString& other) : fText(BStringEmptyText())
{
	if (other.Length() == 0)
		return;
	Assign(other);
}

BString::~BString()
{
	_Release(fText);
}

uint64_t BString::Length() const
{
	return _Block()->length;
}

int32_t BString::RefCount() const
{
	return BStringCount(_Block()->count).load();
}

uint64_t BString::Capacity() const
{
	return _Block()->capacity;
}

uint32_t BString::OwnerThread() const
{
	return _Block()->owner;
}

void BString::SetRefCountForTesting(int32_t count)
{
	if (RefCount() > 0)
		BStringCount(_Block()->count).store(count);
}

int64_t BString::FindChar(char c, bool fromEnd) const
{
	uint64_t length = Length();
	if (fromEnd) {
		for (uint64_t i = length; i > 0; --i)
			if (fText[i - 1] == c)
				return int64_t(i - 1);
		return -1;
	}
	const void* found = std::memchr(fText, c, length);
	return found ? static_cast<const char*>(found) - fText : -1;
}

int64_t BString::FindText(const char* text) const
{
	if (text == nullptr)
		return -1;
	const char* found = std::strstr(fText, text);
	return found ? found - fText : -1;
}

BString BString::Left(uint64_t n) const
{
	uint64_t length = Length();
	return BString(fText, n < length ? n : length);
}

BString BString::Mid(uint64_t start, uint64_t n) const
{
	uint64_t length = Length();
	if (start > length)
		return BString();
	uint64_t rest = length - start;
	if (n == kToEnd || n > rest)
		n = rest;
	return BString(fText + start, n);
}

BString BString::Concat(const BString& a, const BString& b)
{
	BString result;
	result.Reserve(a.Length() + b.Length());
	result.Append(a.String(), a.Length());
	result.Append(b.String(), b.Length());
	return result;
}

BString BString::WithoutExtension() const
{
	int64_t dot = FindChar('.', true);
	if (dot <= 0)
		return *this;
	return Left(uint64_t(dot));
}

bool BString::ToInt32(int32_t& out) const
{
	if (Length() == 0)
		return false;
	char* end = nullptr;
	errno = 0;
	long value = std::strtol(fText, &end, 10);
	// A Windows long is 32 bits: out-of-range values saturate there.
	if (value > INT32_MAX)
		value = INT32_MAX;
	if (value < INT32_MIN)
		value = INT32_MIN;
	out = int32_t(value);
	return end == fText + Length();
}

bool BString::ToUInt32(uint32_t& out) const
{
	if (Length() == 0)
		return false;
	char* end = nullptr;
	unsigned long value = std::strtoul(fText, &end, 10);
	if (value > UINT32_MAX)
		value = UINT32_MAX;
	out = uint32_t(value);
	return end == fText + Length();
}

bool BString::ToDouble(double& out) const
{
	if (Length() == 0)
		return false;
	char* end = nullptr;
	out = std::strtod(fText, &end);
	return end == fText + Length();
}

void BString::Assign(const char* text, uint64_t length)
{
	if (text == nullptr || length == 0) {
		_Release(fText);
		fText = BStringEmptyText();
		return;
	}
	// The source may lie inside this string's own block.
	char* old = fText;
	_SetNewBlock(length, length);
	std::memcpy(fText, text, length);
	fText[length] = '\0';
	_Release(old);
}

void BString::Assign(const char* text)
{
	Assign(text, text ? std::strlen(text) : 0);
}

void BString::Assign(const BString& other)
{
	if (&other == this || other.fText == fText)
		return;
	Block* source = other._Block();
	int32_t count = BStringCount(source->count).load();
	if (count < 0 || source->length == 0) {
		_Release(fText);
		fText = BStringEmptyText();
		return;
	}
	if (source->owner == vdp::CurrentThreadId() && count > 0 && count < kBStringShareLimit) {
		_Retain(other.fText);
		_Release(fText);
		fText = other.fText;
		return;
	}
	Assign(other.fText, source->length);
}

void BString::Append(const char* bytes, uint64_t length)
{
	if (bytes == nullptr || length == 0)
		return;
	uint64_t old = Length();
	if (RefCount() >= 2) {
		char* previous = fText;
		_SetNewBlock(old + length, old);
		std::memcpy(fText, previous, old);
		// Copy before releasing: the bytes may come from the old block.
		std::memcpy(fText + old, bytes, length);
		_Release(previous);
	} else {
		if (Capacity() < old + length || RefCount() < 0) {
			// Appending from our own text: keep it alive while the block moves.
			BString keep;
			if (bytes >= fText && bytes < fText + old + 1) {
				keep.Assign(bytes, length);
				bytes = keep.String();
			}
			Reserve(old + length);
			std::memcpy(fText + old, bytes, length);
		} else {
			std::memmove(fText + old, bytes, length);
		}
	}
	_Block()->length = old + length;
	fText[old + length] = '\0';
}

void BString::Append(const char* text)
{
	if (text != nullptr)
		Append(text, std::strlen(text));
}

void BString::Append(char c)
{
	Append(&c, 1);
}

void BString::Reserve(uint64_t n)
{
	Block* block = _Block();
	int32_t count = RefCount();
	if (count >= 0 && block->capacity > n)
		return;
	uint64_t length = block->length;
	if (count < 0) {
		_SetNewBlock(n, 0);
		return;
	}
	if (count == 1 || count == 0) {
		uint64_t capacity = BStringCapacityFor(n);
		void* grown = std::realloc(static_cast<void*>(block), sizeof(Block) + capacity + 1);
		if (grown == nullptr)
			throw std::bad_alloc();
		block = static_cast<Block*>(grown);
		block->capacity = capacity;
		fText = reinterpret_cast<char*>(block + 1);
		return;
	}
	char* previous = fText;
	_SetNewBlock(n, length);
	std::memcpy(fText, previous, length);
	fText[length] = '\0';
	_Release(previous);
}

char* BString::PrepareBuffer(uint64_t n)
{
	int32_t count = RefCount();
	if (count == 1 || count == 0) {
		if (Capacity() < n)
			Reserve(n);
		_Block()->length = n;
		fText[n] = '\0';
		return fText;
	}
	char* previous = fText;
	_SetNewBlock(n, n);
	_Release(previous);
	return fText;
}

char* BString::AllocBuffer(uint64_t n)
{
	_SetNewBlock(n, n);
	return fText;
}

char* BString::LockBuffer(uint64_t n)
{
	PrepareBuffer(n);
	BStringCount(_Block()->count).store(0);
	return fText;
}

void BString::UnlockBuffer()
{
	if (RefCount() != 0)
		return;
	_Block()->length = std::strlen(fText);
	BStringCount(_Block()->count).store(1);
}

void BString::MakeUnique()
{
	if (RefCount() >= 2) {
		char* previous = fText;
		uint64_t length = Length();
		_SetNewBlock(length, length);
		std::memcpy(fText, previous, length);
		_Release(previous);
	}
}

void BString::MakeOwnCopy()
{
	char* previous = fText;
	uint64_t length = Length();
	if (length == 0) {
		fText = BStringEmptyText();
	} else {
		_SetNewBlock(length, length);
		std::memcpy(fText, previous, length);
	}
	_Release(previous);
}

int BString::Format(const char* format, ...)
{
	va_list arguments;
	va_start(arguments, format);
	int result = FormatV(format, arguments);
	va_end(arguments);
	return result;
}

int BString::FormatV(const char* format, va_list arguments)
{
	char stack[kBStringFormatStack];
	va_list copy;
	va_copy(copy, arguments);
	int result = std::vsnprintf(stack, sizeof stack, format, copy);
	va_end(copy);
	if (result >= 0 && result < kBStringFormatStack) {
		Assign(stack, uint64_t(result));
		return result;
	}
	if (result < 0)
		return -1;
	// Too long for the stack: format into the block, doubling until it fits.
	BString work;
	for (int size = 2 * kBStringFormatStack;; size *= 2) {
		char* buffer = work.LockBuffer(uint64_t(size));
		va_copy(copy, arguments);
		int written = std::vsnprintf(buffer, size_t(size), format, copy);
		va_end(copy);
		work.UnlockBuffer();
		if (written < 0)
			return -1;
		if (written < size)
			break;
		if (size > INT_MAX / 2)
			return -1;
	}
	// The result ends in a block made for its length.
	Assign(work.String(), work.Length());
	return int(Length());
}

int BString::Replace(const char* pattern, const char* replacement, bool all)
{
	if (pattern == nullptr || pattern[0] == '\0')
		return 0;
	size_t patternLength = std::strlen(pattern);
	size_t replacementLength = replacement ? std::strlen(replacement) : 0;
	BString result;
	const char* position = fText;
	int count = 0;
	while (const char* found = std::strstr(position, pattern)) {
		result.Append(position, uint64_t(found - position));
		result.Append(replacement, replacementLength);
		++count;
		position = found + patternLength;
		if (!all)
			break;
	}
	if (count == 0)
		return 0;
	result.Append(position, uint64_t(fText + Length() - position));
	Assign(result.String(), result.Length());
	return count;
}

void BString::Truncate(uint64_t pos)
{
	if (pos >= Length())
		return;
	if (pos == 0) {
		Assign(nullptr, 0);
		return;
	}
	MakeUnique();
	_Block()->length = pos;
	fText[pos] = '\0';
}

void BString::TrimEnd()
{
	uint64_t length = Length();
	while (length > 0 && std::isspace(static_cast<unsigned char>(fText[length - 1])))
		--length;
	Truncate(length);
}

bool BString::operator==(const char* text) const
{
	return std::strcmp(fText, text ? text : "") == 0;
}

bool BString::operator==(const BString& other) const
{
	return Length() == other.Length() && std::memcmp(fText, other.fText, Length()) == 0;
}

void SplitPath(const char* path, BString* folder, BString* name, BString* extension)
{
	BString text(path ? path : "");
	const char* begin = text.String();
	int64_t slash = -1;
	for (int64_t i = int64_t(text.Length()) - 1; i >= 0; --i) {
		if (begin[i] == '/' || begin[i] == '\\') {
			slash = i;
			break;
		}
	}
	BString folderPart = text.Left(uint64_t(slash + 1));
	if (folderPart.Length() > 1)
		folderPart.Truncate(folderPart.Length() - 1);
	BString leaf = text.Mid(uint64_t(slash + 1), BString::kToEnd);
	int64_t dot = leaf.FindChar('.', true);
	if (folder != nullptr)
		*folder = folderPart;
	if (name != nullptr)
		*name = dot < 0 ? leaf : leaf.Left(uint64_t(dot));
	if (extension != nullptr)
		*extension = dot < 0 ? BString() : leaf.Mid(uint64_t(dot + 1), BString::kToEnd);
}

BStringList::BStringList(const BStringList& other)
{
	if (other.fCount > 16) {
		fItems = static_cast<char**>(std::malloc(sizeof(char*) * size_t(other.fCount)));
		if (fItems == nullptr)
			throw std::bad_alloc();
		fCapacity = other.fCount;
	}
	fSorted = other.fSorted;
	AddList(other);
}

BStringList::~BStringList()
{
	_ReleaseAll();
	std::free(fItems);
}

void BStringList::_ReleaseAll()
{
	for (int32_t i = 0; i < fCount; ++i)
		BString::_Release(fItems[i]);
	fCount = 0;
}

void BStringList::_Grow()
{
	if (fCount < fCapacity)
		return;
	int32_t capacity;
	if (fCapacity == 0)
		capacity = 16;
	else if (fCapacity < 16)
		capacity = fCapacity + 16;
	else if (fCapacity <= 8193)
		capacity = fCapacity + fCapacity / 2;
	else
		capacity = fCapacity + 4096;
	void* grown = std::realloc(fItems, sizeof(char*) * size_t(capacity));
	if (grown == nullptr)
		throw std::bad_alloc();
	fItems = static_cast<char**>(grown);
	fCapacity = capacity;
}

int32_t BStringList::Add(const BString& s)
{
	int32_t index = fCount;
	if (fSorted) {
		int32_t low = 0;
		int32_t high = fCount;
		while (low < high) {
			int32_t middle = (low + high) / 2;
			int order = std::strcmp(fItems[middle], s.String());
			if (order == 0) {
				low = middle;
				break;
			}
			if (order < 0)
				low = middle + 1;
			else
				high = middle;
		}
		index = low;
	}
	Insert(s, index);
	return index;
}

void BStringList::Insert(const BString& s, int32_t index)
{
	if (index < 0)
		index = 0;
	if (index > fCount)
		index = fCount;
	_Grow();
	std::memmove(fItems + index + 1, fItems + index, sizeof(char*) * size_t(fCount - index));
	BString::_Retain(s.fText);
	fItems[index] = s.fText;
	++fCount;
}

void BStringList::AddList(const BStringList& other)
{
	for (int32_t i = 0; i < other.fCount; ++i) {
		_Grow();
		BString::_Retain(other.fItems[i]);
		fItems[fCount++] = other.fItems[i];
	}
}

void BStringList::Assign(const BStringList& other)
{
	if (&other == this)
		return;
	MakeEmpty();
	AddList(other);
}

void BStringList::Reset(int32_t capacity)
{
	_ReleaseAll();
	if (capacity > fCapacity) {
		void* grown = std::realloc(fItems, sizeof(char*) * size_t(capacity));
		if (grown == nullptr)
			throw std::bad_alloc();
		fItems = static_cast<char**>(grown);
		fCapacity = capacity;
	}
}

void BStringList::MakeEmpty()
{
	_ReleaseAll();
	std::free(fItems);
	fItems = nullptr;
	fCapacity = 0;
}

void BStringList::Sort(Compare compare)
{
	// qsort's comparison receives the slots; the adapter hands on the texts.
	thread_local Compare sBStringListCompare = nullptr;
	Compare previous = std::exchange(sBStringListCompare, compare);
	std::qsort(fItems, size_t(fCount), sizeof(char*), [](const void* a, const void* b) {
		return sBStringListCompare(*static_cast<char* const*>(a), *static_cast<char* const*>(b));
	});
	sBStringListCompare = previous;
}
