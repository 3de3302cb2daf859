#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <FreeImage.h>
#include <dlfcn.h>
#include <unistd.h>

#include "archive/archive_calls.h"
#include "thumbnail/memory_stream.h"
#include "thumbnail/run_program.h"
#include "thumbnail_com.h"
#include "vd_platform/registry/vdp_registry.h"

namespace {

namespace stdfs = std::filesystem;
using thumbnail_test::RunProgram;

// A picture, top row first, 4 bytes a pixel in B, G, R, A order.
struct Image {
	int32_t width = 0;
	int32_t height = 0;
	std::vector<uint8_t> bgra;
};

Image MakeImage(int32_t width, int32_t height, uint8_t seed)
{
	Image image {width, height, {}};
	for (int32_t y = 0; y < height; ++y) {
		for (int32_t x = 0; x < width; ++x) {
			image.bgra.push_back(static_cast<uint8_t>(seed + 10 * x));
			image.bgra.push_back(static_cast<uint8_t>(seed + 40 * y));
			image.bgra.push_back(static_cast<uint8_t>(200 - seed));
			// One see-through pixel and one half-transparent one.
			image.bgra.push_back(x == 0 && y == 0 ? 0 : (x == 1 && y == 1 ? 128 : 255));
		}
	}
	return image;
}

std::vector<uint8_t> Encode(const Image& image, FREE_IMAGE_FORMAT format)
{
	FIBITMAP* bitmap = FreeImage_Allocate(image.width, image.height, 32);
	const size_t row = size_t(image.width) * 4;
	for (int32_t y = 0; y < image.height; ++y)
		std::memcpy(FreeImage_GetScanLine(bitmap, image.height - 1 - y),
		    image.bgra.data() + row * size_t(y), row);
	FIBITMAP* saved = bitmap;
	if (format == FIF_JPEG)
		saved = FreeImage_ConvertTo24Bits(bitmap);
	FIMEMORY* memory = FreeImage_OpenMemory();
	EXPECT_TRUE(FreeImage_SaveToMemory(format, saved, memory, 0));
	BYTE* data = nullptr;
	DWORD size = 0;
	FreeImage_AcquireMemory(memory, &data, &size);
	std::vector<uint8_t> bytes(data, data + size);
	FreeImage_CloseMemory(memory);
	if (saved != bitmap)
		FreeImage_Unload(saved);
	FreeImage_Unload(bitmap);
	return bytes;
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
	static const char kAlphabet[]
	    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	std::string text;
	for (size_t i = 0; i < bytes.size(); i += 3) {
		const uint32_t a = bytes[i];
		const uint32_t b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
		const uint32_t c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
		const uint32_t group = (a << 16) | (b << 8) | c;
		text += kAlphabet[(group >> 18) & 63];
		text += kAlphabet[(group >> 12) & 63];
		text += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
		text += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
	}
	return text;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
	return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> ReadFile(const stdfs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string JsonDocument(const std::string& thumbnailMember)
{
	return "{\n\t\"mime_type\": \"application/x-vnd.vd_kovodoc\",\n\t\"version\": 13,\n"
	       "\t\"doc_uuid\": \"0c9f\",\n"
	    + thumbnailMember + "\t\"layers\": []\n}\n";
}

// Packages made by python3's zipfile: a member name and the project text each, plus packages
// of an exact size made with a stored padding member.
constexpr const char* kPackageScript = R"(
import sys, zipfile
folder, project = sys.argv[1], open(sys.argv[2], 'rb').read()
def package(name, member, pad=None):
    with zipfile.ZipFile(folder + '/' + name, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr(member, project)
        z.writestr('preview.jpg', b'\xff\xd8 not really')
        if pad is not None:
            z.writestr(zipfile.ZipInfo('pad.bin'), b'\0' * pad, zipfile.ZIP_STORED)
package('python.kovo', 'Project.kovoproj')
package('zelto.kovo', 'Project.zeltoproj')
package('folder.kovo', 'doc/Project.kovoproj')
package('case.kovo', 'project.kovoproj')
import os
package('limit.kovo', 'Project.kovoproj', 0)
empty = os.path.getsize(folder + '/limit.kovo')
package('limit.kovo', 'Project.kovoproj', 10485760 - empty)
package('below.kovo', 'Project.kovoproj', 10485759 - empty)
# The member's listed size says 2 GiB, in its local header and in the directory.
data = bytearray(open(folder + '/python.kovo', 'rb').read())
local = data.find(b'PK\x03\x04')
data[local + 22:local + 26] = (0x7FFFFFFF).to_bytes(4, 'little')
central = data.find(b'PK\x01\x02')
data[central + 24:central + 28] = (0x7FFFFFFF).to_bytes(4, 'little')
open(folder + '/liar.kovo', 'wb').write(bytes(data))
)";

class ScratchFolder {
public:
	ScratchFolder()
	{
		std::string pattern = (stdfs::temp_directory_path() / "thumbtestXXXXXX").string();
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~ScratchFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			stdfs::remove_all(fPath, ignored);
	}
	const stdfs::path& Path() const { return fPath; }

private:
	stdfs::path fPath;
};

// The library, loaded once as the shell would load it.
class ThumbnailHandler : public ::testing::Test {
protected:
	static void SetUpTestSuite()
	{
		sLibrary = dlopen(KOVO_THUMBNAIL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
		ASSERT_NE(sLibrary, nullptr) << dlerror();
		sCanUnloadNow
		    = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(sLibrary, "DllCanUnloadNow"));
		sGetClassObject
		    = reinterpret_cast<DllGetClassObjectFunction>(dlsym(sLibrary, "DllGetClassObject"));
		sRegisterServer
		    = reinterpret_cast<DllRegisterServerFunction>(dlsym(sLibrary, "DllRegisterServer"));
		sUnregisterServer
		    = reinterpret_cast<DllUnregisterServerFunction>(dlsym(sLibrary, "DllUnregisterServer"));
	}
	static void TearDownTestSuite()
	{
		if (sLibrary != nullptr)
			dlclose(sLibrary);
		sLibrary = nullptr;
	}

	void SetUp() override
	{
		ASSERT_NE(sCanUnloadNow, nullptr);
		ASSERT_NE(sGetClassObject, nullptr);
		ASSERT_NE(sRegisterServer, nullptr);
		ASSERT_NE(sUnregisterServer, nullptr);
		ASSERT_EQ(sCanUnloadNow(), S_OK) << "an earlier test left an object alive";
	}
	void TearDown() override { EXPECT_EQ(sCanUnloadNow(), S_OK); }

	static IClassFactory* Factory()
	{
		void* object = nullptr;
		EXPECT_EQ(sGetClassObject(CLSID_KovoThumbnailProvider, IID_IClassFactory, &object), S_OK);
		return static_cast<IClassFactory*>(object);
	}

	static IInitializeWithStream* NewProvider()
	{
		IClassFactory* factory = Factory();
		void* object = nullptr;
		EXPECT_EQ(factory->CreateInstance(nullptr, IID_IInitializeWithStream, &object), S_OK);
		factory->Release();
		return static_cast<IInitializeWithStream*>(object);
	}

	static IThumbnailProvider* ThumbnailFace(IInitializeWithStream* provider)
	{
		void* object = nullptr;
		EXPECT_EQ(provider->QueryInterface(IID_IThumbnailProvider, &object), S_OK);
		return static_cast<IThumbnailProvider*>(object);
	}

	static inline void* sLibrary = nullptr;
	static inline DllCanUnloadNowFunction sCanUnloadNow = nullptr;
	static inline DllGetClassObjectFunction sGetClassObject = nullptr;
	static inline DllRegisterServerFunction sRegisterServer = nullptr;
	static inline DllUnregisterServerFunction sUnregisterServer = nullptr;
};

TEST_F(ThumbnailHandler, ExportsExactlyTheFourEntryPoints)
{
	std::string listing;
	ASSERT_EQ(RunProgram({"nm", "-D", "--defined-only", KOVO_THUMBNAIL_LIBRARY}, &listing), 0);
	std::set<std::string> names;
	std::istringstream lines(listing);
	std::string address, kind, name;
	while (lines >> address >> kind >> name)
		names.insert(name);
	EXPECT_EQ(names,
	    (std::set<std::string> {
	        "DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer", "DllUnregisterServer"}));
}

TEST_F(ThumbnailHandler, NeedsNoKovoLibrary)
{
	std::string listing;
	ASSERT_EQ(RunProgram({"readelf", "-d", KOVO_THUMBNAIL_LIBRARY}, &listing), 0);
	std::istringstream lines(listing);
	std::string line;
	int needed = 0;
	while (std::getline(lines, line)) {
		if (line.find("(NEEDED)") == std::string::npos)
			continue;
		++needed;
		const size_t open = line.find('[');
		const size_t close = line.find(']', open);
		ASSERT_NE(close, std::string::npos) << line;
		const std::string name = line.substr(open + 1, close - open - 1);
		// Our layers' library names.
		for (const char* ours : {"kovo", "Kovo", "vd_", "vdp", "archive", "liblibrary"})
			EXPECT_EQ(name.find(ours), std::string::npos) << name;
	}
	EXPECT_GT(needed, 0);
}

TEST_F(ThumbnailHandler, ModuleCountFollowsFactoriesAndLocks)
{
	IClassFactory* factory = Factory();
	ASSERT_NE(factory, nullptr);
	EXPECT_EQ(sCanUnloadNow(), S_FALSE);
	EXPECT_EQ(factory->AddRef(), 2u);
	EXPECT_EQ(factory->Release(), 1u);
	EXPECT_EQ(factory->LockServer(1), S_OK);
	EXPECT_EQ(factory->Release(), 0u);
	// The lock alone keeps the library loaded.
	EXPECT_EQ(sCanUnloadNow(), S_FALSE);
	factory = Factory();
	EXPECT_EQ(factory->LockServer(0), S_OK);
	EXPECT_EQ(sCanUnloadNow(), S_FALSE);
	factory->Release();
	EXPECT_EQ(sCanUnloadNow(), S_OK);
}

TEST_F(ThumbnailHandler, ClassObjectRequests)
{
	const GUID kOtherClass = {0x12345678, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}};
	struct Request {
		const char* name;
		CLSID clsid;
		IID iid;
		HRESULT result;
	} const requests[] = {
	    {"IUnknown", CLSID_KovoThumbnailProvider, IID_IUnknown, S_OK},
	    {"IClassFactory", CLSID_KovoThumbnailProvider, IID_IClassFactory, S_OK},
	    {"another interface", CLSID_KovoThumbnailProvider, IID_IStream, E_NOINTERFACE},
	    {"another class", kOtherClass, IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
	};
	for (const Request& r : requests) {
		SCOPED_TRACE(r.name);
		void* object = reinterpret_cast<void*>(1);
		EXPECT_EQ(sGetClassObject(r.clsid, r.iid, &object), r.result);
		if (r.result == S_OK) {
			ASSERT_NE(object, nullptr);
			EXPECT_EQ(sCanUnloadNow(), S_FALSE);
			static_cast<IUnknown*>(object)->Release();
		} else if (r.result == E_NOINTERFACE) {
			EXPECT_EQ(object, nullptr);
		}
		EXPECT_EQ(sCanUnloadNow(), S_OK);
	}
}

TEST_F(ThumbnailHandler, ProviderCreationAndFaces)
{
	IClassFactory* factory = Factory();
	void* object = nullptr;
	IUnknown* outer = factory;
	EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &object), CLASS_E_NOAGGREGATION);
	EXPECT_EQ(object, nullptr);
	EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &object), E_NOINTERFACE);
	EXPECT_EQ(object, nullptr);

	ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, &object), S_OK);
	factory->Release();
	auto* unknown = static_cast<IUnknown*>(object);
	void* thumbnail = nullptr;
	void* initialize = nullptr;
	ASSERT_EQ(unknown->QueryInterface(IID_IThumbnailProvider, &thumbnail), S_OK);
	ASSERT_EQ(unknown->QueryInterface(IID_IInitializeWithStream, &initialize), S_OK);
	// IUnknown is the thumbnail face; the two faces are one object.
	EXPECT_EQ(thumbnail, object);
	EXPECT_NE(initialize, thumbnail);
	EXPECT_EQ(static_cast<IInitializeWithStream*>(initialize)->Release(), 2u);
	EXPECT_EQ(static_cast<IThumbnailProvider*>(thumbnail)->Release(), 1u);
	EXPECT_EQ(sCanUnloadNow(), S_FALSE);
	EXPECT_EQ(unknown->Release(), 0u);
}

