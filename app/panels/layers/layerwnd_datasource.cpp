// The Layers panel as its table's data source: the layer tree as rows, the cells' contents, edits
// written back, and dragging rows to reorder and regroup layers.
#include "panels/layers/layerwnd.h"

#include <algorithm>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_shellservices.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/clipboard/vdp_clipboard.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableitem.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kLayerWndDropEffect = 4;

bool LayerWndIsGroupLike(const KovoLayer* layer)
{
	const int32_t type = layer != nullptr ? layer->LayerType() : 0;
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

// The particle layer rebuilds its particles when brought to frame 0 and back.
void LayerWndRefreshParticles(KovoLayer* layer, KovoDoc* document)
{
	if (layer == nullptr || layer->LayerType() != LT_PARTICLE || document == nullptr)
		return;
	layer->SetCurFrame(0, false, false);
	layer->SetCurFrame(document->CurrentFrame(), false, false);
}

} // namespace

// #pragma mark - Rows

int32_t LayerWnd::NumberOfChildren(VD_Table*, void* parent)
{
	if (fDoc == nullptr)
		return 0;
	if (parent == nullptr)
		return fDoc->CountLayersByDepth();
	auto* layer = static_cast<KovoLayer*>(parent);
	return LayerWndIsGroupLike(layer) ? static_cast<GroupLayer*>(layer)->CountLayersByDepth() : 0;
}

void* LayerWnd::ChildAt(VD_Table* table, int32_t index, void* parent)
{
	const int32_t count = NumberOfChildren(table, parent);
	if (index < 0 || index >= count)
		return nullptr;
	if (parent == nullptr)
		return fDoc->LayerByDepth(count - 1 - index);
	return static_cast<GroupLayer*>(static_cast<KovoLayer*>(parent))
	    ->LayerByDepth(count - 1 - index);
}

bool LayerWnd::IsExpandable(VD_Table*, void* item)
{
	return LayerWndIsGroupLike(static_cast<KovoLayer*>(item));
}

bool LayerWnd::_IsVisibleNow(KovoLayer* layer) const
{
	return layer != nullptr && fDoc != nullptr && layer->IsShownAt(fDoc, false, true, -1, false);
}

