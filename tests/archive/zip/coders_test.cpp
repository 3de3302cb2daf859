// The entry ciphers and the bzip2 and PPMd methods inside zip archives:
// archives the engine writes read back and pass 7z's test with the same
// passphrase; archives 7z writes read back with the right passphrase and
// fail cleanly with a wrong or no passphrase.

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "archive/archive_test_support.h"
#include "archive/basic/exception.h"
#include "archive/crc/digest.h"
#include "archive/generic/file.h"
#include "archive/generic/fork.h"
#include "archive/nio/filter_input.h"
#include "archive/pk/cipher.h"
#include "archive/zip/decoder_interface.h"
#include "archive/zip/end_header.h"
#include "archive/zip/item_header.h"
#include "archive/zip/reader_interface.h"
#include "archive/zip/records.h"
#include "archive/zip/writer_interface.h"
#include "support/skip_missing.h"

namespace {

using archive_test::have_tool;
using archive_test::run_tool;
using archive_test::sample_bytes;
using archive_test::scratch_dir;
using files = std::vector<std::pair<std::string, std::string>>;

constexpr int32_t kTraditional = zip::item_header::kTraditional;
constexpr int32_t kAes = zip::item_header::kAes;

struct settings {
	int32_t method = 8;
	int32_t level = 5;
	int32_t parameter = -1;
	int32_t kind = 0;
	int32_t keyLength = 0;
	std::string passphrase;
	bool seekable = true;
	bool reproducible = false;
};

std::string Write(const files& entries, const settings& s)
{
	archive_test::memory_output seekable;
	archive_test::stream_output stream;
	nio::output& target = s.seekable ? static_cast<nio::output&>(seekable) : stream;
	zip::writer_interface writer(&target);
	writer.set_compression({}, s.method, s.parameter, s.level);
	basic::buffer<generic::writer_settings::encryption_entry> encryption(s.kind ? 1 : 0);
	if (s.kind)
		encryption[0] = {s.kind, s.keyLength};
	writer.set_encryption(0, s.passphrase, encryption);
	writer.set_reproducible(s.reproducible);
	writer.start();
	for (const auto& [name, data] : entries) {
		writer.put(generic::file(name));
		generic::fork fork(name);
		fork.set_uncompressed_size(static_cast<int64_t>(data.size()));
		writer.put(fork);
		generic::element* published = writer.step();
		if (!published || !published->as_fork())
			break;
		archive_test::memory_input source(data);
		published->as_fork()->set_stream(&source);
		writer.proceed();
		writer.wait_done();
	}
	writer.step();
	writer.finish();
	return s.seekable ? seekable.fData : stream.fData;
}

// Every entry's data; throws the engine's failure.
files ReadCoded(const std::string& archive, const std::string& passphrase)
{
	archive_test::memory_input listing(archive);
	archive_test::memory_input decoding(archive);
	zip::reader_interface reader(&listing);
	zip::decoder_interface decoder(&decoding);
	reader.set_passphrase(passphrase.empty() ? "-" : passphrase);
	decoder.set_passphrase(passphrase);
	decoder.begin();
	std::vector<std::pair<std::string, int64_t>> forks;
	reader.start();
	while (generic::element* e = reader.next()) {
		if (const generic::fork* f = e->as_fork())
			forks.emplace_back(f->name(), f->position());
		reader.resume();
	}
	reader.finish();
	files result;
	for (const auto& [name, position] : forks) {
		nio::filter_input* in = decoder.open_item(static_cast<uint64_t>(position));
		std::string data;
		char chunk[8192];
		for (size_t n; (n = in->read(chunk, sizeof(chunk))) > 0;)
			data.append(chunk, n);
		decoder.finish_item();
		result.emplace_back(name, data);
	}
	decoder.end();
	return result;
}

// The failure's message, or "" when the archive reads.
std::string ReadError(const std::string& archive, const std::string& passphrase)
{
	try {
		ReadCoded(archive, passphrase);
	} catch (const basic::exception& e) {
		return e.message();
	}
	return "";
}

// A wrong passphrase fails the check byte (traditional) or the verifier
// (AES), except in about 1 case in 256 or 65,536; the entry's CRC or
// authentication code catches those, or the decoder first finds the
// garbage it decrypts to is no stream of its method.
bool RefusesWrongPassphrase(const std::string& archive, const std::string& wrong)
{
	return !ReadError(archive, wrong).empty();
}

files Sample()
{
	return {{"text.json", sample_bytes(40000, 1)}, {"empty", ""},
	    {"dir/runs.bin", std::string(5000, 'a') + sample_bytes(3000, 2) + std::string(700, '\0')}};
}

struct cipher_case {
	const char* name;
	int32_t kind;
	int32_t keyLength;
};

constexpr cipher_case kCiphers[] = {
    {"plain", 0, 0},
    {"traditional", kTraditional, 0},
    {"aes128", kAes, 16},
    {"aes192", kAes, 24},
    {"aes256", kAes, 32},
};

TEST(ZipCodersTest, EveryMethodAndCipherReadsBack)
{
	const files data = Sample();
	for (int32_t method : {0, 8, 12, 98}) {
		for (const cipher_case& c : kCiphers) {
			// Key lengths differ only in the cipher.
			if (c.kind == kAes && c.keyLength != 32 && method != 0)
				continue;
			for (bool seekable : {true, false}) {
				SCOPED_TRACE(std::to_string(method) + " " + c.name + (seekable ? "" : " streamed"));
				settings s;
				s.method = method;
				s.kind = c.kind;
				s.keyLength = c.keyLength;
				s.passphrase = "Correct Horse";
				s.seekable = seekable;
				const std::string archive = Write(data, s);
				EXPECT_EQ(ReadCoded(archive, s.passphrase), data);
				if (c.kind) {
					EXPECT_TRUE(RefusesWrongPassphrase(archive, "correct horse"));
					EXPECT_EQ(ReadError(archive, ""), "bad zip passphrase");
				}
			}
		}
	}
}

TEST(ZipCodersTest, DamagedAesEntryFailsItsCode)
{
	settings s;
	s.method = 0;
	s.kind = kAes;
	s.keyLength = 32;
	s.passphrase = "pw";
	std::string archive = Write({{"a", std::string(3000, 'x')}}, s);
	// Local header (30 + 1 + 11-byte AES field), salt 16, verifier 2, data.
	archive[30 + 1 + 11 + 18 + 1000] ^= 0x20;
	EXPECT_EQ(ReadError(archive, "pw"), "digest mismatch, data is invalid");
}

// Salts and traditional header bytes come from the system's random source,
// also in the reproducible form: the same passphrase never repeats a keystream.
TEST(ZipCodersTest, SaltsAndHeadersAreNeverRepeated)
{
	const files data = {{"a", "same bytes"}};
	settings s;
	s.method = 0;
	s.passphrase = "pw";
	s.reproducible = true;
	s.kind = kAes;
	s.keyLength = 16;
	const std::string a = Write(data, s);
	const std::string b = Write(data, s);
	const size_t salt = 30 + 1 + 11;
	EXPECT_NE(a.substr(salt, 8), b.substr(salt, 8));
	EXPECT_EQ(ReadCoded(a, "pw"), data);

	s.kind = kTraditional;
	const std::string c = Write(data, s);
	const std::string d = Write(data, s);
	const size_t header = 30 + 1;
	EXPECT_NE(c.substr(header, 11), d.substr(header, 11));
	pk::cipher cipher;
	cipher.set_key("pw", 2);
	std::string plain = c.substr(header, 12);
	cipher.decrypt(plain.data(), plain.size());
	EXPECT_NE(plain.substr(0, 11), std::string(11, '\0'));
}

TEST(ZipCodersTest, EncryptionNeedsAPassphrase)
{
	settings s;
	s.kind = kAes;
	s.keyLength = 32;
	try {
		Write({{"a", "data"}}, s);
		FAIL() << "encrypted without a passphrase";
	} catch (const basic::passphrase_exception& e) {
		EXPECT_STREQ(e.message(), "bad zip passphrase");
	}
}

// A stored entry under traditional encryption, its check byte the CRC's high
// byte, with fixed header bytes.
std::string TraditionalArchive(const std::string& data, const std::string& passphrase)
{
	crc::zip_digest crc;
	crc.update(data.data(), data.size());
	crc.finish();
	zip::item_header header;
	header.name = "a";
	header.flags = zip::item_header::kEncrypted;
	header.encryption = zip::item_header::kTraditional;
	header.crc = crc.checksum();
	header.compressed_size = header.uncompressed_size = data.size();
	header.compressed_size += 12;
	archive_test::memory_output out;
	zip::write_local_header(out, header);
	std::string body(11, 'r');
	body.push_back(static_cast<char>(header.crc >> 24));
	body += data;
	pk::cipher cipher;
	cipher.set_key(passphrase.data(), passphrase.size());
	cipher.encrypt(body.data(), body.size());
	out.write(body.data(), body.size());
	const uint64_t directory = out.tell();
	zip::write_central_header(out, header);
	zip::end_header end;
	end.total_disks = 1;
	end.disk_entries = end.total_entries = 1;
	end.directory_offset = directory;
	end.directory_size = out.tell() - directory;
	zip::write_end_headers(out, end);
	return out.fData;
}

TEST(ZipCodersTest, CheckByteOfTheCrc)
{
	const std::string archive = TraditionalArchive("secret data", "right");
	EXPECT_EQ(ReadCoded(archive, "right"), files({{"a", "secret data"}}));
	EXPECT_EQ(ReadError(archive, "wrong"), "bad zip passphrase");
}

TEST(ZipCodersTest, NoPassphraseFailsWithoutDecrypting)
{
	// The empty passphrase would decrypt this entry; no passphrase given
	// opens nothing all the same.
	const std::string archive = TraditionalArchive("secret data", "");
	EXPECT_EQ(ReadError(archive, ""), "bad zip passphrase");
	EXPECT_EQ(ReadError(archive, "x"), "bad zip passphrase");
}

class ZipCodersToolTest : public testing::Test {
protected:
	void SetUp() override
	{
		if (!have_tool("7z"))
			KOVO_SKIP_MISSING() << "7z is not installed";
		run_tool({"mkdir", "-p", fDir.file("src/dir"), fDir.file("big")});
		for (const auto& [name, data] : Sample())
			archive_test::write_file(fDir.file("src/" + name), data);
	}

