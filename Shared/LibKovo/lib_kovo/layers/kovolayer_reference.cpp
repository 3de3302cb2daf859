// Referenced layers: layers that stand in for a layer of this or another document.
#include "lib_kovo/layers/kovolayer.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/channels/animchannel.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/layers/referencesource.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/note/notelayer.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

constexpr int32_t kAllChannelsID = 10026;
constexpr int32_t kFirstDocEntryID = 10130;
constexpr int32_t kLastDocEntryID = 10134;
constexpr const char* kBadReference = "* bad ref *";

// The entries a reference takes over: not the selection-based ones, not All Channels and not
// the document's own entries. record is filled for the entry.
bool IsReferencedEntry(KovoLayer& layer, int32_t index, KovoLayerChannel& record)
{
	record.skipTexts = true;
	record.skipSubChannelTotal = true;
	layer.GetChannelInfo(index, record, false);
	const int32_t id = record.channelID;
	if (record.selectionBased || id == kAllChannelsID
	    || (id >= kFirstDocEntryID && id <= kLastDocEntryID)) {
		return false;
	}
	record.skipSubChannelTotal = false;
	layer.GetChannelInfo(index, record, false);
	return true;
}

GroupLayer* AsGroup(KovoLayer* layer)
{
	return layer != nullptr && layer->IsGroupType() ? dynamic_cast<GroupLayer*>(layer) : nullptr;
}

void ForEachChild(KovoLayer& layer, const std::function<void(KovoLayer&)>& visit)
{
	GroupLayer* group = AsGroup(&layer);
	if (group == nullptr)
		return;
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		if (KovoLayer* child = group->Layer(i))
			visit(*child);
	}
}

// A split vector channel's axis; null for other channels or when not split.
AnimVal* AxisChannel(const AnimChannel& channel, int32_t axis)
{
	if (const auto* vector3 = dynamic_cast<const AnimVec3*>(&channel)) {
		return vector3->AreDimensionsSplit() && axis < 3 ? vector3->DimensionChannel(axis)
		                                                 : nullptr;
	}
	if (const auto* vector2 = dynamic_cast<const AnimVec2*>(&channel)) {
		return vector2->AreDimensionsSplit() && axis < 2 ? vector2->DimensionChannel(axis)
		                                                 : nullptr;
	}
	return nullptr;
}

// Takes over the source channel f into e: wholly when e follows its source, else only its
// actions. Actions only e has and e's state survive.
void TakeOverChannel(AnimChannel& e, const AnimChannel& f)
{
	const bool follows = e.LayerChannelFlag();
	const std::string active = e.CurrentAction();
	const int32_t frame = e.GetCurFrame();

	std::vector<std::unique_ptr<AnimChannel>> kept;
	for (int32_t i = 0; i < e.CountActions(); i++) {
		const AnimChannel* action = e.Action(i);
		if (action == nullptr || f.ActionIndex(action->Name()) >= 0)
			continue;
		std::unique_ptr<AnimChannel> copy = action->NewOfSameKind();
		copy->CopyThroughJSON(*action, true, false);
		copy->SetName(action->Name());
		kept.push_back(std::move(copy));
	}

	e.ActivateAction(nullptr);
	e.CopyThroughJSON(f, true, !follows);

	if (!follows) {
		// Axes of a split vector can follow the source on their own.
		for (int32_t axis = 0; axis < 3; axis++) {
			AnimVal* mine = AxisChannel(e, axis);
			const AnimVal* theirs = AxisChannel(f, axis);
			if (mine == nullptr || theirs == nullptr || !mine->LayerChannelFlag())
				continue;
			mine->CopyThroughJSON(*theirs, true, false);
			mine->SetLayerChannelFlag(true);
		}
	}

	for (const std::unique_ptr<AnimChannel>& action : kept) {
		e.ActivateAction(action->Name());
		if (AnimChannel* slot = e.ActionByName(action->Name()))
			slot->CopyThroughJSON(*action, true, false);
		e.ActivateAction(nullptr);
	}
	e.ActivateAction(active.empty() ? nullptr : active.c_str());
	e.SetCurFrame(frame, false);
	if (follows)
		e.SetLayerChannelFlag(true);
}

} // namespace

bool KovoLayer::IsReferenceOutdated() const
{
	if (fLayerRef.fLayerUUID.IsEmpty() || fLayerRef.fSameDoc || fLayerRef.fDocPath.IsEmpty())
		return false;
	const VD_Path path(fLayerRef.fDocPath.Buffer());
	if (path.IsFile() && int64_t(fLayerRef.modificationDate) >= int64_t(path.ModificationTime())) {
		return false;
	}
	return true;
}

