// The Layers panel's search bar: the search kind pop-up with its value controls, the kind each
// document keeps in its metadata, the parsing of the search text into term groups and the row
// test the table asks while a filter is active; also what scripts read and set of it.
#include "panels/layers/layerwnd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "mainwindow/kovownd.h"
#include "scripting/layerssearchhook.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/views/vd_labelcolors.h"
#include "vd_platform/text/vdp_text.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

struct LayerWndSearchKind {
	const char* label;
	int32_t message;
};

// The search kind menu; a null label is a separator.
constexpr LayerWndSearchKind kLayerWndSearchKinds[] = {
    {"/Windows/Layers/NoFilter=No Filter", 5077},
    {nullptr, 0},
    {"/Windows/Layers/LayerNameContains=Name contains...", 5078},
    {"/Windows/Layers/GroupNameContains=Group name contains...", 5079},
    {"/Windows/Layers/CompNameContains=Comp name contains...", 5080},
    {"/Windows/Layers/KindContains=Kind contains...", 5081},
    {"/Windows/Layers/LabelColorIs=Label color is...", 5082},
    {"/Windows/Layers/VisibilityIs=Visibility is...", 5083},
    {"/Windows/Layers/TimelineVisibilityIs=Timeline visibility is...", 5084},
    {"/Windows/Layers/TagsContain=Tags contain...", 5085},
    {"/Windows/Layers/CommentsContain=Comments contain...", 5086},
};

constexpr const char* kLayerWndVisibilityLabels[3] = {"/Windows/Layers/IsVisible=Is visible",
    "/Windows/Layers/IsNotVisible=Is not visible",
    "/Windows/Layers/IsOrIsNotVisible=Is or is not visible"};

constexpr const char* kLayerWndSearchContextKey = "layerwnd_searchcontext";
constexpr int32_t kLayerWndSearchGap = 4;
constexpr int32_t kLayerWndNarrowPanel = 202;
constexpr int32_t kLayerWndNarrowKindWidth = 70;
constexpr int32_t kLayerWndValueWidth = 120;

bool LayerWndIsTextKind(int32_t kind)
{
	return (kind >= LayerWnd::kSearchName && kind <= LayerWnd::kSearchKind)
	    || kind == LayerWnd::kSearchTags || kind == LayerWnd::kSearchComments;
}

bool LayerWndSearchIsGroupLike(const KovoLayer* layer)
{
	return layer != nullptr && layer->IsGroupType();
}

