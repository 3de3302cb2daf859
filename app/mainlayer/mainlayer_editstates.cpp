// Whether Cut, Copy, Paste and Paste Relative can act now: a text field with the focus takes
// them; otherwise the drawing layer's selection and the main layer's clipboards decide.
#include "mainlayer/mainlayer.h"

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/jsonclipboard.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

bool IsBoneLike(const KovoLayer* layer)
{
	return layer != nullptr && (layer->LayerType() == LT_BONE || layer->LayerType() == LT_SWITCH);
}

int32_t SelectedPoints(const KovoLayer* layer)
{
	if (layer == nullptr || layer->LayerType() != LT_VECTOR)
		return 0;
	const K_Mesh* mesh = static_cast<const MeshLayer*>(layer)->Mesh();
	int32_t count = 0;
	for (int32_t i = 0; mesh != nullptr && i < mesh->CountPoints(); i++)
		count += mesh->Point(i)->fSelected ? 1 : 0;
	return count;
}

int32_t SelectedBones(const KovoLayer* layer)
{
	if (!IsBoneLike(layer))
		return 0;
	const K_Skeleton* skeleton = static_cast<const BoneLayer*>(layer)->Skeleton();
	int32_t count = 0;
	for (int32_t i = 0; skeleton != nullptr && i < skeleton->CountBones(); i++)
		count += skeleton->Bone(i)->fSelected ? 1 : 0;
	return count;
}

bool DrawingRefusedAtThisFrame(KovoDoc* document)
{
	return document->CurFrame() != 0 && KovoModelState::Instance().disableDrawingToolsNonZero.Get();
}

bool ClipboardHoldsImage()
{
	VD_DragDescription::DropFormat format;
	format.kind = VD_DragDescription::kFormatImage;
	return ClipboardHasFormat(format);
}

} // namespace

// The timeline's key selection and key clipboard are the Timeline panel's: while its keys are
// the last selection they are what Cut and Copy take.
bool MainLayer::IsCopyable() const
{
	if (FocusedTextControl() != nullptr)
		return true;
	KovoLayer* drawing = fDoc != nullptr ? fDoc->GetDrawingLayer() : nullptr;
	if (drawing == nullptr)
		return false;
	if (_TimelineKeysSelected())
		return true;
	if (drawing->LayerType() == LT_VECTOR)
		return SelectedPoints(drawing) >= 2;
	return SelectedBones(drawing) >= 1;
}

bool MainLayer::IsCuttable() const
{
	if (FocusedTextControl() != nullptr)
		return true;
	if (fDoc == nullptr || fDoc->GetDrawingLayer() == nullptr)
		return false;
	if (_TimelineKeysSelected())
		return true;
	if (DrawingRefusedAtThisFrame(fDoc))
		return false;
	return IsCopyable();
}

bool MainLayer::IsPasteable(bool relative) const
{
	if (relative)
		return fDoc != nullptr && fDoc->CurrentLayer() != nullptr && _TimelineKeysToPaste();
	if (FocusedTextControl() != nullptr)
		return true;
	KovoLayer* drawing = fDoc != nullptr ? fDoc->GetDrawingLayer() : nullptr;
	if (drawing == nullptr)
		return false;
	if (_TimelineKeysToPaste() || ClipboardHoldsImage())
		return true;
	KovoLayer* current = fDoc->CurrentLayer();
	if (current != nullptr && current->LayerType() == LT_SWITCH
	    && static_cast<SwitchLayer*>(current)->IsFBFLayer())
		return fMeshClipboard->HasContent();
	if (DrawingRefusedAtThisFrame(fDoc))
		return false;
	if (drawing->LayerType() == LT_VECTOR)
		return fMeshClipboard->HasContent();
	if (IsBoneLike(drawing))
		return fBoneClipboard->HasContent();
	return false;
}
