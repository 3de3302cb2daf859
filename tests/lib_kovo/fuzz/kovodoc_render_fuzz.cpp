// libFuzzer target: a whole document end to end. The input is read as a JSON document; every
// document it accepts is rendered at its first frame into a small picture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_media/pictures/vd_imagefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const bool ready = [] {
		InitImageFiles();
		return true;
	}();
	(void)ready;
	const std::vector<char> text(data, data + size);
	VD_Error* error = nullptr;
	std::unique_ptr<KovoDoc> document
	    = KovoDoc::ReadJsonText(text.data(), text.size(), true, nullptr, &error);
	DeleteOwnedError(error);
	if (document == nullptr || document->LoadFailed())
		return 0;
	// The size and frame come from the document; the picture stays small whatever it says.
	VD_BaseImage image;
	(void)RenderDocumentImage(document.get(), document->StartFrame(), &image, 48);
	return 0;
}
