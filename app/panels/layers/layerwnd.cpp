// The Layers panel itself: its icons, buttons, menus and shortcut actions, the document it shows,
// the messages of its own parts and its docking.
#include "panels/layers/layerwnd.h"

#include <cstring>

#include "panels/layers/edittags.h"
#include "dialogs/layersettings/layersettings.h"
#include "panels/layers/quicksettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "panels/layers/layercompsview.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_imageops.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "mainwindow/kovownd.h"

namespace {

constexpr int32_t kButtonGap = 2;
constexpr int32_t kTableGap = 4;
constexpr int32_t kBlankSize = 16;
constexpr int32_t kFollowAllSides = 15;

// The shortcut actions: identifier, whether the panel looks its text up itself, message.
struct LayerWndAction {
	const char* identifier;
	const char* text;
	int32_t message;
};

constexpr LayerWndAction kLayerWndActions[] = {
    {"/Windows/Layers/ActivatePreviousSwitchLayerChild",
        "/Windows/Layers/ActivatePreviousSwitchLayerChild=Activate Previous Switch Layer Child",
        5071},
    {"/Windows/Layers/ActivateNextSwitchLayerChild",
        "/Windows/Layers/ActivateNextSwitchLayerChild=Activate Next Switch Layer Child", 5072},
    {"/Windows/Layers/NewVectorLayer", "/Windows/Layers/NewVectorLayer=New Vector Layer", 5017},
    {"/Windows/Layers/NewImageLayer", "/Windows/Layers/NewImageLayer=New Image Layer", 5018},
    {"/Windows/Layers/NewImageSequence", "/Windows/Layers/NewImageSequence=New Image Sequence",
        5128},
    {"/Windows/Layers/NewGroupLayer", "/Windows/Layers/NewGroupLayer=New Group Layer", 5019},
    {"/Windows/Layers/GroupWithSelection", nullptr, 5029},
    {"/Windows/Layers/NewBoneLayer", "/Windows/Layers/NewBoneLayer=New Bone Layer", 5020},
    {"/Windows/Layers/NewSwitchLayer", "/Windows/Layers/NewSwitchLayer=New Switch Layer", 5021},
    {"/Windows/Layers/NewFrameByFrameLayer",
        "/Windows/Layers/NewFrameByFrameLayer=New Frame By Frame Layer", 5022},
    {"/Windows/Layers/NewParticleLayer", "/Windows/Layers/NewParticleLayer=New Particle Layer",
        5023},
    {"/Windows/Layers/NewNoteLayer", "/Windows/Layers/NewNoteLayer=New Note Layer", 5025},
    {"/Windows/Layers/NewAudioLayer", "/Windows/Layers/NewAudioLayer=New Audio Layer", 5026},
    {"/Windows/Layers/NewPatchLayer", "/Windows/Layers/NewPatchLayer=New Patch Layer", 5027},
    {"/Windows/Layers/NewTextLayer", "/Windows/Layers/NewTextLayer=New Text Layer", 5028},
    {"/Windows/Layers/DuplicateLayer", nullptr, 5011},
    {"/Windows/Layers/NewReferenceLayer", "/Windows/Layers/NewReferenceLayer=New Reference Layer",
        5012},
    {"/Windows/Layers/DeleteLayer", nullptr, 5013},
};

struct LayerWndMenuItem {
	const char* label;
	int32_t message;
};

constexpr LayerWndMenuItem kLayerWndNewLayerItems[] = {
    {"/Windows/Layers/Vector=Vector", 5017},
    {"/Windows/Layers/Image=Image", 5018},
    {"/Windows/Layers/ImageSequence=Image Sequence", 5128},
    {"/Windows/Layers/Group=Group", 5019},
    {"/Windows/Layers/GroupWithSelection=Group With Selection", 5029},
    {"/Windows/Layers/Bone=Bone", 5020},
    {"/Windows/Layers/Switch=Switch", 5021},
    {"/Windows/Layers/FrameByFrame=Frame By Frame", 5022},
    {"/Windows/Layers/Particle=Particle", 5023},
    {"/Windows/Layers/Note=Note", 5025},
    {"/Windows/Layers/Audio=Audio", 5026},
    {"/Windows/Layers/Patch=Patch", 5027},
    {"/Windows/Layers/Text=Text", 5028},
};

// The kind icons with a faded copy, in the copies' order.
constexpr LayerWnd::Icon kLayerWndFadedIcons[] = {LayerWnd::kMeshType, LayerWnd::kMeshType3D,
    LayerWnd::kMeshTypeWarp, LayerWnd::kGroupType, LayerWnd::kGroupTypeMasked, LayerWnd::kBoneType,
    LayerWnd::kBoneTypeMasked, LayerWnd::kSwitchType, LayerWnd::kFBFType, LayerWnd::kParticleType,
    LayerWnd::kNoteType, LayerWnd::kMesh3DType, LayerWnd::kAudioType, LayerWnd::kPatchType,
    LayerWnd::kTextType, LayerWnd::kVideoType, LayerWnd::kImageType, LayerWnd::kImageSequenceType};

} // namespace