TEST_F(ThumbnailHandler, CountsHoldUnderThreads)
{
	// The shell may ask for factories and providers on several threads at once.
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; ++t) {
		threads.emplace_back([] {
			for (int i = 0; i < 300; ++i) {
				IClassFactory* factory = Factory();
				factory->LockServer(1);
				void* object = nullptr;
				factory->CreateInstance(nullptr, IID_IThumbnailProvider, &object);
				auto* provider = static_cast<IThumbnailProvider*>(object);
				provider->AddRef();
				factory->LockServer(0);
				factory->Release();
				provider->Release();
				provider->Release();
			}
		});
	}
	for (std::thread& thread : threads)
		thread.join();
	EXPECT_EQ(sCanUnloadNow(), S_OK);
}

// What a row asks of the provider besides one thumbnail.
enum class Probe {
	kOnce,
	kSecondGetThumbnail,
	kSecondInitialize,
	kSizeHasNoEffect,
	kStreamInPieces,
	// The stream's Stat says 1 TiB.
	kStatOverLimit,
	// The stream's Stat says 100 bytes more than it holds.
	kStatLongerThanData,
	kFailingReads,
};

struct DocumentCase {
	std::string name;
	std::vector<uint8_t> document;
	// Null: no thumbnail is expected (E_NOTIMPL).
	const Image* expected;
	Probe probe = Probe::kOnce;
};

