// Groups that reference another group: bringing the whole subtree up to date, and keeping the
// references and uuids inside a copied subtree consistent.
#include "lib_kovo/group/grouplayer.h"

#include <cstdio>
#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/referencesource.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_statics.h"

namespace {

GroupLayer* AsGroup(KovoLayer* layer)
{
	return layer != nullptr && layer->IsGroupType() ? static_cast<GroupLayer*>(layer) : nullptr;
}

bool ReferencesUUID(const KovoLayer& layer, const char* uuid)
{
	KovoLayerRef ref;
	layer.GetLayerRefInfo(ref);
	return !ref.fLayerUUID.IsEmpty() && ref.fLayerUUID.Equals(uuid);
}

// Whether some child of the group already stands for the source's child c.
bool HasChildFor(const GroupLayer& group, const KovoLayer& c)
{
	KovoLayerRef cRef;
	c.GetLayerRefInfo(cRef);
	for (int32_t i = 0; i < group.CountLayers(); i++) {
		const KovoLayer* child = group.Layer(i);
		if (ReferencesUUID(*child, c.UUID())
		    || (!cRef.fLayerUUID.IsEmpty() && ReferencesUUID(*child, cRef.fLayerUUID.Buffer())))
			return true;
	}
	return false;
}

// External references keep no link: it would point into a document that is about to go.
void DropLinks(KovoLayer& layer)
{
	KovoLayerRef ref;
	layer.GetLayerRefInfo(ref);
	ref.layer = nullptr;
	layer.SetLayerRefInfo(ref);
	if (GroupLayer* group = AsGroup(&layer)) {
		for (int32_t i = 0; i < group->CountLayers(); i++)
			DropLinks(*group->Layer(i));
	}
}

} // namespace

KovoLayer* GroupLayer::_ReferencedLayerInDocument() const
{
	if (fDocument == nullptr)
		return nullptr;
	if (fLayerRef.layer != nullptr && fDocument->IsLayerValid(fLayerRef.layer))
		return fLayerRef.layer;
	return fDocument->LayerByUUIDDeep(fLayerRef.fLayerUUID.Buffer());
}

bool GroupLayer::IsReferenceOutdated() const
{
	if (!IsReferencedLayer())
		return false;
	if (!fLayerRef.fSameDoc) {
		if (fLayerRef.fDocPath.IsEmpty())
			return false;
		return KovoLayer::IsReferenceOutdated();
	}
	KovoLayer* source = _ReferencedLayerInDocument();
	if (source == nullptr || !source->IsGroupType() || source == this)
		return false;
	return static_cast<const GroupLayer*>(source)->CountLayers() != CountLayers();
}

bool GroupLayer::UpdateReferencedLayer(const KovoLayerRefSyncOptions* options)
{
	const bool result = KovoLayer::UpdateReferencedLayer(options);
	if ((options == nullptr && !result) || !IsReferencedLayer())
		return result;

	KovoLayer* source = nullptr;
	KovoDoc* sourceDoc = nullptr;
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
		if (source == nullptr || source == this)
			return result;
		// A group cannot take in its own ancestor.
		if (IsDescendantOf(source))
			return false;
		sourceDoc = fDocument;
	} else {
		if (fLayerRef.fDocPath.IsEmpty())
			return result;
		FILE* file = OpenRegularFileForReading(fLayerRef.fDocPath.Buffer());
		if (file == nullptr)
			return result;
		std::fclose(file);
		sourceDoc = ReferenceSourceDocument(fLayerRef.fDocPath.Buffer(), loaded);
		if (sourceDoc == nullptr)
			return false;
		source = sourceDoc->LayerByUUIDDeep(fLayerRef.fLayerUUID.Buffer());
		if (source == nullptr)
			return result;
	}

	GroupLayer* sourceGroup = AsGroup(source);
	if (options != nullptr) {
		{
			// The layer order still names the source's children here; it is translated as a
			// whole afterwards, so adding and removing children leaves it alone meanwhile.
			const FlagScope keepOrder(fLoading);
			if (options->fAddNewLayers && sourceGroup != nullptr)
				_AdoptNewChildren(*sourceGroup, sourceDoc == fDocument);
			if (options->fRemoveMissingLayers)
				_RemoveChildrenWithoutSource(*sourceDoc);
		}
		for (int32_t i = 0; i < CountLayers(); i++)
			(void)fLayers[i]->UpdateReferencedLayer(options);
	}

	if (sourceGroup != nullptr) {
		fGroupMask = sourceGroup->fGroupMask;
		fDepthSorted = sourceGroup->fDepthSorted;
		fDistanceSorted = sourceGroup->fDistanceSorted;
		fLayerOrdering = sourceGroup->fLayerOrdering;
		fGravity = sourceGroup->fGravity;
		fUsingBakedPhysics = sourceGroup->fUsingBakedPhysics;
		// The copied order names the source's children; each becomes the local child that
		// stands for it.
		_LocalizeLayerOrder();
	}
	if (fDocument != nullptr)
		SetCurFrame(fDocument->CurFrame(), false, false);
	return result;
}

