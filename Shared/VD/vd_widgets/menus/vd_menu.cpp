#include "vd_widgets/menus/vd_menu.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_screen.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_widgets/menus/vd_menubar.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kEscapeKey = -2;
// Room of the empty menu: 8 for the text, 24 around it, 16 per column.
constexpr int32_t kMinContentWidth = 8;
constexpr int32_t kContentRoom = 24;
constexpr int32_t kColumnRoom = 16;
constexpr int32_t kTextLeft = 16;
// Between a label and its shortcut, and between the shortcut and the menu's edge.
constexpr int32_t kShortcutGap = 8;
constexpr int32_t kShortcutRight = 8;
constexpr int32_t kRowTop = 2;
// The item array stops doubling here rather than overflow.
constexpr int32_t kMaxCapacity = INT32_MAX / 2;

int32_t _LineHeight(VD_Font* font)
{
	return font != nullptr ? font->Height() : 12;
}

int32_t _TextWidth(VD_Font* font, const char* text)
{
	return font != nullptr && text != nullptr ? font->StringWidth(text) : 0;
}

char _Upper(char c)
{
	// Punctuation keys arrive as the virtual-key codes of their keys; shortcuts name the
	// characters.
	switch (static_cast<unsigned char>(c)) {
	case 186:
		return ';';
	case 187:
		return '=';
	case 188:
		return ',';
	case 189:
		return '-';
	case 190:
		return '.';
	case 191:
		return '/';
	case 192:
		return '`';
	case 219:
		return '[';
	case 220:
		return '\\';
	case 221:
		return ']';
	case 222:
		return '\'';
	default:
		break;
	}
	return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// The work area of the monitor holding the screen point; the nearest monitor's when none does.
VD_Rect _WorkAreaAt(VD_Point screen)
{
	const int32_t monitors = GetMonitorCount();
	int64_t bestDistance = -1;
	VD_Rect best = ScreenWorkArea();
	for (int32_t i = 0; i < monitors; i++) {
		MonitorInfo info;
		if (!GetMonitorFrame(i, info))
			continue;
		const VD_Rect& f = info.frame;
		if (screen.x >= f.left && screen.x <= f.right && screen.y >= f.top && screen.y <= f.bottom)
			return info.workArea;
		const int64_t dx
		    = screen.x < f.left ? f.left - screen.x : (screen.x > f.right ? screen.x - f.right : 0);
		const int64_t dy
		    = screen.y < f.top ? f.top - screen.y : (screen.y > f.bottom ? screen.y - f.bottom : 0);
		const int64_t distance = dx * dx + dy * dy;
		if (bestDistance < 0 || distance < bestDistance) {
			bestDistance = distance;
			best = info.workArea;
		}
	}
	return best;
}

bool _Holds(const VD_Rect& r, VD_Point p)
{
	return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

// #pragma mark - Construction

VD_Menu::VD_Menu(const char* title)
    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fTitle(title != nullptr ? title : "")
{
	_Init();
}

VD_Menu::VD_Menu(const VD_PixelBuffer& titleImage)
    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
    , fTitleImage(titleImage)
{
	_Init();
}

void VD_Menu::_Init()
{
	fFont = CurrentMenuFont;
	const int32_t h = _LineHeight(fFont);
	fItemHeight = h + h / 4;
	fMaxImageHeight = fItemHeight - 4;
	fItems.reserve(size_t(fCapacity));
}

VD_Menu::VD_Menu(const VD_Menu& source)
    : VD_Layer(FOLLOW_LEFT | FOLLOW_TOP)
{
	VD_Layer::Assign(source);
	fTitle = source.fTitle;
	fTitleImage = source.fTitleImage;
	fFont = source.fFont;
	fItemHeight = source.fItemHeight;
	fMaxImageHeight = source.fMaxImageHeight;
	fBeforeShow = source.fBeforeShow;
	fMessageTarget = source.fMessageTarget;
	fShowsCheckMarks = source.fShowsCheckMarks;
	fKeepsWidth = source.fKeepsWidth;
	fCapacity = source.fCapacity;
	fItems = source.fItems;
	fItems.reserve(size_t(fCapacity));
	for (VD_MenuItem& item : fItems) {
		if (item.submenu == nullptr)
			continue;
		item.submenu = new VD_Menu(*item.submenu);
		item.submenu->fParentMenu = this;
	}
}

VD_Menu::~VD_Menu()
{
	_StopTimer();
	if (inOwnPopupWindow && ownerWindow != nullptr)
		ownerWindow->RemoveLayer(this);
	else if (window != nullptr)
		window->RemoveLayer(this);
	for (VD_MenuItem& item : fItems) {
		delete item.submenu;
		item.submenu = nullptr;
	}
}

const char* VD_Menu::ClassName() const
{
	return "VD_Menu";
}

bool VD_Menu::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	return strcmp(name, "VD_Menu") == 0 || strcmp(name, "VD_Layer") == 0
	    || strcmp(name, "VD_Object") == 0;
}

bool VD_Menu::CanClone() const
{
	return true;
}

std::unique_ptr<VD_Layer> VD_Menu::Clone() const
{
	return std::make_unique<VD_Menu>(*this);
}

bool VD_Menu::BlocksWindowClose() const
{
	return false;
}

bool VD_Menu::IsExternallyOwned() const
{
	return true;
}

void VD_Menu::OptionChosen(int32_t, VD_MenuItem)
{
}

// #pragma mark - Items

void VD_Menu::_Grow()
{
	if (int32_t(fItems.size()) < fCapacity)
		return;
	if (fCapacity > kMaxCapacity)
		return;
	fCapacity *= 2;
	fItems.reserve(size_t(fCapacity));
	_RebuildOptions();
}

void VD_Menu::_RebuildOptions()
{
	for (VD_MenuItem& item : fItems)
		item.options.clear();
	const int32_t count = CountItems();
	for (int32_t i = 0; i < count; i++) {
		const VD_MenuItem& item = fItems[size_t(i)];
		if (item.isOption && item.parentIndex >= 0 && item.parentIndex < count)
			fItems[size_t(item.parentIndex)].options.push_back(i);
	}
}

void VD_Menu::_InsertRecord(int32_t index, VD_MenuItem item)
{
	_Grow();
	if (CountItems() >= fCapacity)
		return;
	index = std::clamp(index, 0, CountItems());
	for (VD_MenuItem& other : fItems) {
		if (other.isOption && other.parentIndex >= index)
			other.parentIndex++;
	}
	if (fHighlighted >= index)
		fHighlighted++;
	fItems.insert(fItems.begin() + index, std::move(item));
	_RebuildOptions();
}

int32_t VD_Menu::_AlphabeticalIndex(const char* label) const
{
	const char* text = label != nullptr ? label : "";
	const int32_t count = CountItems();
	for (int32_t i = 0; i < count; i++) {
		const char* other = fItems[size_t(i)].label.Buffer();
		// strcmp compares as unsigned bytes.
		if (strcmp(other != nullptr ? other : "", text) > 0)
			return i;
	}
	return count;
}

void VD_Menu::_AdoptSubmenu(VD_Menu* submenu)
{
	if (submenu == nullptr)
		return;
	submenu->fMessageTarget = fMessageTarget;
	submenu->fParentMenu = this;
}

void VD_Menu::AddItem(
    const char* label, char shortcut, int32_t message, int32_t modifiers, const char* key)
{
	VD_MenuItem item;
	item.label = label != nullptr ? label : "";
	item.key = key != nullptr ? key : "";
	item.shortcut = _Upper(shortcut);
	item.message = message;
	item.modifiers = modifiers;
	_InsertRecord(CountItems(), std::move(item));
}

void VD_Menu::AddItemAlphabetically(const char* label, char shortcut, int32_t message)
{
	VD_MenuItem item;
	item.label = label != nullptr ? label : "";
	item.shortcut = _Upper(shortcut);
	item.message = message;
	_InsertRecord(_AlphabeticalIndex(label), std::move(item));
}

void VD_Menu::InsertItem(
    int32_t index, const char* label, char shortcut, int32_t message, const char* key)
{
	VD_MenuItem item;
	item.label = label != nullptr ? label : "";
	item.key = key != nullptr ? key : "";
	item.shortcut = _Upper(shortcut);
	item.message = message;
	_InsertRecord(index, std::move(item));
}

void VD_Menu::AddSeparator()
{
	_InsertRecord(CountItems(), VD_MenuItem());
}

void VD_Menu::AddSubmenu(const char* label, VD_Menu* submenu)
{
	InsertSubmenu(CountItems(), label, submenu);
}

void VD_Menu::AddSubmenuAlphabetically(const char* label, VD_Menu* submenu)
{
	InsertSubmenu(_AlphabeticalIndex(label), label, submenu);
}

void VD_Menu::InsertSubmenu(int32_t index, const char* label, VD_Menu* submenu)
{
	// A menu that could not take the record does not keep the submenu either.
	_Grow();
	if (CountItems() >= fCapacity || submenu == this) {
		if (submenu != this)
			delete submenu;
		return;
	}
	VD_MenuItem item;
	item.label = label != nullptr ? label : "";
	item.submenu = submenu;
	_AdoptSubmenu(submenu);
	_InsertRecord(index, std::move(item));
}

void VD_Menu::AddItems(const VD_StringList& texts)
{
	for (int32_t i = 0; i < texts.Count(); i++)
		AddItem(texts.StringAt(i), 0, 0);
}

void VD_Menu::AddDeleteOption(int32_t itemIndex, int32_t message)
{
	// The option goes into an existing row: never its own parent, never another option's.
	const int32_t count = CountItems();
	if (count == 0)
		return;
	const int32_t parent = std::clamp(itemIndex, 0, count - 1);
	if (fItems[size_t(parent)].isOption)
		return;
	_Grow();
	if (CountItems() >= fCapacity)
		return;
	VD_MenuItem item;
	item.label = "DELETE_OPT";
	item.message = message;
	item.isOption = true;
	item.parentIndex = parent;
	item.chooseMessage = kBlinkMessage;
	item.image = GetResourceImage("vd_widgets/path_delete", false);
	fItems.push_back(std::move(item));
	_RebuildOptions();
}

void VD_Menu::RemoveItem(int32_t index)
{
	if (index < 0)
		return;
	auto eraseRecord = [this](int32_t at) {
		VD_MenuItem& item = fItems[size_t(at)];
		if (item.submenu != nullptr) {
			if (fOpenSubmenu == item.submenu)
				_TakeDownSubmenu();
			delete item.submenu;
			item.submenu = nullptr;
		}
		fItems.erase(fItems.begin() + at);
		for (VD_MenuItem& other : fItems) {
			if (other.isOption && other.parentIndex > at)
				other.parentIndex--;
		}
		if (fHighlighted == at)
			fHighlighted = -1;
		else if (fHighlighted > at)
			fHighlighted--;
	};
	for (int32_t i = 0; i < CountItems();) {
		const VD_MenuItem& item = fItems[size_t(i)];
		if (item.isOption && item.parentIndex == index) {
			eraseRecord(i);
			if (i < index)
				index--;
		} else {
			i++;
		}
	}
	if (index < CountItems())
		eraseRecord(index);
	_RebuildOptions();
}

void VD_Menu::RemoveAllItems()
{
	_TakeDownSubmenu();
	for (VD_MenuItem& item : fItems) {
		delete item.submenu;
		item.submenu = nullptr;
	}
	fItems.clear();
	fHighlighted = -1;
}

// #pragma mark - Lookups

void VD_Menu::SetEnabled(int32_t message, bool enabled)
{
	for (VD_MenuItem& item : fItems) {
		if (item.message == message)
			item.enabled = enabled;
		if (item.submenu != nullptr)
			item.submenu->SetEnabled(message, enabled);
	}
}

bool VD_Menu::IsEnabled(int32_t message) const
{
	for (const VD_MenuItem& item : fItems) {
		if (item.message == message)
			return item.enabled;
		if (item.submenu != nullptr && item.submenu->ContainsMessage(message))
			return item.submenu->IsEnabled(message);
	}
	return false;
}

void VD_Menu::SetChecked(int32_t message, bool checked)
{
	for (VD_MenuItem& item : fItems) {
		if (item.message == message)
			item.checked = checked;
		if (item.submenu != nullptr)
			item.submenu->SetChecked(message, checked);
	}
}

bool VD_Menu::IsChecked(int32_t message) const
{
	for (const VD_MenuItem& item : fItems) {
		if (item.message == message)
			return item.checked;
		if (item.submenu != nullptr && item.submenu->ContainsMessage(message))
			return item.submenu->IsChecked(message);
	}
	return false;
}

void VD_Menu::SetCheckedLabel(const char* label, bool checked)
{
	const char* text = label != nullptr ? label : "";
	for (VD_MenuItem& item : fItems) {
		if (item.label.Equals(text))
			item.checked = checked;
		if (item.submenu != nullptr)
			item.submenu->SetCheckedLabel(text, checked);
	}
}

void VD_Menu::UncheckAll()
{
	for (VD_MenuItem& item : fItems)
		item.checked = false;
}

int32_t VD_Menu::FirstChecked() const
{
	for (int32_t i = 0; i < CountItems(); i++) {
		if (fItems[size_t(i)].checked)
			return i;
	}
	return -1;
}

int32_t VD_Menu::FirstCheckedMsg() const
{
	const int32_t index = FirstChecked();
	return index >= 0 ? fItems[size_t(index)].message : -1;
}

VD_String VD_Menu::FirstCheckedLabel() const
{
	const int32_t index = FirstChecked();
	return index >= 0 ? fItems[size_t(index)].label : VD_String();
}

VD_String VD_Menu::ItemLabel(int32_t message) const
{
	const int32_t index = FindItemIndex(message);
	return index >= 0 ? fItems[size_t(index)].label : VD_String();
}

void VD_Menu::SetItemLabel(int32_t message, const char* label)
{
	for (VD_MenuItem& item : fItems) {
		if (item.message == message)
			item.label = label != nullptr ? label : "";
	}
}

int32_t VD_Menu::FindItemIndex(int32_t message) const
{
	for (int32_t i = 0; i < CountItems(); i++) {
		if (fItems[size_t(i)].message == message)
			return i;
	}
	return -1;
}

bool VD_Menu::IsOptionItem(int32_t message) const
{
	const int32_t index = FindItemIndex(message);
	return index >= 0 && fItems[size_t(index)].isOption;
}

bool VD_Menu::ContainsMessage(int32_t message) const
{
	for (const VD_MenuItem& item : fItems) {
		if (item.message == message)
			return true;
		if (item.submenu != nullptr && item.submenu->ContainsMessage(message))
			return true;
	}
	return false;
}

VD_Menu* VD_Menu::FindSubmenu(const char* label) const
{
	const char* text = label != nullptr ? label : "";
	for (const VD_MenuItem& item : fItems) {
		if (item.label.Equals(text))
			return item.submenu;
	}
	return nullptr;
}

// #pragma mark - Access by index

void VD_Menu::SetItemMessage(int32_t index, int32_t message)
{
	if (index >= 0 && index < CountItems())
		fItems[size_t(index)].message = message;
}

int32_t VD_Menu::ItemMessage(int32_t index) const
{
	return ItemAtIndex(index).message;
}

const VD_String& VD_Menu::ItemLabelAt(int32_t index) const
{
	return ItemAtIndex(index).label;
}

const VD_String& VD_Menu::ItemKey(int32_t index) const
{
	return ItemAtIndex(index).key;
}

VD_Menu* VD_Menu::ItemSubmenu(int32_t index) const
{
	return ItemAtIndex(index).submenu;
}

const VD_MenuItem& VD_Menu::ItemAtIndex(int32_t index) const
{
	return fItems.at(size_t(index));
}

void VD_Menu::SetItemEnabledAt(int32_t index, bool enabled)
{
	if (index >= 0 && index < CountItems())
		fItems[size_t(index)].enabled = enabled;
}

bool VD_Menu::IsItemCheckedAt(int32_t index) const
{
	return index >= 0 && index < CountItems() && fItems[size_t(index)].checked;
}

void VD_Menu::CheckItemAt(int32_t index)
{
	if (index >= 0 && index < CountItems())
		fItems[size_t(index)].checked = true;
}

void VD_Menu::SetItemShortcut(int32_t index, char letter, int32_t modifiers)
{
	VD_MenuItem& item = fItems.at(size_t(index));
	item.shortcut = _Upper(letter);
	item.modifiers = modifiers;
}

void VD_Menu::SetItemImage(int32_t index, VD_PixelBuffer* image)
{
	if (index >= 0 && index < CountItems())
		fItems[size_t(index)].image = image;
}

VD_PixelBuffer* VD_Menu::ItemImage(int32_t index) const
{
	return index >= 0 && index < CountItems() ? fItems[size_t(index)].image : nullptr;
}

void VD_Menu::SetItemChooseMessage(int32_t index, int32_t code)
{
	if (index > 0 && index < CountItems())
		fItems[size_t(index)].chooseMessage = code;
}

void VD_Menu::SetImageColumnSize(int32_t width, int32_t height)
{
	fImageColumnWidth = width;
	fImageColumnHeight = std::min(height, fMaxImageHeight);
}

// #pragma mark - Shortcuts

bool VD_Menu::HasShortcut(char key, int32_t modifiers) const
{
	const char upper = _Upper(key);
	for (const VD_MenuItem& item : fItems) {
		if (item.shortcut != 0 && item.shortcut == upper && item.modifiers == modifiers
		    && item.enabled)
			return true;
		if (item.submenu != nullptr && item.submenu->HasShortcut(key, modifiers))
			return true;
	}
	return false;
}

void VD_Menu::HandleShortcut(char key, int32_t modifiers)
{
	const char upper = _Upper(key);
	VD_Handler* target = _EffectiveTarget();
	for (const VD_MenuItem& item : fItems) {
		if (item.enabled && item.shortcut != 0 && item.shortcut == upper
		    && item.modifiers == modifiers) {
			if (target != nullptr) {
				target->SendMessage(item.message);
				return;
			}
			continue;
		}
		if (item.submenu != nullptr && item.submenu->HasShortcut(key, modifiers)) {
			item.submenu->HandleShortcut(key, modifiers);
			return;
		}
	}
}

const char* VD_Menu::ShortcutFormat(int32_t modifiers)
{
	const bool control = (modifiers & kControl) != 0;
	const bool shift = (modifiers & kShift) != 0;
	const bool alt = (modifiers & kAlt) != 0;
	if (control && shift && alt)
		return "Ctrl+Alt+Shift+%c";
	if (control && shift)
		return "Ctrl+Shift+%c";
	if (control && alt)
		return "Ctrl+Alt+%c";
	if (control)
		return "Ctrl+%c";
	if (shift && alt)
		return "Alt+Shift+%c";
	if (shift)
		return "Shift+%c";
	if (alt)
		return "Alt+%c";
	return nullptr;
}

std::string VD_Menu::ShortcutText(const VD_MenuItem& item)
{
	const char* format = item.shortcut != 0 ? ShortcutFormat(item.modifiers) : nullptr;
	if (format == nullptr)
		return std::string();
	char text[32];
	snprintf(text, sizeof text, format, item.shortcut);
	return text;
}

// #pragma mark - Geometry

VD_Rect VD_Menu::_RowRect(int32_t index) const
{
	const int32_t W = bounds.right - bounds.left;
	const int32_t h = fItemHeight;
	const int32_t count = CountItems();
	int32_t y = kRowTop;
	int32_t row = 0;
	VD_Rect r;
	for (int32_t j = 0; j < count; j++) {
		const VD_MenuItem& item = fItems[size_t(j)];
		if (item.isOption)
			continue;
		r.Set(2, y, W - 2, y + h - 1);
		if (j == index)
			break;
		row++;
		int32_t next = j + 1;
		while (next < count && fItems[size_t(next)].isOption)
			next++;
		const bool nextSeparator = next < count && fItems[size_t(next)].IsSeparator();
		y += (item.IsSeparator() || nextSeparator) ? (2 * h) / 3 : h;
	}
	// Columns: the row index, reduced one column at a time.
	const int32_t perColumn = std::max(fRowsPerColumn, 1);
	int32_t i = index;
	while (i >= perColumn) {
		i -= perColumn;
		r.left += fColumnWidth;
		r.top -= fColumnHeight;
		r.bottom -= fColumnHeight;
	}
	return r;
}

VD_Rect VD_Menu::ItemRect(int32_t index) const
{
	if (index < 0 || index >= CountItems())
		return VD_Rect(-10, -10, -5, -5);
	const VD_MenuItem& item = fItems[size_t(index)];
	const int32_t h = fItemHeight;
	if (item.isOption) {
		if (item.parentIndex < 0 || item.parentIndex >= CountItems()
		    || fItems[size_t(item.parentIndex)].isOption)
			return VD_Rect(-10, -10, -5, -5);
		const VD_Rect P = ItemRect(item.parentIndex);
		const auto& siblings = fItems[size_t(item.parentIndex)].options;
		const int32_t k
		    = int32_t(std::find(siblings.begin(), siblings.end(), index) - siblings.begin());
		const int32_t left = kTextLeft + k * (h + 2);
		return VD_Rect(left, P.top, left + h, P.bottom);
	}
	VD_Rect r = _RowRect(index);
	const int32_t n = int32_t(item.options.size());
	if (n > 0) {
		r.left = kTextLeft + n * (h + 2);
		r.right = (bounds.right - bounds.left) - 2;
	} else {
		r.right = r.left + fColumnWidth - 5;
	}
	return r;
}

int32_t VD_Menu::ItemAt(VD_Point point) const
{
	for (int32_t i = 0; i < CountItems(); i++) {
		if (!_Holds(ItemRect(i), point))
			continue;
		const VD_MenuItem& item = fItems[size_t(i)];
		return !item.label.IsEmpty() && item.enabled ? i : -1;
	}
	return -1;
}

// #pragma mark - Showing and closing

void VD_Menu::Popup(VD_Wnd* target, VD_Point where, int32_t flipWidth)
{
	if (target == nullptr || window != nullptr)
		return;
	if (fBeforeShow)
		fBeforeShow(this, target, where, flipWidth);

	VD_Point screen = target->ToScreen(VD_Point(where.x + 1, where.y + 1));
	const VD_Rect B = _WorkAreaAt(screen);
	const int32_t sx = screen.x - 1;
	const int32_t sy = screen.y - 1;

	fBlinkCount = -1;
	fChoosing = false;
	Close();

	fFont = (fMenuBar != nullptr || fParentMenu != nullptr) ? CurrentMenuFont : WidgetFont();
	const int32_t lineHeight = _LineHeight(fFont);
	fItemHeight = lineHeight + lineHeight / 4;
	const int32_t h = fItemHeight;
	VD_Layer::MoveTo(where.x, where.y);

	// Content width: the widest label and, beside it, the widest shortcut as drawn (in the widget
	// font, its letter filled in).
	int32_t w = kMinContentWidth;
	int32_t shortcutWidth = 0;
	for (const VD_MenuItem& item : fItems) {
		const int32_t width
		    = _TextWidth(fFont, item.label.Buffer()) + int32_t(item.options.size()) * (h + 8);
		w = std::max(w, width);
		shortcutWidth = std::max(shortcutWidth, _TextWidth(WidgetFont(), ShortcutText(item).c_str()));
	}
	if (shortcutWidth > 0)
		w += shortcutWidth + kShortcutGap + kShortcutRight;
	w += kContentRoom;
	if (fImageColumnWidth != 0 && fImageColumnHeight != 0)
		w += fImageColumnWidth + 4;

	// Heights and columns.
	int32_t labelled = 0;
	int32_t separators = 0;
	for (const VD_MenuItem& item : fItems) {
		if (item.isOption)
			continue;
		if (item.IsSeparator())
			separators++;
		else
			labelled++;
	}
	const int32_t count = CountItems();
	fColumnHeight = separators * (h / 3) + labelled * h;
	fRowsPerColumn = count;
	const int32_t available = B.bottom - B.top - 7;
	if (fColumnHeight > available) {
		// At least one row per column, however low the work area.
		while (fRowsPerColumn > 1 && fRowsPerColumn * h > available)
			fRowsPerColumn--;
		fColumnHeight = fRowsPerColumn * h;
	}
	if (fRowsPerColumn < count) {
		const int32_t divisor = std::max(fRowsPerColumn, 1);
		fColumns = count / divisor + (count % divisor != 0 ? 1 : 0);
	} else {
		fColumns = 1;
	}

	fColumnWidth = w + kColumnRoom;
	int32_t width = fKeepsWidth ? bounds.right - bounds.left + 1 : fColumns * fColumnWidth;
	int32_t height = fColumnHeight + 8;
	SetSize(width, height);
	const int32_t areaWidth = B.right - B.left + 1;
	const int32_t areaHeight = B.bottom - B.top + 1;
	if (height > areaHeight || width > areaWidth) {
		width = std::min(width, areaWidth);
		height = std::min(height, areaHeight);
		SetSize(width, height);
	}

	// Fitting: never moved right or down.
	if (sx + width > B.right + 1) {
		if (flipWidth != 0)
			where.x -= width + flipWidth;
		else
			where.x += B.right + 1 - width - sx;
	}
	if (sy + height > B.bottom + 1)
		where.y += B.bottom + 1 - height - sy;
	VD_Layer::MoveTo(where.x, where.y);

	fHighlighted = -1;
	fOpenSubmenu = nullptr;
	fOpenedClock.Start();
	DrawViews();
	target->AddLayer(this, true, false, false);
	if (window != nullptr && window != target)
		target->mouseRedirect = window;
	fClosedAt = 0;
}

void VD_Menu::_StopTimer()
{
	if (fTimerId != 0 && window != nullptr)
		window->StopTimer(fTimerId);
	fTimerId = 0;
}

void VD_Menu::_TakeDownSubmenu()
{
	VD_Menu* submenu = fOpenSubmenu;
	if (submenu == nullptr)
		return;
	fOpenSubmenu = nullptr;
	if (window != nullptr)
		window->RemoveLayer(submenu);
	if (submenu->fOpenSubmenu != nullptr)
		submenu->fOpenSubmenu->CloseWithSubmenus();
	submenu->Close();
	if (fMenuBar != nullptr)
		if (VD_Layer* layer = fMenuBar->FindLayer())
			layer->MenuClosed();
}

void VD_Menu::Close()
{
	if (ownerWindow != nullptr)
		ownerWindow->Focus();
	if (window == nullptr)
		return;
	_StopTimer();
	if (inOwnPopupWindow && ownerWindow != nullptr)
		ownerWindow->RemoveLayer(this);
	else
		window->RemoveLayer(this);
	if (fMenuBar != nullptr)
		fMenuBar->MenuClosed();
	if (VD_Menu* parent = fParentMenu) {
		if (parent->fOpenSubmenu != nullptr) {
			VD_Menu* open = parent->fOpenSubmenu;
			parent->fOpenSubmenu = nullptr;
			open->CloseWithSubmenus();
		}
		parent->Close();
	}
	if (fPopupControl != nullptr)
		fPopupControl->MenuClosed();
	fClosedAt = CurrentEventTime;
}

void VD_Menu::CloseWithSubmenus()
{
	if (fOpenSubmenu != nullptr) {
		VD_Menu* open = fOpenSubmenu;
		fOpenSubmenu = nullptr;
		open->CloseWithSubmenus();
	}
	Close();
}

void VD_Menu::AttachToWindow()
{
	VD_Layer::AttachToWindow();
	if (window == nullptr || inOwnPopupWindow)
		return;
	// Added as an ordinary layer: kept inside the client frame.
	const VD_Rect client = window->GetClientFrame();
	VD_Rect r = bounds;
	if (r.right > client.right) {
		if (fParentMenu != nullptr) {
			const int32_t x = std::max(fParentMenu->bounds.left - (r.right - r.left), 0);
			r.Offset(x - r.left, 0);
		} else {
			r.Offset(-(r.right - client.right), 0);
		}
	}
	if (r.bottom > client.bottom)
		r.Offset(0, -(r.bottom - client.bottom));
	if (r.left != bounds.left || r.top != bounds.top)
		bounds = r;
}

// #pragma mark - Pointer and keys

bool VD_Menu::_ToScreen(VD_Point point, VD_Point& screen) const
{
	if (window == nullptr)
		return false;
	screen = window->ToScreen(LayerToWindow(point));
	return true;
}

bool VD_Menu::_FromScreen(VD_Point screen, VD_Point& point) const
{
	if (window == nullptr)
		return false;
	point = WindowToLayer(window->FromScreen(screen));
	return true;
}

bool VD_Menu::_HoldsScreenPoint(VD_Point screen) const
{
	VD_Point local;
	return _FromScreen(screen, local) && _Holds(LocalBounds(), local);
}

bool VD_Menu::_OfferToParents(VD_Point screen, int32_t modifiers, VD_Message* event)
{
	for (VD_Menu* ancestor = fParentMenu; ancestor != nullptr; ancestor = ancestor->fParentMenu) {
		if (!ancestor->_HoldsScreenPoint(screen))
			continue;
		VD_Point local;
		(void)ancestor->_FromScreen(screen, local);
		if (ancestor->ItemAt(local) == ancestor->fHighlighted)
			return false;
		ancestor->MouseMoved(local, modifiers, event);
		return true;
	}
	return false;
}

bool VD_Menu::_OfferToSubmenus(VD_Point screen, int32_t modifiers, VD_Message* event)
{
	for (VD_Menu* child = fOpenSubmenu; child != nullptr; child = child->fOpenSubmenu) {
		if (!child->_HoldsScreenPoint(screen))
			continue;
		VD_Point local;
		(void)child->_FromScreen(screen, local);
		if (child->ItemAt(local) == child->fHighlighted)
			return false;
		child->MouseMoved(local, modifiers, event);
		return true;
	}
	return false;
}

bool VD_Menu::_OfferToBar(VD_Point screen, int32_t modifiers, VD_Message* event)
{
	if (fMenuBar == nullptr)
		return false;
	VD_Wnd* barWindow = fMenuBar->GetWnd();
	if (barWindow == nullptr)
		return false;
	const VD_Point inBar = fMenuBar->WindowToView(barWindow->FromScreen(screen));
	fMenuBar->MouseMoved(inBar, modifiers, event);
	return true;
}

void VD_Menu::MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_Layer::MouseDown(point, button, modifiers, event);
	if (!fChoosing)
		(void)fOpenedClock.Stop();
}

