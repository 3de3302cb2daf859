// Extraction memory, measured through the allocation functions: this program
// replaces the global operator new and delete to follow the bytes in use and
// their peak. Untouched pages never show in the resident size, so an
// allocation hook is the only honest measure of a size taken on trust.

#include "archive/vdziparchive.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "archive/archive_calls.h"
#include "archive/archive_test_support.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"

namespace {

std::atomic<size_t> sInUse {0};
std::atomic<size_t> sPeak {0};

// Blocks carry their size in a header so that delete can count them off.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t n) noexcept
{
	auto* block = static_cast<char*>(std::malloc(n + kHeader));
	if (block == nullptr)
		return nullptr;
	std::memcpy(block, &n, sizeof(n));
	const size_t now = sInUse.fetch_add(n) + n;
	size_t peak = sPeak.load();
	while (now > peak && !sPeak.compare_exchange_weak(peak, now)) { }
	return block + kHeader;
}

void Release(void* p) noexcept
{
	if (p == nullptr)
		return;
	char* block = static_cast<char*>(p) - kHeader;
	size_t n;
	std::memcpy(&n, block, sizeof(n));
	sInUse.fetch_sub(n);
	std::free(block);
}

void* AllocateOrThrow(size_t n)
{
	if (void* p = Allocate(n))
		return p;
	throw std::bad_alloc();
}

} // namespace

