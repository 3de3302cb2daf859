#include "lib_kovo/geometry/brush.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "archive/vd_documentwrapper.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_jsonreader.h"
#include "vd_base/foundation/vd_jsonwriter.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr const char* kBrushJson = "brush.json";
constexpr const char* kPreviewName = "preview.jpg";
constexpr int32_t kBrushKind = 7;
// The stand-in tip when the brush's files cannot be read.
constexpr int32_t kBlankSize = 64;
constexpr int32_t kPackageVersion = 1;

// The list is read by render threads while the interface thread may reload it: every access
// holds the lock, and readers get shares, so a brush cleared from the list lives on until its
// last reader lets go.
struct BrushList {
	std::mutex lock;
	std::vector<std::shared_ptr<Brush>> brushes;
};

BrushList& LoadedBrushes()
{
	static BrushList list;
	return list;
}

bool IsFolderPath(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path)
{
	struct stat info;
	return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderOf(const std::string& path)
{
	const size_t slash = path.find_last_of('/');
	return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name)
{
	if (!name.empty() && name[0] == '/')
		return name;
	return folder + "/" + name;
}

// Whether the path lies inside the folder: by its name ("../" cannot climb out) and, when it
// exists, by what its links resolve to.
bool LiesInside(const std::string& folder, const std::string& path)
{
	namespace fs = std::filesystem;
	const auto within = [](const fs::path& root, const fs::path& inner) {
		const fs::path relative = inner.lexically_relative(root);
		return !relative.empty() && *relative.begin() != ".." && relative != ".";
	};
	if (!within(fs::path(folder).lexically_normal(), fs::path(path).lexically_normal()))
		return false;
	char* realFolder = realpath(folder.c_str(), nullptr);
	char* realFile = realpath(path.c_str(), nullptr);
	// A file that is not there cannot be read from anywhere.
	const bool inside
	    = realFile == nullptr || (realFolder != nullptr && within(realFolder, realFile));
	std::free(realFolder);
	std::free(realFile);
	return inside;
}

bool IsTipImageName(const char* name)
{
	static constexpr const char* kExtensions[]
	    = {"png", "jpg", "jpeg", "bmp", "tga", "tif", "tiff", "webp", "gif", "psd"};
	const char* dot = std::strrchr(name, '.');
	if (dot == nullptr || std::strcmp(name, kPreviewName) == 0)
		return false;
	for (const char* extension : kExtensions) {
		if (strcasecmp(dot + 1, extension) == 0)
			return true;
	}
	return false;
}

// "1", "true" or a non-zero number are true.
bool TextIsTrue(const VD_String& text)
{
	const char* value = text.Buffer();
	return std::strcmp(value, "true") == 0 || std::strtod(value, nullptr) != 0.0;
}

void MakeBlank(VD_BaseImage& image)
{
	if (image.Allocate(kBlankSize, kBlankSize, 32) != 0)
		return;
	VD_PixelBuffer* buffer = image.Buffer();
	for (int32_t y = 0; y < buffer->height; y++)
		std::memset(buffer->data + size_t(y) * buffer->rowBytes, 0, size_t(buffer->width) * 4);
}

} // namespace

Brush::Brush() = default;

Brush::Brush(const Brush& other)
    : fSourceFlag(other.fSourceFlag)
    , fIsColor(other.fIsColor)
    , fAlign(other.fAlign)
    , fJitter(other.fJitter)
    , fSpacing(other.fSpacing)
    , fAngleDrift(other.fAngleDrift)
    , fRandomize(other.fRandomize)
    , fRandomOrder(other.fRandomOrder)
    , fMergedAlpha(other.fMergedAlpha)
    , fIsFolder(other.fIsFolder)
    , fListsFiles(other.fListsFiles)
{
}

Brush::~Brush() = default;

const char* Brush::ImageFile(int32_t index) const
{
	if (index < 0 || index >= CountImageFiles())
		return nullptr;
	return fFiles[index].Buffer();
}

void Brush::_DropImages()
{
	std::lock_guard<std::mutex> lock(fLock);
	fTip.reset();
	fColorImage.reset();
	fGreyImage.reset();
	fPreview.reset();
	fImagesLoaded = false;
	fPreviewLoaded = false;
}

