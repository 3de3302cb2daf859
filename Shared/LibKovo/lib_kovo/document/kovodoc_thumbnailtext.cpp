// The document's preview image as Base64 text for the JSON document, and the preview made by
// rendering the document when no usable image is at hand.

#include "lib_kovo/document/kovodoc.h"

#include <cstdio>
#include <vector>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"

namespace {

constexpr int32_t kDefaultThumbnailSize = 512;

bool ReadWholeFile(const char* path, std::vector<unsigned char>& bytes)
{
	std::FILE* file = OpenRegularFileForReading(path);
	if (file == nullptr)
		return false;
	bytes.clear();
	unsigned char chunk[16384];
	size_t count = 0;
	while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
		bytes.insert(bytes.end(), chunk, chunk + count);
	const bool ok = std::ferror(file) == 0;
	std::fclose(file);
	return ok;
}

} // namespace

int32_t KovoDoc::RenderThumbnail(const char* path, int32_t frame, int32_t minSize, int32_t maxSize)
{
	// Rendered at the largest size, then brought to the thumbnail's size exactly as a captured
	// image would be.
	VD_BaseImage image;
	const int32_t rendered = RenderDocumentImage(this, frame, &image, maxSize);
	if (rendered != 0)
		return rendered;
	return WriteThumbnailImage(path, &image, minSize, maxSize);
}

VD_String KovoDoc::ThumbnailText(const VD_BaseImage* image)
{
	if (image == nullptr || !image->HasPixels() || CountLayers() == 0)
		return VD_String();
	int32_t size = KovoModelState::Instance().documentThumbnailSize;
	if (size <= 0)
		size = kDefaultThumbnailSize;

	const VD_Path reserved = MakeTempFilePath();
	if (reserved.IsEmpty())
		return VD_String();
	// The image writer takes the format from the extension.
	VD_String name(reserved);
	name.Append(".jpg");
	const VD_Path path(name);

	VD_String text;
	if (WriteThumbnailImage(path.Buffer(), image, size, size) == 0
	    || RenderThumbnail(path.Buffer(), fCurFrame, size, size) == 0) {
		std::vector<unsigned char> bytes;
		if (ReadWholeFile(path.Buffer(), bytes) && !bytes.empty())
			text = VD_String::EncodeBase64(bytes.data(), static_cast<int32_t>(bytes.size()));
	}
	(void)path.Delete();
	(void)reserved.Delete();
	return text;
}
