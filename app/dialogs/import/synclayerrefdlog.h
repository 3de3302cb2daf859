#pragma once

#include <array>

#include "vd_widgets/dialogs/vd_dialog.h"

struct KovoLayerRefSyncOptions;
class VD_CheckBox;
class VD_Wnd;

// Reference Update Options: how a layer updated from the layer it references settles the
// differences. Edits the caller's options only on OK.
class SyncLayerRefDlog : public VD_Dialog {
public:
	// The caller's options before the dialog: add and remove layers, keep the vectors, replace
	// the bones.
	static void SetDefaults(KovoLayerRefSyncOptions& options);

	SyncLayerRefDlog(KovoLayerRefSyncOptions* options, VD_Wnd* parent);
	~SyncLayerRefDlog() override;

	void UpdateValues(bool store) override;
	bool OnValidate() override;

	// In the order of the options' flags.
	VD_CheckBox* Box(int32_t index) const;

private:
	KovoLayerRefSyncOptions* fOptions;
	std::array<VD_CheckBox*, 4> fBoxes {};
};
