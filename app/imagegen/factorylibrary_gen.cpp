// Builds the factory Library the program ships: each document copied to its place in the
// Library folder, with a preview rendered from its first frame into the "_LibraryData" folder
// beside it, as the Library panel shows it (none when that frame shows nothing).
//
//   kovo_factorylibrary_gen <Library folder> <document> <place in the Library> ...

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "vd_base/drawing/vd_baseimage.h"

namespace {

// The preview's longer side.
constexpr int32_t kFactoryPreviewMinSize = 64;
constexpr int32_t kFactoryPreviewMaxSize = 256;

// Whether any pixel of the picture is not fully transparent.
bool FactoryHasInk(const VD_BaseImage& image)
{
	if (!image.HasPixels() || image.Depth() != 32)
		return true;
	for (int32_t y = 0; y < image.Height(); y++) {
		const uint8_t* row = image.RowAddress(y);
		for (int32_t x = 0; x < image.Width(); x++) {
			if (row[4 * x + 3] != 0)
				return true;
		}
	}
	return false;
}

bool FactoryPlace(const std::filesystem::path& library, const char* source, const char* place)
{
	namespace fs = std::filesystem;
	const fs::path target = library / place;
	std::error_code error;
	fs::create_directories(target.parent_path() / "_LibraryData", error);
	if (error) {
		std::fprintf(stderr, "%s: %s\n", target.parent_path().c_str(), error.message().c_str());
		return false;
	}
	// Written beside the target and renamed over it, so a failed run leaves no half file.
	const fs::path temporary = target.string() + ".part";
	fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, error);
	if (!error)
		fs::rename(temporary, target, error);
	if (error) {
		std::fprintf(stderr, "%s: %s\n", target.c_str(), error.message().c_str());
		fs::remove(temporary, error);
		return false;
	}
	std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(source);
	if (document == nullptr || document->LoadFailed()) {
		std::fprintf(stderr, "%s: the document cannot be read\n", source);
		return false;
	}
	const fs::path preview
	    = target.parent_path() / "_LibraryData" / (target.stem().string() + ".png");
	// A document with nothing to see on its first frame (the actions of a rig) gets no preview:
	// the Library then shows the icon of its kind instead of an empty square.
	VD_BaseImage first;
	if (RenderDocumentImage(document.get(), 0, &first, kFactoryPreviewMaxSize) == 0
	    && !FactoryHasInk(first)) {
		fs::remove(preview, error);
		return true;
	}
	if (document->RenderThumbnail(
	        preview.c_str(), 0, kFactoryPreviewMinSize, kFactoryPreviewMaxSize)
	    != 0) {
		std::fprintf(stderr, "%s: the preview cannot be rendered\n", preview.c_str());
		return false;
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 4 || (argc - 2) % 2 != 0) {
		std::fprintf(stderr, "usage: %s <Library folder> (<document> <place>)...\n", argv[0]);
		return 2;
	}
	const std::filesystem::path library(argv[1]);
	for (int i = 2; i + 1 < argc; i += 2) {
		if (!FactoryPlace(library, argv[i], argv[i + 1]))
			return 1;
	}
	return 0;
}