const char* const LayerWnd::kIconNames[kIconCount] = {"visible_icon", "follow_path",
    "layer_ref_badge", "layer_ref_badge_external", "layer_ref_badge_outdated", "layer_mask_plus",
    "layer_mask_minus", "layer_mask_masked", "mesh_type", "mesh_type_converted3d", "mesh_type_warp",
    "image_type", "group_type", "group_type_masked", "bone_type", "bone_type_masked", "switch_type",
    "fbf_type", "particle_type", "note_type", "mesh3d_type", "audio_type", "patch_type",
    "text_type", "quicksettings", "missing_media_badge", "ordering_enabled_badge", "video_type",
    "original_layer_badge", "image_sequence_type", "layer_tags_icon", "layer_with_tags_icon",
    "layer_comments_icon", "layer_withcomments_icon"};

// #pragma mark - Construction

LayerWnd::LayerWnd(KovoWnd* owner, KovoDoc* document)
    : VD_DockingView(Localize("/Windows/Layers/Title=Layers"), VD_Rect(600, 450, 832, 706), true,
        kPaletteWindowKind, owner, "LayerWnd")
    , fOwner(owner)
{
	SetTabGroupName("kDockingTabGroupName_LayerWnd");
	// The docked shape is stored when the main window goes: none means the panel's first size.
	const VD_Message* prefs
	    = VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
	fFirstWidthPending = prefs == nullptr || !prefs->HasKey("LayerWnd_docked_shape");
	SetSize(233, 257);
	_LoadIcons();
	for (const LayerWndAction& action : kLayerWndActions) {
		if (action.text != nullptr)
			(void)Localize(action.text);
	}
	_BuildNewLayerMenu();
	_BuildLayerCompsMenu();
	RebuildLayerCompMenus();
	_BuildButtons();
	_BuildSearchBar();

	const int32_t top = fSearchKindPopup->Frame().bottom + kTableGap;
	fTable
	    = new VD_Table(VD_Point(Width(), std::max(1, Height() - top)), true, true, kFollowAllSides);
	fTable->MoveTo(0, top);
	AddChild(fTable);
	BuildColumns();
	// A search tests the rows inside collapsed groups too: they are loaded with their parents.
	fTable->SetLoadsAllChildren(true);
	SetDocument(document);

	VD_NotificationCenter* center = VD_NotificationCenter::Get();
	for (int32_t code : {kDialogClosed, kCompsAddedByScript, kLayersRestored})
		center->AddObserver(this, code);
	_BindShortcuts();
}

LayerWnd::~LayerWnd()
{
	if (VD_KeyBindings* bindings = VD_KeyBindings::Instance()) {
		bindings->RemoveHandler(this);
		bindings->Rebuild();
	}
	VD_NotificationCenter::Get()->RemoveObserver(this);
	CloseLayerSettings();
	CloseHeldPanel();
	_StopRefreshTimer();
	if (VD_Wnd* window = GetWnd(); window != nullptr && fDragRegistered)
		window->UnregisterDropHandler(fTable);
	fDragRegistered = false;
	if (fTable != nullptr) {
		fTable->SetDataSource(nullptr);
		fTable->SetUIDelegate(nullptr);
	}
}

