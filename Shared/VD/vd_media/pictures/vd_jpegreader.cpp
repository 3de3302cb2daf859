#include "vd_media/pictures/vd_jpegreader.h"

#include <FreeImage.h>

#include <cstdint>
#include <cstring>

#include "vd_media/pictures/vd_byteorder.h"
#include "vd_media/pictures/vd_imagefiles_p.h"
#include "vd_media/wall/vd_imagedecodewall.h"

namespace {

// The name that opens a colour-profile chunk (APP2), with its closing zero.
constexpr char kProfileName[] = "ICC_PROFILE";

// Its segments are walked by their lengths and stray bytes between them passed over, as the
// JPEG library reads them.
std::string FrameRefusal(FILE* file, std::vector<long>* profileNames)
{
	constexpr int kApplication2 = 0xE2;
	constexpr int kStartOfScan = 0xDA;
	constexpr int kEndOfImage = 0xD9;
	// Frame headers: every start-of-frame marker but DHT (C4), JPG (C8) and DAC (CC).
	const auto isFrame = [](int c) {
		return c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC;
	};
	std::string why = "it holds no image data";
	if (std::fseek(file, 2, SEEK_SET) == 0) {
		for (;;) {
			int c = std::fgetc(file);
			while (c != 0xFF && c != EOF)
				c = std::fgetc(file);
			// Fill bytes may stand before any marker.
			while (c == 0xFF)
				c = std::fgetc(file);
			if (c == EOF)
				break;
			if (c == kStartOfScan || c == kEndOfImage) {
				if (c == kStartOfScan)
					why.clear();
				break;
			}
			// No marker (a stuffed zero), or one without a length: TEM and the restart markers.
			if (c == 0 || c == 0x01 || (c >= 0xD0 && c <= 0xD7))
				continue;
			uint8_t length[2];
			if (std::fread(length, 1, 2, file) != 2)
				break;
			const long bytes = long(BigEndian(length, 2));
			long skip = bytes - 2;
			if (isFrame(c) && bytes >= 7) {
				// Precision, then the height and the width.
				uint8_t frame[5];
				if (std::fread(frame, 1, 5, file) != 5)
					break;
				const int64_t height = int64_t(BigEndian(frame + 1, 2));
				const int64_t width = int64_t(BigEndian(frame + 3, 2));
				if (width * height > kMaxImageFilePixels) {
					why = TooManyPixels(width, height);
					break;
				}
				skip -= 5;
			}
			if (c == kApplication2 && profileNames != nullptr && skip >= long(sizeof(kProfileName))) {
				const long at = std::ftell(file);
				char name[sizeof(kProfileName)];
				if (std::fread(name, 1, sizeof(name), file) != sizeof(name))
					break;
				if (std::memcmp(name, kProfileName, sizeof(name)) == 0)
					profileNames->push_back(at);
				skip -= long(sizeof(name));
			}
			// A length below its own two bytes skips nothing: the library reads on after it.
			if (skip > 0 && std::fseek(file, skip, SEEK_CUR) != 0)
				break;
		}
	}
	return std::fseek(file, 0, SEEK_SET) == 0 ? why : "it could not be read";
}

} // namespace

std::string JpegHeaderRefusal(FILE* file, std::vector<long>* profileNames)
{
	std::string why = SignatureRefusal(file, "JPEG", "\xFF\xD8\xFF", 3);
	return why.empty() ? FrameRefusal(file, profileNames) : why;
}

VD_ImageStatus VD_JpegReader::Read(FILE* file, const char*, VD_BaseImage& image, std::string& why)
{
	VD_LibraryDecode decode;
	decode.format = FIF_JPEG;
	// The accurate transform and smooth chroma, as other readers give them.
	decode.flags = JPEG_ACCURATE;
	why = JpegHeaderRefusal(file, &decode.hidden);
	if (!why.empty())
		return kImageRefused;
	const VD_ImageStatus status = DecodeWithImageLibrary(file, decode, image, why);
	// The JPEG library reads what it can of a damaged or cut file and warns; the picture is
	// shown, partly grey, and the file is told.
	if (status == kImageRead && !VD_ImageDecodeWall::FirstLibraryMessage().empty())
		why = kImageDataReadInPart;
	return status;
}
