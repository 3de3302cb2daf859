#pragma once

#include <cstdint>

struct K_EffectContext;
class VD_IoStream;
class VD_JSONDocReader;
class VD_JSONDocWriter;
class VD_Path;

// The stored forms that the image-texture effects share: the picture's path and the fill mode,
// and the bookmark text of the older format, which carries nothing here.
namespace texturefile {

// The first older-text version that stores the bookmark text.
constexpr int32_t kVersionWithBookmark = 38;

// "path"; a document writer also writes the path's file reference under refKey.
void WritePathJSON(VD_JSONDocWriter& writer, const char* refKey, const VD_Path& path);
// The file reference under refKey or else "path"; a missing member leaves path as it is.
void ReadPathJSON(VD_JSONDocReader& reader, const char* refKey, VD_Path& path);

// The quoted path and the fill mode, each followed by a space.
void WritePathAndModeLegacy(VD_IoStream& stream, const VD_Path& path, int32_t fillMode);
// Both are set only when both read.
[[nodiscard]] bool ReadPathAndModeLegacy(VD_IoStream& stream, VD_Path& path, int32_t& fillMode);
// An empty quoted bookmark text and a space.
void WriteBookmarkLegacy(VD_IoStream& stream);
// The bookmark text, skipped; a missing one fails the read only when the context names no file
// base.
[[nodiscard]] bool ReadBookmarkLegacy(VD_IoStream& stream, const K_EffectContext& context);

} // namespace texturefile