VD_DockingView* LayerWnd::Make(KovoWnd& window, KovoDoc* document)
{
	return new LayerWnd(&window, document);
}

void LayerWnd::RegisterMaker()
{
	mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
	RegisterScriptSearch();
}

bool& LayerWnd::HideBoneGroupsState()
{
	static bool state = false;
	return state;
}

const char* LayerWnd::ClassName() const
{
	return "LayerWnd";
}

bool LayerWnd::IsKindOf(const char* name) const
{
	return name != nullptr
	    && (std::strcmp(name, "LayerWnd") == 0 || VD_DockingView::IsKindOf(name));
}

void LayerWnd::MakeFadedIcon(const VD_PixelBuffer& source, VD_BaseImage& target)
{
	target.Free();
	if (source.data == nullptr || source.width <= 0 || source.height <= 0
	    || target.Allocate(source.width, source.height, 32) != 0)
		return;
	{
		VD_Graphics graphics(target.Buffer());
		graphics.DrawImage(const_cast<VD_PixelBuffer*>(&source), 0.0f, 0.0f);
	}
	target.Buffer()->RemapAlpha(0, 255, 64);
}

void LayerWnd::_LoadIcons()
{
	for (int32_t i = 0; i < kIconCount; i++)
		fIcons[i] = GetResourceImage(kIconNames[i], i != kVisibleIcon);
	for (int32_t i = 0; i < kFadedCount; i++) {
		fFadedSources[i] = fIcons[kLayerWndFadedIcons[i]];
		if (fFadedSources[i] != nullptr)
			MakeFadedIcon(*fFadedSources[i], fFaded[i]);
	}
	if (fFaded[kFadedCount].Allocate(kBlankSize, kBlankSize, 32) == 0)
		fFaded[kFadedCount].Fill({0, 0, 0, 0});
}

VD_PixelBuffer* LayerWnd::IconImage(int32_t icon) const
{
	return icon >= 0 && icon < kIconCount ? fIcons[icon] : nullptr;
}

VD_PixelBuffer* LayerWnd::FadedIcon(const VD_PixelBuffer* icon) const
{
	for (int32_t i = 0; icon != nullptr && i < kFadedCount; i++) {
		if (fFadedSources[i] == icon)
			return const_cast<VD_BaseImage&>(fFaded[i]).Buffer();
	}
	return nullptr;
}

VD_PixelBuffer* LayerWnd::BlankImage() const
{
	return const_cast<VD_BaseImage&>(fFaded[kFadedCount]).Buffer();
}

void LayerWnd::_BuildNewLayerMenu()
{
	fNewLayerMenu = std::make_unique<VD_Menu>(Localize("/Windows/Layers/NewLayer=New Layer"));
	for (const LayerWndMenuItem& item : kLayerWndNewLayerItems)
		fNewLayerMenu->AddItem(Localize(item.label), 0, item.message);
	fNewLayerMenu->SetMessageTarget(this);
}