bool Brush::Load(const char* path)
{
	_DropImages();
	std::string text = path != nullptr ? path : "";
	for (char& c : text) {
		if (c == '\\')
			c = '/';
	}
	while (text.size() > 1 && text.back() == '/')
		text.pop_back();
	fPath.Set(text.c_str());
	const size_t slash = text.find_last_of('/');
	fName.Set((slash == std::string::npos ? text : text.substr(slash + 1)).c_str());
	fFiles.clear();
	fListsFiles = false;
	fIsFolder = IsFolderPath(text);

	if (fIsFolder) {
		const std::string json = Join(text, kBrushJson);
		if (IsFile(json)) {
			VD_DocumentWrapper wrapper;
			wrapper.AddProjectName(kBrushJson);
			if (wrapper.Open(json.c_str()))
				_ReadSettings(wrapper.Data(), size_t(wrapper.Size()), text);
		}
		if (!fListsFiles) {
			std::vector<std::string> names;
			if (DIR* folder = opendir(text.c_str())) {
				while (dirent* entry = readdir(folder)) {
					if (IsTipImageName(entry->d_name))
						names.push_back(entry->d_name);
				}
				closedir(folder);
			}
			std::sort(names.begin(), names.end());
			for (const std::string& name : names)
				fFiles.emplace_back(Join(text, name).c_str());
		}
		return true;
	}
	if (!IsFile(text))
		return false;
	const char* dot = std::strrchr(fName.Buffer(), '.');
	if (dot != nullptr && DocumentKindForExtension(dot) == kBrushKind) {
		VD_DocumentWrapper wrapper;
		wrapper.AddProjectName(kBrushJson);
		if (wrapper.Open(text.c_str()))
			_ReadSettings(wrapper.Data(), size_t(wrapper.Size()), FolderOf(text));
		return true;
	}
	fFiles.emplace_back(text.c_str());
	return true;
}

bool Brush::_ReadSettings(const char* data, size_t size, const std::string& folder)
{
	VD_JSONReader reader;
	if (data == nullptr || !reader.Parse(data, size))
		return false;
	// The package is outside input: any member of an unexpected kind is ignored.
	try {
		VD_String text;
		auto flag = [&](const char* name, bool& out) {
			text.Set("");
			if (reader.GetValueText(name, text, false) && text.Length() > 0)
				out = TextIsTrue(text);
		};
		auto number = [&](const char* name, float& out) {
			text.Set("");
			if (reader.GetValueText(name, text, false) && text.Length() > 0)
				out = std::strtof(text.Buffer(), nullptr);
		};
		flag("align", fAlign);
		number("jitter", fJitter);
		number("spacing", fSpacing);
		number("angleDrift", fAngleDrift);
		flag("randomize", fRandomize);
		flag("randomOrder", fRandomOrder);
		flag("mergedAlpha", fMergedAlpha);
		flag("colorBrush", fIsColor);
		std::vector<VD_String> files;
		const bool listed = reader.ForEachInArray("brushFiles", [&](int32_t) {
			VD_String file;
			if (std::strcmp(VD_JSONReader::TypeName(reader.CurrentValue()), "STRING") == 0)
				reader.GetCurrentString(file);
			else if (std::strcmp(VD_JSONReader::TypeName(reader.CurrentValue()), "OBJECT") == 0)
				reader.GetString("path", file);
			std::string name = file.Buffer();
			std::replace(name.begin(), name.end(), '\\', '/');
			if (name.empty())
				return true;
			// The package is outside input: it names only files of its own folder.
			const std::string path = Join(folder, name);
			if (LiesInside(folder, path))
				files.emplace_back(path.c_str());
			else
				std::fprintf(stderr,
				    "Brush %s: the listed file %s lies outside the brush's folder and is not "
				    "read.\n",
				    fName.Buffer(), file.Buffer());
			return true;
		});
		if (listed) {
			fListsFiles = true;
			fFiles = std::move(files);
		}
	} catch (const VD_JSONReader::MissingParameter&) {
		return false;
	} catch (const VD_JSONReader::TypeMismatch&) {
		return false;
	}
	return true;
}

void Brush::_LoadImages()
{
	if (fImagesLoaded)
		return;
	fImagesLoaded = true;
	fTip = std::make_unique<VD_BaseImage>();
	if (fFiles.empty() || ReadImageFile(fFiles[0].Buffer(), fTip.get()) != 0
	    || fTip->Buffer()->depth != 32)
		MakeBlank(*fTip);

	// The colour image is the tip as it is; the grey image keeps its brightness and alpha.
	const VD_PixelBuffer* tip = fTip->Buffer();
	fColorImage = std::make_unique<VD_BaseImage>();
	fGreyImage = std::make_unique<VD_BaseImage>();
	if (fColorImage->Allocate(tip->width, tip->height, 32) != 0
	    || fGreyImage->Allocate(tip->width, tip->height, 32) != 0)
		return;
	bool colored = false;
	for (int32_t y = 0; y < tip->height; y++) {
		const uint32_t* source
		    = reinterpret_cast<const uint32_t*>(tip->data + size_t(y) * tip->rowBytes);
		uint32_t* color = reinterpret_cast<uint32_t*>(
		    fColorImage->Buffer()->data + size_t(y) * fColorImage->Buffer()->rowBytes);
		uint32_t* grey = reinterpret_cast<uint32_t*>(
		    fGreyImage->Buffer()->data + size_t(y) * fGreyImage->Buffer()->rowBytes);
		for (int32_t x = 0; x < tip->width; x++) {
			const uint32_t pixel = source[x];
			const uint32_t a = pixel >> 24, r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff,
			               b = pixel & 0xff;
			if (a != 0 && (r != g || g != b))
				colored = true;
			const uint32_t luma = (r * 77 + g * 150 + b * 29) >> 8;
			color[x] = pixel;
			grey[x] = (a << 24) | (luma << 16) | (luma << 8) | luma;
		}
	}
	if (colored)
		fIsColor = true;
}

