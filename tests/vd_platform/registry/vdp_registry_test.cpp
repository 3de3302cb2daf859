#include "vd_platform/registry/vdp_registry.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "support/fifo_watch.h"

using vdp::RegistryRoot;

namespace {

class RegistryTest : public ::testing::Test {
protected:
	RegistryTest()
	    : fConfig("XDG_CONFIG_HOME", (fScratch / "config").c_str())
	{
	}

	static std::vector<uint8_t> Utf16(const std::u16string& text)
	{
		std::vector<uint8_t> bytes;
		for (char16_t c : text) {
			bytes.push_back(uint8_t(c & 0xFF));
			bytes.push_back(uint8_t(c >> 8));
		}
		bytes.push_back(0);
		bytes.push_back(0);
		return bytes;
	}

	static int32_t SetText(
	    RegistryRoot root, const char* key, const char* name, const std::u16string& text)
	{
		std::vector<uint8_t> bytes = Utf16(text);
		return vdp::RegistrySetValue(
		    root, key, name, vdp::kRegString, bytes.data(), uint32_t(bytes.size()));
	}

	ScratchFolder fScratch;
	ScopedEnvironment fConfig;
};

const char kShellEx[] = "Kovo.Document\\shellex\\{E357FCCD-A995-4576-B01F-234630154E96}";

} // namespace

TEST_F(RegistryTest, ValuesReadBackWithTheirTypeAndBytes)
{
	ASSERT_EQ(SetText(RegistryRoot::ClassesRoot, kShellEx, "", u"{1234}"), vdp::kRegOk);
	uint32_t number = 0x01020304;
	ASSERT_EQ(vdp::RegistrySetValue(
	              RegistryRoot::ClassesRoot, "CLSID\\{1234}", "Flags", vdp::kRegDWord, &number, 4),
	    vdp::kRegOk);
	ASSERT_EQ(vdp::RegistrySetValue(
	              RegistryRoot::ClassesRoot, "CLSID\\{1234}", "Empty", vdp::kRegBinary, nullptr, 0),
	    vdp::kRegOk);

	vdp::RegistryValue value;
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::ClassesRoot, kShellEx, "", &value), vdp::kRegOk);
	EXPECT_EQ(value.type, vdp::kRegString);
	EXPECT_EQ(value.data, Utf16(u"{1234}"));
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::ClassesRoot, "CLSID\\{1234}", "flags", &value),
	    vdp::kRegOk);
	EXPECT_EQ(value.type, vdp::kRegDWord);
	EXPECT_EQ(value.data, (std::vector<uint8_t> {4, 3, 2, 1}));
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::ClassesRoot, "CLSID\\{1234}", "Empty", &value),
	    vdp::kRegOk);
	EXPECT_TRUE(value.data.empty());

	// The store lives in the user's configuration folder, one file per root, and other roots
	// stay apart.
	EXPECT_EQ(vdp::RegistryStorePath(RegistryRoot::ClassesRoot),
	    fScratch / "config/Vardel/Registry/HKEY_CLASSES_ROOT.reg");
	EXPECT_EQ(
	    vdp::RegistryGetValue(RegistryRoot::LocalMachine, kShellEx, "", &value), vdp::kRegNotFound);
	struct stat info;
	ASSERT_EQ(stat((fScratch / "config/Vardel/Registry").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0077, 0u) << "the store folder is private to the user";
}

