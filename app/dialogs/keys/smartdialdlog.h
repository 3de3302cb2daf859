#pragma once

#include <cstdint>

#include "mainlayer/mainlayerdialogs.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class KovoLayer;
class VD_CheckBox;
class VD_TextControl;
class VD_Wnd;

// Create Smart Dial: turns a bone of a bone or switch layer into a free, upright, angle-limited
// bone whose name also names one or two actions keying it from one limit to the other.
class SmartDialDlog : public VD_Dialog {
public:
	static constexpr int32_t kAngleEdited = 6651;

	// The remembered settings of every use in this run.
	struct Settings {
		float minimumAngle = -90.0f;
		float maximumAngle = 90.0f;
		int32_t duration = 100;
		bool separateActions = true;
	};

	SmartDialDlog(KovoDoc* document, KovoLayer* layer, int32_t boneIndex, VD_Wnd* parent);
	~SmartDialDlog() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;

	VD_TextControl* NameField() const { return fName; }
	VD_TextControl* MinimumField() const { return fMinimum; }
	VD_TextControl* MaximumField() const { return fMaximum; }
	VD_TextControl* DurationField() const { return fDuration; }
	VD_CheckBox* SeparateActionsCheck() const { return fSeparate; }

	static Settings& Remembered();

	static VD_Dialog* Make(const mainlayerdialog::Request& request);
	static void RegisterMaker();

private:
	// Whether the layer is a bone or switch layer holding the bone.
	bool _Usable() const;
	void _KeyLinear(int32_t frame) const;

	KovoDoc* fDoc;
	KovoLayer* fLayer;
	int32_t fBoneIndex;
	VD_TextControl* fName = nullptr;
	VD_TextControl* fMinimum = nullptr;
	VD_TextControl* fMaximum = nullptr;
	VD_TextControl* fDuration = nullptr;
	VD_CheckBox* fSeparate = nullptr;
};
