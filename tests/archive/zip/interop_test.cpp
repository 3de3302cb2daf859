// Archives written by the engine against unzip, 7z and python's zipfile, and
// archives written by those tools read back by the engine with CRCs verified.

#include <algorithm>
#include <cstring>
#include <map>

#include <gtest/gtest.h>

#include "archive/archive_test_support.h"
#include "archive/fs/file.h"
#include "archive/generic/file.h"
#include "archive/generic/fork.h"
#include "archive/nio/filter_input.h"
#include "archive/nio/infinite_output.h"
#include "archive/zip/decoder_interface.h"
#include "archive/zip/end_header.h"
#include "archive/zip/records.h"
#include "archive/zip/writer_interface.h"
#include "archive/zip/zip_test_support.h"
#include "support/skip_missing.h"

namespace {

using archive_test::have_tool;
using archive_test::read_file;
using archive_test::run_tool;
using archive_test::scratch_dir;
using archive_test::write_file;
using zip_test::entry;

const char kPythonTest[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    sys.exit(1 if z.testzip() is not None else 0)
)";

const char kPythonStream[] = R"(
import sys, zipfile
class Stream:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
    def tell(self): raise OSError()
    def seek(self, *a): raise OSError()
    def seekable(self): return False
with open(sys.argv[1], 'wb') as f:
    with zipfile.ZipFile(Stream(f), 'w', compression=int(sys.argv[2])) as z:
        for name in sys.argv[3:]:
            with open(name, 'rb') as src, z.open(name, 'w') as dst:
                dst.write(src.read())
)";

const char kPythonZip64[] = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', compression=zipfile.ZIP_DEFLATED) as z:
    for name in sys.argv[2:]:
        with open(name, 'rb') as src, z.open(name, 'w', force_zip64=True) as dst:
            dst.write(src.read())
)";

class ZipInteropTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		for (const char* tool : {"zip", "unzip", "7z", "python3"})
			if (!have_tool(tool))
				KOVO_SKIP_MISSING() << tool << " is not installed";
	}

	// Writes with the engine into a file, as the call interface does.
	std::string WriteWithEngine(
	    const std::string& name, const std::vector<entry>& entries, const zip_test::options& o = {})
	{
		const std::string path = fDir.file(name);
		fs::file f;
		f.set_path(path);
		f.create();
		zip_test::write_archive(f, entries, o);
		f.close();
		return path;
	}

	void ExpectToolsAccept(const std::string& path, bool python = true)
	{
		EXPECT_EQ(run_tool({"unzip", "-tqq", path}), 0) << path;
		EXPECT_EQ(run_tool({"7z", "t", path}), 0) << path;
		if (python) {
			EXPECT_EQ(run_tool({archive_test::python_program(), "-c", kPythonTest, path}), 0)
			    << path;
		}
	}

	// The sources the tools archive, by name.
	std::map<std::string, std::string> MakeSources()
	{
		std::map<std::string, std::string> files = {
		    {"text.json", archive_test::sample_bytes(120000, 21)},
		    {"small.txt", "small"},
		    {"empty.bin", ""},
		    {"sub/inner.dat", archive_test::sample_bytes(70000, 22)},
		};
		run_tool({"mkdir", "-p", fDir.file("src/sub")});
		for (const auto& [name, data] : files)
			write_file(fDir.file("src/" + name), data);
		return files;
	}

	void ExpectReadsBack(
	    const std::string& archive, const std::map<std::string, std::string>& files)
	{
		const auto got = zip_test::extract_all(archive);
		std::map<std::string, std::string> contents;
		for (const auto& e : got)
			if (!e.directory)
				contents[e.name] = e.data;
		EXPECT_EQ(contents, files);
	}

	scratch_dir fDir;
};

TEST_F(ZipInteropTest, EngineArchivesPassTheTools)
{
	const std::vector<entry> entries = {
	    {"folder", "", true},
	    {"folder/a.json", archive_test::sample_bytes(200000, 1)},
	    {"tiny", "t"},
	    {"empty", ""},
	    {"one byte", std::string(1, '\xFF')},
	    {"na\xC3\xAFve.txt", "name outside ASCII"},
	};
	for (const int32_t method : {0, 8, 9}) {
		for (const int32_t level : {1, 5, 9}) {
			if (method == 0 && level != 5)
				continue;
			zip_test::options o;
			o.method = method;
			o.level = level;
			// python's zipfile has no Deflate64.
			ExpectToolsAccept(
			    WriteWithEngine("m" + std::to_string(method) + "l" + std::to_string(level) + ".zip",
			        entries, o),
			    method != 9);
		}
	}
}