void* operator new(size_t n) { return AllocateOrThrow(n); }
void* operator new[](size_t n) { return AllocateOrThrow(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

constexpr size_t kMiB = size_t(1) << 20;

uint32_t Le32(const std::string& bytes, size_t at)
{
	return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8
	    | uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
}

void PutLe32(std::string& bytes, size_t at, uint32_t value)
{
	for (int i = 0; i < 4; ++i)
		bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Rewrites the uncompressed size of every local and central record whose
// size field holds `from`.
void ClaimSize(std::string& bytes, uint32_t from, uint32_t claimed)
{
	int patched = 0;
	for (size_t at = 0; at + 46 <= bytes.size(); ++at) {
		const uint32_t signature = Le32(bytes, at);
		if (signature == 0x04034B50 && Le32(bytes, at + 22) == from) {
			PutLe32(bytes, at + 22, claimed);
			++patched;
		} else if (signature == 0x02014B50 && Le32(bytes, at + 24) == from) {
			PutLe32(bytes, at + 24, claimed);
			++patched;
		}
	}
	ASSERT_GE(patched, 1);
}

TEST(ZipArchiveMemoryTest, AClaimedHugeItemOverLittleDataFailsInBoundedMemory)
{
	archive_test::scratch_dir dir;
	// Random bytes: the deflate data is about as large as the item.
	const std::string data = archive_test::sample_bytes(1024, 11);
	struct {
		const char* label;
		uint32_t claimed;
		const char* message;
	} const cases[] = {
	    {"just under 2 GiB", 0x7FFFFFF0u,
	        "the item Project.kovoproj inflates to 2147483632 bytes, more than the limit of 256 "
	        "MiB"},
	    {"2 GiB", 0x80000000u, "item is too large to extract"},
	    {"64 MiB", 64u << 20, "item holds less data than its declared size"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		const std::string path = dir.file("claim.kovo");
		{
			VDZipArchive archive;
			ASSERT_TRUE(CreateZipArchive(archive, path.c_str(), nullptr));
			ASSERT_TRUE(AddFileToZipArchive(
			    archive, "Project.kovoproj", data.data(), uint32_t(data.size()), nullptr));
			ASSERT_TRUE(archive.Close());
		}
		std::string bytes = archive_test::read_file(path);
		ClaimSize(bytes, uint32_t(data.size()), c.claimed);
		archive_test::write_file(path, bytes);

		VDZipArchive archive;
		ASSERT_TRUE(archive.Open(path.c_str()));
		const archive_item* item = archive.FindItem("Project.kovoproj");
		ASSERT_NE(item, nullptr);
		EXPECT_EQ(uint64_t(item->size), c.claimed);
		const size_t before = sInUse.load();
		sPeak.store(before);
		VD_Error* error = nullptr;
		const VDZipItemData got = archive.ExtractItem(item, &error);
		const size_t peak = sPeak.load() - before;
		EXPECT_EQ(got.fData, nullptr);
		delete[] got.fData;
		ASSERT_NE(error, nullptr);
		EXPECT_STREQ(error->fMessage->Buffer(), c.message);
		DeleteOwnedError(error);
		EXPECT_LT(peak, 64 * kMiB);
		EXPECT_LT(peak, 8 * kMiB) << "more than one growth step beyond the data";
	}
}

TEST(ZipArchiveMemoryTest, AnItemSpanningSeveralGrowthStepsComesBackWhole)
{
	archive_test::scratch_dir dir;
	const std::string path = dir.file("big.kovo");
	const std::string data = archive_test::sample_bytes(9 * kMiB + 7, 4);
	{
		VDZipArchive archive;
		ASSERT_TRUE(CreateZipArchive(archive, path.c_str(), nullptr));
		ASSERT_TRUE(AddFileToZipArchive(
		    archive, "Project.kovoproj", data.data(), uint32_t(data.size()), nullptr));
		ASSERT_TRUE(archive.Close());
	}
	VDZipArchive archive;
	ASSERT_TRUE(archive.Open(path.c_str()));
	const archive_item* item = archive.FindItem("Project.kovoproj");
	ASSERT_NE(item, nullptr);
	const VDZipItemData got = archive.ExtractItem(item);
	const std::unique_ptr<char[]> owned(got.fData);
	ASSERT_NE(got.fData, nullptr);
	ASSERT_EQ(size_t(got.fSize), data.size());
	EXPECT_EQ(std::memcmp(got.fData, data.data(), data.size()), 0);
}

// The limit on what one item may inflate to holds against the declared size before decoding, and
// against the data while decoding: an item whose header says less than its data holds stops at
// the declared size, and fails its checksum.
TEST(ZipArchiveMemoryTest, TheItemLimitHoldsAgainstTheHeaderAndTheData)
{
	archive_test::scratch_dir dir;
	const std::string path = dir.file("limit.kovo");
	const std::string data(9 * kMiB, 'k');
	{
		VDZipArchive archive;
		ASSERT_TRUE(CreateZipArchive(archive, path.c_str(), nullptr));
		ASSERT_TRUE(AddFileToZipArchive(
		    archive, "Project.kovoproj", data.data(), uint32_t(data.size()), nullptr));
		ASSERT_TRUE(archive.Close());
	}
	const std::string honest = archive_test::read_file(path);
	struct {
		const char* label;
		int64_t limit;
		uint32_t claimed;
		const char* message;
	} const cases[] = {
	    {"within the limit", 16 * kMiB, uint32_t(data.size()), nullptr},
	    {"over a lowered limit", 4 * kMiB, uint32_t(data.size()),
	        "the item Project.kovoproj inflates to 9437184 bytes, more than the limit of 4 MiB"},
	    {"a header claiming less than the data", 4 * kMiB, uint32_t(1 * kMiB),
	        "item holds more data than its declared size"},
	    {"no limit set keeps the default", 0, uint32_t(data.size()), nullptr},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		std::string bytes = honest;
		if (c.claimed != data.size())
			ClaimSize(bytes, uint32_t(data.size()), c.claimed);
		archive_test::write_file(path, bytes);
		SetZipItemBudget(c.limit);
		EXPECT_EQ(ZipItemBudget(), c.limit > 0 ? c.limit : kDefaultZipItemBudget);
		VDZipArchive archive;
		ASSERT_TRUE(archive.Open(path.c_str()));
		const archive_item* item = archive.FindItem("Project.kovoproj");
		ASSERT_NE(item, nullptr);
		const size_t before = sInUse.load();
		sPeak.store(before);
		VD_Error* error = nullptr;
		const VDZipItemData got = archive.ExtractItem(item, &error);
		const size_t peak = sPeak.load() - before;
		const std::unique_ptr<char[]> owned(got.fData);
		if (c.message == nullptr) {
			EXPECT_EQ(error, nullptr);
			EXPECT_EQ(size_t(got.fSize), data.size());
		} else {
			EXPECT_EQ(got.fData, nullptr);
			ASSERT_NE(error, nullptr);
			EXPECT_STREQ(error->fMessage->Buffer(), c.message);
			EXPECT_LT(peak, size_t(c.limit) + 8 * kMiB);
		}
		DeleteOwnedError(error);
	}
	SetZipItemBudget(kDefaultZipItemBudget);
}

} // namespace
