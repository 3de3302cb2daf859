// The main layer's docking tab groups: palettes entering and leaving them, the selected tabs,
// and the lookup of a docked palette by its class.
#include "mainlayer/mainlayer.h"

#include <algorithm>
#include <cstring>

#include "mainlayer/ctrlview.h"
#include "mainlayer/mainlayerlayout.h"
#include "mainlayer/statusbar.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/tabs/vd_tabview.h"

namespace {

using namespace mainlayer;

// The groups' home palettes, in group order.
constexpr const char* kHomePalettes[3] = {"ToolWnd", "StyleWnd", "LayerWnd"};

VD_DockingView* AsPalette(VD_View* view)
{
	return view != nullptr && view->IsKindOf("VD_DockingView") ? static_cast<VD_DockingView*>(view)
	                                                            : nullptr;
}

bool HasClass(const VD_View* view, const char* className)
{
	return view != nullptr && className != nullptr && std::strcmp(view->ClassName(), className) == 0;
}

int32_t GroupIndex(const char* groupName)
{
	for (int32_t i = 0; i < 3; i++) {
		if (groupName != nullptr && std::strcmp(groupName, MainLayer::kDockGroupNames[i]) == 0)
			return i;
	}
	return -1;
}

} // namespace

VD_TabView* MainLayer::_GroupNamed(const char* groupName) const
{
	const int32_t index = GroupIndex(groupName);
	return index >= 0 ? fDockGroups[size_t(index)] : nullptr;
}

void MainLayer::AddView(VD_View* view)
{
	VD_DockingView* palette = AsPalette(view);
	VD_TabView* group = palette != nullptr ? _GroupNamed(palette->TabGroupName()) : nullptr;
	if (group == nullptr) {
		VD_Layer::AddView(view);
		if (palette != nullptr)
			ArrangePanels();
		return;
	}
	const int32_t tabs = group->TabCount();
	_DockIntoGroup(group, palette, palette->TabGroupName());
	// A full group leaves the palette to the layer.
	if (group->TabCount() == tabs)
		VD_Layer::AddView(view);
	ArrangePanels();
}

void MainLayer::_DockIntoGroup(VD_TabView* group, VD_DockingView* palette, const char* groupName)
{
	const int32_t count = group->TabCount();
	if (count == 0) {
		VD_Font* font = group->Font();
		const int32_t tabFont = font != nullptr ? font->Height() : 14;
		group->SetSize(palette->Width(), palette->Height() + tabFont + 3);
		(void)group->AddTab(palette->GetTitle(), palette);
		group->SelectTab(0);
		return;
	}
	if (HasClass(palette, kHomePalettes[GroupIndex(groupName)])) {
		// The home palette leads the row; the tab the user chose stays shown.
		const int32_t selected = group->CurrentTab();
		group->InsertTabAtFront(palette->GetTitle(), palette);
		if (group->TabCount() > count)
			group->SelectTab(selected + 1);
		return;
	}
	(void)group->AddTab(palette->GetTitle(), palette);
}

void MainLayer::RemoveView(VD_View* view)
{
	VD_DockingView* palette = AsPalette(view);
	VD_TabView* group = palette != nullptr ? _GroupNamed(palette->TabGroupName()) : nullptr;
	if (group == nullptr) {
		VD_Layer::RemoveView(view);
		return;
	}
	group->RemoveTabWithView(palette);
	if (IsAttached()) {
		group->Draw();
		group->UpdateScreen();
	}
}

void MainLayer::ViewUndocked(VD_View* view)
{
	VD_Layer::ViewUndocked(view);
	ArrangePanels();
}

VD_View* MainLayer::SelectedDockedView(const char* groupName) const
{
	const VD_TabView* group = _GroupNamed(groupName);
	if (group == nullptr || group->TabCount() == 0)
		return nullptr;
	return group->ViewAt(group->CurrentTab());
}

void MainLayer::SelectDockedTabByClass(const char* groupName, const char* className)
{
	VD_TabView* group = _GroupNamed(groupName);
	if (group == nullptr || group->TabCount() <= 1)
		return;
	for (int32_t i = 0; i < group->TabCount(); i++) {
		if (HasClass(group->ViewAt(i), className)) {
			group->SelectTab(i);
			return;
		}
	}
}

