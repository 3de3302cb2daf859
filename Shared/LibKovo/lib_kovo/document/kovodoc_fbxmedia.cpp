// The FBX export's private texture folder and image lists for one export.

#include "lib_kovo/document/kovodoc_export_p.h"

#include <cstdlib>
#include <memory>

#include "lib_kovo/layers/exportfiles_p.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr char kSourcesKey[] = "imageSourceList";
constexpr char kDestinationsKey[] = "imageDestinationList";

void DeleteItems(VD_ArrayList* list)
{
	if (list == nullptr)
		return;
	for (int32_t i = 0; i < list->Count(); i++)
		delete list->ItemAt(i);
	delete list;
}

} // namespace

FbxExportMedia::FbxExportMedia(VD_Message& options)
    : fOptions(options)
{
	const VD_Path temp = GetTempFolder();
	VD_Path pattern(temp);
	pattern.Append("fbx_textures_XXXXXX");
	std::string text = pattern.Buffer();
	if (!temp.IsEmpty() && mkdtemp(text.data()) != nullptr) {
		fFolder = text;
		fOptions.Set("FBX_TextureFolder", fFolder.c_str());
	} else {
		NoteExportFailure(fOptions,
		    Localize("/Layers/Export/FolderFailed=Could not create the export folder: "),
		    text.c_str());
	}
	if (!fOptions.HasKey(kSourcesKey) && !fOptions.HasKey(kDestinationsKey)) {
		fSources = new VD_ArrayList();
		fDestinations = new VD_ArrayList();
		fOptions.SetPtr(kSourcesKey, fSources);
		fOptions.SetPtr(kDestinationsKey, fDestinations);
	}
}

FbxExportMedia::~FbxExportMedia()
{
	if (!fFolder.empty()) {
		(void)VD_Path(fFolder.c_str()).DeleteFolder(false);
		fOptions.Remove("FBX_TextureFolder");
	}
	if (fSources != nullptr) {
		fOptions.Remove(kSourcesKey);
		fOptions.Remove(kDestinationsKey);
		DeleteItems(fSources);
		DeleteItems(fDestinations);
	}
}