bool KovoLayer::UpdateReferencedLayer(const KovoLayerRefSyncOptions* options)
{
	if (!IsReferencedLayer())
		return false;

	KovoLayer* source = nullptr;
	// A source document read for this update only; declared first so that it outlives every
	// use of the source layer.
	std::unique_ptr<KovoDoc> loadedSource;
	const bool external = !fLayerRef.fSameDoc;
	if (external) {
		if (fLayerRef.fDocPath.IsEmpty() || options == nullptr)
			return false;
		const VD_Path path(fLayerRef.fDocPath.Buffer());
		const int64_t fileTime = path.IsFile() ? int64_t(path.ModificationTime()) : 0;
		if (fileTime <= int64_t(fLayerRef.modificationDate))
			return false;
		// A FIFO or a device named by the document would block the read.
		struct stat fileInfo {};
		if (::stat(fLayerRef.fDocPath.Buffer(), &fileInfo) != 0 || !S_ISREG(fileInfo.st_mode))
			return false;
		FILE* file = std::fopen(fLayerRef.fDocPath.Buffer(), "rb");
		if (file == nullptr)
			return false;
		std::fclose(file);

		// An open document of that file, or the one the layers panel holds for several
		// layers; otherwise the file is read here and dropped when the update ends.
		KovoDoc* sourceDoc = ReferenceSourceDocument(fLayerRef.fDocPath.Buffer(), loadedSource);
		if (sourceDoc == nullptr)
			return false;
		source = sourceDoc->LayerByUUID(fLayerRef.fLayerUUID.Buffer());
		if (source == nullptr) {
			fLayerRef.fDocPath.Set(kBadReference);
			return false;
		}
		if (fDocument != nullptr) {
			for (int32_t i = sourceDoc->CountStyles() - 1; i >= 0; i--) {
				const K_Style* style = sourceDoc->StyleByID(i);
				if (style == nullptr)
					continue;
				if (K_Style* mine = fDocument->Style(style->fName.Buffer())) {
					const VD_String name = mine->fName;
					const VD_String uuid = mine->fUUID;
					mine->Assign(*style);
					mine->fName = name;
					mine->fUUID = uuid;
				} else {
					fDocument->AddStyle(std::make_unique<K_Style>(*style));
				}
			}
		}
		fLayerRef.modificationDate = static_cast<int32_t>(fileTime);
	} else {
		if (fLayerRef.layer == nullptr || fDocument == nullptr
		    || !fDocument->IsLayerValid(fLayerRef.layer)) {
			fLayerRef.layer = fDocument != nullptr
			    ? fDocument->LayerByUUID(fLayerRef.fLayerUUID.Buffer())
			    : nullptr;
			fLayerRef.modificationDate = 0;
		}
		source = fLayerRef.layer;
		if (source == nullptr || source == this
		    || fLayerRef.modificationDate >= source->ModificationStamp()) {
			return false;
		}
		// The process clock now, without marking this layer as changed.
		const int32_t ownStamp = fModificationStamp;
		Touch();
		fLayerRef.modificationDate = fModificationStamp;
		fModificationStamp = ownStamp;
		if (IsDescendantOf(source))
			return false;
	}

	bool updated = false;
	SetOrigin(source->Origin());
	if (external) {
		fName = source->fName;
		fParentBone = source->fParentBone;
		if (LayerType() == LT_NOTE && source->LayerType() == LT_NOTE) {
			std::string text = static_cast<NoteLayer*>(source)->NoteText();
			std::erase(text, '"');
			static_cast<NoteLayer*>(this)->SetNoteText(text.c_str());
		}
	}

	K_Mesh* mesh = nullptr;
	K_Mesh* sourceMesh = nullptr;
	if (LayerType() == LT_VECTOR && source->LayerType() == LT_VECTOR) {
		mesh = static_cast<MeshLayer*>(this)->Mesh();
		sourceMesh = static_cast<MeshLayer*>(source)->Mesh();
	}
	int32_t orderFrame = 0;
	int32_t sourceOrderFrame = 0;
	if (mesh != nullptr && sourceMesh != nullptr) {
		AnimString& order = *mesh->fShapeOrder;
		AnimString& sourceOrder = *sourceMesh->fShapeOrder;
		orderFrame = order.GetCurFrame();
		sourceOrderFrame = sourceOrder.GetCurFrame();
		mesh->SetAnimatedShapeOrder(sourceMesh->fAnimatedShapeOrder);
		const bool follows = order.LayerChannelFlag();
		order.CopyThroughJSON(sourceOrder, true, !follows);
		order.SetValue(0, sourceOrder.GetValue(0));
		if (follows)
			order.SetLayerChannelFlag(true);
		order.SetCurFrame(0, false);
		sourceOrder.SetCurFrame(0, false);
		mesh->ApplyShapeOrder();
		sourceMesh->ApplyShapeOrder();
		updated = true;
	}

	const int32_t count = CountChannels();
	for (int32_t index = 0; index < count; index++) {
		KovoLayerChannel mine;
		if (!IsReferencedEntry(*this, index, mine))
			continue;
		KovoLayerChannel theirs;
		theirs.skipTexts = true;
		source->GetChannelInfo(index, theirs, false);
		if (theirs.channelID != mine.channelID || theirs.subChannelCount != mine.subChannelCount)
			continue;
		for (int32_t sub = 0; sub < mine.subChannelCount; sub++) {
			AnimChannel* e = Channel(index, sub, fDocument, false);
			AnimChannel* f = source->Channel(index, sub, source->Document(), false);
			if (e == nullptr || f == nullptr || e == f || e->ChannelType() != f->ChannelType())
				continue;
			TakeOverChannel(*e, *f);
			updated = true;
		}
	}

	for (int32_t i = 0; i < source->CountActions(); i++) {
		const char* name = source->ActionName(i);
		if (name != nullptr && !HasAction(name))
			fActions.emplace_back(name);
	}
	_DropActionDurations();

	if (mesh != nullptr && sourceMesh != nullptr) {
		mesh->fShapeOrder->SetCurFrame(orderFrame, false);
		mesh->ApplyShapeOrder();
		if (!external) {
			sourceMesh->fShapeOrder->SetCurFrame(sourceOrderFrame, false);
			sourceMesh->ApplyShapeOrder();
		}
		if (external && mesh->CountPoints() == sourceMesh->CountPoints()) {
			for (int32_t i = 0; i < mesh->CountPoints(); i++)
				mesh->Point(i)->fParent = sourceMesh->Point(i)->fParent;
		}
		if (mesh->CountShapes() == sourceMesh->CountShapes()) {
			for (int32_t i = 0; i < mesh->CountShapes(); i++) {
				K_Shape* shape = mesh->Shape(i);
				const K_Shape* sourceShape = sourceMesh->Shape(i);
				if (shape->ShapeID() != sourceShape->ShapeID())
					continue;
				shape->fInheritedStyleName = sourceShape->fInheritedStyleName;
				shape->fInheritedStyleName2 = sourceShape->fInheritedStyleName2;
				auto resolve = [this](const VD_String& name) -> K_Style* {
					if (fDocument == nullptr || name.IsEmpty())
						return nullptr;
					return fDocument->Style(name.Buffer());
				};
				shape->fInheritedStyle = resolve(shape->fInheritedStyleName);
				shape->fInheritedStyle2 = resolve(shape->fInheritedStyleName2);
			}
		}
	}

	if (fDocument != nullptr)
		SetCurFrame(fDocument->CurFrame(), false, false);
	return updated;
}

