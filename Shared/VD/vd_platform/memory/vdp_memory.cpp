#include "vd_platform/memory/vdp_memory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vdp {
namespace {

// /proc/meminfo is about 1.5 KB, /proc/self/status about the same; the fields wanted are among
// their first lines.
constexpr size_t kMemInfoBufferSize = 8192;
constexpr int64_t kMebibyte = 1024 * 1024;
// 32 MiB per 4 GiB.
constexpr int64_t kLowMemoryDivisor = 128;
constexpr int64_t kLowMemoryCeiling = 64 * kMebibyte;

std::atomic<MemoryStatusSource> sSource {nullptr};
std::atomic<int32_t> sOpenCount {0};

// Every stop event and source change wakes all waiters through one condition; watchers are few.
std::mutex& WaitLock()
{
	static std::mutex sLock;
	return sLock;
}

std::condition_variable& WaitCondition()
{
	static std::condition_variable sCondition;
	return sCondition;
}

uint64_t sSourceGeneration = 0;

// The start of a /proc file as text, at most size - 1 bytes; false when it cannot be opened.
bool ReadProcText(const char* path, char* buffer, size_t size)
{
	const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0)
		return false;
	size_t used = 0;
	while (used < size - 1) {
		const ssize_t n = ::read(fd, buffer + used, size - 1 - used);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break;
		used += static_cast<size_t>(n);
	}
	::close(fd);
	buffer[used] = '\0';
	return true;
}

bool ReadProcMemInfo(MemoryStatus& status)
{
	char buffer[kMemInfoBufferSize];
	return ReadProcText("/proc/meminfo", buffer, sizeof(buffer)) && ParseMemInfo(buffer, status);
}

// The value in bytes of the line "key: <n> kB".
bool FindKilobytes(const char* text, const char* key, int64_t& bytes)
{
	const size_t keyLength = std::strlen(key);
	for (const char* line = text; *line != '\0';) {
		if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':') {
			const char* number = line + keyLength + 1;
			while (*number == ' ' || *number == '\t')
				number++;
			if (*number < '0' || *number > '9')
				return false;
			char* end = nullptr;
			errno = 0;
			const long long kilobytes = std::strtoll(number, &end, 10);
			if (errno != 0 || kilobytes < 0 || kilobytes > INT64_MAX / 1024)
				return false;
			bytes = kilobytes * 1024;
			return true;
		}
		const char* next = std::strchr(line, '\n');
		if (next == nullptr)
			break;
		line = next + 1;
	}
	return false;
}

} // namespace

bool ParseMemInfo(const char* text, MemoryStatus& status)
{
	if (text == nullptr)
		return false;
	MemoryStatus found;
	if (!FindKilobytes(text, "MemAvailable", found.availableBytes)
	    || !FindKilobytes(text, "MemTotal", found.totalBytes))
		return false;
	status = found;
	return true;
}

bool ParseProcessStatus(const char* text, ProcessMemory& memory)
{
	if (text == nullptr)
		return false;
	int64_t resident = 0, peak = 0;
	if (!FindKilobytes(text, "VmRSS", resident) || !FindKilobytes(text, "VmHWM", peak))
		return false;
	memory.residentBytes = resident;
	memory.peakResidentBytes = peak;
	return true;
}

bool ReadProcessMemory(ProcessMemory& memory)
{
	char buffer[kMemInfoBufferSize];
	ProcessMemory found;
	if (!ReadProcText("/proc/self/status", buffer, sizeof(buffer))
	    || !ParseProcessStatus(buffer, found))
		return false;
	const struct mallinfo2 heap = mallinfo2();
	const size_t inUse = heap.uordblks + heap.hblkhd;
	// A running program always holds something of the heap: none means the figures are not kept.
	found.heapBytes = inUse == 0 ? -1 : static_cast<int64_t>(std::min<size_t>(inUse, INT64_MAX));
	memory = found;
	return true;
}

void ReleaseFreeHeap()
{
	(void)malloc_trim(0);
}

namespace {

// A range of bytes and the whole pages within it, first to last (none when first >= last).
struct WholePages {
	uintptr_t page;
	uintptr_t begin;
	uintptr_t end;
	uintptr_t first;
	uintptr_t last;

	WholePages(const void* data, size_t bytes)
	{
		const long pageSize = sysconf(_SC_PAGESIZE);
		page = pageSize > 0 ? uintptr_t(pageSize) : uintptr_t(4096);
		begin = reinterpret_cast<uintptr_t>(data);
		end = begin + bytes;
		first = (begin + page - 1) & ~(page - 1);
		last = end & ~(page - 1);
	}
	bool Any() const { return first < last; }
	// Zeros the bytes outside the whole pages.
	void ZeroEnds() const
	{
		std::memset(reinterpret_cast<void*>(begin), 0, first - begin);
		std::memset(reinterpret_cast<void*>(last), 0, end - last);
	}
	// One byte per whole page, its lowest bit set where the page is resident; false when the
	// system cannot tell.
	bool Resident(std::vector<unsigned char>& pages) const
	{
		pages.assign(Any() ? (last - first) / page : 0, 0);
		return Any() && mincore(reinterpret_cast<void*>(first), last - first, pages.data()) == 0;
	}
};

} // namespace

