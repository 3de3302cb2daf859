#include "archive/vd_documentwrapper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "archive/vdziparchive.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_jsonwriter.h"

namespace {

using archive_test::read_file;
using archive_test::scratch_dir;
using archive_test::write_file;

struct WrapperErrorHolder {
	~WrapperErrorHolder() { DeleteOwnedError(fError); }
	VD_Error* fError = nullptr;
};

void ExpectWrapperError(const VD_Error* error, const char* domain, const char* message, int32_t code)
{
	ASSERT_NE(error, nullptr);
	EXPECT_STREQ(error->fDomain->Buffer(), domain);
	EXPECT_STREQ(error->fMessage->Buffer(), message);
	EXPECT_EQ(error->fCode, code);
}

constexpr const char* kDomain = "VD_DocumentWrapperError";

int32_t FillDocument(VD_JSONWriter& writer, const std::string& text)
{
	writer.StartObject();
	writer.String("name", text.c_str());
	writer.Int("frames", 24);
	writer.EndObject();
	return 0;
}

class DocumentWrapperTest : public ::testing::Test {
protected:
	std::string Preview()
	{
		const std::string path = fDir.file("preview-source.jpg");
		write_file(path, fPreviewBytes);
		return path;
	}

	std::string Data(const VD_DocumentWrapper& wrapper)
	{
		return std::string(wrapper.Data(), size_t(wrapper.Size()));
	}

