// The Layers panel's columns: which exist and in which order, their cells and widths, the kind
// texts and the badges over a row's kind icon, switching columns on and off and sorting by them.
#include "panels/layers/layerwnd.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"
#include "panels/layers/layerwnd_cells.h"

namespace {

constexpr int32_t kLayerWndDefaultWidth = 100;
constexpr int32_t kLayerWndTopLeft = 5;
constexpr int32_t kLayerWndCentred = 15;
constexpr int32_t kLayerWndRightCentred = 14;

VD_Message* LayerWndPrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

bool LayerWndPrefBool(const char* key, bool absent)
{
	bool value = absent;
	if (VD_Message* prefs = LayerWndPrefs())
		(void)prefs->FindBool(key, value);
	return value;
}

struct LayerWndColumnKey {
	const char* identifier;
	const char* hideKey;
	bool hiddenWhenAbsent;
	int32_t toggleMessage;
	const char* menuLabel;
};

// In the default order.
constexpr LayerWndColumnKey kLayerWndColumnKeys[] = {
    {"Visibility", "NoShowLayerVisibilityColumn", false, 5112,
        "/Windows/Layers/Visibility=Visibility"},
    {"TimelineVisibility", "NoShowTimelineVisibilityColumn", false, 5117,
        "/Windows/Layers/TimelineVisibility=Timeline Visibility"},
    {"Name", "NoShowLayerNameColumn", false, 5110, "/Windows/Layers/Name=Name"},
    {"Label", "NoShowLayerLabelColumn", true, 5113, "/Windows/Layers/Label=Label"},
    {"QuickSettings", "NoShowLayerQuickSettingsColumn", false, 5114,
        "/Windows/Layers/QuickSettings=Quick Settings"},
    {"Tags", "NoShowLayerTagsColumn", true, 5115, "/Windows/Layers/Tags=Tags"},
    {"Comments", "NoShowLayerCommentsColumn", true, 5116, "/Windows/Layers/Comments=Comments"},
    {"Kind", "NoShowLayerKindColumn", false, 5111, "/Windows/Layers/Kind=Kind"},
};

const LayerWndColumnKey* LayerWndColumnKeyOf(const char* identifier)
{
	for (const LayerWndColumnKey& key : kLayerWndColumnKeys) {
		if (identifier != nullptr && std::strcmp(key.identifier, identifier) == 0)
			return &key;
	}
	return nullptr;
}

int32_t LayerWndDefaultIndex(const char* identifier)
{
	for (int32_t i = 0; i < 8; i++) {
		if (std::strcmp(LayerWnd::kColumnIDs[i], identifier) == 0)
			return i;
	}
	return -1;
}

VD_TextControlSettings LayerWndTextSettings(VD_Font* font, const rgb_color* color)
{
	VD_TextControlSettings settings;
	settings.text = "";
	settings.font = font;
	settings.editable = false;
	settings.bezel = false;
	settings.truncation = 3;
	if (color != nullptr) {
		settings.textColor = *color;
		settings.disabledTextColor = *color;
	}
	return settings;
}

VD_Font* LayerWndSecondFont()
{
	if (LayerWndPrefBool("UseLargeFonts", false) && LargeSecondaryFont != nullptr)
		return LargeSecondaryFont.get();
	return CurrentSecondaryFont != nullptr ? CurrentSecondaryFont : CurrentRegularFont;
}

int32_t LayerWndWidthOf(const VD_PixelBuffer* image)
{
	return image != nullptr ? image->width : 0;
}

} // namespace

// #pragma mark - Cell templates

// Styles: 0 other layers, 1 current layer, 2 render-only, 3 hidden.
VD_View* LayerWnd::_MakeNameCell(int32_t style) const
{
	VD_Font* font = style == 1 ? LayerWndSecondFont()
	    : style == 2 ? (CurrentItalicFont != nullptr ? CurrentItalicFont : CurrentRegularFont)
	                 : CurrentRegularFont;
	const rgb_color* color = style >= 2 ? &VD_ThemeColors::DisabledText : nullptr;
	VD_TextControlSettings caption = LayerWndTextSettings(font, color);
	caption.editable = true;
	caption.bezel = false;
	auto* picture = new VD_StaticPicture(
	    BlankImage(), nullptr, FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP | FOLLOW_BOTTOM, caption);
	return picture;
}

