#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_path.h"

class KovoDoc;
class KovoWnd;
class VD_BaseImage;
class VD_StringList;

// The cells of a style document's preview: up to eight styles, or seven and the count.
struct StyleThumbnailGrid {
	int32_t cells = 0;
	int32_t columns = 1;
	int32_t cellSize = 400;
	int32_t width = 400;
	int32_t height = 400;
	// Where the second row starts.
	int32_t offset = 0;
};
StyleThumbnailGrid StyleThumbnailGridFor(int32_t styleCount);

// The preview of a style document (the caller owns it); null when the template cannot be read.
// With a window, its current document's styles are relinked and refreshed afterwards.
std::unique_ptr<VD_BaseImage> BuildStyleThumbnail(KovoWnd* window, KovoDoc* styleDocument);
// The document whose sample shapes are painted with each style: "KovoFiles/style_thumb.zlto" in
// the resources folder, unless set otherwise (empty goes back to it).
VD_Path StyleThumbnailTemplate();
void SetStyleThumbnailTemplate(const VD_Path& path);
// The names of the document's styles in list order; null without a document.
std::unique_ptr<VD_StringList> StyleNameList(const KovoDoc* document);