void MainLayer::SelectDockedView(VD_DockingView* palette)
{
	VD_TabView* group = palette != nullptr ? _GroupNamed(palette->TabGroupName()) : nullptr;
	if (group == nullptr)
		return;
	for (int32_t i = 0; i < group->TabCount(); i++) {
		if (group->ViewAt(i) == palette) {
			group->SelectTab(i);
			return;
		}
	}
}

VD_DockingView* MainLayer::DockedPalette(const char* className) const
{
	for (int32_t i = 0; i < CountViews(); i++) {
		VD_DockingView* palette = AsPalette(ViewAt(i));
		if (palette != nullptr && HasClass(palette, className))
			return palette;
	}
	for (const VD_TabView* group : fDockGroups) {
		for (int32_t i = 0; group != nullptr && i < group->TabCount(); i++) {
			VD_DockingView* palette = AsPalette(group->ViewAt(i));
			if (palette != nullptr && HasClass(palette, className))
				return palette;
		}
	}
	return nullptr;
}

VD_DockingView* MainLayer::WindowPanel(int32_t kind) const
{
	if (const auto* window = dynamic_cast<const KovoWnd*>(Window())) {
		if (VD_DockingView* panel = window->Panel(kind))
			return panel;
	}
	return DockedPalette(mainpanel::ClassNameOf(kind));
}

void MainLayer::PanelResized(VD_DockingView* palette)
{
	if (HasClass(palette, "StyleWnd") && !palette->IsDocked() && palette->CountChildren() > 0) {
		const VD_View* content = palette->ChildAt(0);
		palette->SetSize(content->Width(), content->Height());
	}
	ArrangePanels();
	// The panels beside it moved: a narrower panel leaves its old place to them to draw.
	_RedrawAll();
}

void MainLayer::PanelRetitled(VD_DockingView* palette)
{
	if (palette == nullptr)
		return;
	if (VD_TabView* group = _GroupNamed(palette->TabGroupName()))
		group->SetLabelOfView(palette, palette->GetTitle());
}

void MainLayer::LayoutTabGroups()
{
	for (VD_TabView* group : fDockGroups) {
		if (group != nullptr && group->TabCount() > 0)
			group->LayoutCurrentView();
	}
}

int32_t MainLayer::MaxDockedTimelineHeight() const
{
	const VD_DockingView* timeline = DockedPalette(kPaletteClasses[kTimelinePalette]);
	if (timeline == nullptr)
		return 10000;
	const auto height = [](const VD_View* view) { return view != nullptr ? view->Height() : 1; };
	int32_t limit = (Bounds().bottom - Bounds().top) - 2 - (height(fToolOptionsBar) - 1)
	    - (height(fStatusBar) - 1) - (height(fPlaybackBar) - 1) - 6;
	if (const VD_DockingView* tabs = DockedDocumentTabs())
		limit -= tabs->Height();
	if (const VD_View* bar = MenuBar())
		limit -= bar->Height() - 1;
	const auto shown = [](const VD_TabView* group) { return group->TabCount() > 0; };
	const VD_TabView* left = fDockGroups[kGroupLeft];
	const VD_TabView* right = fDockGroups[kGroupRight];
	int32_t taken = 0;
	if (shown(right) && !shown(fDockGroups[kGroupBottom]))
		taken = right->Height();
	// The Tools group is stretched down to the viewports, which end above the Timeline: counted
	// at that length it would leave the Timeline no height, and keep it so. It needs its
	// palette and its tab row.
	int32_t leftHeight = left->Height();
	if (const VD_DockingView* tools = DockedPalette(kPaletteClasses[kToolsPalette])) {
		VD_Font* font = left->Font();
		leftHeight
		    = std::min(leftHeight, tools->Height() + (font != nullptr ? font->Height() : 14) + 3);
	}
	if (shown(left) && leftHeight >= right->Frame().bottom - right->Frame().top)
		taken = leftHeight;
	if (taken > 0)
		limit -= taken;
	return limit;
}
