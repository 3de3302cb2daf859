#include "vd_base/foundation/vd_filestream.h"

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_file_size_limit.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

namespace fs = std::filesystem;

struct AlertRecord {
	int count = 0;
	int kind = -1;
	std::string message;
	std::string informative;
	std::string button;
};

AlertRecord sAlerts;

int32_t RecordAlert(VD_View*, int32_t kind, const char* message, const char* informative,
    const char*, const char* button1, const char*, const char*)
{
	sAlerts.count++;
	sAlerts.kind = kind;
	sAlerts.message = message != nullptr ? message : "";
	sAlerts.informative = informative != nullptr ? informative : "";
	sAlerts.button = button1 != nullptr ? button1 : "";
	return 0;
}

class FileStreamTest : public testing::Test {
protected:
	void SetUp() override
	{
		char pattern[] = "/tmp/vd_filestream_XXXXXX";
		ASSERT_NE(mkdtemp(pattern), nullptr);
		fFolder = pattern;
		RecordMainThread();
		sAlerts = AlertRecord();
		SetAlertHook(RecordAlert);
	}

	void TearDown() override
	{
		SetAlertHook(nullptr);
		fs::permissions(fFolder, fs::perms::owner_all, fs::perm_options::add);
		fs::remove_all(fFolder);
	}

	std::string PathOf(const std::string& name) const { return fFolder + "/" + name; }

	void WriteFile(const std::string& name, const std::string& contents) const
	{
		std::ofstream(PathOf(name), std::ios::binary) << contents;
	}

	std::string ReadFile(const std::string& name) const
	{
		std::ifstream in(PathOf(name), std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		return text.str();
	}

	bool Exists(const std::string& name) const
	{
		return fs::exists(fs::symlink_status(PathOf(name)));
	}

	std::string fFolder;
};

// A file-size limit that makes writes beyond it fail with EFBIG instead of ending the process.
class FileSizeLimit {
public:
	explicit FileSizeLimit(rlim_t bytes)
	{
		getrlimit(RLIMIT_FSIZE, &fOld);
		fOldHandler = std::signal(SIGXFSZ, SIG_IGN);
		rlimit limit = fOld;
		limit.rlim_cur = bytes < fOld.rlim_max ? bytes : fOld.rlim_max;
		setrlimit(RLIMIT_FSIZE, &limit);
	}
	~FileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &fOld);
		std::signal(SIGXFSZ, fOldHandler);
	}

private:
	rlimit fOld {};
	void (*fOldHandler)(int);
};

} // namespace

TEST_F(FileStreamTest, Identity)
{
	VD_FileStream stream;
	EXPECT_STREQ(stream.ClassName(), "VD_FileStream");
	EXPECT_TRUE(stream.IsKindOf("VD_FileStream"));
	EXPECT_TRUE(stream.IsKindOf("VD_IoStream"));
	EXPECT_TRUE(stream.IsKindOf("VD_Object"));
	EXPECT_FALSE(stream.IsKindOf("VD_MemStream"));
	EXPECT_TRUE(stream.IsFileStream());
	EXPECT_FALSE(stream.IsOpen());
	EXPECT_STREQ(stream.Path(), "");
}

TEST_F(FileStreamTest, OpenFailures)
{
	VD_FileStream stream;
	EXPECT_EQ(stream.Open(nullptr, "rb"), -3);
	EXPECT_EQ(stream.Open(PathOf("a").c_str(), nullptr), -3);
	EXPECT_FALSE(stream.IsOpen());
	EXPECT_EQ(stream.Open(PathOf("missing").c_str(), "rb"), -6);
	EXPECT_FALSE(stream.IsOpen());
	EXPECT_STREQ(stream.Path(), PathOf("missing").c_str());
	EXPECT_EQ(stream.Open(PathOf("no/such/folder/file").c_str(), false), -6);
	EXPECT_FALSE(stream.IsOpen());
	EXPECT_EQ(stream.Open(fFolder.c_str(), "rb"), -6);
	char c;
	EXPECT_FALSE(stream.ReadChar(c));
	EXPECT_EQ(stream.WriteBytes("x", 1), 0);
	EXPECT_EQ(sAlerts.count, 0);
}