	// Runs 7z in the source folder.
	int SevenZip(std::vector<std::string> argv)
	{
		argv.insert(argv.begin(), "7z");
		return run_tool(argv, nullptr, fDir.file("src"));
	}

	std::string Made(const std::string& name, std::vector<std::string> options)
	{
		const std::string path = fDir.file(name);
		std::vector<std::string> argv = {"a", "-tzip"};
		argv.insert(argv.end(), options.begin(), options.end());
		argv.push_back(path);
		argv.push_back(".");
		EXPECT_EQ(SevenZip(argv), 0) << name;
		return archive_test::read_file(path);
	}

	static files Sorted(files f)
	{
		std::sort(f.begin(), f.end());
		return f;
	}

	scratch_dir fDir;
};

// About a megabyte that fills a 1 MB PPMd model several times over.
std::string Varied()
{
	std::string data;
	uint32_t x = 12345;
	for (uint32_t i = 0; data.size() < 1200000; ++i) {
		data += sample_bytes(1500, i);
		for (int k = 0; k < 300; ++k) {
			x = x * 1103515245u + 12345u;
			data.push_back(static_cast<char>(x >> 17));
		}
	}
	return data;
}

TEST_F(ZipCodersToolTest, SevenZipArchivesReadBack)
{
	const struct {
		const char* name;
		std::vector<std::string> options;
		const char* passphrase;
	} cases[] = {
	    {"aes256.zip", {"-mem=AES256", "-pS3cret!"}, "S3cret!"},
	    {"aes192.zip", {"-mem=AES192", "-mm=Deflate64", "-pS3cret!"}, "S3cret!"},
	    {"zipcrypto.zip", {"-mem=ZipCrypto", "-pS3cret!"}, "S3cret!"},
	    {"bzip2.zip", {"-mm=BZip2"}, ""},
	    {"ppmd.zip", {"-mm=PPMd"}, ""},
	    {"ppmd-aes.zip", {"-mm=PPMd", "-mem=AES256", "-pS3cret!"}, "S3cret!"},
	    {"bzip2-zipcrypto.zip", {"-mm=BZip2", "-mem=ZipCrypto", "-pS3cret!"}, "S3cret!"},
	};
	const files expected = Sorted(Sample());
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		const std::string archive = Made(c.name, c.options);
		files got;
		ASSERT_NO_THROW(got = ReadCoded(archive, c.passphrase));
		EXPECT_EQ(Sorted(got), expected);
		if (*c.passphrase) {
			EXPECT_TRUE(RefusesWrongPassphrase(archive, "s3cret!"));
			EXPECT_EQ(ReadError(archive, ""), "bad zip passphrase");
		}
	}
}

