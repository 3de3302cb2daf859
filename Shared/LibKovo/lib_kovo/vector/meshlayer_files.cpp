// The files a vector layer uses (its fill and line textures and its shapes' effects and brushes)
// and its part of following a referenced layer.
#include "lib_kovo/vector/meshlayer.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/collectmediafile.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/referencesource.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

// The channel-list entries of the mesh's own channels, from point motion to the shape order.
constexpr int32_t kFirstMeshChannelID = 10030;
constexpr int32_t kLastMeshChannelID = 10052;

// Every effect of the shapes' inline styles: fill, second fill and line, shape by shape.
void ForEachEffect(const K_Mesh& mesh, const std::function<void(K_ShapeStyle&)>& visit)
{
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		const K_Style& style = mesh.Shape(i)->fMyStyle;
		for (K_ShapeStyle* effect : {style.FillEffect(), style.FillEffect2(), style.LineEffect()}) {
			if (effect != nullptr)
				visit(*effect);
		}
	}
}

// The brush a style names, looked up and cached on first need; its name goes on the list once.
void ListStyleBrush(K_Style& style, VD_StringList& list)
{
	if (!style.fBrushName.IsEmpty() && style.BrushTipImage() == nullptr)
		style.LoadBrush(false);
	if (const Brush* brush = style.CachedBrush())
		list.AddUnique(brush->Name());
}

bool SameMeshShape(const K_Mesh& mine, const K_Mesh& theirs)
{
	return mine.CountPoints() == theirs.CountPoints() && mine.CountCurves() == theirs.CountCurves()
	    && mine.CountShapes() == theirs.CountShapes() && mine.fNextShapeID == theirs.fNextShapeID;
}

} // namespace

void MeshLayer::_CollectTexture(
    VD_Path& path, const char* destination, const VD_StringList* keepPrefixes, bool makeUnique)
{
	VD_Path relative;
	if (CollectMediaFile(fDocument, path, destination, Localize("/Layers/MeshLayer/Images=Images"),
	        keepPrefixes, makeUnique, relative)
	    == CollectOutcome::kCollected)
		path = relative;
}

void MeshLayer::CollectFiles(
    const char* destination, const VD_StringList* keepPrefixes, bool makeUnique)
{
	KovoLayer::CollectFiles(destination, keepPrefixes, makeUnique);
	ForEachEffect(*fMesh, [&](K_ShapeStyle& effect) {
		effect.CollectFiles(fDocument, destination, keepPrefixes, true);
	});
	_CollectTexture(fFillTexturePath, destination, keepPrefixes, makeUnique);
	_CollectTexture(fLineTexturePath, destination, keepPrefixes, makeUnique);
	fFillTextureRef.reset();
	fLineTextureRef.reset();
}

void MeshLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto node = std::make_unique<VD_Message>();
	node->Set("NodeType", "LStart");
	node->Set("LayerType", "1");
	node->Set("BranchName", Name());
	tree.push_back(std::move(node));
	KovoLayer::AddToLayerTree(tree);
	ForEachEffect(*fMesh, [&](K_ShapeStyle& effect) { effect.AddFileNodes(fDocument, tree); });
	// The textures' access references are never held on this platform, so no leaf carries one.
	for (const VD_Path* path : {&fFillTexturePath, &fLineTexturePath}) {
		if (path->IsEmpty())
			continue;
		auto leaf = std::make_unique<VD_Message>();
		leaf->Set("FilePath", path->Buffer());
		leaf->Set("NodeType", "Leaf");
		tree.push_back(std::move(leaf));
	}
	auto end = std::make_unique<VD_Message>();
	end->Set("NodeType", "LEnd");
	end->Set("LayerType", "1");
	tree.push_back(std::move(end));
}

bool MeshLayer::HasMissingFiles()
{
	bool missing = false;
	ForEachEffect(
	    *fMesh, [&missing](K_ShapeStyle& effect) { missing = missing || effect.HasMissingFile(); });
	if (missing)
		return true;
	// The textures draw as nothing when missing and are not reported.
	for (const VD_Path* path : {&fHsvImagePath, &fLayerScriptPath}) {
		if (!path->IsEmpty() && !path->IsFile())
			return true;
	}
	return false;
}