class ThumbnailExtraction : public ThumbnailHandler {
protected:
	static void SetUpTestSuite()
	{
		ThumbnailHandler::SetUpTestSuite();
		sScratch = new ScratchFolder;
		sTemporary = sScratch->Path() / "tmp";
		stdfs::create_directory(sTemporary);
		// The handler's temporary files go here, where the test can see what is left.
		const char* old = std::getenv("TMPDIR");
		sOldTemporary = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
		setenv("TMPDIR", sTemporary.c_str(), 1);
	}
	static void TearDownTestSuite()
	{
		if (sOldTemporary)
			setenv("TMPDIR", sOldTemporary->c_str(), 1);
		else
			unsetenv("TMPDIR");
		delete sScratch;
		sScratch = nullptr;
		ThumbnailHandler::TearDownTestSuite();
	}

	// GetThumbnail on one provider over the document, as the probe says.
	static void Check(const DocumentCase& c)
	{
		SCOPED_TRACE(c.name);
		IInitializeWithStream* provider = NewProvider();
		ASSERT_NE(provider, nullptr);
		auto* stream
		    = new MemoryStream(c.document, c.probe == Probe::kStreamInPieces ? 7 : SIZE_MAX);
		if (c.probe == Probe::kStatOverLimit)
			stream->SetStatSize(uint64_t(1) << 40);
		else if (c.probe == Probe::kStatLongerThanData)
			stream->SetStatSize(c.document.size() + 100);
		else if (c.probe == Probe::kFailingReads)
			stream->FailReads();
		ASSERT_EQ(provider->Initialize(stream, 0), S_OK);
		if (c.probe == Probe::kSecondInitialize) {
			EXPECT_EQ(provider->Initialize(stream, 0), static_cast<HRESULT>(0x800704DF));
		}
		IThumbnailProvider* thumbnail = ThumbnailFace(provider);

		HBITMAP bitmap = reinterpret_cast<HBITMAP>(1);
		WTS_ALPHATYPE alpha = WTSAT_RGB;
		const HRESULT hr = thumbnail->GetThumbnail(
		    c.probe == Probe::kSizeHasNoEffect ? 32 : 256, &bitmap, &alpha);
		if (c.expected == nullptr) {
			EXPECT_EQ(hr, E_NOTIMPL);
			EXPECT_EQ(bitmap, nullptr);
			EXPECT_EQ(alpha, WTSAT_UNKNOWN);
		} else {
			ExpectImage(hr, bitmap, alpha, *c.expected);
		}
		DeleteObject(bitmap);

		if (c.probe == Probe::kSecondGetThumbnail) {
			EXPECT_EQ(thumbnail->GetThumbnail(256, &bitmap, &alpha), E_NOTIMPL);
			EXPECT_EQ(bitmap, nullptr);
			EXPECT_EQ(provider->Initialize(stream, 0), static_cast<HRESULT>(0x800704DF));
		}
		if (c.probe == Probe::kSizeHasNoEffect) {
			IInitializeWithStream* second = NewProvider();
			ASSERT_EQ(second->Initialize(stream, 0), S_OK);
			IThumbnailProvider* secondFace = ThumbnailFace(second);
			const HRESULT secondHr = secondFace->GetThumbnail(256, &bitmap, &alpha);
			ExpectImage(secondHr, bitmap, alpha, *c.expected);
			DeleteObject(bitmap);
			secondFace->Release();
			second->Release();
		}
		// A stream read is let go at once; one that could not be read is kept until the end.
		const bool unread = c.probe == Probe::kFailingReads || c.probe == Probe::kStatOverLimit;
		EXPECT_EQ(stream->RefCount(), unread ? 2u : 1u);
		thumbnail->Release();
		EXPECT_EQ(provider->Release(), 0u);
		EXPECT_EQ(stream->Release(), 0u);
		EXPECT_TRUE(stdfs::is_empty(sTemporary)) << "a temporary file was left";
	}

