// The files every layer can depend on besides its document: the HSV image and the layer script.
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layertree_p.h"

#include <cstring>

#include "lib_kovo/document/collectmediafile.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

// The name a list of missing files shows: the last component of the path.
VD_String LastComponent(const VD_Path& path)
{
	VD_String name = path.FileName();
	if (name.IsEmpty() && path.FindChar(VD_Path::kSeparator) < 0
	    && path.FindChar(VD_Path::kForeignSeparator) < 0)
		name = path;
	return name;
}

bool IsMissing(const VD_Path& path)
{
	return !path.IsEmpty() && !path.IsFile();
}

std::unique_ptr<VD_Message> TreeNode(const char* nodeType)
{
	auto node = std::make_unique<VD_Message>();
	node->Set("NodeType", nodeType);
	return node;
}

} // namespace

bool KovoLayer::HasMissingFilesCached()
{
	if (fMissingFilesState < 0)
		fMissingFilesState = HasMissingFiles() ? 1 : 0;
	return fMissingFilesState == 1;
}

void KovoLayer::CollectFiles(
    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique)
{
	struct LayerFile {
		VD_Path& path;
		const char* folderKey;
	};
	LayerFile files[] = {{fHsvImagePath, "/Layers/KovoLayer/Images=Images"},
	    {fLayerScriptPath, "/Layers/KovoLayer/Scripts=Scripts"}};
	for (LayerFile& file : files) {
		VD_Path relative;
		if (CollectMediaFile(fDocument, file.path, destination, Localize(file.folderKey),
		        keepPrefixes, makeUnique, relative)
		    == CollectOutcome::kCollected)
			file.path = relative;
	}
	fHsvImageRef.reset();
	fLayerScriptRef.reset();
	ForgetMissingFilesState();
}

void KovoLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto branch = [this](const char* nodeType) {
		std::unique_ptr<VD_Message> node = TreeNode(nodeType);
		node->Set("LayerType", "0");
		node->Set("BranchName", Name());
		return node;
	};
	tree.push_back(branch("LStart"));
	for (const VD_Path* path : {&fHsvImagePath, &fLayerScriptPath}) {
		if (path->IsEmpty())
			continue;
		std::unique_ptr<VD_Message> leaf = TreeNode("Leaf");
		leaf->Set("FilePath", path->Buffer());
		tree.push_back(std::move(leaf));
	}
	tree.push_back(branch("LEnd"));
}

std::unique_ptr<VD_Message> LayerTreeBranch(
    const char* nodeType, int32_t layerType, const char* name)
{
	auto node = std::make_unique<VD_Message>();
	node->Set("NodeType", nodeType);
	node->Set("LayerType", VD_String("%d", static_cast<int>(layerType)).Buffer());
	node->Set("BranchName", name);
	return node;
}

std::unique_ptr<VD_Message> LayerTreeLeaf(const char* path)
{
	auto node = std::make_unique<VD_Message>();
	node->Set("FilePath", path);
	node->Set("NodeType", "Leaf");
	return node;
}

bool KovoLayer::HasMissingFiles()
{
	return IsMissing(fHsvImagePath) || IsMissing(fLayerScriptPath);
}

void KovoLayer::ListMissingFiles(VD_StringList& list)
{
	for (const VD_Path* path : {&fHsvImagePath, &fLayerScriptPath}) {
		if (IsMissing(*path))
			list.Append(LastComponent(*path).Buffer());
	}
}

bool KovoLayer::UsesAnyOfFiles(const VD_StringList& extensions)
{
	if (fHsvImagePath.IsEmpty())
		return false;
	const VD_String extension = fHsvImagePath.Extension();
	for (int32_t i = 0; i < extensions.Count(); i++) {
		if (std::strcmp(extension.Buffer(), extensions.StringAt(i)) == 0)
			return true;
	}
	return false;
}

void KovoLayer::ListReferencedDocuments(VD_StringList& list)
{
	if (fLayerRef.fLayerUUID.IsEmpty() || fLayerRef.fSameDoc)
		return;
	if (list.IndexOf(fLayerRef.fDocPath.Buffer()) < 0)
		list.Append(fLayerRef.fDocPath.Buffer());
}

void KovoLayer::ListFiles(VD_StringList& list)
{
	for (const VD_Path* path : {&fHsvImagePath, &fLayerScriptPath}) {
		if (!path->IsEmpty())
			list.AddUnique(path->Buffer());
	}
}

bool KovoLayer::RefersToFile(const char* text)
{
	if (text == nullptr || text[0] == '\0')
		return false;
	for (const VD_Path* path : {&fHsvImagePath, &fLayerScriptPath}) {
		if (!path->IsEmpty() && std::strstr(path->Buffer(), text) != nullptr)
			return true;
	}
	return false;
}