TEST_F(ZipInteropTest, EngineStreamedArchivesPassTheTools)
{
	archive_test::stream_output out;
	zip_test::write_archive(out,
	    {{"a", archive_test::sample_bytes(100000, 2)}, {"b", ""},
	        {"reserved", "zip64", false, -1}});
	const std::string path = fDir.file("streamed.zip");
	write_file(path, out.fData);
	ExpectToolsAccept(path);
	zip_test::options stored;
	stored.method = 0;
	archive_test::stream_output storedOut;
	zip_test::write_archive(
	    storedOut, {{"a", "stored and streamed"}, {"b", "", false, -1}}, stored);
	write_file(fDir.file("streamed0.zip"), storedOut.fData);
	ExpectToolsAccept(fDir.file("streamed0.zip"));
}

TEST_F(ZipInteropTest, EngineReservedZip64EntriesPassTheTools)
{
	ExpectToolsAccept(WriteWithEngine("reserved.zip",
	    {{"unknown", archive_test::sample_bytes(50000, 3), false, -1}, {"known", "k"}}));
}

TEST_F(ZipInteropTest, MoreThan65535EntriesUseZip64)
{
	std::vector<entry> entries;
	for (int i = 0; i < 65536; ++i)
		entries.push_back({"e" + std::to_string(i), i % 1000 == 0 ? "data" : ""});
	zip_test::options o;
	o.method = 0;
	const std::string path = WriteWithEngine("many.zip", entries, o);
	const std::string archive = read_file(path);
	EXPECT_NE(archive.find("PK\x06\x06"), std::string::npos);
	EXPECT_NE(archive.find("PK\x06\x07"), std::string::npos);
	ExpectToolsAccept(path, false);
	archive_test::memory_input in(archive);
	zip::end_header end;
	zip::locate_end_header(in, end);
	EXPECT_EQ(end.total_entries, 65536u);
}

TEST_F(ZipInteropTest, InfoZipArchivesAtSeveralLevels)
{
	const auto files = MakeSources();
	for (const char* level : {"-0", "-1", "-6", "-9"}) {
		const std::string path = fDir.file(std::string("info") + level + ".zip");
		ASSERT_EQ(run_tool({"zip", "-qr", level, path, "."}, nullptr, fDir.file("src")), 0);
		ExpectReadsBack(read_file(path), files);
	}
}

TEST_F(ZipInteropTest, SevenZipDeflateAndDeflate64)
{
	const auto files = MakeSources();
	for (const char* method : {"-mm=Deflate", "-mm=Deflate64"}) {
		for (const char* level : {"-mx=1", "-mx=9"}) {
			const std::string path = fDir.file(std::string("7z") + method + level + ".zip");
			ASSERT_EQ(
			    run_tool({"7z", "a", "-tzip", method, level, path, "."}, nullptr, fDir.file("src")),
			    0);
			ExpectReadsBack(read_file(path), files);
		}
	}
}

TEST_F(ZipInteropTest, StreamedInfoZipArchivesWithDataDescriptors)
{
	const auto files = MakeSources();
	for (const char* level : {"-0", "-6"}) {
		std::string archive;
		ASSERT_EQ(run_tool({"zip", "-qr", level, "-", "."}, &archive, fDir.file("src")), 0);
		ExpectReadsBack(archive, files);
	}
	// From standard input: zip64 local header, sizes after the data, name "-".
	std::string fromStdin;
	ASSERT_EQ(
	    run_tool({"zip", "-q", "-", "-"}, &fromStdin, fDir.path(), fDir.file("src/text.json")), 0);
	ExpectReadsBack(fromStdin, {{"file", files.at("text.json")}});
}

TEST_F(ZipInteropTest, PythonStreamedAndZip64Archives)
{
	const auto files = MakeSources();
	std::vector<std::string> names;
	for (const auto& [name, data] : files)
		names.push_back(name);
	for (const char* compression : {"0", "8"}) {
		const std::string path = fDir.file(std::string("py") + compression + ".zip");
		std::vector<std::string> argv
		    = {archive_test::python_program(), "-c", kPythonStream, path, compression};
		argv.insert(argv.end(), names.begin(), names.end());
		ASSERT_EQ(run_tool(argv, nullptr, fDir.file("src")), 0);
		ExpectReadsBack(read_file(path), files);
	}
	const std::string path = fDir.file("py64.zip");
	std::vector<std::string> argv = {archive_test::python_program(), "-c", kPythonZip64, path};
	argv.insert(argv.end(), names.begin(), names.end());
	ASSERT_EQ(run_tool(argv, nullptr, fDir.file("src")), 0);
	ExpectReadsBack(read_file(path), files);
}

TEST_F(ZipInteropTest, NamesOutsideAsciiFromTheTools)
{
	const std::string name = "caf\xC3\xA9 \xE2\x82\xAC.txt";
	write_file(fDir.file(name), "euro");
	ASSERT_EQ(run_tool({"7z", "a", "-tzip", fDir.file("u7.zip"), name}, nullptr, fDir.path()), 0);
	ExpectReadsBack(read_file(fDir.file("u7.zip")), {{name, "euro"}});
	ASSERT_EQ(run_tool({"zip", "-q", fDir.file("uz.zip"), name}, nullptr, fDir.path()), 0);
	ExpectReadsBack(read_file(fDir.file("uz.zip")), {{name, "euro"}});
}