	static void ExpectImage(HRESULT hr, HBITMAP bitmap, WTS_ALPHATYPE alpha, const Image& expected)
	{
		ASSERT_EQ(hr, S_OK);
		ASSERT_NE(bitmap, nullptr);
		EXPECT_EQ(alpha, WTSAT_ARGB);
		ASSERT_EQ(bitmap->Width(), expected.width);
		ASSERT_EQ(bitmap->Height(), expected.height);
		const std::vector<uint8_t> bits(
		    bitmap->Bits(), bitmap->Bits() + size_t(expected.width) * expected.height * 4);
		EXPECT_EQ(bits, expected.bgra);
	}

	static inline ScratchFolder* sScratch = nullptr;
	static inline stdfs::path sTemporary;
	static inline std::optional<std::string> sOldTemporary;
};

TEST_F(ThumbnailExtraction, DocumentsOfEveryKind)
{
	const Image imageA = MakeImage(3, 2, 20);
	const Image imageB = MakeImage(2, 4, 90);
	const std::string a64 = Base64(Encode(imageA, FIF_PNG));
	const std::string b64 = Base64(Encode(imageB, FIF_PNG));
	const std::string legacyHead = "application/x-vnd.vd_kovodoc\n### static values\n";
	const std::string json = JsonDocument("\t\"thumbnail\": \"" + a64 + "\",\n");

	// The program's own archive writer.
	const stdfs::path folder = sScratch->Path();
	const stdfs::path ours = folder / "ours.kovo";
	{
		archive_write_handle* handle = nullptr;
		ASSERT_TRUE(archive_create(ours.u16string().c_str(), &handle));
		ASSERT_TRUE(archive_start_encoding(handle, "Project.kovoproj"));
		ASSERT_TRUE(archive_encode(handle, json.data(), uint32_t(json.size())));
		ASSERT_TRUE(archive_finish_encoding(handle));
		const std::vector<uint8_t> jpeg = Encode(MakeImage(8, 8, 50), FIF_JPEG);
		ASSERT_TRUE(archive_start_encoding(handle, "preview.jpg"));
		ASSERT_TRUE(archive_encode(handle, jpeg.data(), uint32_t(jpeg.size())));
		ASSERT_TRUE(archive_finish_encoding(handle));
		ASSERT_TRUE(archive_close_write(handle, nullptr));
	}
	// python3's zipfile.
	const stdfs::path project = folder / "project.json";
	std::ofstream(project, std::ios::binary) << json;
	std::string ignored;
	ASSERT_EQ(
	    RunProgram({"python3", "-c", kPackageScript, folder.string(), project.string()}, &ignored),
	    0);
	ASSERT_EQ(stdfs::file_size(folder / "limit.kovo"), 10485760u);
	ASSERT_EQ(stdfs::file_size(folder / "below.kovo"), 10485759u);

	std::vector<uint8_t> garbledPackage = ReadFile(ours);
	garbledPackage.resize(garbledPackage.size() / 2);

	const DocumentCase cases[] = {
	    {"legacy text document",
	        Bytes(legacyHead + "\"DocumentThumbnail\"\t\"" + a64 + "\"\n### layers\n"), &imageA},
	    {"legacy document without its thumbnail line",
	        Bytes(legacyHead + "\"DocumentName\"\t\"x\"\n"), nullptr},
	    {"legacy document without the closing quote",
	        Bytes(legacyHead + "\"DocumentThumbnail\"\t\"" + a64), nullptr},
	    {"legacy key with a blank in place of the tab",
	        Bytes(legacyHead + "\"DocumentThumbnail\" \"" + a64 + "\"\n"), nullptr},
	    {"JSON document", Bytes(json), &imageA},
	    {"JSON document without a thumbnail", Bytes(JsonDocument("")), nullptr},
	    {"JSON blank before the colon", Bytes(JsonDocument("\t\"thumbnail\" : \"" + a64 + "\",\n")),
	        nullptr},
	    {"JSON blanks after the colon",
	        Bytes(JsonDocument("\t\"thumbnail\":   \"" + a64 + "\",\n")), &imageA},
	    {"JSON thumbnail first met in a nested object",
	        Bytes(JsonDocument("\t\"metadata\": {\"thumbnail\":\"" + b64
	            + "\"},\n\t\"thumbnail\": \"" + a64 + "\",\n")),
	        &imageB},
	    {"JSON thumbnail without its closing quote",
	        Bytes("{\"mime_type\": \"application/x-vnd.vd_kovodoc\", \"thumbnail\": \"" + a64),
	        nullptr},
	    {"JSON thumbnail without its opening quote",
	        Bytes("{\"mime_type\": \"application/x-vnd.vd_kovodoc\", \"thumbnail\": 12}"), nullptr},
	    {"JSON thumbnail with base64 split over lines",
	        Bytes(JsonDocument(
	            "\t\"thumbnail\": \"" + a64.substr(0, 10) + "\r\n" + a64.substr(10) + "\",\n")),
	        &imageA},
	    {"base64 that doesn't decode", Bytes(JsonDocument("\t\"thumbnail\": \"ab$cd\",\n")),
	        nullptr},
	    {"empty thumbnail text", Bytes(JsonDocument("\t\"thumbnail\": \"\",\n")), nullptr},
	    {"bytes no decoder understands",
	        Bytes(JsonDocument(
	            "\t\"thumbnail\": \"" + Base64(Bytes("not an image at all")) + "\",\n")),
	        nullptr},
	    {"the type name after a zero byte",
	        [&] {
		        std::vector<uint8_t> d = Bytes("{ ");
		        d.push_back(0);
		        const std::vector<uint8_t> rest = Bytes(json);
		        d.insert(d.end(), rest.begin(), rest.end());
		        return d;
	        }(),
	        nullptr},
	    {"package by our archive writer", ReadFile(ours), &imageA},
	    {"package by python's zipfile", ReadFile(folder / "python.kovo"), &imageA},
	    {"package with Project.zeltoproj", ReadFile(folder / "zelto.kovo"), &imageA},
	    {"package with the project in a folder", ReadFile(folder / "folder.kovo"), nullptr},
	    {"package with the project name in other letter case", ReadFile(folder / "case.kovo"),
	        nullptr},
	    {"package of exactly 10 MiB", ReadFile(folder / "limit.kovo"), nullptr},
	    {"package one byte under 10 MiB", ReadFile(folder / "below.kovo"), &imageA},
	    {"damaged package", garbledPackage, nullptr},
	    {"PK and nothing more", Bytes("PK"), nullptr},
	    {"empty stream", {}, nullptr},
	    {"second GetThumbnail", Bytes(json), &imageA, Probe::kSecondGetThumbnail},
	    {"second Initialize", Bytes(json), &imageA, Probe::kSecondInitialize},
	    {"requested size has no effect", Bytes(json), &imageA, Probe::kSizeHasNoEffect},
	    {"stream read in small pieces", ReadFile(ours), &imageA, Probe::kStreamInPieces},
	    {"stream larger than the read limit", Bytes(json), nullptr, Probe::kStatOverLimit},
	    {"stream shorter than its size says", Bytes(json), &imageA, Probe::kStatLongerThanData},
	    {"stream whose reads fail", Bytes(json), nullptr, Probe::kFailingReads},
	    {"package member listing a size over the limit", ReadFile(folder / "liar.kovo"), nullptr},
	};
	for (const DocumentCase& c : cases)
		Check(c);
}