void VD_Menu::MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	VD_Layer::MouseUp(point, button, modifiers, event);
	if (fChoosing)
		return;
	if (fOpenedClock.IsRunning() && fOpenedClock.ElapsedSeconds() < kReleaseGuardSeconds)
		return;
	fPressedIndex = -1;
	if (fOpenSubmenu != nullptr && fOpenSubmenu->window != nullptr) {
		VD_Point screen;
		VD_Point local;
		if (_ToScreen(point, screen) && fOpenSubmenu->_FromScreen(screen, local))
			fOpenSubmenu->MouseUp(local, button, modifiers, event);
		return;
	}
	if (fHighlighted < 0)
		return;
	fPressedIndex = ItemAt(point);
	if (fPressedIndex < 0 || fItems[size_t(fPressedIndex)].message == 0)
		return;
	fChoosing = true;
	fBlinkCount = 0;
	fChosenMessage = fItems[size_t(fPressedIndex)].message;
	int32_t code = kBlinkMessage;
	if (fItems[size_t(fPressedIndex)].isOption) {
		const VD_MenuItem copy = fItems[size_t(fPressedIndex)];
		OptionChosen(fPressedIndex, copy);
		// The hook may have changed the records; an option it removed has nothing left to blink.
		const int32_t index = FindItemIndex(copy.message);
		const int32_t chosen = index >= 0 ? fItems[size_t(index)].chooseMessage : kChooseNowMessage;
		code = chosen != 0 ? chosen : kBlinkMessage;
	}
	if (window != nullptr)
		fTimerId = window->StartTimer(kBlinkSeconds, this, code, nullptr);
	// Without a timer the choice is delivered at once.
	if (fTimerId == 0)
		_Deliver();
}

