// The document's undo history and its stack of temporary snapshots. A step is JSON text of the
// layers an edit is about to change plus the document settings; undo and redo swap that text
// with the present state of the same layers, found again by uuid.
#include "lib_kovo/document/kovodoc.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/document/tempsnapshot.h"
#include "lib_kovo/document/undosnapshot.h"
#include "lib_kovo/document/undostep.h"
#include "lib_kovo/vector/createshape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_media/pictures/vd_imagecache.h"
#include "vd_media/sounds/vd_soundclipcache.h"

namespace {

double SteadySeconds()
{
	const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
	return static_cast<double>(
	    std::chrono::duration_cast<std::chrono::seconds>(sinceStart).count());
}

// Gives a flag a value for the length of a scope, then puts the old one back.
class FlagScope {
public:
	FlagScope(bool& flag, bool value)
	    : fFlag(flag)
	    , fOld(flag)
	{
		fFlag = value;
	}
	FlagScope(const FlagScope&) = delete;
	FlagScope& operator=(const FlagScope&) = delete;
	~FlagScope() { fFlag = fOld; }

private:
	bool& fFlag;
	bool fOld;
};

// Layers read back find their images still in the cache instead of loading them again.
class KeepIdleImages {
public:
	KeepIdleImages()
	    : fCache(GetImageCache())
	    , fOld(fCache->KeepUnreferenced())
	{
		fCache->SetKeepUnreferenced(true);
	}
	KeepIdleImages(const KeepIdleImages&) = delete;
	KeepIdleImages& operator=(const KeepIdleImages&) = delete;
	~KeepIdleImages() { fCache->SetKeepUnreferenced(fOld); }

private:
	VD_ImageCache* fCache;
	bool fOld;
};

// A group-like layer that is to be written or read without its children, for one scope.
class WithoutChildren {
public:
	WithoutChildren(KovoLayer& layer, bool on)
	    : fGroup(on && layer.IsGroupType() ? static_cast<GroupLayer*>(&layer) : nullptr)
	{
		if (fGroup != nullptr)
			fGroup->SetChildrenNotWritten(true);
	}
	WithoutChildren(const WithoutChildren&) = delete;
	WithoutChildren& operator=(const WithoutChildren&) = delete;
	~WithoutChildren()
	{
		if (fGroup != nullptr)
			fGroup->SetChildrenNotWritten(false);
	}

private:
	GroupLayer* fGroup;
};

} // namespace

void KovoDoc::UndoRecordDeleter::operator()(UndoStep* steps) const
{
	delete[] steps;
}

void KovoDoc::UndoRecordDeleter::operator()(UndoSnapshot* snapshot) const
{
	delete snapshot;
}

void KovoDoc::UndoRecordDeleter::operator()(TempSnapshot* snapshots) const
{
	delete[] snapshots;
}

double KovoDoc::_UndoNow() const
{
	return fUndoClock != nullptr ? fUndoClock() : SteadySeconds();
}

UndoStep& KovoDoc::_UndoStep(int32_t index)
{
	if (fUndoSteps == nullptr)
		fUndoSteps.reset(new UndoStep[kUndoStepCount]);
	return fUndoSteps[index];
}

TempSnapshot& KovoDoc::_TempSnapshot(int32_t index)
{
	if (fTempSnapshots == nullptr)
		fTempSnapshots.reset(new TempSnapshot[kTempSnapshotCount]);
	return fTempSnapshots[index];
}

UndoSnapshot& KovoDoc::_SpareSnapshot()
{
	if (fSpareSnapshot == nullptr)
		fSpareSnapshot.reset(new UndoSnapshot);
	return *fSpareSnapshot;
}

UndoStep& KovoDoc::_NewUndoSlot()
{
	UndoStep* steps = &_UndoStep(0);
	if (fUndoPos >= kUndoStepCount) {
		// The oldest step goes; its snapshot record serves the new one.
		std::rotate(steps, steps + 1, steps + kUndoStepCount);
		fUndoPos = kUndoStepCount - 1;
	} else {
		for (int32_t i = fUndoPos + 1; i < kUndoStepCount; i++) {
			steps[i].Reset();
			if (steps[i].HasSnapshot())
				steps[i].Snapshot().Clear();
		}
	}
	UndoStep& slot = steps[fUndoPos];
	slot.Reset();
	return slot;
}

