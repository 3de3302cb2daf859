#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/animstring.h"
#include "lib_kovo/animval.h"
#include "lib_kovo/animvec2.h"
#include "lib_kovo/animvec3.h"

class KovoLayer;

// The document: it owns its top-level layers.
class KovoDoc {
public:
	KovoDoc();
	KovoDoc(const KovoDoc&) = delete;
	KovoDoc& operator=(const KovoDoc&) = delete;
	~KovoDoc();

	// Takes ownership of a top-level layer and gives it (and its nested layers) the document.
	void AddLayer(std::unique_ptr<KovoLayer> layer);
	int32_t CountLayers() const { return static_cast<int32_t>(fLayers.size()); }
	// Null outside 0 to CountLayers() - 1.
	KovoLayer* Layer(int32_t index) const;
	// Whether the pointer names a layer anywhere in the document's layer tree.
	bool IsLayerValid(const KovoLayer* layer) const;
	// The layer being edited; null when none. Not owned.
	KovoLayer* CurrentLayer() const { return fCurrentLayer; }
	void SetCurrentLayer(KovoLayer* layer) { fCurrentLayer = layer; }
	// The layer the drawing tools work on: the current layer (switch layers do not edit a
	// child of theirs yet).
	KovoLayer* GetDrawingLayer() const { return fCurrentLayer; }

	// Frame state the layers read when they are brought to a frame.
	int32_t CurFrame() const { return fCurFrame; }
	void SetCurFrame(int32_t frame) { fCurFrame = frame; }
	// Set while the animation plays back.
	bool IsPlaying() const { return fPlaying; }
	void SetPlaying(bool playing) { fPlaying = playing; }
	// The name of the action being edited; empty for the main timeline.
	const char* EditingAction() const { return fEditingAction.c_str(); }
	void SetEditingAction(const char* name) { fEditingAction = name != nullptr ? name : ""; }
	// The render setting "renderMutedChannels".
	bool RenderMutedChannels() const { return fRenderMutedChannels; }
	void SetRenderMutedChannels(bool on) { fRenderMutedChannels = on; }

	// Sets the modified flag and records the time of the change (whole seconds of the process
	// clock).
	void MarkModified();
	bool IsModified() const { return fModified; }
	int64_t ModifiedTime() const { return fModifiedTime; }

	// The document's own channels: its timeline markers and the camera. Key times are document
	// frames.
	AnimString fTimelineMarkers;
	AnimVec3 fCameraTrack;
	AnimVal fCameraZoom;
	AnimVal fCameraRoll;
	AnimVec2 fCameraPanTilt;
	// The stereo eye being drawn (1 left, 2 right, anything else none) and the eye separation.
	int32_t fStereoEye = 0;
	float fEyeSeparation = 0.0f;
	// The view slots of the document window; an orbiting slot looks at its target from the
	// angles a and b at the distance d instead of through the camera.
	struct ViewSlot {
		bool orbit = false;
		float a = 0.0f;
		float b = 0.0f;
		float d = 0.0f;
		VD_Vector3 target;
	};
	ViewSlot fViewSlots[4];
	int32_t fActiveViewSlot = 0;

private:
	std::vector<std::unique_ptr<KovoLayer>> fLayers;
	KovoLayer* fCurrentLayer = nullptr;
	int32_t fCurFrame = 0;
	bool fPlaying = false;
	std::string fEditingAction;
	bool fRenderMutedChannels = false;
	bool fModified = false;
	int64_t fModifiedTime = 0;
};