void VD_Menu::MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event)
{
	VD_Layer::MouseMoved(point, modifiers, event);
	if (fBlinkCount >= 0)
		return;
	if ((fOpenSubmenu != nullptr || fParentMenu != nullptr || fMenuBar != nullptr)
	    && window != nullptr && !_Holds(LocalBounds(), point)) {
		VD_Point screen;
		(void)_ToScreen(point, screen);
		if (_OfferToParents(screen, modifiers, event) || _OfferToSubmenus(screen, modifiers, event)
		    || _OfferToBar(screen, modifiers, event))
			return;
	}
	const int32_t e = ItemAt(point);
	if (e == fHighlighted)
		return;
	const bool highlightedHasSubmenu
	    = fHighlighted >= 0 && fItems[size_t(fHighlighted)].submenu != nullptr;
	if (!(e >= 0 || fHighlighted < 0 || !highlightedHasSubmenu))
		return;
	_TakeDownSubmenu();
	fHighlighted = e;
	DrawItems();
	UpdateScreen();
	if (window == nullptr)
		return;
	if (e >= 0 && fItems[size_t(e)].submenu != nullptr) {
		const VD_Rect r = ItemRect(e);
		const VD_Point origin = Origin();
		fOpenSubmenu = fItems[size_t(e)].submenu;
		fOpenSubmenu->Popup(
		    window, VD_Point(r.right + origin.x, r.top + origin.y), r.right - r.left + 1);
	} else {
		window->Focus();
	}
}

