#include "vd_guibase/shell/vd_resourceimages.h"

#include <algorithm>
#include <cstring>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

constexpr const char kScriptPrefix[] = "ScriptResources";
constexpr int32_t kAlertWarning = 1;

VD_ResourceImages* sCurrent = nullptr;
// Empty: "Resources/Images" beside the program.
VD_Path sProgramImagesFolder;

bool _IsScriptResource(const char* name)
{
	return std::strncmp(name, kScriptPrefix, sizeof(kScriptPrefix) - 1) == 0;
}

void _MakePlaceholder(VD_BaseImage& image)
{
	const int32_t size = VD_ResourceImages::kPlaceholderSize;
	if (image.Allocate(size, size, 32) != 0)
		return;
	image.Buffer()->Fill(rgb_color {0, 0, 0, 255});
	VD_Graphics graphics(image.Buffer());
	graphics.SetColor(rgb_color {255, 0, 0, 255});
	graphics.BeginDraw();
	graphics.DrawLine(0, 0, float(size - 1), float(size - 1));
	graphics.DrawLine(0, float(size - 1), float(size - 1), 0);
	graphics.EndDraw();
}

// Copies the rows both buffers have, clipped to the smaller width and height; the depths must
// match.
void _CopyRows(const VD_PixelBuffer& from, VD_PixelBuffer& to)
{
	if (from.data == nullptr || to.data == nullptr || from.depth != to.depth)
		return;
	const int32_t rows = std::min(from.height, to.height);
	const size_t bytes = size_t(std::min(from.width, to.width)) * size_t(to.bytesPerPixel);
	for (int32_t y = 0; y < rows; y++)
		std::memcpy(
		    to.data + int64_t(y) * to.rowBytes, from.data + int64_t(y) * from.rowBytes, bytes);
}

VD_ResourceImages& _Current()
{
	if (sCurrent != nullptr)
		return *sCurrent;
	static VD_ResourceImages sFallback;
	return sFallback;
}

} // namespace

// An image is cached per name and tint, an explicit tint per colour: asking with another
// colour gives another image, and re-tinting gives each image its own colour again.
struct VD_ResourceImages::Entry {
	enum class Tint { kNone, kTheme, kColour };

	VD_String name;
	Tint tint = Tint::kNone;
	rgb_color colour {};
	std::unique_ptr<VD_BaseImage> image;

	bool Matches(const char* otherName, Tint otherTint, const rgb_color& otherColour) const
	{
		if (tint != otherTint || !name.Equals(otherName))
			return false;
		return tint != Tint::kColour
		    || (colour.r == otherColour.r && colour.g == otherColour.g
		        && colour.b == otherColour.b && colour.a == otherColour.a);
	}
};

std::vector<const VD_Path*> VD_ResourceImages::Folders::For(const char* name) const
{
	std::vector<const VD_Path*> folders;
	for (const VD_Path* folder : {&customImages, &images})
		if (!folder->IsEmpty())
			folders.push_back(folder);
	if (name != nullptr && _IsScriptResource(name) && !customScripts.IsEmpty())
		folders.push_back(&customScripts);
	return folders;
}

VD_ResourceImages::VD_ResourceImages() = default;

VD_ResourceImages::VD_ResourceImages(const Folders& folders)
    : fHasFolders(true)
    , fFolders(folders)
{
}

VD_ResourceImages::~VD_ResourceImages() = default;

int32_t VD_ResourceImages::Count() const
{
	return int32_t(fEntries.size());
}

VD_ResourceImages::Folders VD_ResourceImages::ApplicationFolders()
{
	Folders folders;
	if (VD_App* app = VD_App::Instance()) {
		folders.customImages = app->CustomFolder("Custom App Resources");
		if (!folders.customImages.IsEmpty())
			folders.customImages.Append("Images");
		folders.customScripts = app->CustomFolder("scripts");
	}
	if (!sProgramImagesFolder.IsEmpty()) {
		folders.images = sProgramImagesFolder;
		return folders;
	}
	folders.images = GetApplicationFolder();
	folders.images.Append("Resources");
	folders.images.Append("Images");
	return folders;
}