void GroupLayer::_AdoptNewChildren(GroupLayer& source, bool sameDocument)
{
	for (int32_t l = 0; l < source.CountLayers(); l++) {
		KovoLayer* c = source.Layer(l);
		if (c == this || IsDescendantOf(c) || HasChildFor(*this, *c))
			continue;
		std::unique_ptr<KovoLayer> copy = c->Duplicate();
		KovoLayerRef ref;
		if (sameDocument) {
			if (LayerType() == LT_SWITCH && static_cast<SwitchLayer*>(this)->IsFBFLayer()
			    && copy->LayerType() == LT_VECTOR)
				static_cast<MeshLayer*>(copy.get())->Mesh()->Clear();
			ref.fSameDoc = true;
			ref.fLayerUUID.Set(c->UUID());
			ref.layer = c;
			copy->SetLayerRef(ref);
			copy->Touch();
			copy->GetLayerRefInfo(ref);
			ref.modificationDate = copy->ModificationStamp();
			copy->SetLayerRefInfo(ref);
		} else {
			ref.fSameDoc = false;
			ref.fDocPath = fLayerRef.fDocPath;
			ref.fLayerUUID.Set(c->UUID());
			copy->SetLayerRef(ref);
		}
		if (c->IsGroupType() && copy->IsGroupType()) {
			SetChildLayerRefs(
			    c, copy.get(), sameDocument, sameDocument ? "" : fLayerRef.fDocPath.Buffer());
		}
		if (!sameDocument)
			DropLinks(*copy);
		if (l < CountLayers())
			InsertLayer(std::move(copy), fLayers[l].get(), false, true);
		else
			(void)AddLayer(std::move(copy), true);
	}
}

void GroupLayer::_RemoveChildrenWithoutSource(const KovoDoc& sourceDoc)
{
	for (int32_t i = CountLayers() - 1; i >= 0; i--) {
		KovoLayer* child = fLayers[i].get();
		KovoLayerRef ref;
		child->GetLayerRefInfo(ref);
		if (!ref.fLayerUUID.IsEmpty()
		    && sourceDoc.LayerByUUIDDeep(ref.fLayerUUID.Buffer()) == nullptr)
			(void)RemoveLayer(child, true);
	}
}

KovoLayer* GroupLayer::ChildReferencingUUID(const char* uuid) const
{
	if (uuid == nullptr)
		return nullptr;
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (ReferencesUUID(*child, uuid))
			return child.get();
	}
	return nullptr;
}

void GroupLayer::StoreLayerRefUUIDs()
{
	for (int32_t i = CountLayers() - 1; i >= 0; i--) {
		KovoLayer* child = fLayers[i].get();
		KovoLayerRef ref;
		child->GetLayerRefInfo(ref);
		if (ref.fSameDoc && !ref.fLayerUUID.IsEmpty() && ref.layer != nullptr) {
			ref.fLayerUUID.Set(ref.layer->UUID());
			child->SetLayerRefInfo(ref);
		}
		if (GroupLayer* group = AsGroup(child))
			group->StoreLayerRefUUIDs();
	}
}

void GroupLayer::RelinkLayerRefs(GroupLayer* root)
{
	for (int32_t i = CountLayers() - 1; i >= 0; i--) {
		KovoLayer* child = fLayers[i].get();
		KovoLayerRef ref;
		child->GetLayerRefInfo(ref);
		if (ref.fSameDoc && !ref.fLayerUUID.IsEmpty()) {
			ref.layer
			    = root != nullptr ? root->FindLayerByUUID(ref.fLayerUUID.Buffer(), true) : nullptr;
			child->SetLayerRefInfo(ref);
		}
		if (GroupLayer* group = AsGroup(child))
			group->RelinkLayerRefs(root);
	}
}

void GroupLayer::RenewUUIDs()
{
	VD_Message renewed;
	for (int32_t i = CountLayers() - 1; i >= 0; i--) {
		KovoLayer* child = fLayers[i].get();
		const VD_String fresh = NewUuidText();
		if (child->UUID()[0] != '\0')
			renewed.Set(child->UUID(), fresh.Buffer());
		child->SetUUID(fresh.Buffer());
		if (GroupLayer* group = AsGroup(child))
			group->RenewUUIDs();
	}
	for (int32_t i = CountLayers() - 1; i >= 0; i--) {
		KovoLayer* child = fLayers[i].get();
		KovoLayerRef ref;
		child->GetLayerRefInfo(ref);
		if (ref.fSameDoc && !ref.fLayerUUID.IsEmpty() && ref.layer != nullptr) {
			ref.fLayerUUID.Set(ref.layer->UUID());
			child->SetLayerRefInfo(ref);
		}
	}
	_RenewLayerOrder(renewed);
}