TEST_F(FileStreamTest, ReadModesIgnoreWrites)
{
	WriteFile("a.txt", "content");
	for (const char* mode : {"r", "rb"}) {
		SCOPED_TRACE(mode);
		VD_FileStream stream;
		ASSERT_EQ(stream.Open(PathOf("a.txt").c_str(), mode), 0);
		EXPECT_TRUE(stream.IsReadMode());
		EXPECT_EQ(stream.WriteBytes("xyz", 3), 0);
		stream.WriteText("more");
		EXPECT_EQ(stream.Size(), 7);
		EXPECT_TRUE(stream.Close());
		EXPECT_STREQ(stream.Path(), "");
	}
	EXPECT_EQ(ReadFile("a.txt"), "content");
	EXPECT_FALSE(Exists("a.txt.temp"));
}

TEST_F(FileStreamTest, WritesAndReadsBack)
{
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("t.txt").c_str(), false), 0);
	EXPECT_FALSE(stream.IsReadMode());
	stream.WriteQuotedString("name \"x\"");
	stream.WriteTab();
	stream.WriteFloat(0.25f);
	stream.WriteSpace();
	stream.WriteInt(-3);
	stream.WriteNewline();
	stream.WriteText("true 1 false 0 TRUE\r\n\r\nend");
	EXPECT_TRUE(stream.Close());
	EXPECT_EQ(ReadFile("t.txt"), "\"name \\\"x\\\"\"\t0.25 -3\ntrue 1 false 0 TRUE\r\n\r\nend");

	ASSERT_EQ(stream.Open(PathOf("t.txt").c_str(), true), 0);
	VD_String text;
	ASSERT_TRUE(stream.ReadString(text));
	EXPECT_STREQ(text.Buffer(), "name \"x\"");
	float number = 0;
	ASSERT_TRUE(stream.ReadFloat(number));
	EXPECT_EQ(number, 0.25f);
	int32_t value = 0;
	ASSERT_TRUE(stream.ReadLong(value));
	EXPECT_EQ(value, -3);
	// Only the exact words are booleans here.
	bool flag = false;
	ASSERT_TRUE(stream.ReadBool(flag));
	EXPECT_TRUE(flag);
	ASSERT_TRUE(stream.ReadBool(flag));
	EXPECT_TRUE(flag);
	ASSERT_TRUE(stream.ReadBool(flag));
	EXPECT_FALSE(flag);
	ASSERT_TRUE(stream.ReadBool(flag));
	EXPECT_FALSE(flag);
	EXPECT_FALSE(stream.ReadBool(flag));
	// Each carriage return and each line feed ends a line.
	char line[32];
	ASSERT_TRUE(stream.ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "");
	ASSERT_TRUE(stream.ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "");
	ASSERT_TRUE(stream.ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "");
	ASSERT_TRUE(stream.ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "");
	ASSERT_TRUE(stream.ReadLine(sizeof(line), line));
	EXPECT_STREQ(line, "end");
	EXPECT_TRUE(stream.AtEnd());
	EXPECT_FALSE(stream.ReadLine(sizeof(line), line));
}

TEST_F(FileStreamTest, PositionsAndSkipping)
{
	WriteFile("p.txt", "abc\ndef;ghi 42 7 word");
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("p.txt").c_str(), "rb"), 0);
	EXPECT_EQ(stream.Size(), 21);
	EXPECT_EQ(stream.Tell(), 0);
	ASSERT_TRUE(stream.SkipLine());
	EXPECT_EQ(stream.Tell(), 4);
	stream.SavePosition();
	ASSERT_TRUE(stream.SkipPast(';'));
	char c;
	ASSERT_TRUE(stream.ReadChar(c));
	EXPECT_EQ(c, 'g');
	stream.RestorePosition();
	ASSERT_TRUE(stream.ReadChar(c));
	EXPECT_EQ(c, 'd');
	EXPECT_EQ(stream.CurrentLineNumber(), 2);
	EXPECT_EQ(stream.Tell(), 5);
	stream.Seek(12);
	uint32_t number = 0;
	ASSERT_TRUE(stream.ReadULong(number));
	EXPECT_EQ(number, 42u);
	char word[3];
	int32_t seven;
	ASSERT_TRUE(stream.ReadLong(seven));
	ASSERT_TRUE(stream.ReadWord(sizeof(word), word));
	EXPECT_STREQ(word, "wo");
	EXPECT_FALSE(stream.ReadChar(c));
	EXPECT_TRUE(stream.AtEnd());
	EXPECT_FALSE(stream.SkipLine());
	stream.Rewind();
	char bytes[8] = {};
	EXPECT_EQ(stream.ReadBytes(bytes, 3), 3);
	EXPECT_STREQ(bytes, "abc");
}