void KovoDoc::_CaptureState(
    KovoDocWriter& writer, const std::vector<std::string>& uuids, bool withoutSubLayers, bool touch)
{
	for (const std::string& uuid : uuids) {
		KovoLayer* layer = LayerByUUID(uuid.c_str());
		if (layer == nullptr)
			continue;
		if (touch) {
			layer->Touch();
			layer->ForgetMissingFilesState();
		}
		WithoutChildren scope(*layer, withoutSubLayers);
		layer->WriteJSONObject(writer, uuid.c_str());
	}
	WriteSnapshotSections(writer);
}

bool KovoDoc::_RestoreState(UndoSnapshot& snapshot, const std::vector<std::string>& uuids,
    bool withoutSubLayers, bool keepStyles)
{
	// A group reads its children anew: the sounds they play stay decoded meanwhile.
	const VD_SoundClipCache::Hold sounds;
	return snapshot.Restore([&](KovoDocReader& reader) {
		for (const std::string& uuid : uuids) {
			KovoLayer* layer = LayerByUUID(uuid.c_str());
			if (layer == nullptr)
				continue;
			const std::string action = layer->CurrentAction();
			layer->SetCurFrame(0, false, false);
			layer->ForgetOptionalRecordState();
			{
				WithoutChildren scope(*layer, withoutSubLayers);
				try {
					reader.ReadObject(
					    uuid.c_str(), false, [&]() { (void)layer->ReadJSONObject(reader); });
				} catch (const std::exception&) {
					// The layer keeps what was read of it; the other layers still come back.
				}
			}
			layer->ResolveLinksFrom(layer);
			if (!action.empty())
				layer->ActivateAction(action.c_str(), false);
			layer->SetCurFrame(fCurFrame, false, false);
		}
		// A snapshot leaves the metadata out only when there was none.
		fMetadata = VD_Message();
		try {
			ReadSnapshotSections(reader, keepStyles);
		} catch (const std::exception&) {
			// The settings read so far stay.
		}
	});
}

void KovoDoc::_RememberEditedStyle()
{
	KovoModelState& state = KovoModelState::Instance();
	fEditedStyleName = state.styleWndStyle != nullptr ? state.styleWndStyle->fName.Buffer() : "";
	state.styleWndStyle = nullptr;
	// The shapes of the layers read back are new objects: the one last edited is gone.
	SetLastEditedShape(state.newShapeProperties);
}

void KovoDoc::_SettleAfterRestore(const std::string& currentLayerUUID)
{
	for (int32_t i = 0; i < CountLayers(); i++)
		fRoot->Layer(i)->SetParent(nullptr);
	// Layers read back are new objects; the collected lists named the old ones.
	fSelLayers.clear();
	fTimelineLayers.clear();
	KovoLayer* current = currentLayerUUID.empty() ? nullptr : LayerByUUID(currentLayerUUID.c_str());
	if (current == fRoot.get())
		current = nullptr;
	if (current == nullptr)
		current = Layer(0);
	fCurrentLayer = current;
	RebuildSortedLayers();
	RelinkStyles(nullptr, false, true);
	// A curve of a layer not read back may keep a profile curve of one that was: those curves
	// are gone, so every link is looked up again.
	VD_ArrayList all;
	FlattenLayers(all);
	for (int32_t i = 0; i < all.Count(); i++) {
		auto* layer = static_cast<KovoLayer*>(all.ItemAt(i));
		if (layer->LayerType() == LT_VECTOR)
			static_cast<MeshLayer*>(layer)->Mesh()->ResolveProfileCurves(this);
	}
}

