// The 3D layer's file bookkeeping: media collection, the layer tree, missing files and file
// lists. The materials' texture and opacity files are the layer's media; the external model is
// kept inside the document and neither collected nor listed.
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/layers/layertree_p.h"

#include <cstring>

#include "lib_kovo/document/collectmediafile.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_lua/lua/vd_console.h"

namespace {

bool IsMissing(const VD_Path& path)
{
	return !path.IsEmpty() && !path.IsFile();
}

} // namespace

template <typename Visit>
void Mesh3DLayer::_ForEachMaterialFile(Visit&& visit) const
{
	for (int32_t i = 0; i < fMesh->CountMaterials(); i++) {
		K_Material3D* material = fMesh->MaterialAt(i);
		if (!material->GetTexturePath().IsEmpty())
			visit(*material, material->GetTexturePath(), false);
		if (!material->GetOpacityPath().IsEmpty())
			visit(*material, material->GetOpacityPath(), true);
	}
}

void Mesh3DLayer::CollectFiles(
    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique)
{
	KovoLayer::CollectFiles(destination, keepPrefixes, makeUnique);
	for (int32_t i = 0; i < fMesh->CountMaterials(); i++) {
		K_Material3D* material = fMesh->MaterialAt(i);
		for (const bool opacity : {false, true}) {
			const VD_Path source(opacity ? material->GetOpacityPath() : material->GetTexturePath());
			if (source.IsEmpty())
				continue;
			const bool movie = std::strcmp(source.MimeMajorType().Buffer(), "video") == 0;
			const char* folderName = movie ? Localize("/Layers/Mesh3DLayer/Movies=Movies")
			                               : Localize("/Layers/Mesh3DLayer/Images=Images");
			VD_Path relative;
			if (CollectMediaFile(fDocument, source, destination, folderName, keepPrefixes,
			        makeUnique, relative)
			    != CollectOutcome::kCollected)
				continue;
			if (opacity)
				material->SetOpacityPath(relative.Buffer());
			else
				material->SetTexturePath(relative.Buffer());
		}
		material->DropFileRefs();
	}
	ForgetMissingFilesState();
}

void Mesh3DLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto leaf = [&](const VD_Path& path) { tree.push_back(LayerTreeLeaf(path.Buffer())); };
	tree.push_back(LayerTreeBranch("LStart", LT_3D, Name()));
	KovoLayer::AddToLayerTree(tree);
	if (!fExternalModel.IsEmpty())
		leaf(fExternalModel);
	_ForEachMaterialFile([&](K_Material3D&, const VD_Path& path, bool) { leaf(path); });
	tree.push_back(LayerTreeBranch("LEnd", LT_3D, Name()));
}

bool Mesh3DLayer::HasMissingFiles()
{
	if (KovoLayer::HasMissingFiles())
		return true;
	bool missing = false;
	_ForEachMaterialFile([&](K_Material3D&, const VD_Path& path, bool) {
		missing = missing || IsMissing(path);
	});
	return missing;
}

void Mesh3DLayer::ListMissingFiles(VD_StringList& list)
{
	KovoLayer::ListMissingFiles(list);
	_ForEachMaterialFile([&](K_Material3D&, const VD_Path& path, bool) {
		if (IsMissing(path)) {
			const VD_String name = path.FileName();
			list.Append(name.IsEmpty() ? path.Buffer() : name.Buffer());
		}
	});
}

void Mesh3DLayer::ListFiles(VD_StringList& list)
{
	KovoLayer::ListFiles(list);
	_ForEachMaterialFile([&](K_Material3D&, const VD_Path& path, bool) {
		if (list.IndexOf(path.Buffer()) < 0)
			list.Append(path.Buffer());
	});
	list.Sort();
}

bool Mesh3DLayer::RefersToFile(const char* text)
{
	if (KovoLayer::RefersToFile(text))
		return true;
	if (text == nullptr || text[0] == '\0')
		return false;
	if (!fExternalModel.IsEmpty() && std::strstr(fExternalModel.Buffer(), text) != nullptr)
		return true;
	for (int32_t i = 0; i < fMesh->CountMaterials(); i++) {
		if (fMesh->MaterialAt(i)->RefersToFile(text))
			return true;
	}
	return false;
}
