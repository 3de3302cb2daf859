// The Edit menu: undo and redo, cut, copy and paste of points and bones through the internal
// clipboard, layer copy and paste, layer scale normalisation, selection and layer locking.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_bonegroup.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/jsonclipboard.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "mainlayer/mainlayer_p.h"
#include "scripting/interface/scriptinterface.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_statics.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "mainwindow/mainpanel.h"
#include "mainlayer/editcommands.h"

namespace {

using namespace editcommand;

constexpr int32_t kCurrentLayerChanged = 1005;
constexpr int32_t kContentPasted = -101000;
constexpr int32_t kDeleteKey = -5;
// Below this an ancestor's scale gives no factor worth dividing by.
constexpr float kSmallestScale = 1e-6f;

// Cuts every segment whose two ends are not both selected, then drops the unselected points and
// the point groups: the copy keeps the selection, the curves between it and its shapes.
void PruneToSelection(K_Mesh& mesh, int32_t frame)
{
	mesh.HoldRebuild();
	// Each cut removes a segment for good; the bound only guards against a cut that does not.
	int64_t cutsLeft = 16;
	for (int32_t c = 0; c < mesh.CountCurves(); c++)
		cutsLeft += int64_t(mesh.Curve(c)->CountPoints()) + 1;
	for (int32_t c = 0; c < mesh.CountCurves() && cutsLeft > 0;) {
		const K_Curve* curve = mesh.Curve(c);
		const int32_t count = curve->CountPoints();
		const int32_t segments = curve->fClosed ? count : count - 1;
		int32_t cut = -1;
		for (int32_t s = 0; s < segments; s++) {
			const K_Point* a = curve->Point(s);
			const K_Point* b = curve->Point((s + 1) % count);
			if (a == nullptr || b == nullptr || !a->fSelected || !b->fSelected) {
				cut = s;
				break;
			}
		}
		if (cut < 0) {
			c++;
			continue;
		}
		mesh.DeleteEdge(c, cut, frame);
		cutsLeft--;
	}
	for (int32_t i = mesh.CountPoints() - 1; i >= 0; i--) {
		if (!mesh.Point(i)->fSelected)
			mesh.DeletePoint(i);
	}
	while (mesh.CountGroups() > 0)
		mesh.DeleteGroup(0);
	mesh.ResumeRebuild();
}

void CopySkeleton(K_Skeleton& from, K_Skeleton& into)
{
	JSONClipboard buffer;
	buffer.Write([&](KovoDocWriter& writer) { clipboardpayload::WriteBones(writer, from); });
	buffer.Read([&](KovoDocReader& reader) { return clipboardpayload::ReadBones(reader, into); });
}

// The copy keeps the selected bones and the groups whose members all have names.
void PruneToSelection(K_Skeleton& skeleton)
{
	for (int32_t g = skeleton.CountGroups() - 1; g >= 0; g--) {
		const K_BoneGroup* group = skeleton.Group(g);
		for (int32_t m = 0; m < group->CountBones(); m++) {
			const K_Bone* bone = group->Bone(m);
			if (bone == nullptr || bone->Name()[0] == '\0') {
				skeleton.DeleteGroupByID(g);
				break;
			}
		}
	}
	for (bool deleted = true; deleted;) {
		deleted = false;
		for (int32_t i = 0; i < skeleton.CountBones(); i++) {
			if (!skeleton.Bone(i)->fSelected) {
				skeleton.DeleteBone(i, false);
				deleted = true;
				break;
			}
		}
	}
}

bool IsVectorLayerMesh(const KovoLayer* layer, int64_t address)
{
	if (layer == nullptr)
		return false;
	if (layer->LayerType() == LT_VECTOR) {
		const K_Mesh* mesh = static_cast<const MeshLayer*>(layer)->Mesh();
		if (reinterpret_cast<int64_t>(mesh) == address)
			return true;
	}
	if (!layer->IsGroupType())
		return false;
	const auto* group = static_cast<const GroupLayer*>(layer);
	for (int32_t i = 0; i < group->CountLayers(); i++) {
		if (IsVectorLayerMesh(group->Layer(i), address))
			return true;
	}
	return false;
}

} // namespace

K_Mesh* MainLayer::_MessageMesh(const CommandContext& context) const
{
	int64_t address = 0;
	if (context.message == nullptr || !context.message->FindPointer("mesh", address))
		return context.mesh;
	// Any sender can write the address: it counts only as a mesh of this document's vector
	// layers, compared before it is ever followed.
	if (context.document != nullptr && address != 0
	    && IsVectorLayerMesh(context.document->Root(), address))
		return reinterpret_cast<K_Mesh*>(address);
	return context.mesh;
}