VD_View* LayerWnd::_MakeKindCell(int32_t style) const
{
	VD_Font* font = style == 1 ? LayerWndSecondFont()
	    : style == 2 ? (CurrentItalicFont != nullptr ? CurrentItalicFont : CurrentRegularFont)
	                 : CurrentRegularFont;
	const rgb_color* color = style >= 2 ? &VD_ThemeColors::DisabledText : nullptr;
	return new VD_TextControl(
	    LayerWndTextSettings(font, color), FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP);
}

VD_TableColumn* LayerWnd::_NewColumn(const char* identifier, VD_View* header, VD_View* cell,
    int32_t width, int32_t flags, int32_t headerPlacement, int32_t cellPlacement)
{
	auto* column = new VD_TableColumn();
	column->identifier.Set(identifier);
	column->SetHeaderView(header);
	column->SetItemViewTemplate(cell);
	column->headerAlignment = headerPlacement;
	column->cellAlignment = cellPlacement;
	column->width = std::clamp(width, column->minWidth, column->maxWidth);
	if (flags == 0)
		column->width = width;
	column->flags = flags;
	return column;
}

VD_TableColumn* LayerWnd::MakeColumn(const char* identifier, bool& defaulted)
{
	defaulted = false;
	const LayerWndColumnKey* key = LayerWndColumnKeyOf(identifier);
	if (key == nullptr)
		return nullptr;
	if (std::strcmp(identifier, "Name") != 0
	    && LayerWndPrefBool(key->hideKey, key->hiddenWhenAbsent))
		return nullptr;
	auto headerPicture = [](const char* image, bool tint) {
		return new VD_StaticPicture(
		    GetResourceImage(image, tint), nullptr, FOLLOW_LEFT | FOLLOW_TOP);
	};
	auto textHeader = [](const char* title) {
		VD_TextControlSettings settings = LayerWndTextSettings(CurrentRegularFont, nullptr);
		settings.text = Localize(title);
		auto* header = new VD_TextControl(settings, FOLLOW_LEFT | FOLLOW_TOP);
		return header;
	};
	auto storedWidth = [&defaulted](const char* pref) {
		int32_t width = kLayerWndDefaultWidth;
		VD_Message* prefs = LayerWndPrefs();
		if (prefs == nullptr || !prefs->FindInt(pref, width)) {
			width = kLayerWndDefaultWidth;
			defaulted = true;
		}
		return width;
	};
	if (std::strcmp(identifier, "Label") == 0) {
		auto* cell = new LabelControl(fTable, 5075, FOLLOW_LEFT | FOLLOW_TOP);
		cell->SetSize(12, 12);
		return _NewColumn(identifier, headerPicture("layer_label", true), cell, 26, 0,
		    kLayerWndCentred, kLayerWndCentred);
	}
	if (std::strcmp(identifier, "Visibility") == 0) {
		auto* cell = new VisibilityControl(
		    fTable, fIcons[kVisibleIcon], BlankImage(), FOLLOW_LEFT | FOLLOW_TOP);
		return _NewColumn(identifier, headerPicture("visible_icon_small", false), cell,
		    LayerWndWidthOf(fIcons[kVisibleIcon]) + 14, 0, kLayerWndCentred, kLayerWndCentred);
	}
	if (std::strcmp(identifier, "Name") == 0) {
		const int32_t width = storedWidth("layerwnd_NameColumnWidth");
		return _NewColumn(identifier, textHeader("/Windows/Layers/Name=Name"), _MakeNameCell(0),
		    width, VD_TableColumn::kUserResizable, kLayerWndTopLeft, kLayerWndTopLeft);
	}
	if (std::strcmp(identifier, "Kind") == 0) {
		const int32_t width = storedWidth("layerwnd_KindColumnWidth");
		return _NewColumn(identifier, textHeader("/Windows/Layers/Kind=Kind"), _MakeKindCell(0),
		    width, VD_TableColumn::kUserResizable, kLayerWndTopLeft, kLayerWndTopLeft);
	}
	if (std::strcmp(identifier, "QuickSettings") == 0) {
		auto* cell = new QuickSettingsControl(
		    fTable, fIcons[kQuickSettings], BlankImage(), FOLLOW_LEFT | FOLLOW_TOP);
		return _NewColumn(identifier, headerPicture("quicksettings", true), cell,
		    LayerWndWidthOf(fIcons[kQuickSettings]) + 6, 0, kLayerWndCentred,
		    kLayerWndRightCentred);
	}
	if (std::strcmp(identifier, "Tags") == 0 || std::strcmp(identifier, "Comments") == 0) {
		const bool tags = identifier[0] == 'T';
		auto* cell = new VD_Button(
		    BlankImage(), nullptr, false, tags ? kSetTags : kSetComments, FOLLOW_LEFT | FOLLOW_TOP);
		cell->SetBorderless(true);
		return _NewColumn(identifier,
		    headerPicture(tags ? "layer_tags_icon_small" : "layer_comments_icon_small", true), cell,
		    26, 0, kLayerWndCentred, kLayerWndCentred);
	}
	// "TimelineVisibility"
	auto* cell = new VD_CheckBox(nullptr, 0, FOLLOW_LEFT | FOLLOW_TOP);
	return _NewColumn(identifier, headerPicture("timeline_icon_small", true), cell,
	    cell->BoxSize() + 12, 0, kLayerWndCentred, kLayerWndCentred);
}

