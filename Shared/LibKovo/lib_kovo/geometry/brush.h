#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vd_base/foundation/vd_string.h"

class VD_BaseImage;

// A brush definition: a tip image (or a folder or package of them) with its stamping defaults.
// Images load on first use under the brush's own lock, so render threads may ask at any time.
class Brush {
public:
	enum ImageKind : int32_t { kTipImage = 0, kColorImage = 1, kGreyImage = 2 };

	Brush();
	// Takes the other brush's flags and defaults, not its name, path, file list or images.
	Brush(const Brush& other);
	Brush& operator=(const Brush&) = delete;
	~Brush();

	// Set by the loader for each scanned folder, before Load.
	int32_t fSourceFlag = 0;

	// Drops the images, takes the path and its last component as the name, and reads a brush
	// package ("brush.json" with its tip files), a folder of tip images or a single image. True
	// when the path is an existing folder or file.
	[[nodiscard]] bool Load(const char* path);

	const char* Name() const { return fName.Buffer(); }
	const char* Path() const { return fPath.Buffer(); }
	bool IsFolder() const { return fIsFolder; }
	// Read from a package that lists its image files under "brushFiles".
	bool ListsFiles() const { return fListsFiles; }
	int32_t CountImageFiles() const { return static_cast<int32_t>(fFiles.size()); }
	const char* ImageFile(int32_t index) const;

	// The tip, its colour image or its grey mask, loaded on first use; a blank 64 x 64 image
	// when the files cannot be read. Never null.
	VD_BaseImage* GetImage(ImageKind kind = kTipImage);
	// The package's "preview.jpg", else the tip image.
	VD_BaseImage* GetPreviewImage();

	// A package: "brush.json" with "version" 1, the defaults and "brushFiles", and the tip
	// files beside it in the package folder path. Answers success.
	[[nodiscard]] bool WritePackage(const char* path) const;

	// The tip carries its own colours.
	bool fIsColor = false;
	bool fAlign = false;
	float fJitter = 6.2831855f;
	float fSpacing = 0.25f;
	float fAngleDrift = 0.0f;
	bool fRandomize = true;
	bool fRandomOrder = true;
	bool fMergedAlpha = false;

private:
	void _LoadImages();
	void _DropImages();
	// The defaults and listed files of a "brush.json" text; listed files are relative to folder.
	bool _ReadSettings(const char* data, size_t size, const std::string& folder);

	VD_String fName;
	VD_String fPath;
	bool fIsFolder = false;
	bool fListsFiles = false;
	std::vector<VD_String> fFiles;
	std::mutex fLock;
	bool fImagesLoaded = false;
	std::unique_ptr<VD_BaseImage> fTip;
	std::unique_ptr<VD_BaseImage> fColorImage;
	std::unique_ptr<VD_BaseImage> fGreyImage;
	std::unique_ptr<VD_BaseImage> fPreview;
	bool fPreviewLoaded = false;
};

// The application's list of loaded brushes, in loading order, safe to use from any thread.
// The list shares its brushes with whoever asked for one: a brush cleared from the list stays
// valid for its holders and goes with the last of them.
int32_t CountLoadedBrushes();
std::shared_ptr<Brush> LoadedBrush(int32_t index);
std::shared_ptr<Brush> AddLoadedBrush(std::unique_ptr<Brush> brush);
void ClearLoadedBrushes();
// The loaded brush of that name, null when missing.
std::shared_ptr<Brush> FindBrushByName(const char* name);