VD_Object* LayerWnd::ValueForCell(VD_Table*, VD_TableColumn* column, void* item)
{
	if (fDoc == nullptr || column == nullptr || item == nullptr)
		return nullptr;
	auto* layer = static_cast<KovoLayer*>(item);
	fCellMessage.ClearKeys();
	_FreeBadges();
	const VD_String& id = column->identifier;
	if (id.Equals("Label") || id.Equals("Visibility") || id.Equals("QuickSettings")) {
		// The cells read the layer and show its state themselves.
		fCellMessage.SetPtr("layer", layer);
	} else if (id.Equals("Name")) {
		VD_PixelBuffer* icon = BlankImage();
		switch (layer->LayerType()) {
		case LT_VECTOR: {
			auto* mesh = static_cast<MeshLayer*>(layer);
			if (mesh->f3DMode != 0)
				icon = fIcons[kMeshType3D];
			else if (mesh->IsDistortionMesh() && mesh->FilledShapesAreQuadsOrTriangles())
				icon = fIcons[kMeshTypeWarp];
			else
				icon = fIcons[kMeshType];
			break;
		}
		case LT_IMAGE: {
			auto* image = static_cast<ImageLayer*>(layer);
			icon = image->IsMovieLayer()        ? fIcons[kVideoType]
			    : image->IsImageSequenceLayer() ? fIcons[kImageSequenceType]
			                                    : fIcons[kImageType];
			break;
		}
		case LT_GROUP:
			icon = static_cast<GroupLayer*>(layer)->GetGroupMask() != GROUP_MASK_NONE
			    ? fIcons[kGroupTypeMasked]
			    : fIcons[kGroupType];
			break;
		case LT_BONE:
			icon = static_cast<GroupLayer*>(layer)->GetGroupMask() != GROUP_MASK_NONE
			    ? fIcons[kBoneTypeMasked]
			    : fIcons[kBoneType];
			break;
		case LT_SWITCH:
			icon = static_cast<SwitchLayer*>(layer)->IsFBFLayer() ? fIcons[kFBFType]
			                                                      : fIcons[kSwitchType];
			break;
		case LT_PARTICLE:
			icon = fIcons[kParticleType];
			break;
		case LT_NOTE:
			icon = fIcons[kNoteType];
			break;
		case LT_3D:
			icon = fIcons[kMesh3DType];
			break;
		case LT_AUDIO:
			icon = fIcons[kAudioType];
			break;
		case LT_PATCH:
			icon = fIcons[kPatchType];
			break;
		case LT_TEXT:
			icon = fIcons[kTextType];
			break;
		default:
			break;
		}
		if (icon == nullptr)
			icon = BlankImage();
		if (!_IsVisibleNow(layer)) {
			if (VD_PixelBuffer* faded = FadedIcon(icon))
				icon = faded;
		}
		if (fOwnDrag != nullptr && fDropTargetRow >= 0 && fTable != nullptr
		    && fTable->IndexOfItem(layer) == fDropTargetRow && icon->data != nullptr) {
			fDropTargetImage.CopyFrom(*icon);
			if (fDropTargetImage.HasPixels()) {
				fDropTargetImage.Buffer()->TintColor(VD_ThemeColors::HighlightColor);
				icon = fDropTargetImage.Buffer();
			}
		}
		DecorateKindIcon(layer, icon, fCellMessage);
		fCellMessage.SetPtr(kStaticPictureImageKey, icon);
		fCellMessage.Set(kStaticPictureLabelKey, layer->Name());
	} else if (id.Equals("Kind")) {
		VD_String kind;
		LayerKindName(layer, kind);
		fCellMessage.Set("WidgetValue", kind.Buffer());
	} else if (id.Equals("Tags")) {
		fCellMessage.SetPtr(VD_Button::kImageKey,
		    layer->UserTags()[0] != '\0' ? fIcons[kWithTagsIcon] : fIcons[kTagsIcon]);
	} else if (id.Equals("Comments")) {
		fCellMessage.SetPtr(VD_Button::kImageKey,
		    layer->UserComments()[0] != '\0' ? fIcons[kWithCommentsIcon] : fIcons[kCommentsIcon]);
	} else if (id.Equals("TimelineVisibility")) {
		fCellMessage.Set("WidgetValue", layer->IsShownOnTimeline());
	}
	return &fCellMessage;
}

// #pragma mark - Editing

void LayerWnd::SetValueForCell(VD_Table*, VD_TableColumn* column, void* item, VD_Message* value)
{
	if (fDoc == nullptr || column == nullptr || item == nullptr || value == nullptr)
		return;
	auto* layer = static_cast<KovoLayer*>(item);
	if (!fDoc->IsLayerValid(layer))
		return;
	if (column->identifier.Equals("Name")) {
		VD_String name;
		if (!value->FindString(kStaticPictureLabelKey, name) || name.IsEmpty())
			return;
		fDoc->PrepUndo(layer);
		layer->SetName(name.Buffer());
		fDoc->MarkModified();
		_StartRenameTimer();
		return;
	}
	if (!column->identifier.Equals("TimelineVisibility"))
		return;
	bool shown = false;
	if (!value->FindBool("WidgetValue", shown))
		return;
	if (GetWnd() == nullptr) {
		layer->SetShownOnTimeline(shown);
		return;
	}
	if (GetModifierKeys() == 4) {
		const int32_t count = fDoc->CollectTimelineLayers();
		(void)count;
		std::vector<KovoLayer*> selected;
		const int32_t selectedCount = fDoc->CountSelectedLayers();
		for (int32_t i = 0; i < selectedCount; i++) {
			if (KovoLayer* one = fDoc->GetSelectedLayer(i))
				selected.push_back(one);
		}
		auto isSelected = [&selected](const KovoLayer* candidate) {
			return std::find(selected.begin(), selected.end(), candidate) != selected.end();
		};
		if (LayerWndIsGroupLike(layer)) {
			auto* group = static_cast<GroupLayer*>(layer);
			int32_t inside = 0;
			for (int32_t i = 0; i < group->CountLayers(); i++)
				inside += isSelected(group->Layer(i)) ? 1 : 0;
			for (int32_t i = 0; i < group->CountLayers(); i++)
				group->Layer(i)->SetShownOnTimeline(inside <= 1);
		}
		for (KovoLayer* other : selected) {
			if (other != layer && other->Parent() != layer)
				other->SetShownOnTimeline(false);
		}
		layer->SetShownOnTimeline(true);
	} else {
		layer->SetShownOnTimeline(shown);
	}
	if (VD_Wnd* window = GetWnd()) {
		auto update = std::make_unique<VD_Message>(kPanelsUpdate);
		update->SetPtr("handler", static_cast<VD_Handler*>(this));
		(void)VD_Wnd::PostUserMessage(window, std::move(update), false);
	}
}