TEST_F(RegistryTest, KeysCompareWithoutCaseAndKeepTheirFirstSpelling)
{
	ASSERT_EQ(SetText(RegistryRoot::LocalMachine, "SOFTWARE\\Vardel\\Kovo",
	              "Installer Language 13.5.4", u"1031"),
	    vdp::kRegOk);
	ASSERT_EQ(SetText(RegistryRoot::LocalMachine, "software\\\\VARDEL\\kovo\\",
	              "installer language 13.5.4", u"1036"),
	    vdp::kRegOk);
	vdp::RegistryValue value;
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::LocalMachine, "Software\\Vardel\\Kovo",
	              "Installer Language 13.5.4", &value),
	    vdp::kRegOk);
	EXPECT_EQ(value.data, Utf16(u"1036"));
	EXPECT_TRUE(vdp::RegistryKeyExists(RegistryRoot::LocalMachine, "SOFTWARE"));
	EXPECT_TRUE(vdp::RegistryKeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\Vardel"));
	EXPECT_FALSE(vdp::RegistryKeyExists(RegistryRoot::LocalMachine, "SOFTWARE\\Other"));
	std::string text = ReadTextFile(vdp::RegistryStorePath(RegistryRoot::LocalMachine));
	EXPECT_NE(text.find("[SOFTWARE\\Vardel\\Kovo]"), std::string::npos) << text;
	EXPECT_EQ(text.find("software"), std::string::npos) << text;
}

TEST_F(RegistryTest, MissingThingsAndRefusedPaths)
{
	vdp::RegistryValue value;
	// Nothing was ever written: no folder, no file.
	EXPECT_EQ(
	    vdp::RegistryGetValue(RegistryRoot::ClassesRoot, "CLSID", "", &value), vdp::kRegNotFound);
	EXPECT_EQ(vdp::RegistryDeleteTree(RegistryRoot::ClassesRoot, "CLSID"), vdp::kRegNotFound);
	EXPECT_FALSE(vdp::RegistryKeyExists(RegistryRoot::ClassesRoot, "CLSID"));

	ASSERT_EQ(SetText(RegistryRoot::ClassesRoot, "CLSID\\{1}", "", u"x"), vdp::kRegOk);
	EXPECT_EQ(vdp::RegistryGetValue(RegistryRoot::ClassesRoot, "CLSID\\{1}", "Other", &value),
	    vdp::kRegNotFound);
	EXPECT_EQ(
	    vdp::RegistryGetValue(RegistryRoot::ClassesRoot, "CLSID", "", &value), vdp::kRegNotFound)
	    << "a key made on the way has no default value";
	EXPECT_EQ(vdp::RegistryDeleteValue(RegistryRoot::ClassesRoot, "CLSID\\{1}", "Other"),
	    vdp::kRegNotFound);
	EXPECT_EQ(vdp::RegistryDeleteValue(RegistryRoot::ClassesRoot, "CLSID\\{1}", ""), vdp::kRegOk);
	EXPECT_EQ(vdp::RegistryGetValue(RegistryRoot::ClassesRoot, "CLSID\\{1}", "", &value),
	    vdp::kRegNotFound);
	EXPECT_TRUE(vdp::RegistryKeyExists(RegistryRoot::ClassesRoot, "CLSID\\{1}"));

	// An empty path would name the root itself.
	EXPECT_EQ(vdp::RegistrySetValue(RegistryRoot::ClassesRoot, "\\", "", vdp::kRegDWord, "abcd", 4),
	    vdp::kRegInvalidParameter);
	EXPECT_EQ(vdp::RegistryDeleteTree(RegistryRoot::ClassesRoot, ""), vdp::kRegInvalidParameter);
	EXPECT_TRUE(vdp::RegistryKeyExists(RegistryRoot::ClassesRoot, "CLSID\\{1}"));
}

TEST_F(RegistryTest, DeleteTreeTakesTheKeyAndEverythingBelowItOnly)
{
	for (const char* key : {"A\\B", "A\\B\\C", "A\\B\\C\\D", "A\\B!", "A\\Bc", "A\\C"})
		ASSERT_EQ(SetText(RegistryRoot::ClassesRoot, key, "v", u"1"), vdp::kRegOk) << key;
	ASSERT_EQ(vdp::RegistryDeleteTree(RegistryRoot::ClassesRoot, "a\\b"), vdp::kRegOk);
	for (const char* key : {"A\\B", "A\\B\\C", "A\\B\\C\\D"})
		EXPECT_FALSE(vdp::RegistryKeyExists(RegistryRoot::ClassesRoot, key)) << key;
	for (const char* key : {"A", "A\\B!", "A\\Bc", "A\\C"})
		EXPECT_TRUE(vdp::RegistryKeyExists(RegistryRoot::ClassesRoot, key)) << key;
	EXPECT_EQ(vdp::RegistryDeleteTree(RegistryRoot::ClassesRoot, "A\\B"), vdp::kRegNotFound);
}

