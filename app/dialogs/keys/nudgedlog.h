#pragma once

#include "mainlayer/mainlayerdialogs.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class VD_AngleWidget;
class VD_TextControl;
class VD_Wnd;

// Physics Nudge: keys a push of a chosen direction and amount on the physics nudge channel of
// every selected layer at the current frame. The last direction and amount are offered again
// for the rest of the run.
class NudgeDlog : public VD_Dialog {
public:
	static constexpr float kMinimumAmount = 0.01f;
	static constexpr float kMaximumAmount = 1000.0f;
	// What the first run of a program run offers.
	static constexpr float kFirstDirection = 0.0f;
	static constexpr float kFirstAmount = 2.0f;

	NudgeDlog(KovoDoc* document, VD_Wnd* parent);
	~NudgeDlog() override;

	void UpdateValues(bool store) override;
	bool OnValidate() override;

	VD_AngleWidget* DirectionControl() const { return fDirection; }
	VD_TextControl* AmountField() const { return fAmount; }

	// The remembered values (radians, amount); tests put back the first ones.
	static float RememberedDirection();
	static float RememberedAmount();
	static void ForgetValues();

	static VD_Dialog* Make(const mainlayerdialog::Request& request);
	static void RegisterMaker();

private:
	KovoDoc* fDoc;
	VD_AngleWidget* fDirection = nullptr;
	VD_TextControl* fAmount = nullptr;
};