void KovoLayer::ResyncAllChannels()
{
	if (!IsReferencedLayer())
		return;
	MarkChannelsFromReference(fDocument);
}

void KovoLayer::BreakLayerReference()
{
	fLayerRef.fSameDoc = false;
	fLayerRef.fDocPath.Set("");
	fLayerRef.fLayerUUID.Set("");
	fLayerRef.layer = nullptr;
	ForEachChild(*this, [](KovoLayer& child) { child.BreakLayerReference(); });
}

std::unique_ptr<KovoLayer> KovoLayer::Duplicate()
{
	std::unique_ptr<KovoLayer> copy = Clone();
	copy->SetDocument(fDocument);
	copy->ResolveLinksFrom(copy.get());
	copy->SetUUID(NewUuidText().Buffer());
	if (GroupLayer* group = AsGroup(copy.get())) {
		// References inside the copied subtree still carry the originals' uuids: they are
		// pointed at the copies first, and record the copies' new uuids afterwards.
		group->RelinkLayerRefs(group);
		group->RenewUUIDs();
		group->StoreLayerRefUUIDs();
	}
	return copy;
}

std::unique_ptr<KovoLayer> KovoLayer::DuplicateAsReference()
{
	std::unique_ptr<KovoLayer> copy = Duplicate();
	if (copy->IsReferencedLayer())
		return copy;
	KovoLayerRef ref;
	ref.fSameDoc = true;
	ref.fLayerUUID.Set(UUID());
	ref.layer = this;
	copy->SetLayerRef(ref);
	if (IsGroupType() && copy->IsGroupType())
		SetChildLayerRefs(this, copy.get(), true, "");
	return copy;
}