TEST_F(ZipCodersToolTest, SevenZipPpmdModelsThatRunOutOfMemory)
{
	// Level 9 cuts the model off when its memory runs out, lower levels restart it.
	const std::string data = Varied();
	archive_test::write_file(fDir.file("big/varied.bin"), data);
	for (const char* level : {"-mx=9", "-mx=5"}) {
		SCOPED_TRACE(level);
		const std::string path = fDir.file(std::string("varied") + level + ".zip");
		ASSERT_EQ(run_tool({"7z", "a", "-tzip", "-mm=PPMd", "-mmem=1m", "-mo=12", level, path,
		                       "varied.bin"},
		              nullptr, fDir.file("big")),
		    0);
		const files got = ReadCoded(archive_test::read_file(path), "");
		ASSERT_EQ(got.size(), 1u);
		EXPECT_TRUE(got[0].second == data);
	}
}

TEST_F(ZipCodersToolTest, SevenZipTestsOurArchives)
{
	const files data = Sample();
	const struct {
		int32_t method;
		int32_t parameter;
		cipher_case cipher;
		bool seekable;
		files entries;
	} cases[] = {
	    {12, -1, {"plain", 0, 0}, true, data},
	    {98, -1, {"plain", 0, 0}, true, data},
	    {98, 1, {"plain", 0, 0}, true, {{"varied.bin", Varied()}}},
	    {12, -1, kCiphers[1], true, data},
	    {98, -1, kCiphers[1], true, data},
	    {12, -1, kCiphers[4], true, data},
	    {98, -1, kCiphers[4], true, data},
	    {8, -1, kCiphers[1], false, data},
	    {8, -1, kCiphers[2], false, data},
	    {12, -1, kCiphers[4], false, data},
	};
	int index = 0;
	for (const auto& c : cases) {
		const std::string name
		    = std::to_string(index++) + "-" + std::to_string(c.method) + c.cipher.name;
		SCOPED_TRACE(name);
		settings s;
		s.method = c.method;
		s.parameter = c.parameter;
		s.level = 9;
		s.kind = c.cipher.kind;
		s.keyLength = c.cipher.keyLength;
		s.passphrase = "S3cret!";
		s.seekable = c.seekable;
		const std::string path = fDir.file(name + ".zip");
		archive_test::write_file(path, Write(c.entries, s));
		EXPECT_EQ(SevenZip({"t", "-pS3cret!", path}), 0);
		if (c.cipher.kind) {
			EXPECT_NE(SevenZip({"t", "-pwrong", path}), 0);
		}
	}
}

} // namespace