TEST_F(FileStreamTest, SaveReplacesTheFileOnlyWhenClosed)
{
	WriteFile("doc.txt", "old contents");
	chmod(PathOf("doc.txt").c_str(), 0640);
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("doc.txt").c_str(), "w+"), 0);
	stream.WriteText("new");
	EXPECT_EQ(ReadFile("doc.txt"), "old contents");
	// A second save of the same file at the same time gets a temporary of its own.
	VD_FileStream other;
	ASSERT_EQ(other.Open(PathOf("doc.txt").c_str(), "w+"), 0);
	other.WriteText("other");
	const std::vector<std::string> during = FilesIn(PathOf(""));
	ASSERT_EQ(during.size(), 3u);
	for (const std::string& name : {during[1], during[2]}) {
		EXPECT_EQ(name.rfind("doc.txt.", 0), 0u) << name;
		EXPECT_EQ(name.substr(name.size() - 5), ".temp") << name;
	}
	EXPECT_TRUE(other.Close());
	EXPECT_EQ(ReadFile("doc.txt"), "other");
	EXPECT_TRUE(stream.Close());
	EXPECT_EQ(ReadFile("doc.txt"), "new");
	EXPECT_EQ(FilesIn(PathOf("")), std::vector<std::string> {"doc.txt"});
	struct stat info;
	ASSERT_EQ(stat(PathOf("doc.txt").c_str(), &info), 0);
	EXPECT_EQ(info.st_mode & 0777, 0640u);
	EXPECT_EQ(sAlerts.count, 0);
}

TEST_F(FileStreamTest, DestructorSavesTheFile)
{
	{
		VD_FileStream stream;
		ASSERT_EQ(stream.Open(PathOf("d.txt").c_str(), "wb"), 0);
		stream.WriteText("kept");
	}
	EXPECT_EQ(ReadFile("d.txt"), "kept");
	EXPECT_EQ(FilesIn(PathOf("")), std::vector<std::string> {"d.txt"});
}

TEST_F(FileStreamTest, WrittenStreamCanBeReadBeforeClosing)
{
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("w.txt").c_str(), "w+"), 0);
	stream.WriteText("12 \"q\"");
	stream.Rewind();
	int32_t value = 0;
	ASSERT_TRUE(stream.ReadLong(value));
	EXPECT_EQ(value, 12);
	VD_String text;
	ASSERT_TRUE(stream.ReadString(text));
	EXPECT_STREQ(text.Buffer(), "q");
	EXPECT_TRUE(stream.Close());
	EXPECT_EQ(ReadFile("w.txt"), "12 \"q\"");
}

TEST_F(FileStreamTest, FailedWriteKeepsTheOldFileAndAlertsOnce)
{
	WriteFile("doc.txt", "old contents");
	const std::string block(64 * 1024, 'x');
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("doc.txt").c_str(), "w+"), 0);
	bool shortWrite = false;
	bool closed = true;
	{
		FileSizeLimit limit(16 * 1024);
		for (int i = 0; i < 4; i++) {
			if (stream.WriteBytes(block.data(), static_cast<int32_t>(block.size())) < 65536)
				shortWrite = true;
		}
		closed = stream.Close();
	}
	EXPECT_TRUE(shortWrite);
	EXPECT_FALSE(closed);
	EXPECT_EQ(ReadFile("doc.txt"), "old contents");
	EXPECT_EQ(FilesIn(PathOf("")), std::vector<std::string> {"doc.txt"});
	EXPECT_EQ(sAlerts.count, 1);
	EXPECT_EQ(sAlerts.kind, 1);
	EXPECT_EQ(sAlerts.message, "Error saving file!");
	EXPECT_EQ(sAlerts.informative, "Make sure the disk is not full or try saving somewhere else.");
	EXPECT_EQ(sAlerts.button, "OK");

	// A new opening may alert again.
	ASSERT_EQ(stream.Open(PathOf("doc.txt").c_str(), "w+"), 0);
	{
		FileSizeLimit limit(1024);
		stream.WriteBytes(block.data(), static_cast<int32_t>(block.size()));
		EXPECT_FALSE(stream.Close());
	}
	EXPECT_EQ(sAlerts.count, 2);
	EXPECT_EQ(ReadFile("doc.txt"), "old contents");
}

