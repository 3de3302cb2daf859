#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class KovoDoc;
class KovoLayer;
class VD_PopupMenu;
class VD_Wnd;

// Patch Target: chooses the vector layer a new patch layer covers among the patch layer's
// siblings (the document's top-level layers for a top-level patch layer).
class PatchTarget : public VD_Dialog {
public:
	static constexpr int32_t kFirstTargetMessage = 9720;

	PatchTarget(KovoDoc* document, KovoLayer* patch, VD_Wnd* parent);
	~PatchTarget() override;

	void UpdateValues(bool store) override;

	VD_PopupMenu* TargetMenu() const { return fMenu; }
	// The offered vector layers in menu order; not owned.
	const VD_ArrayList& Candidates() const { return fCandidates; }

private:
	KovoDoc* fDoc;
	KovoLayer* fPatch;
	VD_ArrayList fCandidates;
	VD_PopupMenu* fMenu = nullptr;
};