TEST_F(RegistryTest, NamesAndDataWithAwkwardBytesSurviveTheFile)
{
	std::string name = "a \"quoted\" = [name] 100%\n\xC3\xA9";
	std::string key = "Key [x] = \"y\"\\sub%2";
	std::vector<uint8_t> data;
	for (int i = 0; i < 256; i++)
		data.push_back(uint8_t(i));
	ASSERT_EQ(vdp::RegistrySetValue(RegistryRoot::CurrentUser, key, name, vdp::kRegBinary,
	              data.data(), uint32_t(data.size())),
	    vdp::kRegOk);
	vdp::RegistryValue value;
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::CurrentUser, key, name, &value), vdp::kRegOk);
	EXPECT_EQ(value.data, data);
	EXPECT_EQ(value.type, vdp::kRegBinary);
}

TEST_F(RegistryTest, DamagedLinesAreSkipped)
{
	ASSERT_EQ(SetText(RegistryRoot::LocalMachine, "K", "good", u"1"), vdp::kRegOk);
	WriteTextFile(vdp::RegistryStorePath(RegistryRoot::LocalMachine),
	    "\"orphan\"=1:00\r\n[K]\r\n\"good\"=4:01000000\r\n\"odd\"=1:ABC\n\"bad\"=x:00\n"
	    "\"esc%\"=1:00\n\"huge\"=99999999999:00\nnonsense\n[broken\n\"after\"=1:00\n[%ZZ]\n[\\\\]\n"
	    "[L]\n@=3:ff\n");
	vdp::RegistryValue value;
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::LocalMachine, "K", "good", &value), vdp::kRegOk);
	EXPECT_EQ(value.type, vdp::kRegDWord);
	for (const char* name : {"orphan", "odd", "bad", "esc%", "huge", "after"})
		EXPECT_EQ(
		    vdp::RegistryGetValue(RegistryRoot::LocalMachine, "K", name, &value), vdp::kRegNotFound)
		    << name;
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::LocalMachine, "L", "", &value), vdp::kRegOk);
	EXPECT_EQ(value.data, std::vector<uint8_t> {0xFF});
}

// A FIFO in the store's place is refused at once, never opened to wait for a writer; a write
// leaves it as it is.
TEST_F(RegistryTest, AFifoInTheStoresPlaceIsRefusedWithoutWaiting)
{
	ASSERT_EQ(SetText(RegistryRoot::CurrentUser, "K", "good", u"1"), vdp::kRegOk);
	const std::string store = vdp::RegistryStorePath(RegistryRoot::CurrentUser);
	ASSERT_EQ(unlink(store.c_str()), 0);
	ASSERT_EQ(mkfifo(store.c_str(), 0600), 0);
	EXPECT_FALSE(FifoReaderWaits(store, [&] {
		vdp::RegistryValue value;
		EXPECT_NE(vdp::RegistryGetValue(RegistryRoot::CurrentUser, "K", "good", &value), vdp::kRegOk);
		EXPECT_NE(SetText(RegistryRoot::CurrentUser, "K", "other", u"2"), vdp::kRegOk);
	}));
	struct stat info {};
	ASSERT_EQ(lstat(store.c_str(), &info), 0);
	EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(RegistryTest, AFailedWriteKeepsTheStoreAndLeavesNoTemporaryFile)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "permissions do not bind root";
	ASSERT_EQ(SetText(RegistryRoot::ClassesRoot, "K", "", u"old"), vdp::kRegOk);
	std::string folder = fScratch / "config/Vardel/Registry";
	ASSERT_EQ(chmod(folder.c_str(), 0500), 0);
	EXPECT_EQ(SetText(RegistryRoot::ClassesRoot, "K", "", u"new"), vdp::kRegAccessDenied);
	ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
	vdp::RegistryValue value;
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::ClassesRoot, "K", "", &value), vdp::kRegOk);
	EXPECT_EQ(value.data, Utf16(u"old"));
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	EXPECT_EQ(
	    names, (std::vector<std::string> {"HKEY_CLASSES_ROOT.lock", "HKEY_CLASSES_ROOT.reg"}));
}