TEST_F(FileStreamTest, FailureAtCloseIsReported)
{
	// Small enough for the C library's buffer: the failure only shows when it is flushed.
	WriteFile("doc.txt", "old");
	const std::string block(3000, 'y');
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("doc.txt").c_str(), "w+"), 0);
	{
		FileSizeLimit limit(1000);
		EXPECT_EQ(stream.WriteBytes(block.data(), 3000), 3000);
		EXPECT_FALSE(stream.Close());
	}
	EXPECT_EQ(ReadFile("doc.txt"), "old");
	EXPECT_EQ(FilesIn(PathOf("")), std::vector<std::string> {"doc.txt"});
	EXPECT_EQ(sAlerts.count, 1);
}

TEST_F(FileStreamTest, ACallerThatReportsFailuresItselfGetsNoAlert)
{
	WriteFile("doc.txt", "old");
	const std::string block(64 * 1024, 'z');
	VD_FileStream stream;
	stream.SuppressSaveAlert();
	// Failing in a write and failing at the close, on two openings.
	for (const size_t limit : {size_t(16 * 1024), size_t(1000)}) {
		SCOPED_TRACE(limit);
		ASSERT_EQ(stream.Open(PathOf("doc.txt").c_str(), "w+"), 0);
		FileSizeLimit applied(limit);
		(void)stream.WriteBytes(block.data(), limit > 1000 ? 65536 : 3000);
		EXPECT_FALSE(stream.Close());
	}
	EXPECT_EQ(sAlerts.count, 0);
	EXPECT_EQ(ReadFile("doc.txt"), "old");
	EXPECT_EQ(FilesIn(PathOf("")), std::vector<std::string> {"doc.txt"});
}

TEST_F(FileStreamTest, FolderWithoutWriteAccessRefusesTheSave)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "root writes into read-only folders";
	fs::create_directory(PathOf("locked"));
	WriteFile("locked/doc.txt", "old");
	chmod(PathOf("locked").c_str(), 0555);
	VD_FileStream stream;
	EXPECT_EQ(stream.Open(PathOf("locked/doc.txt").c_str(), "w+"), -6);
	EXPECT_FALSE(stream.IsOpen());
	chmod(PathOf("locked").c_str(), 0755);
	EXPECT_EQ(ReadFile("locked/doc.txt"), "old");
}

TEST_F(FileStreamTest, SavingThroughALinkKeepsTheLink)
{
	WriteFile("real.txt", "old");
	fs::create_symlink(PathOf("real.txt"), PathOf("link.txt"));
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("link.txt").c_str(), "w+"), 0);
	EXPECT_STREQ(stream.Path(), PathOf("link.txt").c_str());
	stream.WriteText("new");
	EXPECT_TRUE(stream.Close());
	EXPECT_TRUE(fs::is_symlink(PathOf("link.txt")));
	EXPECT_EQ(ReadFile("real.txt"), "new");
}

TEST_F(FileStreamTest, DevicesAreWrittenInPlace)
{
	VD_FileStream stream;
	ASSERT_EQ(stream.Open("/dev/null", "w"), 0);
	EXPECT_EQ(stream.WriteBytes("abc", 3), 3);
	EXPECT_TRUE(stream.Close());
	EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileStreamTest, LeftoverTemporaryLinkIsNotWrittenThrough)
{
	WriteFile("victim.txt", "untouched");
	fs::create_symlink(PathOf("victim.txt"), PathOf("doc.txt.temp"));
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("doc.txt").c_str(), "w+"), 0);
	stream.WriteText("doc");
	EXPECT_TRUE(stream.Close());
	EXPECT_EQ(ReadFile("victim.txt"), "untouched");
	EXPECT_EQ(ReadFile("doc.txt"), "doc");
	EXPECT_FALSE(fs::is_symlink(PathOf("doc.txt")));
}