VD_BaseImage* Brush::GetImage(ImageKind kind)
{
	std::lock_guard<std::mutex> lock(fLock);
	_LoadImages();
	switch (kind) {
	case kColorImage:
		return fColorImage->Buffer()->data != nullptr ? fColorImage.get() : fTip.get();
	case kGreyImage:
		return fGreyImage->Buffer()->data != nullptr ? fGreyImage.get() : fTip.get();
	case kTipImage:
	default:
		return fTip.get();
	}
}

VD_BaseImage* Brush::GetPreviewImage()
{
	{
		std::lock_guard<std::mutex> lock(fLock);
		if (!fPreviewLoaded) {
			fPreviewLoaded = true;
			const std::string folder
			    = fIsFolder ? std::string(fPath.Buffer()) : FolderOf(fPath.Buffer());
			const std::string preview = Join(folder, kPreviewName);
			auto image = std::make_unique<VD_BaseImage>();
			if (IsFile(preview) && ReadImageFile(preview.c_str(), image.get()) == 0)
				fPreview = std::move(image);
		}
		if (fPreview != nullptr)
			return fPreview.get();
	}
	return GetImage(kTipImage);
}

bool Brush::WritePackage(const char* path) const
{
	if (path == nullptr)
		return false;
	VD_DocumentWrapper wrapper;
	wrapper.AddProjectName(kBrushJson);
	VD_JSONWriter writer(true);
	const std::string folder = FolderOf(path);
	return wrapper.Write(path, true, nullptr, writer, nullptr, [&](VD_JSONWriter& w) {
		w.StartObject();
		w.Int("version", kPackageVersion);
		w.Bool("align", fAlign);
		w.Float("jitter", fJitter);
		w.Float("spacing", fSpacing);
		w.Float("angleDrift", fAngleDrift);
		w.Bool("randomize", fRandomize);
		w.Bool("randomOrder", fRandomOrder);
		w.Bool("mergedAlpha", fMergedAlpha);
		w.StartArray("brushFiles");
		for (const VD_String& file : fFiles) {
			// Files beside the package are stored by name, others by full path.
			std::string stored = file.Buffer();
			if (stored.compare(0, folder.size() + 1, folder + "/") == 0)
				stored = stored.substr(folder.size() + 1);
			w.StartObject();
			w.String("path", stored.c_str());
			w.String("relativeTo", stored[0] == '/' ? "Absolute" : "Project");
			w.EndObject();
		}
		w.EndArray();
		w.EndObject();
		return 0;
	});
}

int32_t CountLoadedBrushes()
{
	BrushList& list = LoadedBrushes();
	std::lock_guard guard(list.lock);
	return static_cast<int32_t>(list.brushes.size());
}

std::shared_ptr<Brush> LoadedBrush(int32_t index)
{
	BrushList& list = LoadedBrushes();
	std::lock_guard guard(list.lock);
	if (index < 0 || size_t(index) >= list.brushes.size())
		return nullptr;
	return list.brushes[size_t(index)];
}

std::shared_ptr<Brush> AddLoadedBrush(std::unique_ptr<Brush> brush)
{
	if (brush == nullptr)
		return nullptr;
	std::shared_ptr<Brush> shared(std::move(brush));
	BrushList& list = LoadedBrushes();
	std::lock_guard guard(list.lock);
	list.brushes.push_back(shared);
	return shared;
}

void ClearLoadedBrushes()
{
	std::vector<std::shared_ptr<Brush>> cleared;
	{
		BrushList& list = LoadedBrushes();
		std::lock_guard guard(list.lock);
		cleared.swap(list.brushes);
	}
	// Freed here, outside the lock, unless a reader still holds a share.
}

std::shared_ptr<Brush> FindBrushByName(const char* name)
{
	if (name == nullptr || name[0] == '\0')
		return nullptr;
	BrushList& list = LoadedBrushes();
	std::lock_guard guard(list.lock);
	for (const std::shared_ptr<Brush>& brush : list.brushes) {
		if (std::strcmp(brush->Name(), name) == 0)
			return brush;
	}
	return nullptr;
}