bool LayerWnd::CanDeleteItem(VD_Table*, void*)
{
	return false;
}

void LayerWnd::DeleteItem(VD_Table*, void*)
{
}

// #pragma mark - Drag

bool LayerWnd::ShouldBeginDrag(VD_Table* table, int32_t, VD_Point point, int32_t button, void*)
{
	if ((fSortButton != nullptr && fSortButton->Value()) || button != 1 || table == nullptr
	    || !table->FilterText().IsEmpty() || HideBoneGroupsState())
		return false;
	if (VD_TableColumn* column = table->ColumnAtPoint(point, nullptr, nullptr, nullptr))
		return !column->identifier.Equals("Visibility");
	return true;
}

bool LayerWnd::MakeDragData(
    VD_Table* table, VD_Point, int32_t, const VD_ArrayList& items, DragInfo** dragData)
{
	fDropTargetRow = -1;
	fDraggedRows.clear();
	fOwnDrag = nullptr;
	if (dragData != nullptr)
		*dragData = nullptr;
	if (items.Count() == 0 || table == nullptr || dragData == nullptr)
		return false;
	const uint32_t format = vdp::Clipboard::RegisterFormat(kDragTypeName);
	if (format == 0)
		return false;
	fDragFormat = format;
	auto info = std::make_unique<DragInfo>(DragInfo::kRegisteredFormat);
	info->format = int32_t(format);
	info->name.Set(kDragTypeName);
	info->flags = kLayerWndDropEffect;
	const uint32_t count = uint32_t(items.Count());
	info->AddBytes(&count, sizeof(count));
	for (int32_t i = 0; i < items.Count(); i++)
		fDraggedRows.push_back(table->IndexOfItem(items.ItemAt(i)));
	fOwnDrag = info.get();
	*dragData = info.release();
	return true;
}

void LayerWnd::_ForgetDrag()
{
	fDraggedRows.clear();
	fOwnDrag = nullptr;
	fDropTargetImage.Free();
	fDropTargetRow = -1;
}

void LayerWnd::DragEnded(VD_Table*, VD_Point, DragInfo*, int32_t)
{
	_ForgetDrag();
}

bool LayerWnd::_IsOwnDrag(const DragInfo* info) const
{
	return info != nullptr && info == fOwnDrag && !fDraggedRows.empty();
}

bool LayerWnd::IsValidDropTarget(KovoLayer* layer) const
{
	if (layer == nullptr)
		return true;
	if (fTable == nullptr)
		return false;
	for (int32_t row : fDraggedRows) {
		VD_TableItem* record = fTable->RowAt(row);
		auto* dragged = record != nullptr ? static_cast<KovoLayer*>(record->item) : nullptr;
		if (dragged == nullptr)
			continue;
		if (dragged == layer || dragged->IsMyChild(layer))
			return false;
	}
	return true;
}