TEST_F(FileStreamTest, AppendModeWritesInPlace)
{
	WriteFile("log.txt", "one ");
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("log.txt").c_str(), "a"), 0);
	EXPECT_FALSE(stream.IsReadMode());
	stream.WriteText("two");
	EXPECT_FALSE(Exists("log.txt.temp"));
	EXPECT_TRUE(stream.Close());
	EXPECT_EQ(ReadFile("log.txt"), "one two");
}

TEST_F(FileStreamTest, ReopeningClosesAndResets)
{
	WriteFile("a.txt", "a");
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("b.txt").c_str(), false), 0);
	stream.IncreaseIndent();
	stream.SetVersion(7);
	stream.WriteText("b");
	stream.SetErrorIfEmpty("old error");
	ASSERT_EQ(stream.Open(PathOf("a.txt").c_str(), true), 0);
	EXPECT_EQ(ReadFile("b.txt"), "b");
	EXPECT_EQ(stream.IndentLevel(), 0);
	EXPECT_EQ(stream.Version(), 7);
	EXPECT_STREQ(stream.ErrorText(), "");
}

TEST_F(FileStreamTest, WritePathRelativeToTheFile)
{
	fs::create_directories(PathOf("doc/img"));
	const std::string doc = PathOf("doc");
	struct Case {
		std::string path;
		std::string written;
	};
	const Case cases[] = {
	    {doc + "/img/a.png", "img/a.png"},
	    {doc + "/a.png", "a.png"},
	    // A sibling whose name begins like the document's folder stays absolute.
	    {doc + "s/a.png", doc + "s/a.png"},
	    {"/x.png", "/x.png"},
	    {"D:\\x.png", "D:/x.png"},
	    {doc + "/a \"q\".png", "a \\\"q\\\".png"},
	};
	VD_FileStream stream;
	ASSERT_EQ(stream.Open((doc + "/scene.txt").c_str(), "w+"), 0);
	for (const Case& test : cases) {
		stream.WritePath(test.path.c_str());
		stream.WriteNewline();
	}
	EXPECT_TRUE(stream.Close());
	std::string expected;
	for (const Case& test : cases)
		expected += "\"" + test.written + "\"\n";
	EXPECT_EQ(ReadFile("doc/scene.txt"), expected);
}

TEST_F(FileStreamTest, ReadPathResolvesAndFindsMovedFiles)
{
	fs::create_directories(PathOf("doc/img"));
	WriteFile("doc/img/a.png", "");
	WriteFile("doc/b.png", "");
	WriteFile("doc/q\"x.png", "");
	const std::string doc = PathOf("doc");
	WriteFile("doc/scene.txt",
	    "\"img/a.png\" \"img\\\\a.png\" \"/old/place/b.png\" \"E:/old/b.png\" "
	    "\"/old/missing.png\" \""
	        + doc + "/img/a.png\" \"q\\\"x.png\" \"\"");
	VD_FileStream stream;
	ASSERT_EQ(stream.Open((doc + "/scene.txt").c_str(), true), 0);
	const std::string expected[] = {
	    doc + "/img/a.png",
	    doc + "/img/a.png",
	    doc + "/b.png",
	    doc + "/b.png",
	    "/old/missing.png",
	    doc + "/img/a.png",
	    doc + "/q\"x.png",
	    "",
	};
	for (const std::string& path : expected) {
		VD_String read("x");
		ASSERT_TRUE(stream.ReadPath(read));
		EXPECT_STREQ(read.Buffer(), path.c_str());
	}
	VD_String read;
	EXPECT_FALSE(stream.ReadPath(read));
}

TEST_F(FileStreamTest, ReadPathFollowsShortcuts)
{
	WriteFile("target.png", "");
	fs::create_symlink(PathOf("target.png"), PathOf("short.lnk"));
	WriteFile("scene.txt", "\"short.lnk\"");
	VD_FileStream stream;
	ASSERT_EQ(stream.Open(PathOf("scene.txt").c_str(), true), 0);
	VD_String read;
	ASSERT_TRUE(stream.ReadPath(read));
	EXPECT_STREQ(read.Buffer(), PathOf("target.png").c_str());
}