void VD_ResourceImages::SetProgramImagesFolderForTesting(const VD_Path& folder)
{
	sProgramImagesFolder = folder;
}

VD_ResourceImages::Folders VD_ResourceImages::_Folders() const
{
	return fHasFolders ? fFolders : ApplicationFolders();
}

VD_PixelBuffer* VD_ResourceImages::Get(const char* name, bool tint, const rgb_color* tintColor)
{
	if (name == nullptr)
		name = "";
	using Tint = Entry::Tint;
	const Tint mode = !tint ? Tint::kNone : tintColor != nullptr ? Tint::kColour : Tint::kTheme;
	const rgb_color colour = mode == Tint::kColour ? *tintColor : rgb_color {};
	for (Entry& entry : fEntries)
		if (entry.Matches(name, mode, colour))
			return entry.image->Buffer();

	if (Count() == fCapacity)
		fCapacity *= 2;
	auto image = std::make_unique<VD_BaseImage>();
	const bool found = Find(name, tint, *image, tintColor);
	if (!found)
		_MakePlaceholder(*image);
	VD_PixelBuffer* buffer = image->Buffer();
	// The entry is kept before the alert, so that asking again gives the placeholder silently.
	fEntries.push_back(Entry {VD_String(name), mode, colour, std::move(image)});
	if (!found)
		(void)ShowAlert(nullptr, kAlertWarning, "Uh-oh, that ain't right...",
		    "Missing resource image!", name, Localize("/Strings/OK=OK"));
	return buffer;
}

bool VD_ResourceImages::Find(
    const char* name, bool tint, VD_BaseImage& image, const rgb_color* tintColor) const
{
	if (name == nullptr)
		return false;
	const rgb_color color = tintColor != nullptr ? *tintColor : VD_ThemeColors::HighlightColor;
	const Folders folders = _Folders();
	const VD_String fileName("%s.png", name);
	for (const VD_Path* folder : folders.For(name)) {
		VD_Path path(*folder);
		path.Append(fileName);
		if (!path.IsFile())
			continue;
		if (LoadImageFile(path.Buffer(), &image, 0, true, nullptr, true) != 0)
			continue;
		if (tint)
			TintIcon(*image.Buffer(), VD_ThemeColors::Text, color);
		return true;
	}
	return false;
}

void VD_ResourceImages::RefreshTinted()
{
	for (Entry& entry : fEntries) {
		if (entry.tint == Entry::Tint::kNone)
			continue;
		VD_BaseImage fresh;
		const rgb_color* color = entry.tint == Entry::Tint::kColour ? &entry.colour : nullptr;
		if (!Find(entry.name.Buffer(), true, fresh, color))
			continue;
		VD_BaseImage& cached = *entry.image;
		if (fresh.Width() != cached.Width() || fresh.Height() != cached.Height())
			continue;
		if (fresh.Depth() != 8 && fresh.Depth() != 16 && fresh.Depth() != 32)
			continue;
		_CopyRows(*fresh.Buffer(), *cached.Buffer());
		if (fresh.HiResImage() != nullptr && cached.HiResImage() != nullptr)
			_CopyRows(*fresh.HiResImage()->Buffer(), *cached.HiResImage()->Buffer());
	}
}

void SetCurrentResourceImages(VD_ResourceImages* cache)
{
	sCurrent = cache;
}

VD_PixelBuffer* GetResourceImage(const char* name, bool tint, const rgb_color* tintColor)
{
	return _Current().Get(name, tint, tintColor);
}

void RefreshTintedResourceImages()
{
	_Current().RefreshTinted();
}

bool FindResourceImage(const char* name, VD_BaseImage& image)
{
	return _Current().Find(name, false, image, nullptr);
}