void MainLayer::_EditCommand(int32_t code, const CommandContext& context)
{
	switch (code) {
	case kUndo:
	case kRedo:
		_UndoOrRedo(code == kRedo, context);
		return;
	case kCut:
	case kCopy:
		_CopyOrCut(code == kCut, context);
		return;
	case kPaste:
	case kPasteRelative:
		_Paste(context);
		return;
	case kClear:
		KeyDown(kDeleteKey, 0, 0);
		return;
	case kCopyLayer:
		CopyLayer();
		return;
	case kPasteLayer:
		PasteLayer();
		if (context.document != nullptr)
			VD_NotificationCenter::Get()->NotifyCode(kContentPasted);
		return;
	case kNormalizeScale:
	case kResetScale:
		_NormalizeLayerScale(code == kNormalizeScale, context);
		return;
	case kSelectAll:
	case kSelectNone:
	case kSelectInverse:
	case kSelectConnected:
		_SelectCommand(code, context);
		return;
	case kLockLayer:
	case kUnlockLayer: {
		KovoLayer* layer = context.layer;
		const bool lock = code == kLockLayer;
		if (context.document == nullptr || layer == nullptr || layer->IsLocked() == lock)
			return;
		context.document->PrepUndo(layer, true);
		context.document->MarkModified();
		layer->SetLocked(lock);
		return;
	}
	default:
		return;
	}
}

void MainLayer::_UndoOrRedo(bool redo, const CommandContext& context)
{
	KovoDoc* document = context.document;
	if (document == nullptr || !(redo ? document->IsRedoable() : document->IsUndoable()))
		return;
	SetFocusView(nullptr);
	if (redo)
		document->Redo();
	else
		document->Undo();
	for (KovoView* view : fViewports) {
		if (view != nullptr)
			view->PurgeTracingImage();
	}
	SendMessage(kCurrentLayerChanged);
	RedrawViewports();
	SendMessage(kPanelsUpdate);
}

void MainLayer::_CopyOrCut(bool cut, const CommandContext& context)
{
	const bool alternate = context.message != nullptr && context.message->GetBool("alternate");
	if (!alternate) {
		if (VD_Wnd* window = Window())
			window->CopyTextToClipboard("");
	}
	// Keys selected last in the Timeline are what the user cuts or copies.
	if (!alternate && _TimelineKeysSelected()) {
		VD_Message forward(cut ? kCut : kCopy);
		(void)_SendToTimeline(&forward);
		fLastCopyWasTimeline = true;
		return;
	}
	KovoDoc* document = context.document;
	K_Mesh* mesh = _MessageMesh(context);
	if (document != nullptr && mesh != nullptr) {
		K_Mesh copy;
		copy.CopyFrom(*mesh);
		PruneToSelection(copy, document->CurFrame());
		if (copy.CountPoints() > 0) {
			const std::vector<K_Style*> styles = clipboardpayload::MeshStyles(copy, *document);
			JSONClipboard& buffer = alternate ? *fAltMeshClipboard : *fMeshClipboard;
			buffer.Write([&](KovoDocWriter& writer) {
				clipboardpayload::WriteMesh(writer, copy, styles, document);
			});
			if (!alternate) {
				fLastCopyWasTimeline = false;
				const KovoLayer* owner
				    = mesh->Layer() != nullptr ? mesh->Layer() : context.drawingLayer;
				const KovoLayer* bones = owner != nullptr ? owner->ControllingBoneLayer() : nullptr;
				fCopiedBoneLayerName.Set(bones != nullptr ? bones->Name() : "");
			}
			if (cut)
				SendMessage(kClear);
		}
		RedrawViewports();
		SendMessage(kUpdatePanelsAndFocus);
	}
	if (context.skeleton != nullptr) {
		K_Skeleton copy;
		CopySkeleton(*context.skeleton, copy);
		for (int32_t i = 0; i < copy.CountBones(); i++)
			copy.UpdateBoneMatrix(i);
		PruneToSelection(copy);
		if (copy.CountBones() > 0) {
			fBoneClipboard->Write(
			    [&](KovoDocWriter& writer) { clipboardpayload::WriteBones(writer, copy); });
			fLastCopyWasTimeline = false;
			if (cut)
				SendMessage(kClear);
		}
		RedrawViewports();
		SendMessage(kUpdatePanelsAndFocus);
	}
	if (cut)
		SendMessage(kPanelsUpdate);
}