std::vector<VD_String> LayerWnd::MergedColumnOrder(const char* stored)
{
	std::vector<VD_String> s;
	if (stored != nullptr && stored[0] != '\0') {
		const char* from = stored;
		for (;;) {
			const char* end = std::strchr(from, ';');
			s.emplace_back(
			    std::string(from, end != nullptr ? size_t(end - from) : std::strlen(from)).c_str());
			if (end == nullptr)
				break;
			from = end + 1;
		}
	}
	auto contains = [](const std::vector<VD_String>& list, const char* text) {
		return std::any_of(list.begin(), list.end(),
		    [text](const VD_String& item) { return std::strcmp(item.Buffer(), text) == 0; });
	};
	// A stored order that repeats an identifier counts it once.
	std::vector<VD_String> once;
	for (const VD_String& item : s) {
		if (!contains(once, item.Buffer()))
			once.push_back(item);
	}
	s = std::move(once);
	std::vector<VD_String> merged;
	size_t j = 0;
	for (const char* d : kColumnIDs) {
		if (!contains(s, d)) {
			// A stored order that repeats an identifier would add it twice.
			if (!contains(merged, d))
				merged.emplace_back(d);
		} else if (j < s.size()) {
			const VD_String& taken = s[j++];
			if (LayerWndDefaultIndex(taken.Buffer()) >= 0)
				merged.push_back(taken);
		}
	}
	// The rows hang from the Name column: an unknown identifier never takes its place.
	if (!merged.empty() && !contains(merged, "Name"))
		merged.insert(
		    merged.begin() + std::min<ptrdiff_t>(2, ptrdiff_t(merged.size())), VD_String("Name"));
	if (merged.empty()) {
		for (const char* d : kColumnIDs)
			merged.emplace_back(d);
	}
	return merged;
}

