#include "scripting/interface/scriptinterface.h"

#include <atomic>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "scripting/scripthost.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_objectgone.h"

namespace {

// Compared only, never followed: the layer may be gone.
std::atomic<const KovoLayer*> sLastWarnedLayer {nullptr};

} // namespace

ScriptInterface::ScriptInterface(KovoDoc* doc, KovoView* documentView)
    : document(doc)
    , view(documentView)
    , fOnInterfaceThread(CurrentScriptHost().OnInterfaceThread())
{
	if (document != nullptr) {
		frame = document->CurFrame();
		drawingFrame = frame;
		layerFrame = frame;
		layer = document->CurrentLayer();
	}
	if (layer != nullptr)
		layerFrame = layer->DocToLayerFrame(frame);
	drawingLayer = layer;
	drawingLayerFrame = layerFrame;
	PickDrawingLayer();

	const KovoModelState& state = KovoModelState::Instance();
	gridOn = state.gridSnapping.Get() && state.gridOn.Get();
	int32_t half = document != nullptr ? document->Height() / 2 : 0;
	// A document under two pixels high has no half: no division by zero.
	if (half < 1)
		half = 1;
	gridSize = static_cast<float>(state.gridSize.Get()) / static_cast<float>(half);
}

ScriptInterface::~ScriptInterface()
{
	// A script that kept the interface finds it invalid from now on.
	NotifyObjectGone(this, sizeof(*this));
}

void ScriptInterface::PickDrawingLayer()
{
	if (layer == nullptr || layer->LayerType() != LT_SWITCH)
		return;
	const auto* switchLayer = dynamic_cast<const SwitchLayer*>(layer);
	if (switchLayer != nullptr && switchLayer->IsFBFLayer()) {
		// Frame-by-frame children are drawn at their frame 0.
		if (KovoLayer* child = switchLayer->ActiveChildAt(frame); child != nullptr) {
			drawingLayer = child;
			drawingFrame = 0;
			drawingLayerFrame = 0;
		}
	}
}

bool ScriptInterface::CheckIfLocked(KovoLayer* layer, bool warn)
{
	if (layer == nullptr || !layer->IsLocked()) {
		sLastWarnedLayer.store(nullptr);
		return false;
	}
	if (!warn)
		return true;
	ScriptHost& host = CurrentScriptHost();
	if (sLastWarnedLayer.load() == layer) {
		host.WarningBeep();
	} else {
		host.ShowLockedAlert();
		sLastWarnedLayer.store(layer);
	}
	return true;
}

void ScriptInterface::ForgetLockedWarning()
{
	sLastWarnedLayer.store(nullptr);
}
