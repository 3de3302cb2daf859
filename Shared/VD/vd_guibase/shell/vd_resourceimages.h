#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_path.h"

class VD_BaseImage;
struct VD_PixelBuffer;
struct rgb_color;

// The pictures of the interface: PNG files found by short names such as "vd_widgets/chevron"
// (the file "vd_widgets/chevron.png" of an images folder, with "vd_widgets/chevron@2x.png" as
// its high-resolution companion). Each is loaded once and kept, its pixels handed out for the
// life of the cache. Grey icons can be tinted to the theme and re-tinted when it changes. A
// missing picture gets a placeholder (black with red diagonals) and one alert. Interface thread
// only.
class VD_ResourceImages {
public:
	static constexpr int32_t kInitialCapacity = 4;
	static constexpr int32_t kPlaceholderSize = 32;

	// The folders searched, in order; an empty one is skipped. The scripts folder is searched
	// only for names that begin with "ScriptResources".
	struct Folders {
		VD_Path customImages;
		VD_Path images;
		VD_Path customScripts;

		// The folders to search for the name, in order, without the empty ones.
		std::vector<const VD_Path*> For(const char* name) const;
	};

	// Searches the application's folders (ApplicationFolders, asked at each search).
	VD_ResourceImages();
	explicit VD_ResourceImages(const Folders& folders);
	~VD_ResourceImages();
	VD_ResourceImages(const VD_ResourceImages&) = delete;
	VD_ResourceImages& operator=(const VD_ResourceImages&) = delete;

	// "Images" of the application's custom folder "Custom App Resources", "Resources/Images"
	// of the program's folder, and the application's custom folder "scripts".
	static Folders ApplicationFolders();
	// Puts the folder in place of "Resources/Images" beside the program, for programs that do not
	// run beside the program's resources (the tests); an empty path gives the usual one back.
	static void SetProgramImagesFolderForTesting(const VD_Path& folder);

	// The pixels of the named image: untinted, tinted with the theme's highlight colour, or
	// tinted with the colour given, one image per colour asked for. Never null; valid as long
	// as the cache.
	VD_PixelBuffer* Get(const char* name, bool tint, const rgb_color* tintColor);
	// Loads the named image into the caller's image, tinted when asked (with the theme's
	// highlight colour when no colour is given); false when no folder has a file that loads.
	[[nodiscard]] bool Find(
	    const char* name, bool tint, VD_BaseImage& image, const rgb_color* tintColor) const;
	// Loads the tinted images again, each with its own tint, and copies the new pixels into the
	// cached ones, which keep their identity; an image whose file no longer loads, or changed
	// size, stays as it was.
	void RefreshTinted();

	int32_t Count() const;
	int32_t Capacity() const { return fCapacity; }

private:
	struct Entry;

	Folders _Folders() const;

	std::vector<Entry> fEntries;
	int32_t fCapacity = kInitialCapacity;
	bool fHasFolders = false;
	Folders fFolders;
};

// The application's cache: the one made current, else a process-wide one over the
// application's folders.
void SetCurrentResourceImages(VD_ResourceImages* cache);
VD_PixelBuffer* GetResourceImage(const char* name, bool tint, const rgb_color* tintColor = nullptr);
// Loads the named image of the application's cache into the caller's image, untinted, without
// keeping it and without the placeholder or the alert; false when no folder has it.
[[nodiscard]] bool FindResourceImage(const char* name, VD_BaseImage& image);
void RefreshTintedResourceImages();