void LayerWndFoldAscii(std::string& text)
{
	for (char& c : text) {
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
}

bool LayerWndIsBlank(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool LayerWndIsAscii(std::string_view text)
{
	return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

// A text ready for the substring test: its lower-cased bytes and, when it converts, its
// decomposed form.
struct LayerWndMatchText {
	std::string bytes;
	std::string decomposed;
	bool normalized = false;
};

void LayerWndPrepareText(std::string_view source, LayerWndMatchText& out)
{
	out.bytes.assign(source.data(), source.size());
	LayerWndFoldAscii(out.bytes);
	if (LayerWndIsAscii(out.bytes)) {
		out.decomposed = out.bytes;
		out.normalized = true;
		return;
	}
	out.normalized = vdp::NormalizeNFD(out.bytes, out.decomposed);
}

// Whether the term occurs in the text; both must be non-empty. The decomposed forms are
// compared when both converted, the lower-cased bytes otherwise.
bool LayerWndContains(const LayerWndMatchText& text, const std::string& termBytes,
    const std::string& termDecomposed, bool termNormalized)
{
	if (termBytes.empty() || text.bytes.empty())
		return false;
	if (text.normalized && termNormalized)
		return text.decomposed.find(termDecomposed) != std::string::npos;
	return text.bytes.find(termBytes) != std::string::npos;
}

// The whole text as a decimal number; false for anything else.
bool LayerWndParseDecimal(const char* text, int32_t& value)
{
	if (text == nullptr || *text == '\0')
		return false;
	errno = 0;
	char* end = nullptr;
	const long parsed = std::strtol(text, &end, 10);
	if (errno != 0 || end == text || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
		return false;
	value = static_cast<int32_t>(parsed);
	return true;
}

// The leading number of a text, 0 when there is none.
int32_t LayerWndLeadingNumber(const char* text)
{
	if (text == nullptr)
		return 0;
	errno = 0;
	const long parsed = std::strtol(text, nullptr, 10);
	if (errno != 0 || parsed < INT32_MIN || parsed > INT32_MAX)
		return 0;
	return static_cast<int32_t>(parsed);
}

// The main window's Layers panel, null when it is closed.
LayerWnd* LayerWndOfMainWindow()
{
	VD_App* app = VD_App::Instance();
	auto* window = app != nullptr ? dynamic_cast<KovoWnd*>(app->MainWindow()) : nullptr;
	return window != nullptr ? dynamic_cast<LayerWnd*>(window->Panel(mainpanel::kLayers))
	                         : nullptr;
}

const LayersPanelSearch kLayerWndScriptSearch {
    [](int32_t& index) {
	    LayerWnd* panel = LayerWndOfMainWindow();
	    if (panel == nullptr)
		    return false;
	    index = panel->GetSearchContext();
	    return true;
    },
    [](int32_t index) {
	    LayerWnd* panel = LayerWndOfMainWindow();
	    if (panel == nullptr)
		    return false;
	    panel->SetSearchContext(index);
	    return true;
    },
    [](VD_String& value) {
	    LayerWnd* panel = LayerWndOfMainWindow();
	    if (panel == nullptr)
		    return false;
	    panel->GetSearchContextValue(value, true);
	    return true;
    },
    [](const char* value) {
	    LayerWnd* panel = LayerWndOfMainWindow();
	    if (panel == nullptr)
		    return false;
	    panel->SetSearchContextValue(value, true);
	    return true;
    },
};

} // namespace

// #pragma mark - Building and laying out

void LayerWnd::RegisterScriptSearch()
{
	SetLayersPanelSearch(&kLayerWndScriptSearch);
}

void LayerWnd::_BuildSearchBar()
{
	auto* kindMenu = new VD_Menu("Show");
	VD_Font* font = WidgetFont();
	int32_t widest = 0;
	for (const LayerWndSearchKind& kind : kLayerWndSearchKinds) {
		if (kind.label == nullptr) {
			kindMenu->AddSeparator();
			continue;
		}
		const VD_String label(Localize(kind.label));
		kindMenu->AddItem(label.Buffer(), 0, kind.message);
		if (font != nullptr)
			widest = std::max(widest, font->StringWidth(label.Buffer()));
	}
	fSearchKindWidth = widest + 20;
	kindMenu->SetChecked(kSearchName, true);

	const int32_t top = fSortButton->Frame().bottom + kLayerWndSearchGap;
	fSearchKindPopup = new VD_PopupMenu(kLayerWndNarrowKindWidth, true, FOLLOW_LEFT | FOLLOW_TOP);
	fSearchKindPopup->SetMenu(kindMenu);
	kindMenu->SetPopupControl(fSearchKindPopup);
	fSearchKindPopup->MoveTo(2, top);
	AddChild(fSearchKindPopup);
	// The pop-up's mark and margins take more than the 20 units: each label shows whole.
	fSearchKindWidth = std::max(fSearchKindWidth, fSearchKindPopup->WidthForItems());

	fSearchField = new VD_TextControl(kLayerWndValueWidth, "", kSearchText, FIELD_TEXT,
	    FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP);
	fSearchField->SetConstantMessages(true);
	fSearchField->SetToolTip(Localize(
	    "/Windows/Layers/SearchTextTip=Enter a , to separate terms to match. Place ~ or - before "
	    "terms to exclude. Use the | (or) symbol to separate groups of terms where either group "
	    "may be matched."));
	fSearchField->MoveTo(fSearchKindPopup->Frame().right + kLayerWndSearchGap, top);
	AddChild(fSearchField);

	auto* labelMenu = new VD_Menu(Localize("/Windows/Layers/LabelColorIs=Label color is..."));
	BuildLabelColorMenu(*labelMenu, kLabelPlain);
	labelMenu->AddSeparator();
	labelMenu->AddItem(Localize("/Windows/Layers/AnyColor=Any Color"), 0, kAnyColor);
	labelMenu->SetChecked(kAnyColor, true);
	fLabelPopup = new VD_PopupMenu(kLayerWndValueWidth, true, FOLLOW_LEFT | FOLLOW_TOP);
	fLabelPopup->SetMenu(labelMenu);
	labelMenu->SetPopupControl(fLabelPopup);
	AddChild(fLabelPopup);

	VD_PopupMenu** visibility[2] = {&fVisibilityPopup, &fTimelineVisibilityPopup};
	const int32_t firsts[2] = {kIsVisible, kOnTimeline};
	const char* titles[2] = {"/Windows/Layers/VisibilityIs=Visibility is...",
	    "/Windows/Layers/TimelineVisibilityIs=Timeline visibility is..."};
	for (int32_t v = 0; v < 2; v++) {
		auto* menu = new VD_Menu(Localize(titles[v]));
		for (int32_t i = 0; i < 3; i++)
			menu->AddItem(Localize(kLayerWndVisibilityLabels[i]), 0, firsts[v] + i);
		menu->SetChecked(firsts[v] + 2, true);
		auto* popup = new VD_PopupMenu(kLayerWndValueWidth, true, FOLLOW_LEFT | FOLLOW_TOP);
		popup->SetMenu(menu);
		menu->SetPopupControl(popup);
		AddChild(popup);
		*visibility[v] = popup;
	}
	LayoutSearchBar(false);
}

int32_t LayerWnd::_CheckedSearchKind() const
{
	VD_Menu* menu = fSearchKindPopup != nullptr ? fSearchKindPopup->Menu() : nullptr;
	return menu != nullptr ? menu->FirstCheckedMsg() : -1;
}

void LayerWnd::LayoutSearchBar(bool quiet)
{
	if (fSearchKindPopup == nullptr)
		return;
	const int32_t W = Width() - 1;
	const int32_t kind = _CheckedSearchKind();
	// Beside a text field the chosen kind's label still shows whole.
	const int32_t kindWidth = Width() < kLayerWndNarrowPanel
	    ? kLayerWndNarrowKindWidth
	    : std::max(std::min(fSearchKindWidth, W - 131),
	        fSearchKindPopup->WidthForLabel(fSearchKindPopup->CurrentLabel().Buffer()));
	fSearchKindPopup->SetSize(kindWidth, fSearchKindPopup->Height());
	const VD_Rect kindFrame = fSearchKindPopup->Frame();
	const int32_t top = kindFrame.top;
	const int32_t right = kindFrame.right;

	struct Parked {
		VD_View* view;
		int32_t x;
	};
	const Parked parked[] = {{fSearchField, -3000}, {fLabelPopup, -2000},
	    {fVisibilityPopup, -1000}, {fTimelineVisibilityPopup, -1000}};
	for (const Parked& one : parked) {
		one.view->MoveTo(one.x, top);
		one.view->Enable(false);
	}
	VD_View* shown = nullptr;
	if (LayerWndIsTextKind(kind)) {
		shown = fSearchField;
		fSearchField->SetSize(W - right - 8, fSearchField->Height());
	} else if (kind == kSearchLabel) {
		shown = fLabelPopup;
	} else if (kind == kSearchVisibility || kind == kSearchTimelineVisibility) {
		shown = kind == kSearchVisibility ? fVisibilityPopup : fTimelineVisibilityPopup;
		const int32_t width = std::clamp(Width() - kindWidth - 16, 120, 150);
		shown->SetSize(width, shown->Height());
	}
	if (shown != nullptr) {
		shown->MoveTo(right + kLayerWndSearchGap, top);
		shown->Enable(true);
	}
	if (!quiet && GetWnd() != nullptr) {
		Draw();
		UpdateScreen();
		_SendToPanel(kPanelsUpdate);
	}
}

void LayerWnd::_ResetSearchValues()
{
	if (fSearchField != nullptr)
		fSearchField->SetValue("", true, false);
	const std::pair<VD_PopupMenu*, int32_t> resets[] = {{fLabelPopup, kAnyColor},
	    {fVisibilityPopup, kIsOrIsNotVisible}, {fTimelineVisibilityPopup, kOnOrOffTimeline}};
	for (const auto& [popup, any] : resets) {
		if (popup == nullptr || popup->Menu() == nullptr)
			continue;
		popup->Menu()->UncheckAll();
		popup->Menu()->SetChecked(any, true);
		popup->Redraw(false);
	}
}

void LayerWnd::_CloseSearchMenus()
{
	for (VD_PopupMenu* popup :
	    {fSearchKindPopup, fLabelPopup, fVisibilityPopup, fTimelineVisibilityPopup}) {
		if (popup != nullptr && popup->Menu() != nullptr)
			popup->Menu()->CloseWithSubmenus();
	}
}

void LayerWnd::_CloseSearchAndCompMenus()
{
	if (fLayerCompsMenu != nullptr)
		fLayerCompsMenu->CloseWithSubmenus();
	_CloseSearchMenus();
}

// #pragma mark - The stored kind

void LayerWnd::SaveSearchContext()
{
	if (fDoc == nullptr)
		return;
	const int32_t kind = _CheckedSearchKind();
	const VD_String text("%d", kind >= 0 ? kind : -1);
	fDoc->Metadata().Set(kLayerWndSearchContextKey, text.Buffer());
}

void LayerWnd::RestoreSearchContext()
{
	if (fDoc == nullptr)
		return;
	const VD_Message& metadata = fDoc->Metadata();
	if (!metadata.HasKey(kLayerWndSearchContextKey)) {
		_SendToPanel(kSearchName);
		return;
	}
	VD_String text;
	int32_t kind = 0;
	if (!metadata.FindString(kLayerWndSearchContextKey, text)
	    || !LayerWndParseDecimal(text.Buffer(), kind) || kind < kSearchNoFilter
	    || kind > kSearchLabel)
		return;
	VD_Menu* menu = fSearchKindPopup != nullptr ? fSearchKindPopup->Menu() : nullptr;
	if (menu == nullptr)
		return;
	menu->UncheckAll();
	menu->SetChecked(kind, true);
	_SendToPanel(kind);
}

// #pragma mark - The script-facing kind and value

void LayerWnd::SetSearchContext(int32_t index)
{
	VD_Menu* menu = fSearchKindPopup != nullptr ? fSearchKindPopup->Menu() : nullptr;
	if (menu == nullptr || index < 0 || index > kSearchComments - kSearchNoFilter)
		return;
	menu->UncheckAll();
	menu->SetChecked(kSearchNoFilter + index, true);
	_SendToPanel(kSearchNoFilter + index);
}

int32_t LayerWnd::GetSearchContext() const
{
	const int32_t kind = _CheckedSearchKind();
	return (kind >= 0 ? kind : -1) - kSearchNoFilter;
}

void LayerWnd::SetSearchContextValue(const char* value, bool asIndex)
{
	const int32_t kind = _CheckedSearchKind();
	if (kind >= kSearchName && kind <= kSearchComments) {
		if (LayerWndIsTextKind(kind)) {
			fSearchField->SetValue(value != nullptr ? value : "", true, false);
		} else {
			VD_PopupMenu* popup = kind == kSearchLabel ? fLabelPopup
			    : kind == kSearchVisibility            ? fVisibilityPopup
			                                           : fTimelineVisibilityPopup;
			const int32_t first = kind == kSearchLabel ? kLabelPlain
			    : kind == kSearchVisibility            ? kIsVisible
			                                           : kOnTimeline;
			const int32_t last = kind == kSearchLabel ? kLabelPlain + 11 : first + 2;
			const int32_t n = LayerWndLeadingNumber(value);
			const int32_t item = asIndex ? first + n : n;
			VD_Menu* menu = popup->Menu();
			// An index out of range, or an item the pop-up does not hold, changes nothing.
			if ((asIndex && (item < first || item > last)) || menu == nullptr
			    || menu->FindItemIndex(item) < 0 || item == 0)
				return;
			menu->UncheckAll();
			menu->SetChecked(item, true);
			popup->Redraw(true);
		}
	}
	ApplySearchFilter(kind);
	if (fTable != nullptr && !fTable->UpdatesSuspended()) {
		fTable->Refresh();
		fTable->UpdateScreen();
	}
}

void LayerWnd::GetSearchContextValue(VD_String& value, bool asIndex) const
{
	value.Set("");
	const int32_t kind = _CheckedSearchKind();
	if (kind < kSearchName || kind > kSearchComments)
		return;
	if (LayerWndIsTextKind(kind)) {
		value.Set(fSearchField->Value());
		return;
	}
	const VD_PopupMenu* popup = kind == kSearchLabel ? fLabelPopup
	    : kind == kSearchVisibility                  ? fVisibilityPopup
	                                                 : fTimelineVisibilityPopup;
	const int32_t base = kind == kSearchLabel ? kLabelPlain
	    : kind == kSearchVisibility           ? kIsVisible
	                                          : kOnTimeline;
	const int32_t checked = popup->Menu() != nullptr ? popup->Menu()->FirstCheckedMsg() : -1;
	value.SetInt(asIndex ? checked - base : checked);
}

void LayerWnd::StoreSearchState(VD_String& text) const
{
	text.Set("");
	if (LayerWndIsTextKind(_CheckedSearchKind()))
		GetSearchContextValue(text, false);
}

void LayerWnd::RestoreSearchState(const char* text)
{
	// Also an empty text: a kind the document could not restore keeps no other's text.
	if (text != nullptr && LayerWndIsTextKind(_CheckedSearchKind()))
		SetSearchContextValue(text, false);
}

// #pragma mark - Filtering

void LayerWnd::ApplySearchFilter(int32_t context)
{
	if (fTable == nullptr)
		return;
	const bool wasSuspended = fTable->UpdatesSuspended();
	fTable->SetUpdatesSuspended(true, false);
	fTable->SetFiltersWithoutText(HideBoneGroupsState());
	VD_String filter;
	if (LayerWndIsTextKind(context)) {
		const std::string typed(fSearchField != nullptr ? fSearchField->Value() : "");
		fSearchTerms.clear();
		fSearchMatchTerms.clear();
		size_t start = 0;
		while (true) {
			const size_t bar = typed.find('|', start);
			const std::string alternative = typed.substr(start, bar - start);
			std::vector<std::string> group;
			std::vector<SearchTerm> matchGroup;
			size_t from = 0;
			while (true) {
				const size_t comma = alternative.find(',', from);
				std::string term = alternative.substr(from, comma - from);
				LayerWndFoldAscii(term);
				size_t first = 0;
				while (first < term.size() && LayerWndIsBlank(term[first]))
					first++;
				size_t last = term.size();
				while (last > first && LayerWndIsBlank(term[last - 1]))
					last--;
				term = term.substr(first, last - first);
				SearchTerm match;
				match.raw = term;
				match.excludes = !term.empty() && term[0] == '-';
				match.excludesInComps = !term.empty() && (term[0] == '-' || term[0] == '~');
				LayerWndMatchText prepared;
				LayerWndPrepareText(
				    match.excludes ? term.substr(term.rfind('-') + 1) : term, prepared);
				match.text = prepared.bytes;
				match.textNFD = prepared.decomposed;
				match.textNormalized = prepared.normalized;
				LayerWndPrepareText(match.excludesInComps ? term.substr(1) : term, prepared);
				match.compText = prepared.bytes;
				match.compNFD = prepared.decomposed;
				match.compNormalized = prepared.normalized;
				matchGroup.push_back(std::move(match));
				group.push_back(std::move(term));
				if (comma == std::string::npos)
					break;
				from = comma + 1;
			}
			fSearchTerms.push_back(std::move(group));
			fSearchMatchTerms.push_back(std::move(matchGroup));
			if (bar == std::string::npos)
				break;
			start = bar + 1;
		}
		filter.Set(typed.c_str());
	} else if (context >= kSearchLabel && context <= kSearchTimelineVisibility) {
		const VD_PopupMenu* popup = context == kSearchLabel ? fLabelPopup
		    : context == kSearchVisibility                  ? fVisibilityPopup
		                                                    : fTimelineVisibilityPopup;
		const int32_t any = context == kSearchLabel ? kAnyColor
		    : context == kSearchVisibility          ? kIsOrIsNotVisible
		                                            : kOnOrOffTimeline;
		const int32_t checked = popup->Menu() != nullptr ? popup->Menu()->FirstCheckedMsg() : -1;
		if (checked > 0 && checked != any)
			filter.SetInt(checked);
	}
	fTable->SetFilterText(filter.Buffer());
	if (!wasSuspended)
		fTable->SetUpdatesSuspended(false, false);
	SyncTableSelection();
}

bool LayerWnd::IsFilteredOut(VD_Table*, void* item, const VD_String& filter)
{
	return _IsFilteredOutBy(static_cast<KovoLayer*>(item), filter);
}

bool LayerWnd::_AnyTermGroupPasses(const std::string& text, bool compContext) const
{
	LayerWndMatchText subject;
	LayerWndPrepareText(text, subject);
	for (const std::vector<SearchTerm>& group : fSearchMatchTerms) {
		bool held = false;
		bool failed = false;
		for (const SearchTerm& one : group) {
			if (one.raw.empty())
				continue;
			held = true;
			const bool excludes = compContext ? one.excludesInComps : one.excludes;
			const bool found = compContext
			    ? LayerWndContains(subject, one.compText, one.compNFD, one.compNormalized)
			    : LayerWndContains(subject, one.text, one.textNFD, one.textNormalized);
			if (excludes == found) {
				failed = true;
				break;
			}
		}
		if (held && !failed)
			return true;
	}
	return false;
}

bool LayerWnd::_IsFilteredOutBy(KovoLayer* layer, const VD_String& filter) const
{
	if (layer == nullptr)
		return false;
	if (filter.IsEmpty())
		return HideBoneGroupsState() && layer->AreBindingBonesHidden(false);
	const int32_t kind = _CheckedSearchKind();
	if (kind < kSearchName || kind > kSearchComments)
		return false;
	if (kind == kSearchLabel) {
		const int32_t choice = fLabelPopup->Menu()->FirstCheckedMsg();
		return choice >= kLabelPlain && choice <= kLabelPlain + 11
		    && layer->LabelColor() != choice - kLabelPlain;
	}
	if (kind == kSearchVisibility || kind == kSearchTimelineVisibility) {
		const bool timeline = kind == kSearchTimelineVisibility;
		const int32_t first = timeline ? kOnTimeline : kIsVisible;
		const int32_t choice
		    = (timeline ? fTimelineVisibilityPopup : fVisibilityPopup)->Menu()->FirstCheckedMsg();
		const bool shown = timeline
		    ? layer->IsShownOnTimeline() || (fDoc != nullptr && layer == fDoc->CurrentLayer())
		    : layer->IsVisible();
		if (choice == first)
			return !shown;
		if (choice == first + 1)
			return shown;
		return false;
	}
	if (fSearchMatchTerms.empty())
		return false;
	if (kind == kSearchCompName) {
		if (fDoc == nullptr || fDoc->CountLayerComps() == 0)
			return true;
		for (int32_t i = 0; i < fDoc->CountLayerComps(); i++) {
			const LayerComp* comp = fDoc->GetLayerComp(i);
			if (comp != nullptr && _AnyTermGroupPasses(comp->Name(), true)
			    && comp->ContainsLayer(layer))
				return false;
		}
		return true;
	}
	if (kind == kSearchGroupName) {
		const KovoLayer* top = fDoc != nullptr ? fDoc->Root() : nullptr;
		const KovoLayer* subject = LayerWndSearchIsGroupLike(layer) ? layer : layer->Parent();
		for (; subject != nullptr && subject != top; subject = subject->Parent()) {
			if (_AnyTermGroupPasses(subject->Name(), false))
				return false;
		}
		return true;
	}
	std::string text;
	if (kind == kSearchName) {
		text = layer->Name();
	} else if (kind == kSearchKind) {
		VD_String name;
		LayerKindName(layer, name);
		text = name.Buffer();
	} else if (kind == kSearchTags) {
		text = layer->UserTags();
	} else {
		text = layer->UserComments();
	}
	return !_AnyTermGroupPasses(text, false);
}

// #pragma mark - Messages

bool LayerWnd::_HandleSearchAndCompMessage(VD_Message* message)
{
	const int32_t code = message->fWhat;
	if (code == kPanelsUpdate) {
		// The rows are reloaded by the panel's own handling as well.
		RebuildLayerCompMenus();
		return false;
	}
	if (code == kCompsAddedByScript) {
		if (fDoc != nullptr && message->GetPtr("KovoDoc") == fDoc)
			RebuildLayerCompMenus();
		return true;
	}
	if (code >= kSearchNoFilter && code <= kSearchComments) {
		_ResetSearchValues();
		LayoutSearchBar(false);
		ApplySearchFilter(code);
		if (fTable != nullptr)
			fTable->Refresh();
		SaveSearchContext();
		return true;
	}
	if (code == kBoneGroupButton || (code >= kSearchText && code <= kAnyColor)) {
		if (code == kBoneGroupButton)
			HideBoneGroupsState() = !HideBoneGroupsState();
		ApplySearchFilter(_CheckedSearchKind());
		return true;
	}
	if (code >= kRenameLayerComp && code <= kHideAllLayers) {
		_HandleCompCommand(code);
		return true;
	}
	return false;
}