void LayerWnd::BuildColumns()
{
	VD_String stored;
	if (VD_Message* prefs = LayerWndPrefs())
		(void)prefs->FindString("layerwnd_ColumnOrder", stored);
	for (const VD_String& identifier : MergedColumnOrder(stored.Buffer())) {
		bool defaulted = false;
		if (VD_TableColumn* column = MakeColumn(identifier.Buffer(), defaulted))
			fTable->AddColumn(column);
	}
	for (int32_t style = 0; style < 3; style++) {
		// Render-only, current, hidden.
		const int32_t order[3] = {2, 1, 3};
		fCellTemplates[style].reset(_MakeNameCell(order[style]));
		fCellTemplates[3 + style].reset(_MakeKindCell(order[style]));
	}

	fTable->ShowHeaderBar(true);
	// Shown whenever the rows or columns do not fit, however few there are now.
	fTable->SetShowsVerticalScrollBar(true);
	fTable->SetShowsHorizontalScrollBar(true);
	fTable->SetAllowsMultipleSelection(true);
	fTable->SetAllowsEmptySelection(true);
	fTable->SetOutlineColumn("Name");
	fTable->SetColumnsReorderable(true);
	fTable->SetTypeAhead(true);
	SetSortingEnabled(false);
	VD_Font* second = LayerWndSecondFont();
	const int32_t h = second != nullptr ? second->Height() : 12;
	fTable->SetRowHeight(h + h / 2);
	fTable->SetDataSource(this);
	fTable->SetUIDelegate(this);
	if (VD_TableColumn* name = fTable->ColumnByID("Name"))
		fTable->SetSortColumn(name);
	fTable->SortByHeaderColumn();
	fTable->SetShowsAncestorsOfMatches(
	    !LayerWndPrefBool("LayerWndSearchFilterShowMatchingOnly", true));
	fTable->SetFilterSearchesCollapsedRows(true);
	fTable->SetHeaderContextMessage(kColumnHeaderPress);

	fColumnsMenu = std::make_unique<VD_Menu>("Layers Columns");
	fColumnsMenu->SetMessageTarget(this);
	fColumnsMenu->AddItem(Localize("/Windows/Layers/Name=Name"), 0, 5110);
	for (int32_t message : {5111, 5112, 5113, 5115, 5116, 5114, 5117}) {
		for (const LayerWndColumnKey& key : kLayerWndColumnKeys) {
			if (key.toggleMessage == message)
				fColumnsMenu->AddItemAlphabetically(Localize(key.menuLabel), 0, message);
		}
	}
	fColumnsMenu->SetEnabled(5110, false);
}

// #pragma mark - Kind texts and badges

void LayerWnd::LayerKindName(KovoLayer* layer, VD_String& text)
{
	text.Set("");
	if (layer == nullptr)
		return;
	const char* key = "?";
	switch (layer->LayerType()) {
	case LT_VECTOR:
		key = static_cast<MeshLayer*>(layer)->f3DMode != 0
		    ? "/Windows/Layers/Vector3D=Vector (3D converted)"
		    : "/Windows/Layers/ReferenceVector=Vector";
		break;
	case LT_IMAGE:
		key = static_cast<ImageLayer*>(layer)->IsMovieLayer()
		    ? "/Windows/Layers/ImageVideo=Image (video)"
		    : "/Windows/Layers/Image=Image";
		break;
	case LT_GROUP:
		key = static_cast<GroupLayer*>(layer)->GetGroupMask() != GROUP_MASK_NONE
		    ? "/Windows/Layers/GroupMasked=Group (masked)"
		    : "/Windows/Layers/Group=Group";
		break;
	case LT_BONE:
		key = static_cast<GroupLayer*>(layer)->GetGroupMask() != GROUP_MASK_NONE
		    ? "/Windows/Layers/BoneMasked=Bone (masked)"
		    : "/Windows/Layers/Bone=Bone";
		break;
	case LT_SWITCH:
		key = static_cast<SwitchLayer*>(layer)->IsFBFLayer()
		    ? "/Windows/Layers/FrameByFrame=Frame By Frame"
		    : "/Windows/Layers/Switch=Switch";
		break;
	case LT_PARTICLE:
		key = "/Windows/Layers/Particle=Particle";
		break;
	case LT_NOTE:
		key = "/Windows/Layers/Note=Note";
		break;
	case LT_3D:
		key = "/Windows/Layers/3DVector3D=3D Vector";
		break;
	case LT_AUDIO:
		key = "/Windows/Layers/Audio=Audio";
		break;
	case LT_PATCH:
		key = "/Windows/Layers/Patch=Patch";
		break;
	case LT_TEXT:
		key = "/Windows/Layers/Text=Text";
		break;
	default:
		break;
	}
	const char* kind = std::strcmp(key, "?") == 0 ? "?" : Localize(key);
	if (layer->IsReferencedLayer()) {
		text.Set(Localize("/Windows/Layers/(Reference)=(Reference)"));
		text.Append(" ");
		text.Append(kind);
	} else {
		text.Set(kind);
	}
}