void MainLayer::_Paste(const CommandContext& context)
{
	const VD_Message* message = context.message;
	const bool alternate = message != nullptr && message->GetBool("alternate");
	const bool abbreviated = message != nullptr && message->GetBool("abbreviatedPaste");
	if (!alternate && _TimelineKeysToPaste()) {
		VD_Message forward(message != nullptr ? message->fWhat : kPaste);
		(void)_SendToTimeline(&forward);
		return;
	}
	KovoDoc* document = context.document;
	if (document == nullptr)
		return;
	if (K_Mesh* mesh = context.mesh) {
		const int32_t interpretation = mesh->fCurveInterpretation;
		JSONClipboard& buffer = alternate ? *fAltMeshClipboard : *fMeshClipboard;
		if (buffer.HasContent()) {
			if (!abbreviated) {
				document->PrepUndo(context.drawingLayer, false);
				document->MarkModified();
				SendMessage(kSelectNone);
			}
			const int32_t firstPasted = mesh->CountPoints();
			const bool read = buffer.Read([&](KovoDocReader& reader) {
				return clipboardpayload::ReadMesh(reader, *mesh, document);
			});
			const KovoLayer* bones = context.drawingLayer->ControllingBoneLayer();
			if (read && !alternate
			    && (bones == nullptr || !fCopiedBoneLayerName.Equals(bones->Name()))) {
				// Bone indices mean something only under a bone layer of the same name.
				for (int32_t i = firstPasted; i < mesh->CountPoints(); i++) {
					if (mesh->Point(i)->fParent >= 0)
						mesh->Point(i)->fParent = -2;
				}
			}
		}
		mesh->fCurveInterpretation = interpretation;
		if (!abbreviated)
			document->RelinkStyles(nullptr, false, true);
	}
	bool pastedBones = false;
	if (context.skeleton != nullptr && fBoneClipboard->HasContent()) {
		if (!abbreviated) {
			document->PrepUndo(context.layer, true);
			document->MarkModified();
			SendMessage(kSelectNone);
		}
		fBoneClipboard->Read([&](KovoDocReader& reader) {
			return clipboardpayload::ReadBones(reader, *context.skeleton);
		});
		context.layer->ClearBoneBinding();
		pastedBones = true;
	}
	// The pasted elements take the current frame before the new tool and the views show them.
	document->Refresh(document->CurFrame(), true, false);
	if (!abbreviated) {
		if (context.mesh != nullptr)
			SelectToolByName("VD_TransformPoints");
		if (pastedBones)
			SelectToolByName("VD_TransformBone");
		if (context.mesh != nullptr || pastedBones)
			RedrawViewports();
		SendMessage(kPanelsUpdate);
	}
	VD_NotificationCenter::Get()->NotifyCode(kContentPasted);
}

void MainLayer::CopyLayer()
{
	KovoDoc* document = fDoc;
	if (document == nullptr || document->CurrentLayer() == nullptr)
		return;
	KovoLayer* layer = document->CurrentLayer();
	fLayerClipboard->Write(
	    [&](KovoDocWriter& writer) { clipboardpayload::WriteLayer(writer, *layer, *document); });
	fLayerClipboardSource = document->DocUUID();
}

void MainLayer::ForgetLayerClipboardSource(const KovoDoc* document)
{
	if (document != nullptr && fLayerClipboardSource == document->DocUUID())
		fLayerClipboardSource.clear();
}