TEST_F(ThumbnailExtraction, JpegPreviewKeepsItsSize)
{
	const std::string jpeg64 = Base64(Encode(MakeImage(8, 6, 50), FIF_JPEG));
	IInitializeWithStream* provider = NewProvider();
	auto* stream = new MemoryStream(Bytes(JsonDocument("\"thumbnail\":\"" + jpeg64 + "\"")));
	ASSERT_EQ(provider->Initialize(stream, 0), S_OK);
	IThumbnailProvider* thumbnail = ThumbnailFace(provider);
	HBITMAP bitmap = nullptr;
	WTS_ALPHATYPE alpha = WTSAT_UNKNOWN;
	ASSERT_EQ(thumbnail->GetThumbnail(64, &bitmap, &alpha), S_OK);
	EXPECT_EQ(bitmap->Width(), 8);
	EXPECT_EQ(bitmap->Height(), 6);
	// An image without transparency comes out opaque.
	for (int32_t i = 0; i < 8 * 6; ++i)
		EXPECT_EQ(bitmap->Bits()[i * 4 + 3], 255);
	DeleteObject(bitmap);
	thumbnail->Release();
	provider->Release();
	stream->Release();
}

class ThumbnailRegistration : public ThumbnailHandler {
protected:
	void SetUp() override
	{
		ThumbnailHandler::SetUp();
		ASSERT_FALSE(fScratch.Path().empty());
		const char* old = std::getenv("XDG_CONFIG_HOME");
		fOldConfig = old != nullptr ? old : "";
		fHadConfig = old != nullptr;
		setenv("XDG_CONFIG_HOME", fScratch.Path().c_str(), 1);
	}
	void TearDown() override
	{
		if (fHadConfig)
			setenv("XDG_CONFIG_HOME", fOldConfig.c_str(), 1);
		else
			unsetenv("XDG_CONFIG_HOME");
		ThumbnailHandler::TearDown();
	}