void KovoDoc::PrepUndo(const char* label, KovoLayer* layer, bool withoutSubLayers)
{
	if (layer == nullptr)
		layer = fRoot.get();
	if (layer == nullptr) {
		fUndoPos = 0;
		if (fUndoSteps != nullptr) {
			for (int32_t i = 0; i < kUndoStepCount; i++)
				fUndoSteps[i].Reset();
		}
		return;
	}

	const double now = _UndoNow();
	const bool labelled = label != nullptr && label[0] != '\0';
	// At position 0 the step there is an undone one; joining it would record the edit nowhere.
	if (labelled && fUndoPos > 0) {
		const UndoStep& below = _UndoStep(fUndoPos - 1);
		if (below.fLabel == label && below.fStamp + kUndoMergeSeconds > now)
			return;
	}

	layer->Touch();
	layer->ForgetMissingFilesState();
	UndoStep& slot = _NewUndoSlot();
	slot.AddLayerUUID(layer->UUID());
	slot.fCurrentLayerUUID = fCurrentLayer != nullptr ? fCurrentLayer->UUID() : "";
	slot.fWithoutSubLayers = withoutSubLayers;
	slot.fLabel = labelled ? label : "";
	slot.fStamp = now;
	UndoSnapshot& snapshot = slot.Snapshot();
	snapshot.SetVersion(UndoSnapshot::kCaptureVersion);
	snapshot.Capture([&](KovoDocWriter& writer) {
		_CaptureState(writer, slot.fLayerUUIDs, withoutSubLayers, false);
	});
	fUndoPos++;
}

void KovoDoc::PrepMultiUndo(bool withoutSubLayers)
{
	const int32_t count = CountSelectedLayers();
	if (count == 1) {
		PrepUndo(nullptr, GetSelectedLayer(0), withoutSubLayers);
		return;
	}
	std::vector<KovoLayer*> layers;
	layers.reserve(static_cast<size_t>(std::max(count, 0)));
	for (int32_t i = 0; i < count; i++)
		layers.push_back(GetSelectedLayer(i));
	PrepUndoForLayers(layers, withoutSubLayers);
}

void KovoDoc::PrepUndoForLayers(const std::vector<KovoLayer*>& layers, bool withoutSubLayers)
{
	if (layers.size() == 1 && layers[0] != nullptr && layers[0] == fCurrentLayer) {
		PrepUndo(nullptr, layers[0], withoutSubLayers);
		return;
	}
	std::vector<KovoLayer*> covered;
	for (KovoLayer* layer : layers) {
		if (layer != nullptr && static_cast<int32_t>(covered.size()) < UndoStep::kLayerSlots)
			covered.push_back(layer);
	}
	// A step that names no layer could never be redone: cover the whole tree instead.
	if (covered.empty()) {
		PrepUndo(nullptr, nullptr, withoutSubLayers);
		return;
	}

	UndoStep& slot = _NewUndoSlot();
	for (const KovoLayer* layer : covered)
		slot.AddLayerUUID(layer->UUID());
	const bool currentCovered
	    = std::find(covered.begin(), covered.end(), fCurrentLayer) != covered.end();
	slot.fCurrentLayerUUID = currentCovered ? fCurrentLayer->UUID() : covered.front()->UUID();
	slot.fWithoutSubLayers = withoutSubLayers;
	UndoSnapshot& snapshot = slot.Snapshot();
	snapshot.SetVersion(UndoSnapshot::kCaptureVersion);
	snapshot.Capture([&](KovoDocWriter& writer) {
		_CaptureState(writer, slot.fLayerUUIDs, withoutSubLayers, true);
	});
	fUndoPos++;
}

bool KovoDoc::IsRedoable() const
{
	if (fUndoPos >= kUndoStepCount || fUndoSteps == nullptr)
		return false;
	const UndoStep& step = fUndoSteps[fUndoPos];
	return step.HasSnapshot() && step.HasLayers();
}

void KovoDoc::_SwapWithStep(UndoStep& step, bool readWithoutSubLayers)
{
	// The other direction makes this layer current again, as the step's state swaps with the
	// present one.
	const std::string presentCurrent = fCurrentLayer != nullptr ? fCurrentLayer->UUID() : "";
	UndoSnapshot& spare = _SpareSnapshot();
	spare.SetVersion(UndoSnapshot::kCaptureVersion);
	fSpareWithoutSubLayers = false;
	spare.Capture(
	    [&](KovoDocWriter& writer) { _CaptureState(writer, step.fLayerUUIDs, false, false); });
	{
		KeepIdleImages keep;
		FlagScope restoring(fRestoringSnapshot, true);
		fCurrentLayer = nullptr;
		(void)_RestoreState(step.Snapshot(), step.fLayerUUIDs, readWithoutSubLayers, false);
	}
	// The step now holds the present state, for the other direction.
	step.Snapshot().Swap(spare);
	std::swap(step.fWithoutSubLayers, fSpareWithoutSubLayers);

	_SettleAfterRestore(step.fCurrentLayerUUID);
	step.fCurrentLayerUUID = presentCurrent;
}