void LayerWnd::_FreeBadges()
{
	fBadges.clear();
}

void LayerWnd::DecorateKindIcon(KovoLayer* layer, VD_PixelBuffer* kindIcon, VD_Message& cell)
{
	if (layer == nullptr)
		return;
	const int32_t W = kindIcon != nullptr ? kindIcon->width : 0;
	const int32_t H = kindIcon != nullptr ? kindIcon->height : 0;
	auto badges = std::make_unique<VD_Message>(0);
	int32_t count = 0;
	auto add = [&](int32_t icon, int32_t x, int32_t y) {
		VD_PixelBuffer* image = fIcons[icon];
		if (image == nullptr)
			return;
		auto badge = std::make_unique<VD_PictureBadge>();
		badge->image = image;
		badge->position = VD_Point(x, y);
		badge->visible = true;
		char name[16];
		std::snprintf(name, sizeof(name), "%d", count++);
		badges->SetPtr(name, badge.get());
		fBadges.push_back(std::move(badge));
	};
	auto w = [this](int32_t icon) { return fIcons[icon] != nullptr ? fIcons[icon]->width : 0; };
	auto h = [this](int32_t icon) { return fIcons[icon] != nullptr ? fIcons[icon]->height : 0; };

	KovoLayer* parent = layer->Parent();
	if (parent != nullptr && parent->IsGroupType()
	    && static_cast<GroupLayer*>(parent)->GetGroupMask() != GROUP_MASK_NONE) {
		int32_t icon = -1;
		switch (layer->MaskingMode()) {
		case MM_MASKED:
			icon = kMaskMasked;
			break;
		case MM_ADD_MASK:
		case MM_ADD_MASK_INVIS:
		case MM_CLEAR_ADD_MASK:
		case MM_CLEAR_ADD_MASK_INVIS:
			icon = kMaskPlus;
			break;
		case MM_SUB_MASK:
		case MM_SUB_MASK_INVIS:
			icon = kMaskMinus;
			break;
		default:
			break;
		}
		if (icon >= 0)
			add(icon, W - w(icon) - 1, H - h(icon) - 1);
	}
	layer->ResolveFollowing();
	if (layer->GetFollowingCurve() != nullptr)
		add(kFollowPath, W - w(kFollowPath) / 2 - w(kFollowPath) / 4, 0);
	if (layer->HasMissingFilesCached())
		add(kMissingMediaBadge, 0, 0);
	if (layer->IsReferencedLayer()) {
		const int32_t icon = layer->IsReferenceOutdated() ? kRefBadgeOutdated
		    : layer->IsReferenceExternal()                ? kRefBadgeExternal
		                                                  : kRefBadge;
		add(icon, W - w(icon) / 2 - w(icon) / 4, H - h(icon));
	} else if (fDoc != nullptr && layer != fDoc->CurrentLayer() && !layer->SecondarySelection()) {
		KovoLayer* current = fDoc->CurrentLayer();
		if (current != nullptr && current->IsReferencedLayer() && !current->IsReferenceExternal()) {
			KovoLayerRef info;
			current->GetLayerRefInfo(info);
			if (info.fLayerUUID.Equals(layer->UUID()))
				add(kOriginalLayerBadge, 0, 0);
		}
	}
	bool ordering = false;
	if (layer->IsGroupType())
		ordering = static_cast<GroupLayer*>(layer)->IsLayerOrderingEnabled();
	else if (layer->LayerType() == LT_VECTOR)
		ordering = static_cast<MeshLayer*>(layer)->Mesh() != nullptr
		    && static_cast<MeshLayer*>(layer)->Mesh()->fAnimatedShapeOrder;
	if (ordering)
		add(kOrderingBadge, 0, 0);
	if (count > 0)
		cell.Set(kStaticPictureBadgesKey, std::move(badges));
}

