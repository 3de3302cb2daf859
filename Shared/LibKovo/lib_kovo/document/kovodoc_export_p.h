#pragma once

#include <string>

class VD_String;

// Shared by the document's export and report files.

// The camera's field of view in degrees: 60 divided by the zoom, kept within 0.25 to 160.
float SceneFieldOfViewDegrees(float zoom);
// The application's version text (the library's own without an application object).
const char* ProgramVersionText();
// The application's name ("Kovo" without an application object).
const char* ProgramName();
// The program's build date as eight digits: year, month, day.
VD_String ProgramBuildDate();

class VD_ArrayList;
class VD_Message;

// The FBX export's texture files for one export: a private folder (made with mkdtemp inside the
// run's temporary folder) named to the layers as "FBX_TextureFolder", and the image lists
// "imageSourceList" and "imageDestinationList" when the caller gave none. Its end deletes that
// folder and nothing else, deletes the lists' items it owns and removes the keys it set.
class FbxExportMedia {
public:
	explicit FbxExportMedia(VD_Message& options);
	~FbxExportMedia();
	FbxExportMedia(const FbxExportMedia&) = delete;
	FbxExportMedia& operator=(const FbxExportMedia&) = delete;

	// The private folder's path; empty when none could be made.
	const char* Folder() const { return fFolder.c_str(); }

private:
	VD_Message& fOptions;
	std::string fFolder;
	VD_ArrayList* fSources = nullptr;
	VD_ArrayList* fDestinations = nullptr;
};
