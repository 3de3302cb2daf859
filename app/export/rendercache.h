#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_path.h"

class KovoDoc;
class VD_BaseImage;

// The render cache: the folder "Render Cache" in the custom content folder, where finished
// render-window frames and the main layer's preview movies are kept, trimmed to the newest
// MaxRenderCacheFiles of the files the cache itself wrote.

// The folder, created when missing; empty without a custom content folder.
VD_Path RenderCacheFolder();
// Deletes the oldest of the cache's own files beyond the preference's count (a negative count
// reads as 0). Only regular files whose names the cache writes are counted and deleted: folders,
// links and any other file stay.
void PurgeRenderCache();
// The same on a folder with a count of its own.
void PurgeRenderCacheFolder(const VD_Path& folder, int32_t keep);
// Whether a file name is one the cache writes: "<name> - Frame <n> - Render <k>.png", or a
// preview movie "<name> Preview[ <n>][ - Render <k>].mp4".
bool IsRenderCacheFileName(const char* name);
// The first free "<base> - Frame <frame> - Render <k>.png" in the folder, k from 1.
VD_Path NextRenderCachePath(const VD_Path& folder, const char* baseName, int32_t frame);
// The base name of a document's cache files: its file name without folder and extension, or
// "Untitled" for a document never saved.
VD_String RenderCacheBaseName(const KovoDoc& document);
// Writes the frame laid over the document's background into the cache and purges it. The path
// written (empty when the cache is off: no content folder, or a count of 0 or less).
VD_Path SaveFrameToRenderCache(const KovoDoc& document, VD_BaseImage& frame);
// Registers the folder and the purge with the main layer's preview movies.
void RegisterRenderCacheHooks();
