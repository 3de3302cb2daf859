#include "archive/vdziparchive.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include "archive/archive_calls.h"
#include "archive/archive_test_support.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"

namespace {

using archive_test::scratch_dir;

struct ErrorHolder {
	~ErrorHolder() { DeleteOwnedError(fError); }
	VD_Error* fError = nullptr;
};

void ExpectError(const VD_Error* error, const char* message, int32_t code)
{
	ASSERT_NE(error, nullptr);
	EXPECT_STREQ(error->fDomain->Buffer(), "VDZipArchiveError");
	EXPECT_STREQ(error->fMessage->Buffer(), message);
	EXPECT_EQ(error->fCode, code);
}

std::string Take(VDZipItemData data)
{
	const std::unique_ptr<char[]> owned(data.fData);
	return data.fData != nullptr ? std::string(data.fData, size_t(data.fSize)) : std::string();
}

class ZipArchiveTest : public ::testing::Test {
protected:
	void WritePackage(
	    const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
	{
		VDZipArchive archive;
		ASSERT_TRUE(CreateZipArchive(archive, path.c_str(), nullptr));
		for (const auto& [name, data] : members)
			ASSERT_TRUE(AddFileToZipArchive(
			    archive, name.c_str(), data.data(), uint32_t(data.size()), nullptr));
		ASSERT_TRUE(archive.Close());
	}

	scratch_dir fDir;
};

TEST_F(ZipArchiveTest, SignatureTestRewinds)
{
	const struct {
		std::string bytes;
		bool zip;
	} cases[] = {
	    {"", false},
	    {"PK\x03", false},
	    {std::string("PK\x03\x04", 4), true},
	    {std::string("PK\x03\x04rest", 8), true},
	    {std::string("PK\x05\x06", 4), false},
	    {"{\"json\": 1}", false},
	};
	for (const auto& c : cases) {
		const std::string path = fDir.file("sig");
		archive_test::write_file(path, c.bytes);
		std::FILE* file = std::fopen(path.c_str(), "rb");
		ASSERT_NE(file, nullptr);
		EXPECT_EQ(IsZipFile(file), c.zip) << c.bytes;
		EXPECT_EQ(std::ftell(file), 0);
		std::fclose(file);
	}
}

TEST_F(ZipArchiveTest, EndsWith)
{
	EXPECT_TRUE(EndsWith("abc", ""));
	EXPECT_TRUE(EndsWith("", ""));
	EXPECT_TRUE(EndsWith("dir/preview.jpg", "preview.jpg"));
	EXPECT_TRUE(EndsWith("preview.jpg", "preview.jpg"));
	EXPECT_FALSE(EndsWith("jpg", "preview.jpg"));
	EXPECT_FALSE(EndsWith("preview.JPG", "preview.jpg"));
}

TEST_F(ZipArchiveTest, OpenFailures)
{
	VDZipArchive archive;
	ErrorHolder missing;
	EXPECT_FALSE(archive.Open(fDir.file("missing.zip").c_str(), &missing.fError));
	ExpectError(missing.fError, "Failed to open zip archive", ENOENT);

	archive_test::write_file(fDir.file("text.kovo"), "{\"plain\": true}");
	ErrorHolder text;
	EXPECT_FALSE(archive.Open(fDir.file("text.kovo").c_str(), &text.fError));
	ExpectError(text.fError, "file is not an archive", -1);

	// A zip signature on a file that is no archive: its listing fails.
	archive_test::write_file(fDir.file("broken.zip"), std::string("PK\x03\x04garbage", 11));
	ASSERT_TRUE(archive.Open(fDir.file("broken.zip").c_str()));
	EXPECT_EQ(archive.FindItem(""), nullptr);
}

TEST_F(ZipArchiveTest, ReadingNeedsAnOpenArchive)
{
	VDZipArchive archive;
	ErrorHolder find;
	EXPECT_EQ(archive.FindItem("a", &find.fError), nullptr);
	ExpectError(find.fError, "archive is not open", -1);
	ErrorHolder extract;
	const VDZipItemData data = archive.ExtractItem(nullptr, &extract.fError);
	EXPECT_EQ(data.fData, nullptr);
	ExpectError(extract.fError, "archive is not open", -1);
}

TEST_F(ZipArchiveTest, FindsByNameEndAndExtractsWholeItems)
{
	const std::string path = fDir.file("p.kovo");
	const std::string big = archive_test::sample_bytes(150000, 5);
	WritePackage(path,
	    {{"\\dir\\Project.kovoproj", big}, {"Project.kovoproj", "second"}, {"empty", ""},
	        {"preview.jpg", "JPEG"}});
	VDZipArchive archive;
	ASSERT_TRUE(archive.Open(path.c_str()));
	const archive_item* item = archive.FindItem("Project.kovoproj");
	ASSERT_NE(item, nullptr);
	EXPECT_EQ(item->name, "dir/Project.kovoproj");
	EXPECT_EQ(Take(archive.ExtractItem(item)), big);
	// Searching restarts at the first item every time.
	EXPECT_EQ(archive.FindItem("Project.kovoproj"), item);

	const archive_item* empty = archive.FindItem("empty");
	ASSERT_NE(empty, nullptr);
	const VDZipItemData none = archive.ExtractItem(empty);
	EXPECT_EQ(none.fData, nullptr);
	EXPECT_EQ(none.fSize, 0);
	EXPECT_EQ(archive.FindItem("absent"), nullptr);

	ErrorHolder invalid;
	EXPECT_EQ(archive.ExtractItem(nullptr, &invalid.fError).fData, nullptr);
	ExpectError(invalid.fError, "item to extract is invalid", -1);
	EXPECT_TRUE(archive.Close());

	EXPECT_EQ(Take(VDZipArchive::ReadPreview(path.c_str())), "JPEG");
}

TEST_F(ZipArchiveTest, PreviewMissing)
{
	const std::string path = fDir.file("nopreview.kovo");
	WritePackage(path, {{"Project.kovoproj", "{}"}, {"preview.png", "PNG"}});
	const VDZipItemData data = VDZipArchive::ReadPreview(path.c_str());
	EXPECT_EQ(data.fData, nullptr);
	EXPECT_EQ(data.fSize, 0);
	EXPECT_EQ(VDZipArchive::ReadPreview(nullptr).fData, nullptr);
	EXPECT_EQ(VDZipArchive::ReadPreview(fDir.file("missing").c_str()).fData, nullptr);
}

TEST_F(ZipArchiveTest, ItemFailingItsChecksumIsNoResult)
{
	const std::string path = fDir.file("crc.kovo");
	const std::string data = archive_test::sample_bytes(4000, 2);
	WritePackage(path, {{"Project.kovoproj", data}});
	std::string bytes = archive_test::read_file(path);
	// Damage the stored data: the headers are small beside it.
	bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
	archive_test::write_file(path, bytes);
	VDZipArchive archive;
	ASSERT_TRUE(archive.Open(path.c_str()));
	const archive_item* item = archive.FindItem("Project.kovoproj");
	ASSERT_NE(item, nullptr);
	ErrorHolder error;
	const VDZipItemData got = archive.ExtractItem(item, &error.fError);
	EXPECT_EQ(got.fData, nullptr);
	delete[] got.fData;
	ExpectError(error.fError, "failed to open item", -1);
}

TEST_F(ZipArchiveTest, CreateFailsForAFolder)
{
	VDZipArchive archive;
	ErrorHolder error;
	EXPECT_FALSE(CreateZipArchive(archive, fDir.path().c_str(), &error.fError));
	ExpectError(error.fError, "failed to create an archive", -1);
	ErrorHolder add;
	EXPECT_FALSE(AddFileToZipArchive(archive, "a", "b", 1, &add.fError));
	ExpectError(add.fError, "failed to create an file in archive", -1);
}

TEST_F(ZipArchiveTest, CloseReportsAPackageThatWasNotWrittenWhole)
{
	const std::string data = archive_test::sample_bytes(300000, 4);
	VDZipArchive archive;
	ASSERT_TRUE(CreateZipArchive(archive, fDir.file("big.kovo").c_str(), nullptr));
	rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
	rlimit limited = old;
	limited.rlim_cur = 4096;
	sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
	ErrorHolder error;
	const bool added
	    = AddFileToZipArchive(archive, "big", data.data(), uint32_t(data.size()), &error.fError);
	const bool closed = archive.Close();
	setrlimit(RLIMIT_FSIZE, &old);
	signal(SIGXFSZ, previous);
	EXPECT_FALSE(added && closed);
	EXPECT_FALSE(closed);
	if (!added) {
		ASSERT_NE(error.fError, nullptr);
		EXPECT_STREQ(error.fError->fDomain->Buffer(), "VDZipArchiveError");
	}
}

} // namespace