// #pragma mark - Widths

int32_t LayerWnd::KindColumnWidth(GroupLayer* group)
{
	if (fDoc == nullptr || CurrentRegularFont == nullptr)
		return 0;
	int32_t widest = 0;
	const int32_t count = group != nullptr ? group->CountLayers() : fDoc->CountLayers();
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* child = group != nullptr ? group->Layer(i) : fDoc->Layer(i);
		if (child == nullptr)
			continue;
		VD_String kind;
		LayerKindName(child, kind);
		widest = std::max(widest, CurrentRegularFont->StringWidth(kind.Buffer()));
		if (child->IsGroupType())
			widest = std::max(widest, KindColumnWidth(static_cast<GroupLayer*>(child)));
	}
	return widest;
}

int32_t LayerWnd::NameColumnWidth(GroupLayer* group, int32_t depth)
{
	if (fDoc == nullptr || fTable == nullptr)
		return 0;
	int32_t c = 0;
	int32_t b = 0;
	const int32_t count = group != nullptr ? group->CountLayers() : fDoc->CountLayers();
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* child = group != nullptr ? group->Layer(i) : fDoc->Layer(i);
		if (child == nullptr)
			continue;
		if (CurrentRegularFont != nullptr)
			c = std::max(c, CurrentRegularFont->StringWidth(child->Name()));
		if (child->IsGroupType())
			b = std::max(b, NameColumnWidth(static_cast<GroupLayer*>(child), depth + 1));
	}
	const int32_t H = StandardWidgetHeight();
	const int32_t p = fTable->CellMargin();
	const int32_t indent = fTable->LevelIndent();
	const int32_t outline = fTable->LevelIndent() + fTable->DisclosureGap();
	const int32_t image = BlankImage() != nullptr && BlankImage()->data != nullptr ? 16 : -1;
	const int32_t g = H + 2 * p + depth * indent + outline + c + image + 20;
	return std::max(g, b);
}

void LayerWnd::AutoSizeColumn(VD_TableColumn* column, bool redraw)
{
	if (column == nullptr || fTable == nullptr)
		return;
	int32_t width = 0;
	if (column->identifier.Equals("Name"))
		width = NameColumnWidth(nullptr, 0);
	else if (column->identifier.Equals("Kind"))
		width = KindColumnWidth(nullptr) + 2 * fTable->CellMargin() + 16;
	else
		return;
	column->width = std::min(std::max(width, column->minWidth), column->maxWidth);
	fTable->RelayoutColumns(redraw && !fTable->UpdatesSuspended());
}

void LayerWnd::_FitKindColumn()
{
	VD_Message* prefs = LayerWndPrefs();
	int32_t stored = 0;
	if (fDoc == nullptr || fTable == nullptr
	    || (prefs != nullptr && prefs->FindInt("layerwnd_KindColumnWidth", stored)))
		return;
	// Until the user sizes it, the Kind column is as wide as its texts, as the Name column is.
	AutoSizeColumn(fTable->ColumnByID("Kind"), false);
}

void LayerWnd::_FitFirstWidth()
{
	auto* main = dynamic_cast<MainLayer*>(DockedLayer());
	if (!fFirstWidthPending || main == nullptr || fDoc == nullptr || fTable == nullptr
	    || fTable->ColumnCount() == 0)
		return;
	fFirstWidthPending = false;
	fTable->UpdateLayout();
	int32_t columns = 0;
	for (int32_t i = 0; i < fTable->ColumnCount(); i++)
		columns += fTable->ColumnAt(i)->width;
	// What the table and its frame take beside the rows, and room for a vertical scroll bar
	// whether the rows need one now or only once layers are added.
	const VD_ScrollBar* bar = fTable->VerticalScrollBar();
	const int32_t beside
	    = Width() - fTable->RowsArea().Width() - (bar != nullptr ? bar->Width() : 0);
	// However long the names, the right column takes at most a quarter of the window: the view
	// and the Timeline keep room for their bars (at 1000 wide, the width the Style panel gives).
	const int32_t wanted
	    = std::min(columns + beside + GetScrollBarThickness(), main->Bounds().Width() / 4);
	if (wanted <= Width())
		return;
	SetSize(wanted, Height());
	main->PanelResized(this);
	fTable->UpdateLayout();
}