	static std::u16string Text(const std::string& key, const std::string& name)
	{
		vdp::RegistryValue value;
		if (vdp::RegistryGetValue(vdp::RegistryRoot::ClassesRoot, key, name, &value) != vdp::kRegOk)
			return u"<missing>";
		EXPECT_EQ(value.type, vdp::kRegString);
		std::u16string text(value.data.size() / 2, u'\0');
		std::memcpy(text.data(), value.data.data(), text.size() * 2);
		// Stored with its terminating zero.
		EXPECT_TRUE(!text.empty() && text.back() == u'\0');
		if (!text.empty())
			text.pop_back();
		return text;
	}

	ScratchFolder fScratch;
	std::string fOldConfig;
	bool fHadConfig = false;
};

TEST_F(ThumbnailRegistration, RegisterTwiceThenUnregister)
{
	const std::string classId = "{5B1E7C3A-9D42-4F6B-8A17-C2E4D09F3B61}";
	const std::u16string classText(classId.begin(), classId.end());
	const std::string classKey = "CLSID\\" + classId;
	const std::string shellex = "\\shellex\\{E357FCCD-A995-4576-B01F-234630154E96}";
	const std::string library = stdfs::canonical(KOVO_THUMBNAIL_LIBRARY).string();
	const std::vector<std::string> documentTypes
	    = {"Kovo.Document", "KovoLegacy.Document", "Stridan.Document"};

	EXPECT_EQ(sRegisterServer(), S_OK);
	EXPECT_EQ(sRegisterServer(), S_OK);
	EXPECT_EQ(Text(classKey, ""), u"KovoThumbnailProvider Class");
	EXPECT_EQ(
	    Text(classKey + "\\InprocServer32", ""), std::u16string(library.begin(), library.end()));
	EXPECT_EQ(Text(classKey + "\\InprocServer32", "ThreadingModel"), u"Apartment");
	for (const std::string& type : documentTypes)
		EXPECT_EQ(Text(type + shellex, ""), classText) << type;
	for (const char* older :
	    {"ZeltoStudio.Document", "ZeltoStudioLegacy.Document", "ZeltoStudioStyle.Document"})
		EXPECT_FALSE(vdp::RegistryKeyExists(vdp::RegistryRoot::ClassesRoot, older)) << older;

	// The older types' keys were never written: their deletion fails, the others go.
	EXPECT_EQ(sUnregisterServer(), HRESULT_FROM_WIN32(2));
	EXPECT_FALSE(vdp::RegistryKeyExists(vdp::RegistryRoot::ClassesRoot, classKey));
	for (const std::string& type : documentTypes) {
		EXPECT_FALSE(vdp::RegistryKeyExists(vdp::RegistryRoot::ClassesRoot, type + shellex));
		// The document type itself belongs to the program's installer.
		EXPECT_TRUE(vdp::RegistryKeyExists(vdp::RegistryRoot::ClassesRoot, type + "\\shellex"));
	}
	// Everything was removed already: every deletion fails now.
	EXPECT_EQ(sUnregisterServer(), HRESULT_FROM_WIN32(2));
}

} // namespace
