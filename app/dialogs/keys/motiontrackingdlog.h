#pragma once

#include <cstdint>

#include "mainlayer/mainlayerdialogs.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class ImageLayer;
class KovoDoc;
class KovoLayer;
class TrackingPoint;
class VD_CheckBox;
class VD_PopupMenu;
class VD_Wnd;

// Motion Tracking: keys the current layer (layer mode) or the selected bone of the current bone
// layer (bone mode) so that it follows the tracking points of a movie layer beside it.
class MotionTrackingDlog : public VD_Dialog {
public:
	static constexpr int32_t kLayerMode = 0;
	static constexpr int32_t kBoneMode = 1;
	static constexpr int32_t kNoneMessage = 8901;
	static constexpr int32_t kFirstPointMessage = 8910;
	static constexpr int32_t kFirstLayerMessage = 8950;
	static constexpr int32_t kMaxCandidates = 50;
	static constexpr int32_t kMaxPoints = 40;

	MotionTrackingDlog(KovoDoc* document, VD_Wnd* parent, int32_t mode);
	~MotionTrackingDlog() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;

	VD_PopupMenu* LayerMenu() const { return fLayerMenu; }
	VD_PopupMenu* PrimaryMenu() const { return fPrimaryMenu; }
	VD_PopupMenu* SecondaryMenu() const { return fSecondaryMenu; }
	VD_CheckBox* AngleBox() const { return fAngleBox; }
	VD_CheckBox* ScaleBox() const { return fScaleBox; }
	// The movie layers offered, in menu order; not owned.
	const VD_ArrayList& Candidates() const { return fCandidates; }

	static VD_Dialog* MakeForBones(const mainlayerdialog::Request& request);
	static VD_Dialog* MakeForLayers(const mainlayerdialog::Request& request);
	static void RegisterMakers();

private:
	ImageLayer* _ChosenSource() const;
	// The point of the menu's checked item in the chosen movie layer; null for None.
	TrackingPoint* _ChosenPoint(VD_PopupMenu* menu) const;
	void _FillPointMenus();
	void _UpdateBoxes();
	void _KeyLayer(ImageLayer* source, TrackingPoint* primary, TrackingPoint* secondary,
	    int32_t sourceOffset, int32_t targetOffset);
	void _KeyBone(ImageLayer* source, TrackingPoint* primary, TrackingPoint* secondary,
	    int32_t sourceOffset, int32_t targetOffset);

	int32_t fMode;
	KovoDoc* fDoc;
	KovoLayer* fTarget;
	VD_ArrayList fCandidates;
	VD_PopupMenu* fLayerMenu = nullptr;
	VD_PopupMenu* fPrimaryMenu = nullptr;
	VD_PopupMenu* fSecondaryMenu = nullptr;
	VD_CheckBox* fAngleBox = nullptr;
	VD_CheckBox* fScaleBox = nullptr;
};