int32_t LayerWnd::ValidateDrop(
    VD_Table* table, VD_Point, int32_t, void** parent, void**, bool*, DragInfo* dragData)
{
	auto* receiving = parent != nullptr ? static_cast<KovoLayer*>(*parent) : nullptr;
	const int32_t before = fDropTargetRow;
	if (_IsOwnDrag(dragData) && IsValidDropTarget(receiving)) {
		fDropTargetRow
		    = receiving != nullptr && table != nullptr ? table->IndexOfItem(receiving) : -1;
		if (fDropTargetRow < 0)
			fDropTargetImage.Free();
		if (before != fDropTargetRow && table != nullptr)
			table->Refresh();
		return kLayerWndDropEffect;
	}
	fDropTargetRow = -1;
	fDropTargetImage.Free();
	if (before != fDropTargetRow && table != nullptr)
		table->Refresh();
	return 0;
}

bool LayerWnd::AcceptsDragEnter(VD_Table* table, VD_Point point, int32_t keyState, void** parent,
    void** item, bool* before, DragInfo* dragData)
{
	return ValidateDrop(table, point, keyState, parent, item, before, dragData) != 0;
}

bool LayerWnd::KeepsDropAtParentLevel(void* parent, void* item)
{
	if (parent == nullptr || fTable == nullptr)
		return false;
	for (int32_t row : fDraggedRows) {
		VD_TableItem* record = fTable->RowAt(row);
		auto* dragged = record != nullptr ? static_cast<KovoLayer*>(record->item) : nullptr;
		if (dragged == nullptr || dragged->Parent() != parent)
			return false;
	}
	if (item == nullptr)
		return true;
	for (int32_t row : fDraggedRows) {
		VD_TableItem* record = fTable->RowAt(row);
		if (record != nullptr && record->item == item)
			return true;
	}
	return false;
}

bool LayerWnd::AcceptDrop(
    VD_Table* table, VD_Point, int32_t, void* parent, void* item, bool before, DragInfo* dragData)
{
	fDropTargetRow = -1;
	fDropTargetImage.Free();
	auto* receiving = static_cast<KovoLayer*>(parent);
	if (table == nullptr || !_IsOwnDrag(dragData) || !IsValidDropTarget(receiving)) {
		if (table != nullptr && !table->UpdatesSuspended())
			table->Refresh();
		return false;
	}
	std::vector<KovoLayer*> layers;
	for (auto row = fDraggedRows.rbegin(); row != fDraggedRows.rend(); ++row) {
		VD_TableItem* record = table->RowAt(*row);
		if (record != nullptr && record->item != nullptr)
			layers.push_back(static_cast<KovoLayer*>(record->item));
	}
	KovoLayer* target = nullptr;
	int32_t placement = kPlaceBelow;
	if (item != nullptr) {
		target = static_cast<KovoLayer*>(item);
		placement = before ? kPlaceAbove : kPlaceBelow;
	} else if (receiving != nullptr) {
		target = receiving;
		placement = kPlaceInto;
	}
	const bool suspended = table->UpdatesSuspended();
	table->SetUpdatesSuspended(true, false);
	(void)MoveLayers(layers, target, placement, false);
	table->SetUpdatesSuspended(suspended, false);
	table->Refresh();
	return true;
}

// #pragma mark - Moving layers