TEST_F(RegistryTest, ConcurrentWritersLoseNothing)
{
	constexpr int kThreads = 4;
	constexpr int kEach = 10;
	std::vector<std::thread> threads;
	for (int t = 0; t < kThreads; t++) {
		threads.emplace_back([t] {
			for (int i = 0; i < kEach; i++) {
				uint32_t number = uint32_t(t * 100 + i);
				std::string name = std::to_string(number);
				name.insert(name.begin(), 'v');
				(void)vdp::RegistrySetValue(
				    RegistryRoot::CurrentUser, "Shared", name, vdp::kRegDWord, &number, 4);
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	for (int t = 0; t < kThreads; t++) {
		for (int i = 0; i < kEach; i++) {
			vdp::RegistryValue value;
			std::string name = "v" + std::to_string(t * 100 + i);
			EXPECT_EQ(vdp::RegistryGetValue(RegistryRoot::CurrentUser, "Shared", name, &value),
			    vdp::kRegOk)
			    << name;
		}
	}
}

// A key's values keep the place of their first line and the spelling of their first name; a
// later line of the same name in any case replaces the value only. A deletion closes the gap,
// and the store is written back in that order.
TEST_F(RegistryTest, AKeysValuesKeepTheirOrderAndTheirFirstSpelling)
{
	ASSERT_EQ(SetText(RegistryRoot::CurrentUser, "K", "seed", u"0"), vdp::kRegOk);
	WriteTextFile(vdp::RegistryStorePath(RegistryRoot::CurrentUser),
	    "[K]\n\"Beta\"=4:01000000\n\"alpha\"=4:02000000\n@=1:41\n\"BETA\"=4:03000000\n"
	    "\"gamma\"=4:04000000\n[k]\n\"ALPHA\"=4:05000000\n\"delta\"=4:06000000\n");
	const struct {
		const char* name;
		uint8_t first;
	} expected[] = {{"beta", 3}, {"Alpha", 5}, {"", 0x41}, {"GAMMA", 4}, {"Delta", 6}};
	for (const auto& e : expected) {
		vdp::RegistryValue value;
		ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::CurrentUser, "K", e.name, &value),
		    vdp::kRegOk)
		    << e.name;
		ASSERT_FALSE(value.data.empty());
		EXPECT_EQ(value.data[0], e.first) << e.name;
	}

	ASSERT_EQ(vdp::RegistryDeleteValue(RegistryRoot::CurrentUser, "K", "ALPHA"), vdp::kRegOk);
	ASSERT_EQ(SetText(RegistryRoot::CurrentUser, "K", "Epsilon", u"7"), vdp::kRegOk);
	ASSERT_EQ(SetText(RegistryRoot::CurrentUser, "K", "GAMMA", u"8"), vdp::kRegOk);
	vdp::RegistryValue value;
	EXPECT_EQ(
	    vdp::RegistryGetValue(RegistryRoot::CurrentUser, "K", "alpha", &value), vdp::kRegNotFound);
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::CurrentUser, "K", "delta", &value), vdp::kRegOk);
	EXPECT_EQ(value.data, (std::vector<uint8_t> {6, 0, 0, 0}));
	ASSERT_EQ(vdp::RegistryGetValue(RegistryRoot::CurrentUser, "K", "gamma", &value), vdp::kRegOk);
	EXPECT_EQ(value.data, Utf16(u"8"));
	EXPECT_EQ(ReadTextFile(vdp::RegistryStorePath(RegistryRoot::CurrentUser)),
	    "[K]\n\"Beta\"=4:03000000\n@=1:41\n\"gamma\"=1:38000000\n\"delta\"=4:06000000\n"
	    "\"Epsilon\"=1:37000000\n");
}