void LayerWnd::_BuildButtons()
{
	struct ButtonRow {
		const char* image;
		const char* toolTip;
		int32_t message;
		VD_Button** field;
	};
	const ButtonRow left[] = {
	    {"layer_new", "/Windows/Layers/NewLayer=New Layer", kNewLayer, &fNewButton},
	    {"layer_dup", "/Windows/Layers/DuplicateLayer=Duplicate Layer", kDuplicateLayer,
	        &fDuplicateButton},
	    {"layer_ref", "/Windows/Layers/ReferenceLayer=Reference Layer", kReferenceLayer,
	        &fReferenceButton},
	    {"layer_del", "/Windows/Layers/DeleteLayer=Delete Layer", kDeleteLayer, &fDeleteButton},
	    {"layer_info", "/Windows/Layers/LayerSettings=Layer Settings", kLayerSettings,
	        &fSettingsButton},
	    {"layer_comp", "/Windows/Layers/LayerComps=Layer Comps", kLayerComps, &fLayerCompsButton},
	};
	int32_t x = 0;
	for (const ButtonRow& row : left) {
		auto* button = new VD_Button(GetResourceImage(row.image, true), Localize(row.toolTip),
		    false, row.message, FOLLOW_LEFT | FOLLOW_TOP);
		button->MoveTo(x, 0);
		AddChild(button);
		*row.field = button;
		x = button->Frame().right + 1 + kButtonGap;
	}
	fSortButton = new VD_Button(GetResourceImage("layer_sort", true),
	    Localize("/Windows/Layers/SortLayersByColumn=Sort layers by column"), true, kSortButton,
	    FOLLOW_RIGHT | FOLLOW_TOP);
	fSortButton->MoveTo(Width() - 1 - fSortButton->Width(), 0);
	AddChild(fSortButton);
	fBoneGroupButton = new VD_Button(GetResourceImage("layer_hide_bone_groups", true),
	    Localize("/Windows/Layers/HideVitruvianLayers=Hide Vitruvian layers"), true,
	    kBoneGroupButton, FOLLOW_RIGHT | FOLLOW_TOP);
	fBoneGroupButton->MoveTo(fSortButton->Frame().left - fBoneGroupButton->Width(), 0);
	AddChild(fBoneGroupButton);
	fBoneGroupButton->SetValue(HideBoneGroupsState(), true, true);
}

void LayerWnd::_BindShortcuts()
{
	VD_KeyBindings* bindings = VD_KeyBindings::Instance();
	if (bindings == nullptr)
		return;
	// An action the shortcut file does not know is skipped.
	for (const LayerWndAction& action : kLayerWndActions)
		(void)bindings->BindAction(action.identifier, this, action.message);
	bindings->Rebuild();
}

VD_Button* LayerWnd::DocumentButton(int32_t index) const
{
	VD_Button* const buttons[] = {fNewButton, fDuplicateButton, fReferenceButton, fDeleteButton,
	    fSettingsButton, fLayerCompsButton};
	return index >= 0 && index < 6 ? buttons[index] : nullptr;
}

void LayerWnd::_EnableDocumentButtons(bool enable)
{
	for (int32_t i = 0; i < 6; i++) {
		if (VD_Button* button = DocumentButton(i))
			button->Enable(enable);
	}
}

void LayerWnd::_UpdateDeleteButton()
{
	bool enable = fDoc != nullptr;
	if (enable && fDoc->CountLayers() == 1 && fDoc->Layer(0) == fDoc->CurrentLayer())
		enable = false;
	if (fDeleteButton != nullptr && fDeleteButton->IsEnabled() != enable)
		fDeleteButton->Enable(enable);
}

// #pragma mark - Document binding

void LayerWnd::SetDocument(KovoDoc* document)
{
	fDoc = document;
	_ForgetDrag();
	fPaintValue = -1;
	if (fDoc != nullptr) {
		_EnableDocumentButtons(true);
		if (fTable != nullptr) {
			const bool suspended = fTable->UpdatesSuspended();
			fTable->SetUpdatesSuspended(true, false);
			RestoreSearchContext();
			fTable->SetUpdatesSuspended(suspended, false);
		}
	} else {
		ReloadLayers();
		_EnableDocumentButtons(false);
	}
	if (fCompsView != nullptr)
		fCompsView->SetDocument(fDoc);
	RebuildLayerCompMenus();
	_SendToPanel(kPanelsUpdate);
}

void LayerWnd::UpdateForDocument(KovoDoc* document)
{
	if (document != fDoc)
		SetDocument(document);
}

// #pragma mark - Messages

void LayerWnd::_SendToPanel(int32_t code)
{
	VD_Message message(code);
	HandleMessage(&message);
}

void LayerWnd::_SendToMainWindow(int32_t code)
{
	if (fOwner == nullptr)
		return;
	VD_Message message(code);
	fOwner->HandleMessage(&message);
}