bool LayerWnd::MoveLayers(
    const std::vector<KovoLayer*>& layers, KovoLayer* target, int32_t placement, bool undoPrepared)
{
	if (fDoc == nullptr)
		return false;
	bool toBottom = false;
	if (target == nullptr) {
		if (fDoc->CountLayers() == 0) {
			ReloadLayers();
			return false;
		}
		target = fDoc->Layer(0);
		placement = kPlaceBelow;
		toBottom = true;
	}
	// The selection and the current layer stay what they were across the move.
	KovoLayer* current = fDoc->CurrentLayer();
	std::vector<KovoLayer*> order(layers);
	if (placement == kPlaceAbove)
		std::reverse(order.begin(), order.end());
	const bool targetExpanded = fTable != nullptr && LayerWndIsGroupLike(target)
	    && static_cast<GroupLayer*>(target)->IsExpanded();
	bool moved = false;
	KovoLayer* previousInto = nullptr;
	for (KovoLayer* layer : order) {
		if (layer == nullptr || !fDoc->IsLayerValid(layer))
			continue;
		if (layer == target || layer->IsMyChild(target) || target->SecondarySelection())
			continue;
		bool ancestorSelected = false;
		for (KovoLayer* up = layer->Parent(); up != nullptr && !ancestorSelected; up = up->Parent())
			ancestorSelected = up->SecondarySelection();
		if (ancestorSelected)
			continue;
		if (!moved && !undoPrepared)
			fDoc->PrepUndo(nullptr);
		moved = true;

		auto* parent = static_cast<GroupLayer*>(layer->Parent());
		if (placement != kPlaceInto && parent != nullptr && parent->IsGroupType()
		    && parent->IsLayerOrdered() && fDoc->CurrentFrame() > 0) {
			VD_String text;
			for (int32_t i = 0; i < parent->CountLayersByDepth(); i++) {
				KovoLayer* child = parent->LayerByDepth(i);
				if (child == nullptr || child == layer)
					continue;
				if (child == target) {
					KovoLayer* first = placement == kPlaceBelow ? layer : target;
					KovoLayer* second = placement == kPlaceBelow ? target : layer;
					text.Append(first->UUID());
					text.Append("|");
					text.Append(second->UUID());
					text.Append("|");
				} else {
					text.Append(child->UUID());
					text.Append("|");
				}
			}
			if (target == parent) {
				text.Append(layer->UUID());
				text.Append("|");
			}
			const int32_t frame = fDoc->CurrentFrame() + parent->TotalTimingOffset();
			parent->GetLayerOrdering()->SetValue(frame, text.Buffer());
			parent->Touch();
			parent->SetCurFrame(fDoc->CurrentFrame(), false, false);
			parent->DepthSort(fDoc);
			continue;
		}

		std::unique_ptr<KovoLayer> owned;
		if (parent != nullptr) {
			owned = parent->RemoveLayer(layer, false);
			LayerWndRefreshParticles(parent, fDoc);
		} else {
			owned = fDoc->RemoveLayer(layer, false);
		}
		if (owned == nullptr)
			continue;
		const bool into = LayerWndIsGroupLike(target) && !toBottom
		    && (placement == kPlaceInto || (targetExpanded && placement == kPlaceBelow));
		if (into) {
			auto* group = static_cast<GroupLayer*>(target);
			if (targetExpanded) {
				group->AddLayer(std::move(owned), false);
			} else {
				group->InsertLayer(std::move(owned), previousInto, true, true);
			}
			previousInto = layer;
			if (target->LayerType() == LT_SWITCH && group->CountLayers() == 1) {
				auto* switchLayer = static_cast<SwitchLayer*>(target);
				switchLayer->SwitchValues()->SetValue(0, layer->Name());
				switchLayer->SetCurFrame(fDoc->CurrentFrame(), false, false);
			}
			LayerWndRefreshParticles(target, fDoc);
		} else if (auto* receiving = static_cast<GroupLayer*>(target->Parent());
		           receiving != nullptr) {
			receiving->InsertLayer(std::move(owned), target, placement == kPlaceAbove, false);
			LayerWndRefreshParticles(receiving, fDoc);
		} else {
			fDoc->InsertLayer(std::move(owned), target, placement == kPlaceAbove, true);
		}
	}
	if (moved) {
		if (current != nullptr && fDoc->IsLayerValid(current) && fDoc->CurrentLayer() != current)
			fDoc->SetCurrentLayer(current);
		fDoc->RebuildLayerOrder();
		fDoc->MarkModified();
		_SendCurrentLayerChanged();
		_SendToPanel(kMainLayerUpdate);
		_NotifyLayerOrderChanged();
	}
	ReloadLayers();
	return moved;
}
