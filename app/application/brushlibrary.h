#pragma once

#include <cstdint>
#include <set>
#include <string>

class Kovo;

// The program's brushes: the factory "Brushes" folders, then the user content folder's. Packages
// come first in each place, so that the images a package lists are not brushes of their own.

// Paths already listed during one load, in byte order.
using BrushSeenSet = std::set<std::string>;

// Fills the brush list: factory packages, factory images and folders, then the same of the
// user's folder. Interface thread; render threads may read the list meanwhile.
void LoadBrushLibrary(Kovo& app);
// Makes a brush of the path with the flag and lists it unless it, or the package that lists
// it, was seen.
void RegisterBrush(const char* path, int32_t flag, BrushSeenSet& seen);
// Empties the brush list; a brush still held by a style or a render stays valid for it.
void ClearBrushList();
// Loads the preview image of every listed brush, in list order (the brush-preview thread).
void PreloadBrushPreviews();