void LayerWnd::_SendToMainLayer(int32_t code)
{
	MainLayer* mainLayer = fOwner != nullptr ? fOwner->GetMainLayer() : nullptr;
	if (mainLayer == nullptr)
		return;
	VD_Message message(code);
	mainLayer->HandleMessage(&message);
}

void LayerWnd::_SendCurrentLayerChanged()
{
	fLayerChange = true;
	_SendToPanel(kCurrentLayerChanged);
	fLayerChange = false;
}

void LayerWnd::_NotifyLayerOrderChanged()
{
	auto note = std::make_unique<VD_Message>(kLayerOrderChanged);
	note->SetPtr("KovoDoc", fDoc);
	VD_NotificationCenter::NotifyAndDelete(std::move(note));
}

// #pragma mark - Window

void LayerWnd::AttachedToWindow()
{
	if (VD_Wnd* window = GetWnd()) {
		fDragFormat = 0;
		window->RegisterDropHandler(fTable);
		fDragRegistered = true;
	}
	VD_DockingView::AttachedToWindow();
	ReloadLayers();
}

void LayerWnd::DetachedFromWindow()
{
	_StopRefreshTimer();
	if (VD_Wnd* window = GetWnd(); window != nullptr && fDragRegistered)
		window->UnregisterDropHandler(fTable);
	fDragRegistered = false;
	VD_DockingView::DetachedFromWindow();
}

void LayerWnd::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_DockingView::Resized(oldSize, newSize);
	LayoutSearchBar(true);
}

void LayerWnd::Draw()
{
	if (fTable != nullptr && fDoc != nullptr) {
		const bool suspended = fTable->UpdatesSuspended();
		fTable->SetUpdatesSuspended(true, false);
		SyncTableSelection();
		fTable->SetUpdatesSuspended(suspended, false);
	}
	if (VD_Graphics* graphics = GetGraphics()) {
		graphics->SetColor(VD_ThemeColors::TabBackground);
		graphics->FillRect(LocalBounds());
	}
	VD_DockingView::Draw();
}

void LayerWnd::FloatingWindowClosed()
{
	CloseLayerSettings();
	CloseHeldPanel();
	ClosePopups();
	if (fOwner != nullptr)
		fOwner->ForgetWindow(this);
}

void LayerWnd::GetSizeLimits(VD_Point& minimum, VD_Point& maximum)
{
	minimum = VD_Point(MainLayer::MinRightColumnWidth, 100);
	maximum = VD_Point(10000, 10000);
}

void LayerWnd::DockingChanged()
{
	CloseLayerSettings();
	if (fNewLayerMenu != nullptr)
		fNewLayerMenu->CloseWithSubmenus();
	_CloseSearchAndCompMenus();
	VD_DockingView::DockingChanged();
}

void LayerWnd::ClosePopups()
{
	const bool reload = fDoc != nullptr;
	for (VD_Dialog* popup : {static_cast<VD_Dialog*>(fLayerPopup.get()),
	         fCompsView != nullptr ? fCompsView->QuickSettingsPopup() : nullptr,
	         static_cast<VD_Dialog*>(fTagsPopup.get()),
	         static_cast<VD_Dialog*>(fCommentsPopup.get())}) {
		if (popup != nullptr)
			popup->CloseAsClickedOutside(reload);
	}
	_CloseSearchMenus();
	if (fColumnsMenu != nullptr)
		fColumnsMenu->CloseWithSubmenus();
}

void LayerWnd::Float()
{
	ClosePopups();
	VD_DockingView::Float();
}

void LayerWnd::Dock(VD_Layer* layer, int32_t followFlags)
{
	ClosePopups();
	VD_DockingView::Dock(layer, followFlags);
}

void LayerWnd::_StopRefreshTimer()
{
	if (fRefreshTimer == 0)
		return;
	if (VD_Wnd* window = GetWnd())
		window->StopTimer(fRefreshTimer);
	fRefreshTimer = 0;
}

void LayerWnd::_StartRenameTimer()
{
	_StopRefreshTimer();
	if (VD_Wnd* window = GetWnd())
		fRefreshTimer = window->StartTimer(0.1f, this, kRenameRefresh, nullptr);
}
