#pragma once

#include <cstdint>

#include "mainlayer/mainlayerdialogs.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class KovoLayer;
class VD_TextControl;
class VD_Wnd;

// Random Line Width: smooth random widths between a minimum and a maximum percentage on the
// selected points of the vector layer being drawn on, keyed at the current frame. Every edit
// applies at once on a temporary snapshot of the document; OK keeps it as one undo step and
// Cancel restores the snapshot. When the document refuses the snapshot (its stack is full)
// nothing is previewed: the widths are applied at OK only, with an undo step of their own.
class RandomThickness : public VD_Dialog {
public:
	static constexpr int32_t kFieldEdited = 6601;
	static constexpr int32_t kRandomize = 6602;

	// drawingLayer null: the layer the document draws on (a frame-by-frame switch layer's
	// active child when the current layer is one).
	RandomThickness(KovoDoc* document, VD_Wnd* parent, KovoLayer* drawingLayer = nullptr);
	~RandomThickness() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;
	void Ended(int32_t result) override;

	VD_TextControl* MinimumField() const { return fMinimum; }
	VD_TextControl* MaximumField() const { return fMaximum; }
	// Whether the dialog's own snapshot is on the document's stack.
	bool Previews() const { return fPushed; }

	// The range used last in this run, as fractions.
	static float RememberedMinimum();
	static float RememberedMaximum();
	// Null returns to the steady clock; tests fix the seeds.
	using SeedClock = uint32_t (*)();
	static void SetSeedClock(SeedClock clock);

	static VD_Dialog* Make(const mainlayerdialog::Request& request);
	static void RegisterMaker();

private:
	// The vector layer whose points change; null when it is none.
	KovoLayer* _Layer() const;
	void _Apply();
	void _TellWindow(int32_t code);

	KovoDoc* fDoc;
	KovoLayer* fDrawingLayer;
	VD_TextControl* fMinimum = nullptr;
	VD_TextControl* fMaximum = nullptr;
	uint32_t fSeed = 0;
	bool fPushed = false;
};