int32_t LayerWnd::HeightForRows(int32_t rows) const
{
	if (fTable == nullptr)
		return 0;
	// The table's frame lines, its column headers, the rows and a horizontal scroll bar.
	return fTable->Frame().top + 2 + fTable->HeaderHeight() + 1 + rows * fTable->RowHeight()
	    + GetScrollBarThickness();
}

// #pragma mark - Showing columns and sorting

void LayerWnd::ShowColumn(const char* identifier, bool show)
{
	const LayerWndColumnKey* key = LayerWndColumnKeyOf(identifier);
	if (key == nullptr || fTable == nullptr)
		return;
	VD_Message* prefs = LayerWndPrefs();
	VD_TableColumn* existing = fTable->ColumnByID(identifier);
	if (existing == nullptr && show) {
		int32_t position = LayerWndDefaultIndex(identifier);
		if (position < 0)
			position = fTable->ColumnCount();
		if (prefs != nullptr)
			prefs->Set(key->hideKey, false);
		bool defaulted = false;
		if (VD_TableColumn* column = MakeColumn(identifier, defaulted)) {
			if (position < fTable->ColumnCount())
				fTable->InsertColumn(column, position);
			else
				fTable->AddColumn(column);
		}
		if (!fTable->UpdatesSuspended())
			fTable->Refresh();
	} else if (existing != nullptr && !show) {
		fTable->RemoveColumn(existing);
		fTable->Refresh();
		if (prefs != nullptr)
			prefs->Set(key->hideKey, true);
	}
	_StoreColumnOrder();
}

void LayerWnd::SetSortingEnabled(bool on)
{
	if (fTable == nullptr)
		return;
	for (const char* identifier :
	    {"Label", "Visibility", "Name", "Kind", "Tags", "Comments", "TimelineVisibility"}) {
		if (VD_TableColumn* column = fTable->ColumnByID(identifier))
			column->SetSortKey(VD_TableSortKey(on ? identifier : "", true));
	}
	fTable->SetSorted(on);
	if (!fTable->UpdatesSuspended())
		fTable->Refresh();
}

void LayerWnd::StoreSortState(bool& sorted, VD_String& column)
{
	sorted = fSortButton != nullptr && fSortButton->Value();
	column.Set("");
	if (fTable == nullptr)
		return;
	VD_TableColumn* sortColumn = fTable->SortColumn();
	if (sortColumn == nullptr) {
		sortColumn = fTable->ColumnByID("Name");
		if (sortColumn != nullptr)
			fTable->SetSortColumn(sortColumn);
	}
	if (sortColumn != nullptr)
		column.Set(sortColumn->identifier.Buffer());
}

void LayerWnd::RestoreSortState(bool sorted, const char* column)
{
	if (fTable == nullptr || fSortButton == nullptr || column == nullptr || column[0] == '\0')
		return;
	// A column the table no longer has leaves the sort column as it is.
	if (VD_TableColumn* sortColumn = fTable->ColumnByID(column))
		fTable->SetSortColumn(sortColumn);
	fSortButton->SetValue(sorted, true, true);
	_SendToPanel(kSortButton);
}

void LayerWnd::_StoreColumnOrder()
{
	if (fTable == nullptr)
		return;
	VD_String order;
	for (int32_t i = 0; i < fTable->ColumnCount(); i++) {
		if (i > 0)
			order.Append(";");
		order.Append(fTable->ColumnAt(i)->identifier.Buffer());
	}
	if (VD_Message* prefs = LayerWndPrefs())
		prefs->Set("layerwnd_ColumnOrder", order.Buffer());
}