// A package whose long runs of zero bytes are holes: kept as extents of
// written bytes, read back with zeros between them, so gigabytes of stored
// zeros cost no memory and no disk.
class sparse_package {
public:
	static constexpr size_t kHoleAtLeast = 4096;

	class writer : public nio::output {
	public:
		explicit writer(sparse_package& package)
		    : fPackage(package)
		{
		}
		void write(const void* bytes, size_t n) override
		{
			fPackage.store(fPosition, static_cast<const char*>(bytes), n);
			fPosition += n;
		}
		bool seek(uint64_t position) override
		{
			fPosition = position;
			return true;
		}
		uint64_t size() override { return fPackage.fSize; }

	private:
		sparse_package& fPackage;
	};

	class reader : public nio::input {
	public:
		explicit reader(const sparse_package& package)
		    : fPackage(package)
		{
		}
		size_t raw_read(void* destination, size_t n) override
		{
			const size_t count = static_cast<size_t>(
			    std::min<uint64_t>(n, fPackage.fSize - std::min(fPosition, fPackage.fSize)));
			fPackage.load(fPosition, static_cast<char*>(destination), count);
			fPosition += count;
			return count;
		}
		bool raw_seek(uint64_t position) override
		{
			if (position > fPackage.fSize)
				return false;
			fPosition = position;
			return true;
		}
		uint64_t size() override { return fPackage.fSize; }

	private:
		const sparse_package& fPackage;
	};

	// The extents' bytes laid out whole, holes left out: for a look at the records.
	size_t stored_bytes() const
	{
		size_t n = 0;
		for (const auto& [at, bytes] : fExtents)
			n += bytes.size();
		return n;
	}

private:
	void store(uint64_t at, const char* bytes, size_t n)
	{
		fSize = std::max(fSize, at + n);
		if (n >= kHoleAtLeast && std::all_of(bytes, bytes + n, [](char c) { return c == 0; }))
			return;
		// Rewrites (a header filled in afterwards) land inside an earlier extent.
		auto next = fExtents.upper_bound(at);
		if (next != fExtents.begin()) {
			auto& [start, extent] = *std::prev(next);
			if (at + n <= start + extent.size()) {
				std::memcpy(extent.data() + (at - start), bytes, n);
				return;
			}
		}
		fExtents[at].assign(bytes, n);
	}

	void load(uint64_t at, char* destination, size_t n) const
	{
		std::memset(destination, 0, n);
		auto it = fExtents.upper_bound(at);
		if (it != fExtents.begin())
			--it;
		for (; it != fExtents.end() && it->first < at + n; ++it) {
			const uint64_t from = std::max(at, it->first);
			const uint64_t to = std::min(at + n, it->first + it->second.size());
			if (from < to)
				std::memcpy(destination + (from - at), it->second.data() + (from - it->first),
				    static_cast<size_t>(to - from));
		}
	}

	std::map<uint64_t, std::string> fExtents;
	uint64_t fSize = 0;
};

// One stored entry over 4 GiB, generated as it is written and checked as it is
// decoded; the package keeps only its records (see sparse_package), so the
// data never touches memory or disk.
TEST_F(ZipInteropTest, EntryLargerThan4GiBStreamsThroughMemory)
{
	class zeros : public nio::input {
	public:
		explicit zeros(uint64_t n)
		    : fLeft(n)
		{
		}
		size_t raw_read(void* destination, size_t n) override
		{
			const size_t count = static_cast<size_t>(std::min<uint64_t>(n, fLeft));
			std::memset(destination, 0, count);
			fLeft -= count;
			return count;
		}

	private:
		uint64_t fLeft;
	};
	const uint64_t size = (uint64_t(1) << 32) + 12345;
	sparse_package package;
	{
		sparse_package::writer out(package);
		zip::writer_interface writer(&out);
		writer.set_compression({}, 0, -1, 0);
		writer.start();
		writer.put(generic::file("huge"));
		writer.put(generic::fork("huge"));
		generic::element* published = writer.step();
		ASSERT_TRUE(published && published->as_fork());
		zeros data(size);
		published->as_fork()->set_stream(&data);
		writer.proceed();
		writer.wait_done();
		EXPECT_EQ(writer.step(), nullptr);
		writer.finish();
	}
	EXPECT_LT(package.stored_bytes(), size_t(1) << 20);

	sparse_package::reader listing(package);
	const auto listed = zip_test::list_archive(listing);
	ASSERT_EQ(listed.size(), 2u);
	EXPECT_EQ(uint64_t(listed[1].uncompressed_size), size);
	EXPECT_EQ(uint64_t(listed[1].compressed_size), size);
	sparse_package::reader decoding(package);
	zip::decoder_interface decoder(&decoding);
	nio::filter_input* in = decoder.open_item(static_cast<uint64_t>(listed[1].position));
	nio::infinite_output sink;
	EXPECT_EQ(in->copy_to(sink), size);
	EXPECT_NO_THROW(decoder.finish_item());
}

} // namespace