void VD_Menu::MouseDownOutside(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event)
{
	if (window != nullptr && fParentMenu != nullptr && fParentMenu->window != nullptr) {
		VD_Point screen;
		VD_Point inParent;
		const int32_t opener = fParentMenu->fHighlighted;
		if (opener >= 0 && _ToScreen(point, screen) && fParentMenu->_FromScreen(screen, inParent)
		    && _Holds(fParentMenu->ItemRect(opener), inParent))
			return;
	}
	fClosedAt = CurrentEventTime;
	_TakeDownSubmenu();
	VD_Wnd* shownIn = window;
	const bool ownWindow = inOwnPopupWindow;
	const VD_Point inWindow = LayerToWindow(point);
	_StopTimer();
	if (ownWindow && ownerWindow != nullptr)
		ownerWindow->RemoveLayer(this);
	else if (window != nullptr)
		window->RemoveLayer(this);
	if (fMenuBar != nullptr)
		fMenuBar->MenuClosed(true);
	if (fPopupControl != nullptr)
		fPopupControl->MenuClosed();
	if (!ownWindow && shownIn != nullptr) {
		// The press meant something under the menu.
		shownIn->ClearDoubleClick();
		VD_Message empty;
		shownIn->DispatchMouseDown(inWindow, button, modifiers, event != nullptr ? event : &empty);
	}
	if (fPopupControl != nullptr && fPopupControl->Parent() != nullptr)
		fPopupControl->Parent()->mouseTarget = nullptr;
}

