#include "application/brushlibrary.h"

#include <memory>

#include "application/kovo.h"
#include "lib_kovo/geometry/brush.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_pathlist.h"

namespace {

constexpr int32_t kBrushPackageKind = 7;
// The flag of the images and folders of the user's own "Brushes" folder.
constexpr int32_t kUserBrushFlag = 1;

enum class BrushFilter { kPackages, kImages };

bool Accepts(BrushFilter filter, const VD_Path& entry)
{
	if (filter == BrushFilter::kPackages)
		return DocumentKindForPath(entry.Buffer()) == kBrushPackageKind;
	return entry.MimeMajorType().Equals("image") || entry.IsFolder();
}

// Every visible entry of the folder, in listing order, through the filter.
void RegisterEntries(const char* folder, BrushFilter filter, int32_t flag, BrushSeenSet& seen)
{
	if (folder == nullptr || !VD_Path(folder).IsFolder())
		return;
	VD_DirIterator entries(folder, false);
	while (const char* name = entries.Next()) {
		VD_Path entry(folder);
		entry.Append(name);
		if (Accepts(filter, entry))
			RegisterBrush(entry.Buffer(), flag, seen);
	}
}

} // namespace

void RegisterBrush(const char* path, int32_t flag, BrushSeenSet& seen)
{
	auto brush = std::make_unique<Brush>();
	brush->fSourceFlag = flag;
	if (!brush->Load(path) || seen.count(path) != 0)
		return;
	if (brush->ListsFiles()) {
		for (int32_t i = 0; i < brush->CountImageFiles(); i++)
			seen.insert(brush->ImageFile(i));
	} else {
		seen.insert(path);
	}
	(void)AddLoadedBrush(std::move(brush));
}

void LoadBrushLibrary(Kovo& app)
{
	BrushSeenSet seen;
	std::unique_ptr<VD_PathList> factory = app.ResourceFolders("Brushes", "Vantor");
	// Without factory brushes the user's still load, and the user is not told.
	if (factory != nullptr) {
		for (int32_t i = 0; i < factory->Count(); i++)
			RegisterEntries(factory->StringAt(i), BrushFilter::kPackages, 0, seen);
		for (int32_t i = 0; i < factory->Count(); i++)
			RegisterEntries(factory->StringAt(i), BrushFilter::kImages, 0, seen);
	}
	const VD_Path user = app.UserContentPath("Brushes");
	if (user.IsEmpty() || !user.IsFolder())
		return;
	RegisterEntries(user.Buffer(), BrushFilter::kPackages, 0, seen);
	RegisterEntries(user.Buffer(), BrushFilter::kImages, kUserBrushFlag, seen);
}

void ClearBrushList()
{
	ClearLoadedBrushes();
}

void PreloadBrushPreviews()
{
	for (int32_t i = 0; i < CountLoadedBrushes(); i++) {
		// A brush cleared from the list meanwhile stays valid while it is held here.
		if (const std::shared_ptr<Brush> brush = LoadedBrush(i))
			(void)brush->GetPreviewImage();
	}
}