void KovoLayer::SetLayerRef(const KovoLayerRef& ref)
{
	const bool wasReference = IsReferencedLayer();
	fLayerRef.fSameDoc = ref.fSameDoc;
	fLayerRef.fDocPath = ref.fDocPath;
	fLayerRef.fLayerUUID = ref.fLayerUUID;
	fLayerRef.layer = ref.layer;
	fLayerRef.modificationDate = 0;
	if (fLayerRef.fLayerUUID.IsEmpty())
		return;

	if (!fLayerRef.fSameDoc) {
		fLayerRef.modificationDate
		    = static_cast<int32_t>(VD_Path(fLayerRef.fDocPath.Buffer()).ModificationTime());
	} else if (fLayerRef.layer != nullptr && fDocument != nullptr) {
		// Chains of same-document references collapse onto their first source; a ring of
		// references stops once it comes round.
		std::vector<const KovoLayer*> visited {this};
		KovoLayer* layer = fLayerRef.layer;
		while (fDocument->IsLayerValid(layer) && layer->fLayerRef.fSameDoc
		    && !layer->fLayerRef.fLayerUUID.IsEmpty()) {
			visited.push_back(layer);
			KovoLayer* next = fDocument->LayerByUUID(layer->fLayerRef.fLayerUUID.Buffer());
			if (next == nullptr || std::find(visited.begin(), visited.end(), next) != visited.end())
				break;
			fLayerRef.fLayerUUID.Set(next->UUID());
			fLayerRef.layer = next;
			layer = next;
		}
	}

	if (!wasReference) {
		const int32_t count = CountChannels();
		for (int32_t index = 0; index < count; index++) {
			KovoLayerChannel record;
			if (!IsReferencedEntry(*this, index, record))
				continue;
			for (int32_t sub = 0; sub < record.subChannelCount; sub++) {
				if (AnimChannel* channel = Channel(index, sub, fDocument, false))
					channel->SetLayerChannelFlag(true);
			}
		}
	}
}

void KovoLayer::SetChildLayerRefs(
    KovoLayer* source, KovoLayer* copy, bool sameDoc, const char* docPath)
{
	GroupLayer* sourceGroup = AsGroup(source);
	GroupLayer* copyGroup = AsGroup(copy);
	if (sourceGroup == nullptr || copyGroup == nullptr
	    || sourceGroup->CountLayers() != copyGroup->CountLayers()) {
		return;
	}
	for (int32_t i = 0; i < sourceGroup->CountLayers(); i++) {
		KovoLayer* original = sourceGroup->Layer(i);
		KovoLayer* duplicate = copyGroup->Layer(i);
		if (original == nullptr || duplicate == nullptr)
			continue;
		KovoLayerRef ref;
		duplicate->GetLayerRefInfo(ref);
		ref.fSameDoc = sameDoc;
		ref.fDocPath.Set(docPath != nullptr ? docPath : "");
		ref.fLayerUUID.Set(original->UUID());
		ref.layer = original;
		duplicate->SetLayerRef(ref);
		if (original->IsGroupType() && duplicate->IsGroupType())
			SetChildLayerRefs(original, duplicate, sameDoc, docPath);
	}
}

void KovoLayer::SetExternalRefPaths(const char* docPath)
{
	ForEachChild(*this, [docPath](KovoLayer& child) {
		if (!child.fLayerRef.fLayerUUID.IsEmpty() && !child.fLayerRef.fSameDoc) {
			child.fLayerRef.fDocPath.Set(docPath != nullptr ? docPath : "");
			child.fLayerRef.modificationDate = 0;
		}
		child.SetExternalRefPaths(docPath);
	});
}

// #pragma mark - Source documents

namespace {

std::atomic<const ReferenceSourceHooks*> sReferenceSourceHooks {nullptr};

bool ReferenceSourceHasPath(const KovoDoc* document, const char* path)
{
	return document != nullptr && std::strcmp(document->FilePath(), path) == 0;
}

} // namespace

void SetReferenceSourceHooks(const ReferenceSourceHooks* hooks)
{
	sReferenceSourceHooks.store(hooks, std::memory_order_release);
}

KovoDoc* ReferenceSourceDocument(const char* path, std::unique_ptr<KovoDoc>& loaded)
{
	loaded.reset();
	if (path == nullptr || path[0] == '\0')
		return nullptr;
	const ReferenceSourceHooks* hooks = sReferenceSourceHooks.load(std::memory_order_acquire);
	// The current document is the interface thread's to look at.
	if (hooks != nullptr && hooks->currentDocument != nullptr && IsMainThread()) {
		if (KovoDoc* current = hooks->currentDocument(); ReferenceSourceHasPath(current, path))
			return current;
	}
	KovoDoc* shared = KovoModelState::Instance().referenceSourceDocument;
	if (ReferenceSourceHasPath(shared, path))
		return shared;
	if (hooks != nullptr && hooks->newDocument != nullptr)
		loaded = hooks->newDocument();
	if (loaded == nullptr)
		loaded = std::make_unique<KovoDoc>();
	if (!loaded->LoadFromFile(path, true, false, nullptr) || loaded->LoadFailed()) {
		loaded.reset();
		return nullptr;
	}
	loaded->SetFilePath(path);
	return loaded.get();
}