void KovoDoc::Undo()
{
	if (fUndoPos <= 0)
		return;
	ClearSecondarySelection();
	_Notify(kBeforeUndoNotification);
	_RememberEditedStyle();

	fUndoPos--;
	UndoStep& step = _UndoStep(fUndoPos);
	_SwapWithStep(step, step.fWithoutSubLayers);
	MarkModified();
	Refresh(fCurFrame, true, true);
	fEditedStyleName.clear();
}

void KovoDoc::Redo()
{
	if (!IsRedoable())
		return;
	UndoStep& step = _UndoStep(fUndoPos);
	_RememberEditedStyle();

	fUndoPos++;
	// What redo reads back was captured whole.
	_SwapWithStep(step, false);
	MarkModified();
	Refresh(fCurFrame, true, true);
	fEditedStyleName.clear();
	VD_NotificationCenter::NotifyAndDelete(std::make_unique<VD_Message>(kAfterRedoNotification));
}

void KovoDoc::PushTempState(KovoLayer* layer)
{
	if (fTempDepth >= kTempSnapshotCount - 1)
		return;
	if (layer == nullptr)
		layer = fRoot.get();
	if (layer == nullptr)
		return;
	layer->ForgetMissingFilesState();

	fTempDepth++;
	TempSnapshot& entry = _TempSnapshot(fTempDepth);
	entry.fLayerUUID = layer->UUID();
	entry.fCurrentLayerUUID = fCurrentLayer != nullptr ? fCurrentLayer->UUID() : "";
	UndoSnapshot& snapshot = entry.Snapshot();
	snapshot.SetVersion(UndoSnapshot::kCaptureVersion);
	const std::vector<std::string> uuids {entry.fLayerUUID};
	snapshot.Capture([&](KovoDocWriter& writer) { _CaptureState(writer, uuids, false, false); });
}

void KovoDoc::CommitTempState()
{
	if (fTempDepth < 0)
		return;
	TempSnapshot& entry = _TempSnapshot(fTempDepth);
	if (!entry.HasSnapshot() || entry.fLayerUUID.empty()) {
		fTempDepth--;
		return;
	}

	UndoStep& slot = _NewUndoSlot();
	slot.AddLayerUUID(entry.fLayerUUID.c_str());
	slot.fCurrentLayerUUID = entry.fCurrentLayerUUID;
	// The entry is dropped, so its text can become the step's without a copy.
	entry.Snapshot().MoveTextTo(slot.Snapshot());
	slot.Snapshot().SetVersion(UndoSnapshot::kCaptureVersion);
	fUndoPos++;
	fTempDepth--;
}

void KovoDoc::RestoreTempState(bool keepStyles)
{
	if (fTempDepth < 0)
		return;
	TempSnapshot& entry = _TempSnapshot(fTempDepth);
	if (!entry.HasSnapshot() || entry.fLayerUUID.empty()) {
		fTempDepth--;
		return;
	}

	{
		// Layer scripts stay quiet while the document is put back.
		FlagScope saving(fSaving, true);
		_RememberEditedStyle();
		{
			FlagScope restoring(fRestoringSnapshot, true);
			fCurrentLayer = nullptr;
			const std::vector<std::string> uuids {entry.fLayerUUID};
			(void)_RestoreState(entry.Snapshot(), uuids, false, keepStyles);
		}
		_SettleAfterRestore(entry.fCurrentLayerUUID);
	}
	_Notify(kTempStateRestoredNotification);
	Refresh(fCurFrame, true, true);
	fTempDepth--;
	fEditedStyleName.clear();
}

void KovoDoc::DiscardTempState()
{
	if (fTempDepth < 0)
		return;
	TempSnapshot& entry = _TempSnapshot(fTempDepth);
	if (entry.HasSnapshot())
		entry.Snapshot().Clear();
	fTempDepth--;
}
