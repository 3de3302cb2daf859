#pragma once

// Files the layers write beside a scene export: safe names, folders, saved and scaled pictures,
// and the failures reported on the console and counted in the export's message.

#include <cstdint>
#include <string>

class VD_BaseImage;
class VD_Message;
class VD_Path;
class VD_String;

// The message key counting the files an export could not write.
constexpr char kExportFailuresKey[] = "exportFailures";

// A name that stays one file or folder name wherever it is put: "/", "\" and control bytes
// become "_", and an empty name, "." or ".." becomes "_".
std::string SafeFileComponent(const char* text);
// One console line (what, then the path) and one more failure in the message's count.
void NoteExportFailure(VD_Message& options, const char* what, const char* path);
// Makes the folder (one level) unless it is there; a failure is noted.
bool EnsureExportFolder(VD_Message& options, const VD_Path& folder);
// Saves the image in the format of the path's extension; a failure is noted.
bool SaveExportImage(VD_Message& options, const VD_Path& path, VD_BaseImage& image);
// Saves a smoothly scaled 32-bit copy of width x height; a failure is noted.
bool SaveScaledExportImage(VD_Message& options, const VD_Path& path, VD_BaseImage& image,
    int32_t width, int32_t height);
// The path up to the dot of its extension, the suffix ("_small."), then the extension:
// "a/photo.png" gives "a/photo_small.png"; a name without extension gets the suffix and
// nothing after it.
VD_Path PathWithDotSuffix(const VD_Path& path, const char* suffix);
// How a web page refers to a file in its images folder: folder, "/", name, backslashes as
// slashes, URL-encoded.
VD_String WebImageReference(const char* folder, const char* name);
// The message's pointer value, null when absent.
void* ExportPointerParam(const VD_Message& options, const char* key);