int64_t ResidentBytes(const void* data, size_t bytes)
{
	if (data == nullptr || bytes == 0)
		return 0;
	const WholePages pages(data, bytes);
	std::vector<unsigned char> resident;
	if (!pages.Resident(resident))
		return 0;
	int64_t count = 0;
	for (const unsigned char state : resident)
		count += state & 1;
	return count * int64_t(pages.page);
}

void ZeroWrittenPages(void* data, size_t bytes)
{
	if (data == nullptr || bytes == 0)
		return;
	const WholePages pages(data, bytes);
	std::vector<unsigned char> resident;
	if (!pages.Any()) {
		std::memset(data, 0, bytes);
		return;
	}
	if (!pages.Resident(resident))
		resident.assign(resident.size(), 1);
	pages.ZeroEnds();
	for (size_t i = 0; i < resident.size(); i++) {
		if ((resident[i] & 1) == 0)
			continue;
		uint64_t* words = reinterpret_cast<uint64_t*>(pages.first + i * pages.page);
		const size_t count = pages.page / sizeof(uint64_t);
		// A page read but never written maps the shared zero page: writing it would cost one.
		uint64_t any = 0;
		for (size_t k = 0; k < count && any == 0; k += 8) {
			for (size_t j = 0; j < 8; j++)
				any |= words[k + j];
		}
		if (any != 0)
			std::memset(words, 0, pages.page);
	}
}

void* MapZeroPages(size_t bytes)
{
	if (bytes == 0)
		return nullptr;
	void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (mapping == MAP_FAILED)
		return nullptr;
	// A huge page would be faulted in whole where a few rows of it are written.
	(void)madvise(mapping, bytes, MADV_NOHUGEPAGE);
	return mapping;
}

bool ReadMemoryStatus(MemoryStatus& status)
{
	const MemoryStatusSource source = sSource.load(std::memory_order_acquire);
	return source != nullptr ? source(status) : ReadProcMemInfo(status);
}

void SetMemoryStatusSource(MemoryStatusSource source)
{
	{
		std::lock_guard lock(WaitLock());
		sSource.store(source, std::memory_order_release);
		sSourceGeneration++;
	}
	WaitCondition().notify_all();
}

bool IsMemoryLow(const MemoryStatus& status)
{
	const int64_t threshold = std::min(status.totalBytes / kLowMemoryDivisor, kLowMemoryCeiling);
	return status.availableBytes < threshold;
}

void WatchStopEvent::Set()
{
	{
		std::lock_guard lock(WaitLock());
		fSet = true;
	}
	WaitCondition().notify_all();
}

bool WatchStopEvent::IsSet() const
{
	std::lock_guard lock(WaitLock());
	return fSet;
}

LowMemoryNotification::LowMemoryNotification()
{
	MemoryStatus status;
	fValid = ReadMemoryStatus(status);
	sOpenCount.fetch_add(1, std::memory_order_acq_rel);
}

LowMemoryNotification::~LowMemoryNotification()
{
	sOpenCount.fetch_sub(1, std::memory_order_acq_rel);
}

int32_t LowMemoryNotification::OpenCount()
{
	return sOpenCount.load(std::memory_order_acquire);
}

bool LowMemoryNotification::WaitForLowMemory(const WatchStopEvent& stop) const
{
	std::unique_lock lock(WaitLock());
	for (;;) {
		if (stop.fSet)
			return false;
		const uint64_t generation = sSourceGeneration;
		// The source may be slow or take locks of its own: never call it under ours.
		lock.unlock();
		MemoryStatus status;
		const bool low = ReadMemoryStatus(status) && IsMemoryLow(status);
		lock.lock();
		if (stop.fSet)
			return false;
		if (low)
			return true;
		WaitCondition().wait_for(lock, std::chrono::milliseconds(kPollMilliseconds),
		    [&] { return stop.fSet || sSourceGeneration != generation; });
	}
}

bool SleepUnlessStopped(const WatchStopEvent& stop, int32_t milliseconds)
{
	std::unique_lock lock(WaitLock());
	return !WaitCondition().wait_for(
	    lock, std::chrono::milliseconds(std::max(milliseconds, 0)), [&] { return stop.fSet; });
}

} // namespace vdp