void VD_Menu::KeyUp(int32_t key, int32_t modifiers, int32_t extra)
{
	if (key != kEscapeKey) {
		VD_Layer::KeyUp(key, modifiers, extra);
		return;
	}
	if (fOpenSubmenu != nullptr) {
		VD_Menu* open = fOpenSubmenu;
		fOpenSubmenu = nullptr;
		open->CloseWithSubmenus();
	}
	Close();
}

// #pragma mark - Choosing

void VD_Menu::HandleMessage(VD_Message* message)
{
	const int32_t code = message != nullptr ? message->fWhat : 0;
	if (code == kBlinkMessage) {
		if (fBlinkCount > 4)
			return;
		fBlinkCount++;
		const VD_Rect r = ItemRect(fHighlighted);
		if (fBlinkCount % 2 == 1) {
			const int32_t kept = fHighlighted;
			fHighlighted = -1;
			DrawItems();
			fHighlighted = kept;
		} else {
			DrawItems();
		}
		UpdateScreen(r);
		if (fBlinkCount > 4) {
			_StopTimer();
			_Deliver();
		}
		return;
	}
	if (code == kChooseNowMessage) {
		_StopTimer();
		_Deliver();
		return;
	}
	if (window != nullptr)
		window->HandleMessage(message);
}