	scratch_dir fDir;
	const std::string fPreviewBytes
	    = std::string("\xFF\xD8\xFF\xE0", 4) + archive_test::sample_bytes(20000, 3);
};

TEST_F(DocumentWrapperTest, EveryPackagedKindWritesAPackageThatReadsBack)
{
	int packaged = 0;
	for (const DocumentKindRow& row : DocumentKindTable) {
		if (!row.package)
			continue;
		++packaged;
		SCOPED_TRACE(row.extension);
		const std::string path = fDir.file(std::string("Doc.") + row.extension);
		const std::string member = std::string("Project.") + row.extension + "proj";
		VD_DocumentWrapper wrapper;
		wrapper.AddProjectName(member.c_str());
		wrapper.SetPreviewName("preview.jpg");
		VD_JSONWriter writer;
		WrapperErrorHolder error;
		ASSERT_TRUE(wrapper.WriteCompressed(path.c_str(), Preview().c_str(), writer, &error.fError,
		    [&](VD_JSONWriter& w) { return FillDocument(w, row.extension); }));
		EXPECT_EQ(error.fError, nullptr);
		EXPECT_NE(access((path + ".temp").c_str(), F_OK), 0);

		if (archive_test::have_tool("unzip")) {
			std::string test;
			EXPECT_EQ(archive_test::run_tool({"unzip", "-t", path}, &test), 0) << test;
			std::string listing;
			EXPECT_EQ(archive_test::run_tool({"unzip", "-Z1", path}, &listing), 0);
			EXPECT_EQ(listing, member + "\npreview.jpg\n");
		}

		VD_DocumentWrapper reader;
		reader.AddProjectName(member.c_str());
		ASSERT_TRUE(reader.Open(path.c_str()));
		EXPECT_EQ(Data(reader), writer.OutputText());

		VDZipItemData preview = VDZipArchive::ReadPreview(path.c_str());
		const std::unique_ptr<char[]> owned(preview.fData);
		ASSERT_NE(preview.fData, nullptr);
		EXPECT_EQ(std::string(preview.fData, size_t(preview.fSize)), fPreviewBytes);

		// The stand-alone form of the same document.
		const std::string standalone = fDir.file(member);
		VD_JSONWriter plain;
		plain.SetTargetPath(standalone.c_str());
		ASSERT_TRUE(reader.Write(standalone.c_str(), false, nullptr, plain, nullptr,
		    [&](VD_JSONWriter& w) { return FillDocument(w, row.extension); }));
		EXPECT_EQ(read_file(standalone), writer.OutputText());
		VD_DocumentWrapper again;
		ASSERT_TRUE(again.Open(standalone.c_str()));
		EXPECT_EQ(Data(again), writer.OutputText());
	}
	EXPECT_EQ(packaged, 11);
}

TEST_F(DocumentWrapperTest, StandaloneProjectGoesToTheWritersTarget)
{
	const std::string target = fDir.file("target.kovoproj");
	const std::string other = fDir.file("other.kovoproj");
	write_file(other, "previous");
	VD_JSONWriter writer;
	writer.SetTargetPath(target.c_str());
	WrapperErrorHolder error;
	ASSERT_TRUE(WriteStandaloneProject(other.c_str(), writer, &error.fError,
	    [](VD_JSONWriter& w) { return FillDocument(w, "kovo"); }));
	EXPECT_EQ(read_file(target), writer.OutputText());
	EXPECT_EQ(read_file(other), "previous");
}

TEST_F(DocumentWrapperTest, PackageSaveNeverWritesThroughALinkBesideTheTarget)
{
	const std::string path = fDir.file("linked.kovo");
	const std::string victim = fDir.file("victim.txt");
	write_file(victim, "untouched");
	ASSERT_EQ(symlink(victim.c_str(), (path + ".temp").c_str()), 0);
	VD_DocumentWrapper wrapper;
	wrapper.SetProjectName("Project.kovoproj");
	VD_JSONWriter writer;
	WrapperErrorHolder error;
	ASSERT_TRUE(wrapper.WriteCompressed(path.c_str(), nullptr, writer, &error.fError,
	    [](VD_JSONWriter& w) { return FillDocument(w, "kovo"); }));
	EXPECT_EQ(read_file(victim), "untouched");
	VD_DocumentWrapper reader;
	reader.AddProjectName("Project.kovoproj");
	ASSERT_TRUE(reader.Open(path.c_str()));
	EXPECT_EQ(Data(reader), writer.OutputText());
}

TEST_F(DocumentWrapperTest, StandaloneFilesReadExactly)
{
	const std::string path = fDir.file("a.kovoproj");
	write_file(path, "{\"x\":1}");
	VD_DocumentWrapper wrapper;
	ASSERT_TRUE(wrapper.Open(path.c_str()));
	ASSERT_EQ(wrapper.Size(), 7);
	EXPECT_EQ(Data(wrapper), "{\"x\":1}");

	write_file(path, "");
	ASSERT_TRUE(wrapper.Open(path.c_str()));
	EXPECT_EQ(wrapper.Size(), 0);

	WrapperErrorHolder error;
	EXPECT_FALSE(wrapper.Open(fDir.file("missing.kovo").c_str(), &error.fError));
	ExpectWrapperError(error.fError, kDomain,
	    (std::string("Failed to open project. ") + std::strerror(ENOENT)).c_str(), ENOENT);
	EXPECT_EQ(wrapper.Size(), 0);

	// What is no regular file is refused unopened, and the record says so: a FIFO would wait
	// for a writer.
	const std::string fifo = fDir.file("pipe.kovoproj");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	for (const std::string& other : {fifo, std::string("/dev/zero"), fDir.path()}) {
		SCOPED_TRACE(other);
		WrapperErrorHolder refused;
		EXPECT_FALSE(wrapper.Open(other.c_str(), &refused.fError));
		ASSERT_NE(refused.fError, nullptr);
		const std::string message = refused.fError->fMessage->Buffer();
		EXPECT_EQ(message.rfind("Failed to open project. it is ", 0), 0u) << message;
	}
}

// Texts from a few bytes to several large pages read back byte for byte, a package's text
// between them: each is freed the way it was made, the previous one as the next replaces it.
TEST_F(DocumentWrapperTest, StandaloneFilesOfEverySizeReadExactly)
{
	const std::string package = fDir.file("Doc.kovo");
	{
		VD_DocumentWrapper writer;
		writer.AddProjectName("Project.kovoproj");
		VD_JSONWriter json;
		ASSERT_TRUE(writer.WriteCompressed(package.c_str(), nullptr, json, nullptr,
		    [&](VD_JSONWriter& w) { return FillDocument(w, "packaged"); }));
	}
	constexpr size_t kLargePage = size_t(2) << 20;
	VD_DocumentWrapper wrapper;
	wrapper.AddProjectName("Project.kovoproj");
	uint32_t seed = 1;
	for (const size_t size : {size_t(1), kLargePage - 1, kLargePage, kLargePage + 4097,
	         5 * kLargePage + 3, size_t(4096)}) {
		SCOPED_TRACE(size);
		const std::string path = fDir.file("big.kovoproj");
		const std::string bytes = archive_test::sample_bytes(size, seed++);
		write_file(path, bytes);
		ASSERT_TRUE(wrapper.Open(path.c_str()));
		ASSERT_EQ(wrapper.Size(), int64_t(size));
		EXPECT_TRUE(Data(wrapper) == bytes);
		ASSERT_TRUE(wrapper.Open(package.c_str()));
		EXPECT_NE(Data(wrapper).find("\"packaged\""), std::string::npos) << Data(wrapper);
	}
}

TEST_F(DocumentWrapperTest, AcceptedNamesInOrder)
{
	const auto package = [&](const std::string& path,
	                         const std::vector<std::pair<std::string, std::string>>& members) {
		VDZipArchive archive;
		ASSERT_TRUE(CreateZipArchive(archive, path.c_str(), nullptr));
		for (const auto& [name, data] : members)
			ASSERT_TRUE(AddFileToZipArchive(
			    archive, name.c_str(), data.data(), uint32_t(data.size()), nullptr));
		ASSERT_TRUE(archive.Close());
	};
	const std::string both = fDir.file("both.kovo");
	package(both, {{"Project.zeltoproj", "zelto"}, {"Project.kovoproj", "kovo"}});
	const std::string second = fDir.file("second.kovo");
	package(second, {{"Project.zeltoproj", "zelto"}, {"preview.jpg", "jpg"}});
	const std::string empty = fDir.file("empty.kovo");
	package(empty, {{"Project.kovoproj", ""}});

	VD_DocumentWrapper wrapper;
	wrapper.AddProjectName("");
	wrapper.AddProjectName("Project.kovoproj");
	wrapper.AddProjectName("Project.zeltoproj");
	ASSERT_TRUE(wrapper.Open(both.c_str()));
	EXPECT_EQ(Data(wrapper), "kovo");
	ASSERT_TRUE(wrapper.Open(second.c_str()));
	EXPECT_EQ(Data(wrapper), "zelto");

	WrapperErrorHolder readFailed;
	EXPECT_FALSE(wrapper.Open(empty.c_str(), &readFailed.fError));
	ExpectWrapperError(readFailed.fError, kDomain, "Failed to extract Project file.", -1);
	EXPECT_EQ(Data(wrapper), "zelto");

	VD_DocumentWrapper brush;
	brush.AddProjectName("brush.json");
	WrapperErrorHolder notFound;
	EXPECT_FALSE(brush.Open(both.c_str(), &notFound.fError));
	ExpectWrapperError(notFound.fError, kDomain, "Project file not found.", -1);

	VD_DocumentWrapper nameless;
	WrapperErrorHolder noNames;
	EXPECT_FALSE(nameless.Open(both.c_str(), &noNames.fError));
	ExpectWrapperError(noNames.fError, kDomain, "Project file not found.", -1);

	// A damaged package lists no members.
	write_file(empty, std::string("PK\x03\x04", 4) + "broken");
	WrapperErrorHolder broken;
	EXPECT_FALSE(wrapper.Open(empty.c_str(), &broken.fError));
	ExpectWrapperError(broken.fError, kDomain, "Project file not found.", -1);
}

TEST_F(DocumentWrapperTest, OptionalMembers)
{
	VD_JSONWriter writer;
	const auto fill = [](VD_JSONWriter& w) { return FillDocument(w, "x"); };

	VD_DocumentWrapper previewOnly;
	previewOnly.SetPreviewName("preview.jpg");
	const std::string a = fDir.file("a.kovobrush");
	ASSERT_TRUE(previewOnly.WriteCompressed(a.c_str(), Preview().c_str(), writer, nullptr, fill));
	VDZipArchive archive;
	ASSERT_TRUE(archive.Open(a.c_str()));
	EXPECT_EQ(archive.FindItem("preview.jpg"), archive.FindItem(""));
	EXPECT_NE(archive.FindItem("preview.jpg"), nullptr);
	EXPECT_TRUE(archive.Close());

	VD_DocumentWrapper noPreview;
	noPreview.SetProjectName("brush.json");
	noPreview.SetPreviewName("preview.jpg");
	const std::string b = fDir.file("b.kovobrush");
	ASSERT_TRUE(noPreview.WriteCompressed(
	    b.c_str(), fDir.file("missing.jpg").c_str(), writer, nullptr, fill));
	ASSERT_TRUE(archive.Open(b.c_str()));
	EXPECT_NE(archive.FindItem("brush.json"), nullptr);
	EXPECT_EQ(archive.FindItem("preview.jpg"), nullptr);
	EXPECT_TRUE(archive.Close());
}

TEST_F(DocumentWrapperTest, FillFailuresLeaveThePreviousFile)
{
	const std::string path = fDir.file("keep.kovo");
	write_file(path, "previous");
	VD_JSONWriter writer;
	const auto failing = [](VD_JSONWriter&) { return 5; };

	WrapperErrorHolder standalone;
	EXPECT_FALSE(WriteStandaloneProject(path.c_str(), writer, &standalone.fError, failing));
	ExpectWrapperError(standalone.fError, kDomain, "Failed to write stand-alone project.", 5);

	// The writer names the file; a writer without a target fails whatever path is passed.
	WrapperErrorHolder noPath;
	EXPECT_FALSE(WriteStandaloneProject(path.c_str(), writer, &noPath.fError,
	    [](VD_JSONWriter& w) { return FillDocument(w, "x"); }));
	ExpectWrapperError(noPath.fError, kDomain, "Failed to write stand-alone project.", -6);

	VD_DocumentWrapper wrapper;
	wrapper.SetProjectName("Project.kovoproj");
	WrapperErrorHolder compressed;
	EXPECT_FALSE(wrapper.Write(path.c_str(), true, nullptr, writer, &compressed.fError, failing));
	ExpectWrapperError(compressed.fError, kDomain, "Failed to write compressed project.", 5);
	EXPECT_EQ(read_file(path), "previous");
	EXPECT_NE(access((path + ".temp").c_str(), F_OK), 0);
}

TEST_F(DocumentWrapperTest, PackageCutShortLeavesThePreviousFile)
{
	const std::string path = fDir.file("big.kovo");
	write_file(path, "previous");
	const std::string preview = fDir.file("big.jpg");
	write_file(preview, archive_test::sample_bytes(400000, 8));
	VD_DocumentWrapper wrapper;
	wrapper.SetProjectName("Project.kovoproj");
	wrapper.SetPreviewName("preview.jpg");
	VD_JSONWriter writer;

	rlimit old;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
	rlimit limited = old;
	limited.rlim_cur = 8192;
	sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
	WrapperErrorHolder error;
	const bool written = wrapper.WriteCompressed(path.c_str(), preview.c_str(), writer,
	    &error.fError, [](VD_JSONWriter& w) { return FillDocument(w, "x"); });
	setrlimit(RLIMIT_FSIZE, &old);
	signal(SIGXFSZ, previous);

	EXPECT_FALSE(written);
	ASSERT_NE(error.fError, nullptr);
	const std::string domain = error.fError->fDomain->Buffer();
	EXPECT_TRUE(domain == kDomain || domain == "VDZipArchiveError") << domain;
	EXPECT_FALSE(error.fError->fMessage->IsEmpty());
	EXPECT_EQ(read_file(path), "previous");
	EXPECT_NE(access((path + ".temp").c_str(), F_OK), 0);
}

std::vector<std::string> Listing(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

TEST_F(DocumentWrapperTest, FolderNamesOfAnyScriptRoundTrip)
{
	struct {
		const char* label;
		const char* folder;
	} const cases[] = {
	    {"emoji", "Scenes \xF0\x9F\x8E\xAC"},
	    {"CJK extension B", "\xF0\xA0\x80\x8B\xE5\x8B\x95\xE7\x94\xBB"},
	    {"combining marks", "Cafe\xCC\x81 Noe\xCC\x88l"},
	    {"space", "my scenes"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.label);
		const std::string folder = fDir.file(c.folder);
		ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
		const std::string path = folder + "/Doc \xF0\x9F\x90\xB8.kovo";
		VD_DocumentWrapper wrapper;
		wrapper.AddProjectName("Project.kovoproj");
		wrapper.SetPreviewName("preview.jpg");
		VD_JSONWriter writer;
		WrapperErrorHolder error;
		ASSERT_TRUE(wrapper.WriteCompressed(path.c_str(), Preview().c_str(), writer, &error.fError,
		    [&](VD_JSONWriter& w) { return FillDocument(w, c.folder); }));
		EXPECT_EQ(Listing(folder), std::vector<std::string> {"Doc \xF0\x9F\x90\xB8.kovo"});

		VD_DocumentWrapper reader;
		reader.AddProjectName("Project.kovoproj");
		ASSERT_TRUE(reader.Open(path.c_str()));
		EXPECT_EQ(Data(reader), writer.OutputText());
		VDZipItemData preview = VDZipArchive::ReadPreview(path.c_str());
		const std::unique_ptr<char[]> owned(preview.fData);
		ASSERT_NE(preview.fData, nullptr);
		EXPECT_EQ(std::string(preview.fData, size_t(preview.fSize)), fPreviewBytes);

		// A save that fails leaves the folder as it was: the old package, no temporary file.
		const std::string before = read_file(path);
		VD_JSONWriter failing;
		WrapperErrorHolder failure;
		EXPECT_FALSE(wrapper.WriteCompressed(path.c_str(), nullptr, failing, &failure.fError,
		    [](VD_JSONWriter&) { return 5; }));
		EXPECT_EQ(Listing(folder), std::vector<std::string> {"Doc \xF0\x9F\x90\xB8.kovo"});
		EXPECT_EQ(read_file(path), before);
	}
}

} // namespace