void MainLayer::PasteLayer()
{
	KovoDoc* document = fDoc;
	if (document == nullptr || !fLayerClipboard->HasContent())
		return;
	std::unique_ptr<KovoLayer> owned;
	const bool sameDocument
	    = !fLayerClipboardSource.empty() && fLayerClipboardSource == document->DocUUID();
	std::vector<K_Style*> added;
	std::vector<std::pair<std::string, std::string>> renamed;
	// The layer and, for another document, the styles it may need, in one read: the reader
	// is the same for both.
	if (!fLayerClipboard->Read([&](KovoDocReader& reader) {
		    owned = clipboardpayload::ReadLayer(reader, *document);
		    if (owned != nullptr && !sameDocument)
			    clipboardpayload::ReadLayerStyles(reader, *document, added, renamed);
		    return owned != nullptr;
	    })) {
		for (K_Style* style : added) {
			if (style != nullptr)
				(void)document->RemoveStyle(style);
		}
		return;
	}
	KovoLayer* pasted = owned.get();
	pasted->SetUUID(NewUuidText().Buffer());
	if (pasted->IsGroupType()) {
		// References inside the pasted tree point at its own layers.
		auto* group = static_cast<GroupLayer*>(pasted);
		group->RelinkLayerRefs(group);
	}
	document->MarkModified();

	KovoLayer* current = document->CurrentLayer();
	KovoLayer* parent = current != nullptr ? current->Parent() : nullptr;
	if (parent != nullptr && parent->IsGroupType() && parent != document->Root()) {
		auto* group = static_cast<GroupLayer*>(parent);
		document->PrepUndo(group, false);
		group->InsertLayer(std::move(owned), current, true, true);
		const int32_t frame = document->CurFrame();
		if (parent->LayerType() == LT_PARTICLE) {
			parent->SetCurFrame(0, false, false);
			if (frame != 0)
				parent->SetCurFrame(frame, false, false);
		} else if (parent->LayerType() == LT_SWITCH) {
			std::string name = pasted->Name();
			for (bool clash = true; clash;) {
				clash = false;
				for (int32_t i = 0; i < group->CountLayers(); i++) {
					KovoLayer* sibling = group->Layer(i);
					if (sibling != pasted && name == sibling->Name()) {
						name += " 2";
						clash = true;
						break;
					}
				}
			}
			pasted->SetName(name.c_str());
			static_cast<SwitchLayer*>(parent)->SwitchValues()->SetValue(frame, pasted->Name());
		}
	} else {
		document->PrepUndo(nullptr, false);
		pasted->SetDocument(document);
		if (current != nullptr)
			document->InsertLayer(std::move(owned), current, true, false);
		else
			document->AddLayer(std::move(owned), false);
		pasted->SetParent(nullptr);
		document->RebuildSortedLayers();
	}
	document->SetSelLayer(pasted, false, true);

	document->RelinkStyles(nullptr, false, true);
	if (!sameDocument) {
		for (const auto& [copied, kept] : renamed)
			document->RenameStyle(copied.c_str(), kept.c_str(), pasted);
		// Only the styles the pasted layer uses stay; the document's own names won.
		for (K_Style* style : added) {
			if (style != nullptr && !document->IsStyleUsed(style, pasted))
				(void)document->RemoveStyle(style);
		}
		document->RelinkStyles(nullptr, false, true);
	}
	pasted->SetCurFrame(0, false, false);
	pasted->SetCurFrame(document->CurFrame(), false, false);
	SendMessage(kCurrentLayerChanged);
	SendMessage(kPanelsUpdate);
}

void MainLayer::_NormalizeLayerScale(bool normalize, const CommandContext& context)
{
	KovoDoc* document = context.document;
	if (document == nullptr)
		return;
	document->PrepMultiUndo();
	document->MarkModified();
	const int32_t selected = document->CountSelectedLayers();
	for (int32_t i = 0; i < selected; i++) {
		KovoLayer* layer = document->GetSelectedLayer(i);
		if (layer == nullptr)
			continue;
		float factor = 1.0f;
		for (KovoLayer* l = layer; normalize && l != nullptr && l != document->Root();
		     l = l->Parent()) {
			const VD_Vector3 scale = l->fScale.GetValue(0);
			const float mean = (scale.x + scale.y) / 2.0f;
			if (std::fabs(mean) >= kSmallestScale)
				factor /= mean;
		}
		layer->SetScaleNormalization(factor);
	}
	RedrawViewports();
	SendMessage(kPanelsUpdate);
}

void MainLayer::_SelectCommand(int32_t code, const CommandContext& context)
{
	// After each part: the views, the Timeline's rows of the selection, the panels.
	const auto shown = [this] {
		RedrawViewports();
		UpdateTimelineSelectedChannels();
		SendMessage(kUpdatePanelsAndFocus);
	};
	if (K_Mesh* mesh = context.mesh) {
		switch (code) {
		case kSelectAll:
			mesh->SelectAll();
			break;
		case kSelectNone:
			for (KovoView* view : fViewports) {
				if (view != nullptr)
					view->PurgeTracingImage();
			}
			mesh->SelectNone();
			break;
		case kSelectInverse:
			mesh->SelectInverse();
			break;
		default:
			mesh->SelectConnected();
			break;
		}
		shown();
	}
	if (K_Skeleton* skeleton = context.skeleton) {
		switch (code) {
		case kSelectAll:
			skeleton->SelectAll();
			break;
		case kSelectNone:
			skeleton->SelectNone();
			break;
		case kSelectInverse:
			skeleton->SelectInverse();
			break;
		default:
			skeleton->SelectConnected();
			break;
		}
		shown();
	}
}