VD_Handler* VD_Menu::_EffectiveTarget() const
{
	// A submenu added before its menu got a target has none: the outermost ancestor's counts.
	VD_Handler* target = fMessageTarget;
	if (target == nullptr) {
		for (VD_Menu* ancestor = fParentMenu; ancestor != nullptr;
		     ancestor = ancestor->fParentMenu) {
			if (ancestor->fMessageTarget != nullptr)
				target = ancestor->fMessageTarget;
		}
	}
	return target;
}

void VD_Menu::_Deliver()
{
	VD_Handler* target = _EffectiveTarget();
	const int32_t message = fChosenMessage;
	Close();
	if (target != nullptr)
		target->SendMessage(message);
}

// #pragma mark - Drawing

void VD_Menu::DrawViews()
{
	VD_Layer::DrawViews();
	DrawItems();
}

void VD_Menu::DrawItems()
{
	VD_Graphics* graphics = BeginDraw();
	if (graphics == nullptr)
		return;
	const int32_t W = bounds.right - bounds.left;
	const int32_t H = bounds.bottom - bounds.top;
	graphics->Clear(VD_ThemeColors::WidgetFill);
	graphics->SetColor(VD_ThemeColors::WidgetOutline);
	graphics->FrameRect(VD_Rect(0, 0, W, H));
	for (int32_t c = 1; c < fColumns; c++) {
		const float x = float(c * fColumnWidth);
		graphics->DrawLine(x - 1, 4, x - 1, float(H - 4));
		graphics->DrawLine(x, 4, x, float(H - 4));
	}
	graphics->SetSmoothing(true);
	graphics->SetFont(fFont);
	const bool imageColumn = fImageColumnWidth != 0 && fImageColumnHeight != 0;

	for (int32_t i = 0; i < CountItems(); i++) {
		const VD_MenuItem& item = fItems[size_t(i)];
		const VD_Rect r = ItemRect(i);
		const int32_t m = r.top + (r.bottom - r.top + 1) / 2;
		const bool highlighted = i == fHighlighted;
		if (highlighted) {
			graphics->SetColor(VD_ThemeColors::Selection);
			graphics->FillRect(r);
		}
		if (item.IsSeparator()) {
			graphics->SetSmoothing(false);
			graphics->SetColor(VD_ThemeColors::WidgetOutline);
			graphics->DrawLine(float(r.left + 8), float(m), float(r.right - 8), float(m));
			graphics->DrawLine(float(r.left + 8), float(m + 1), float(r.right - 8), float(m + 1));
			graphics->SetSmoothing(true);
			continue;
		}
		const rgb_color textColor = highlighted ? VD_ThemeColors::ListSelectionText
		    : item.enabled                      ? VD_ThemeColors::Text
		                                        : VD_ThemeColors::DisabledText;
		graphics->SetColor(textColor);

		VD_Rect text(r.left + (item.options.empty() ? kTextLeft : 2), r.top, r.right, r.bottom);
		if (imageColumn) {
			VD_Rect box(
			    r.left + kTextLeft, r.top, r.left + kTextLeft + fImageColumnWidth, r.bottom);
			const int32_t rowHeight = r.bottom - r.top + 1;
			if (fImageColumnHeight < rowHeight) {
				const int32_t shift = (rowHeight - fImageColumnHeight) / 2;
				box.top += shift;
				box.bottom += shift;
			}
			text.left = box.right + 4;
			if (item.image != nullptr && item.image->data != nullptr) {
				VD_Rect fit = box;
				const int32_t boxWidth = fit.right - fit.left + 1;
				if (item.image->width < boxWidth) {
					fit.left += (boxWidth - item.image->width) / 2;
					fit.right = fit.left + item.image->width;
				}
				const int32_t boxHeight = fit.bottom - fit.top + 1;
				if (item.image->height < boxHeight) {
					fit.top += (boxHeight - item.image->height) / 2;
					fit.bottom = fit.top + item.image->height;
				}
				graphics->CompositeImageInRect(item.image, float(fit.left), float(fit.top),
				    float(fit.right - fit.left + 1), float(fit.bottom - fit.top + 1), true, false);
			}
		}
		if (item.isOption && item.image != nullptr && item.image->data != nullptr) {
			graphics->CompositeImage(item.image,
			    float(r.left + (r.right - r.left + 1 - item.image->width) / 2),
			    float(r.top + (r.bottom - r.top + 1 - item.image->height) / 2), false);
		} else if (!item.isOption) {
			graphics->DrawTextInRect(item.label.Buffer(), text, 0, 4);
		}
		if (const std::string shortcut = ShortcutText(item); !shortcut.empty()) {
			graphics->SetFont(WidgetFont());
			graphics->DrawTextInRect(shortcut.c_str(),
			    VD_Rect(text.left, text.top, text.right - kShortcutRight, text.bottom), 1, 4);
			graphics->SetFont(fFont);
		}
		if (fShowsCheckMarks && item.checked) {
			graphics->SetPenWidth(2);
			graphics->DrawLine(float(r.left + 2), float(m + 1), float(r.left + 4), float(m + 3));
			graphics->DrawLine(float(r.left + 4), float(m + 3), float(r.left + 10), float(m - 3));
			graphics->SetPenWidth(1);
		}
		if (item.submenu != nullptr) {
			const int32_t rowHeight = r.bottom - r.top + 1;
			const float cx = float(r.right - rowHeight / 2);
			const float cy = float(r.top + rowHeight / 2);
			const float d = float(rowHeight) / 5.0f;
			graphics->BeginShape();
			graphics->AddLine(cx - d, cy - d, cx + d, cy);
			graphics->AddLine(cx + d, cy, cx - d, cy + d);
			graphics->AddLine(cx - d, cy + d, cx - d, cy - d);
			(void)graphics->EndShape();
		}
	}
}