void MeshLayer::ListBrushNames(VD_StringList& list) const
{
	for (int32_t i = 0; i < fMesh->CountShapes(); i++) {
		K_Shape* shape = fMesh->Shape(i);
		ListStyleBrush(shape->fMyStyle, list);
		for (K_Style* style : {shape->fInheritedStyle, shape->fInheritedStyle2}) {
			if (style != nullptr)
				ListStyleBrush(*style, list);
		}
	}
}

void MeshLayer::ListFiles(VD_StringList& list)
{
	for (const VD_Path* path : {&fHsvImagePath, &fLayerScriptPath}) {
		if (!path->IsEmpty())
			list.AddUnique(path->Buffer());
	}
	ForEachEffect(*fMesh, [&list](K_ShapeStyle& effect) { effect.ListFiles(list); });
	bool added = false;
	for (const VD_Path* path : {&fFillTexturePath, &fLineTexturePath}) {
		if (path->IsEmpty())
			continue;
		added = true;
		if (list.IndexOf(path->Buffer()) < 0)
			list.Append(path->Buffer());
	}
	if (added)
		list.Sort();
}

void MeshLayer::FileChanged(const char* path)
{
	ForEachEffect(*fMesh, [path](K_ShapeStyle& effect) { effect.FileChanged(path); });
}

bool MeshLayer::RefersToFile(const char* path)
{
	if (KovoLayer::RefersToFile(path))
		return true;
	if (path == nullptr || path[0] == '\0')
		return false;
	for (const VD_Path* texture : {&fFillTexturePath, &fLineTexturePath}) {
		if (!texture->IsEmpty() && texture->Equals(path))
			return true;
	}
	bool refers = false;
	ForEachEffect(*fMesh,
	    [&refers, path](K_ShapeStyle& effect) { refers = refers || effect.RefersToFile(path); });
	return refers;
}

bool MeshLayer::UpdateReferencedLayer(const KovoLayerRefSyncOptions* options)
{
	bool result = KovoLayer::UpdateReferencedLayer(options);
	if (result)
		fAnimatedChannelsCache = -1;
	if (options == nullptr || !IsReferencedLayer() || !options->fReplaceMismatchedVectors)
		return result;

	KovoLayer* source = nullptr;
	// A source document read for this update only; declared first so that it outlives every use
	// of the source layer.
	std::unique_ptr<KovoDoc> loaded;
	if (fLayerRef.fSameDoc) {
		if (fDocument == nullptr)
			return result;
		if (fLayerRef.layer == nullptr || !fDocument->IsLayerValid(fLayerRef.layer)) {
			fLayerRef.layer = fDocument->LayerByUUIDDeep(fLayerRef.fLayerUUID.Buffer());
			fLayerRef.modificationDate = 0;
		}
		source = fLayerRef.layer;
		if (source != nullptr && IsDescendantOf(source))
			return false;
	} else {
		FILE* file = OpenRegularFileForReading(fLayerRef.fDocPath.Buffer());
		if (file == nullptr)
			return result;
		std::fclose(file);
		KovoDoc* sourceDoc = ReferenceSourceDocument(fLayerRef.fDocPath.Buffer(), loaded);
		if (sourceDoc == nullptr)
			return false;
		source = sourceDoc->LayerByUUIDDeep(fLayerRef.fLayerUUID.Buffer());
	}
	if (source == nullptr || source == this)
		return result;

	if (source->LayerType() == LT_VECTOR) {
		const K_Mesh& theirs = *static_cast<MeshLayer*>(source)->Mesh();
		if (!SameMeshShape(*fMesh, theirs)) {
			fMesh->Clear();
			fMesh->CopyFrom(theirs);
			// The new mesh's channels follow the source from now on.
			const int32_t count = CountChannels();
			for (int32_t index = 0; index < count; index++) {
				KovoLayerChannel record;
				record.skipTexts = true;
				GetChannelInfo(index, record, false);
				if (record.selectionBased || record.channelID < kFirstMeshChannelID
				    || record.channelID > kLastMeshChannelID)
					continue;
				for (int32_t sub = 0; sub < record.subChannelCount; sub++) {
					if (AnimChannel* channel = Channel(index, sub, fDocument, false))
						channel->SetLayerChannelFlag(true);
				}
			}
		}
	}
	if (fDocument != nullptr)
		SetCurFrame(fDocument->CurFrame(), false, false);
	return result;
}
