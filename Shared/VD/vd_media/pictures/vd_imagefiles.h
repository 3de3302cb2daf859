#pragma once

#include <cstdint>

#include "vd_media/wall/vd_imagedecodewall.h"

class VD_BaseImage;
class VD_String;

// Still-image files, each format read by its reader (a VD_StillReader, one file a format, each
// holding all its checks): PNG, TIFF, BMP, Targa and Photoshop by the program's own decoders,
// JPEG, WebP and OpenEXR checked and then decoded by FreeImage, which writes them all. Paths are
// UTF-8. Status results are VD_ImageStatus (vd_imagestatus.h): a file that cannot be read,
// written or decoded is kImageRefused, a missing one kImageMissing.

// Once at start-up, before any other call below.
void InitImageFiles();

// The FreeImage format code for the path's extension (any letter case); -1 when unknown.
int32_t ImageFormatForPath(const char* path);
// Whether SaveImageFile keeps the alpha channel in files of the path's extension.
bool ImageFormatKeepsAlpha(const char* path);
// Whether SaveImageFile writes files of the path's extension as PNG, which 32-bit images go
// through the PNG writer for.
bool ImageFormatIsPng(const char* path);
// The file-dialog pattern list of the readable kinds, "*.png;*.jpg;...".
VD_String ImageFileFilter();

// The formats offered for saving, 0 <= index < SaveFormatCount().
int32_t SaveFormatCount();
const char* SaveFormatExtension(int32_t index);
const char* SaveFormatName(int32_t index);

// Writes a 32-bit image in the format the extension names.
[[nodiscard]] int32_t SaveImageFile(const char* path, VD_BaseImage* image);
// The most pixels an image file may declare to be decoded: 8192 x 8192, 256 MB at 32 bits, the
// thumbnail handler's limit too. A file declaring more is refused (kImageRefused) before any
// decoding.
constexpr int64_t kMaxImageFilePixels = int64_t(8192) * 8192;

// Decodes a regular file into image, (re)allocated 32 bits deep with straight alpha; Photoshop
// files give their merged image through the program's own reader. Outside libraries decode
// within bounds.
[[nodiscard]] int32_t ReadImageFile(
    const char* path, VD_BaseImage* image, const VD_ImageDecodeBounds& bounds = {});
// The general loader. path may end in "*layer reference*" to name one layer of a Photoshop
// file; layerRef, when given, names the layer instead and is refreshed to follow a layer that
// moved or was renamed. maxSize > 0 scales the image down to fit; bleedTransparent colours
// fully transparent pixels from their visible neighbours; a "name@2x.ext" file beside the file
// becomes the image's high-resolution companion. Outside libraries decode within bounds.
[[nodiscard]] int32_t LoadImageFile(const char* path, VD_BaseImage* image, int32_t maxSize,
    bool bleedTransparent, VD_String* layerRef, bool trim, const VD_ImageDecodeBounds& bounds = {});
// Decodes a JPEG or PNG held in memory (a package's preview) under the same pixel limit, scaled
// down to fit maxSize when maxSize > 0. Nothing touches the disk; kImageRefused for bytes that
// do not decode or declare too many pixels.
[[nodiscard]] int32_t ReadImageData(
    const void* bytes, int64_t length, VD_BaseImage* image, int32_t maxSize);
