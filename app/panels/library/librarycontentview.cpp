// The Library panel's content browser: its two tabs and tables, their layout, the history of
// folders shown, the item click, and the entries of the open documents with their files.
#include "panels/library/librarycontentview.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "library/database/kovolibraryindexer.h"
#include "panels/library/librarycells.h"
#include "panels/library/librarydockingview.h"
#include "panels/library/libraryhistorybuttons.h"
#include "panels/library/librarysearchfield.h"
#include "panels/library/librarythumbnails.h"
#include "panels/library/libraryitem.h"
#include "panels/library/librarypreview.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_guibase/views/vd_folderwatcher.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_segmentedbutton.h"
#include "vd_widgets/controls/vd_shortbutton.h"
#include "vd_widgets/controls/vd_slider.h"
#include "vd_widgets/controls/vd_spinner.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kContentViewNotifications[] = {-100999, -100963, -101000, -100992, -100972};
constexpr int32_t kContentViewMinThumb = 16;
constexpr int32_t kContentViewMaxThumb = 128;
int32_t sContentViewThumbSize = kContentViewMinThumb;
// The columns' widths when the user has not sized them: at least these, and wide enough for
// their texts with the room a cell takes around its text (the Name cell's disclosure triangle,
// icon and refresh spinner; a text cell's margins).
constexpr int32_t kNameColumnWidth = 200;
constexpr int32_t kTextColumnWidth = 100;
constexpr int32_t kNameCellRoom = 100;
constexpr int32_t kTextCellRoom = 20;

VD_Message* ContentViewPrefs()
{
	return VD_App::Instance() != nullptr ? &VD_App::Instance()->GetPrefs() : nullptr;
}

bool ContentViewPrefBool(const char* key)
{
	bool value = false;
	if (VD_Message* prefs = ContentViewPrefs())
		(void)prefs->FindBool(key, value);
	return value;
}

int32_t ContentViewPrefInt(const char* key, int32_t absent)
{
	VD_Message* prefs = ContentViewPrefs();
	VD_String text;
	if (prefs == nullptr || !prefs->FindString(key, text))
		return absent;
	return text.ToInt();
}

// A table's columns in the order the user left them ("Library_ColumnOrder", shared by both
// tables): the stored identifiers the table has, then the rest in their own order.
std::vector<std::string> ContentViewColumnOrder(std::initializer_list<const char*> columns)
{
	std::vector<std::string> order;
	const auto has = [&order](const std::string& id) {
		return std::find(order.begin(), order.end(), id) != order.end();
	};
	VD_Message* prefs = ContentViewPrefs();
	VD_String stored;
	if (prefs != nullptr && prefs->FindString("Library_ColumnOrder", stored)) {
		std::unique_ptr<VD_StringList> ids(stored.Split(";"));
		for (int32_t i = 0; ids != nullptr && i < ids->Count(); i++) {
			const std::string id(ids->StringAt(i));
			const bool known = std::any_of(columns.begin(), columns.end(),
			    [&id](const char* column) { return id == column; });
			if (known && !has(id))
				order.push_back(id);
		}
	}
	for (const char* column : columns) {
		if (!has(column))
			order.emplace_back(column);
	}
	return order;
}

VD_Font* ContentViewFont()
{
	return CurrentRegularFont != nullptr ? CurrentRegularFont : RegularFont.get();
}

int32_t ContentViewTextWidth(const char* text)
{
	VD_Font* font = CurrentSecondaryFont != nullptr ? CurrentSecondaryFont : ContentViewFont();
	return font != nullptr && text != nullptr ? font->StringWidth(text) : 0;
}

VD_TextControl* ContentViewTextCell(const char* text)
{
	VD_TextControlSettings settings;
	settings.text = text;
	settings.font = ContentViewFont();
	settings.editable = false;
	settings.bezel = false;
	settings.truncation = 3;
	return new VD_TextControl(
	    settings, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_RIGHT | VD_View::FOLLOW_TOP);
}

void ContentViewClearImage(VD_BaseImage& image, int32_t width, int32_t height)
{
	if (width <= 0 || height <= 0 || image.Allocate(width, height, 32) != 0)
		return;
	for (int32_t y = 0; y < height; y++)
		std::memset(image.RowAddress(y), 0, static_cast<size_t>(width) * 4);
}

} // namespace

// #pragma mark - Construction

int32_t LibraryContentView::RowThumbnailSize()
{
	return sContentViewThumbSize;
}

void LibraryContentView::SetRowThumbnailSize(int32_t size)
{
	sContentViewThumbSize = std::clamp(size, kContentViewMinThumb, kContentViewMaxThumb);
}

LibraryContentView::LibraryContentView(LibraryDockingView* owner)
    : VD_View(FOLLOW_LEFT | FOLLOW_RIGHT)
    , fOwner(owner)
    , fShown(&fFolders)
{
	fHistory.push_back(LibraryHistoryEntry {});
	fHistoryIndex = 0;
	VD_Font* font = ContentViewFont();
	const int32_t line = font != nullptr ? font->Height() : 12;
	fRowHeight = line + line / 2;

	fHistoryMenu = std::make_unique<VD_Menu>("UserStackLocation");
	fHistoryMenu->SetMessageTarget(this);
	fLibraryIcon = GetResourceImage("librarySmall", false);
	fFactoryFolderIcon = GetResourceImage("librarySmallFactoryFolderImage", false);
	fContentFolderIcon = GetResourceImage("librarySmallContentFolderImage", false);
	fFolderIcon = GetResourceImage("librarySmallFolderImage", false);
	fPencil = GetResourceImage("vd_widgets/pencil", false);
	const int32_t pencilWidth = fPencil != nullptr ? fPencil->width : 16;
	const int32_t pencilHeight = fPencil != nullptr ? fPencil->height : 16;
	ContentViewClearImage(fBlankBadge, pencilWidth, pencilHeight);
	SetRowThumbnailSize(ContentViewPrefInt("LibraryRowThumbnailSize", kContentViewMinThumb));
	ContentViewClearImage(fBlankIcon, 16, 16);
	ContentViewClearImage(fBlankThumbnail, RowThumbnailSize(), RowThumbnailSize());

	const char* thumbnailText = Localize("/Windows/Library/ThumbnailSize=Thumbnail size:");
	fThumbnailLabel = new VD_StaticText(thumbnailText);
	fThumbnailLabel->SetSize(ContentViewTextWidth(thumbnailText) + 4, StandardWidgetHeight());
	fThumbnailSlider = new VD_Slider(100, false, false, kThumbnailSlider, FOLLOW_LEFT | FOLLOW_TOP);
	fThumbnailSlider->SetRange(kContentViewMinThumb, kContentViewMaxThumb, false);
	fThumbnailSlider->SetValue(RowThumbnailSize(), false, false);

	const VD_Rect content(0, 0, std::max(Width() - 16, 280), std::max(Height() - 40, 200));
	fTabView = new VD_TabView(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM,
	    VD_TabView::kTextTabs, kTabChanged);
	fTabView->SetSize(content.Width(), content.Height());
	AddChild(fTabView);
	_BuildLibraryAssetsTab(content);
	_BuildOpenDocumentAssetsTab(content);
	AddChild(fThumbnailLabel);
	AddChild(fThumbnailSlider);
	fTabView->SelectTab(0);
}

LibraryContentView::~LibraryContentView()
{
	StopScanWorker();
	fSearchMode.store(false);
	JoinSearchWorker();
	_StopChangeTimer();
	VD_FolderWatcher::Instance()->RemoveHandler(this);
	VD_NotificationCenter::ForgetHandler(this);
	{
		std::lock_guard<std::mutex> lock(fScanMutex);
		_DeleteItems(fScanQueue);
		_DeleteItems(fDoneList);
	}
	_DeleteItems(fOpenDocuments);
	_DeleteItems(fFolders);
	_DeleteItems(fResults);
}

void LibraryContentView::_DeleteItems(std::vector<LibraryItem*>& items)
{
	for (LibraryItem* item : items)
		delete item;
	items.clear();
}

const char* LibraryContentView::ClassName() const
{
	return "LibraryContentView";
}

bool LibraryContentView::IsKindOf(const char* name) const
{
	return name != nullptr && (std::strcmp(name, "LibraryContentView") == 0 || VD_View::IsKindOf(name));
}

VD_Point LibraryContentView::MinimumSize()
{
	return VD_Point(280, fMinimumHeight);
}

VD_Point LibraryContentView::MaximumSize()
{
	return VD_Point(8192, 8192);
}

void LibraryContentView::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_View::Resized(oldSize, newSize);
	LayoutControls();
}

void LibraryContentView::_SetUpTable(VD_Table* table)
{
	table->ShowHeaderBar(true);
	table->SetShowsHorizontalScrollBar(true);
	table->SetShowsVerticalScrollBar(true);
	table->SetFilterTextQuietly("");
	table->SetAllowsMultipleSelection(true);
	table->SetAllowsEmptySelection(false);
	table->SetTypeAhead(true);
	table->SetSorted(true);
	// Columns are dragged into the order the user wants; the order is kept for the next opening.
	table->SetColumnsReorderable(true);
	const int32_t size = RowThumbnailSize();
	table->SetRowHeight(size <= 16 ? fRowHeight : fRowHeight + size - 16);
	table->SetDataSource(fOwner);
	table->SetUIDelegate(fOwner);
	if (VD_TableColumn* name = table->ColumnByID("Name"))
		table->SetSortColumn(name);
	table->SetHeaderContextMessage(kTableMessage);
	table->SetVerticalLineStep(table->RowHeight());
}

void LibraryContentView::_BuildLibraryAssetsTab(const VD_Rect& content)
{
	fLibraryTab = new VD_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	fLibraryTab->SetSize(content.Width(), content.Height());
	fTabView->AddTab(Localize("/Windows/Library/LibraryAsses=Library Assets"), fLibraryTab);

	fHistoryButtons = new LibraryHistoryButtons(kHistoryButtons);
	if (VD_PixelBuffer* left = GetResourceImage("arrow_left", false))
		fHistoryButtons->AddSegment(*left, Localize("/Windows/Library/GoBack=Go Back"));
	if (VD_PixelBuffer* right = GetResourceImage("arrow_right", false))
		fHistoryButtons->AddSegment(*right, Localize("/Windows/Library/GoForward=Go Forward"));
	fHistoryButtons->SetValue(-1, false, false);
	fLibraryTab->AddChild(fHistoryButtons);

	const char* location = Localize("/Windows/Library/Location=Location:");
	fLocationLabel = new VD_StaticText(location);
	fLocationLabel->SetSize(ContentViewTextWidth(location) + 4, StandardWidgetHeight());
	fLibraryTab->AddChild(fLocationLabel);

	fLocationPopup = new VD_PopupMenu(200, true, FOLLOW_LEFT | FOLLOW_TOP);
	fLocationMenu = new VD_Menu("Location");
	fLocationMenu->AddItem(
	    Localize("/Windows/Library/AddCustomLocation=Add Custom Location..."), 0, kAddCustomLocation);
	fLocationMenu->AddItem(Localize("/Windows/Library/RemoveSelectedCustomLocation=Remove Selected Custom Location"),
	    0, kRemoveCustomLocation);
	fLocationMenu->SetEnabled(kRemoveCustomLocation, false);
	fLocationMenu->AddSeparator();
	fLocationMenu->AddItem(Localize("/Windows/Library/Library=Library"), 0, kLocationChosen);
	fLocationMenu->SetItemImage(fLocationMenu->CountItems() - 1, fLibraryIcon);
	fLocationPopup->SetMenu(fLocationMenu);
	fLibraryTab->AddChild(fLocationPopup);

	fFilterPopup = new VD_PopupMenu(150, true, FOLLOW_LEFT | FOLLOW_TOP);
	fFilterMenu = new VD_Menu("Search Filter");
	fFilterMenu->AddItem(Localize("/Windows/Library/Name=Name"), 0, kFilterName);
	const char* framerate = Localize("/Windows/Library/Framerate=Framerate");
	fFilterMenu->AddItem(framerate, 0, kFilterFramerate);
	fFilterMenu->AddItem(Localize("/Windows/Library/UsesAsset=Uses Asset"), 0, kFilterUsesAsset);
	fFilterMenu->SetChecked(kFilterName, true);
	fFilterMenuWidth = ContentViewTextWidth(framerate) + 20;
	fFilterPopup->SetMenu(fFilterMenu);
	fLibraryTab->AddChild(fFilterPopup);

	fSearchButton = new VD_ShortButton(
	    Localize("/Windows/Library/Search=Search"), kSearchButton, FOLLOW_LEFT | FOLLOW_TOP);
	int32_t widest = 0;
	for (const char* label : {"/Windows/Library/Search=Search", "/Strings/Cancel=Cancel",
	         "/Strings/Continue=Continue"})
		widest = std::max(widest, ContentViewTextWidth(Localize(label)));
	fSearchButton->SetSize(std::max(fSearchButton->Width(), widest + 16), fSearchButton->Height());
	// One standard height: the status text beside it keeps the rest of the row.
	fSpinner = new VD_Spinner(1, false);
	fStatusText = new VD_DynamicText("", 50);
	fLibraryTab->AddChild(fSearchButton);
	fLibraryTab->AddChild(fSpinner);
	fLibraryTab->AddChild(fStatusText);

	fSearchField = new LibrarySearchField(200, kSearchField);
	fSearchField->SetToolTip(Localize("/Windows/Library/SearchTextTip=Enter a , to separate terms to match. Place ~ or - before terms to exclude. Use the | (or) symbol to separate groups of terms where either group may be matched."));
	fLibraryTab->AddChild(fSearchField);

	fLibraryTable = new VD_Table(VD_Point(content.Width(), content.Height()), true, true,
	    FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	for (const std::string& id : ContentViewColumnOrder({"Name", "Kind", "DateModified"})) {
		if (VD_TableColumn* column = MakeColumn(id.c_str(), false))
			fLibraryTable->AddColumn(column);
	}
	_SetUpTable(fLibraryTable);
	fLibraryTab->AddChild(fLibraryTable);
}

void LibraryContentView::_BuildOpenDocumentAssetsTab(const VD_Rect& content)
{
	fDocumentsTab = new VD_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	fDocumentsTab->SetSize(content.Width(), content.Height());
	fTabView->AddTab(Localize("/Windows/Library/OpenDocuments=Open Document Assets"), fDocumentsTab);
	const char* filter = Localize("/Windows/Library/Filter=Filter");
	fDocumentsFilterLabel = new VD_StaticText(filter);
	fDocumentsFilterLabel->SetSize(ContentViewTextWidth(filter) + 4, StandardWidgetHeight());
	fDocumentsTab->AddChild(fDocumentsFilterLabel);
	fDocumentsFilter = new VD_TextControl(200, "", kDocumentsFilter, 0);
	fDocumentsTab->AddChild(fDocumentsFilter);
	fDocumentsTable = new VD_Table(VD_Point(content.Width(), content.Height()), true, true,
	    FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM);
	for (const std::string& id :
	    ContentViewColumnOrder({"Name", "Kind", "DateModified", "AssetChanges"})) {
		if (VD_TableColumn* column = MakeColumn(id.c_str(), true))
			fDocumentsTable->AddColumn(column);
	}
	_SetUpTable(fDocumentsTable);
	fDocumentsTab->AddChild(fDocumentsTable);
}

int32_t LibraryContentView::_DefaultColumnWidth(const char* identifier)
{
	const bool name = std::strcmp(identifier, "Name") == 0;
	const int32_t least = name ? kNameColumnWidth : kTextColumnWidth;
	VD_Font* font = ContentViewFont();
	if (font == nullptr)
		return least;
	// Until the user sizes a column it shows its widest text whole in the interface font.
	int32_t text = 0;
	if (name)
		text = LibraryWidestLocationName(*font) + kNameCellRoom;
	else if (std::strcmp(identifier, "Kind") == 0)
		text = LibraryWidestKindText(*font) + kTextCellRoom;
	else
		text = LibraryWidestDateText(*font) + kTextCellRoom;
	return std::max(least, text);
}

VD_TableColumn* LibraryContentView::MakeColumn(const char* identifier, bool plainPictures)
{
	if (identifier == nullptr)
		return nullptr;
	struct Row {
		const char* id;
		const char* off;
		const char* header;
		const char* widthKey;
	};
	static constexpr Row kRows[] = {
	    {"Name", nullptr, "/Windows/Library/Name=Name", "Library_NameColumnWidth"},
	    {"Kind", "NoShowLibraryItemKindColumn", "/Windows/Library/Kind=Kind",
	        "Library_KindColumnWidth"},
	    {"DateModified", "NoShowLibraryItemDateModifiedColumn",
	        "/Windows/Library/DateModified=Date Modified", "Library_DateModifiedColumnWidth"},
	};
	if (std::strcmp(identifier, "AssetChanges") == 0) {
		if (ContentViewPrefBool("NoShowLibraryItemAssetChangesColumn"))
			return nullptr;
		auto* column = new VD_TableColumn();
		column->identifier.Set(identifier);
		column->SetHeaderView(new VD_StaticPicture(fPencil, nullptr, FOLLOW_LEFT | FOLLOW_TOP));
		column->SetItemViewTemplate(
		    new AssetModifiedControl(fPencil, fBlankBadge.Buffer(), fDocumentsTable));
		column->width = (fPencil != nullptr ? fPencil->width : 16) + 10;
		column->minWidth = std::min(column->minWidth, column->width);
		return column;
	}
	for (const Row& row : kRows) {
		if (std::strcmp(identifier, row.id) != 0)
			continue;
		if (row.off != nullptr && ContentViewPrefBool(row.off))
			return nullptr;
		auto* column = new VD_TableColumn();
		column->identifier.Set(identifier);
		column->SetHeaderView(ContentViewTextCell(Localize(row.header)));
		if (std::strcmp(identifier, "Name") == 0) {
			VD_TextControlSettings caption;
			caption.text = "";
			caption.font = ContentViewFont();
			caption.editable = true;
			caption.bezel = false;
			caption.truncation = 3;
			if (plainPictures)
				column->SetItemViewTemplate(new LibraryPictureCell(fBlankIcon.Buffer(), caption));
			else
				column->SetItemViewTemplate(new NameColumnViewControl(fBlankIcon.Buffer(), caption));
			if (fThumbnailPicture == nullptr) {
				fThumbnailPicture = new LibraryPictureCell(fBlankThumbnail.Buffer(), caption);
				// Kept with the browser: the table never deletes a delegate's template.
				AddChild(fThumbnailPicture);
				fThumbnailPicture->MoveTo(10000, 10000);
			}
		} else {
			column->SetItemViewTemplate(ContentViewTextCell(""));
		}
		column->SetSortKey(VD_TableSortKey(identifier, true));
		// No panel is wider than a docking view may be.
		column->maxWidth = VD_DockingView::kMaxShape;
		const int32_t width = ContentViewPrefInt(row.widthKey, _DefaultColumnWidth(identifier));
		column->width = std::min(std::max(width, column->minWidth), column->maxWidth);
		return column;
	}
	return nullptr;
}

// #pragma mark - Layout

void LibraryContentView::LayoutControls()
{
	if (fTabView == nullptr || fTabView->ViewAt(fTabView->CurrentTab()) == nullptr)
		return;
	const int32_t sliderHeight = fThumbnailSlider->Height();
	fTabView->MoveTo(0, 0);
	fTabView->SetSize(Width(), std::max(Height() - sliderHeight - 7, 1));
	// The pages fill the tab view's room and no more: a page taller or wider than it would
	// hide its table's scroll bars.
	const VD_Point page = fTabView->PageSize();
	fLibraryTab->SetSize(page.x, page.y);
	fDocumentsTab->SetSize(page.x, page.y);
	fTabView->LayoutCurrentView();
	const int32_t W = page.x;
	const int32_t H = page.y;

	// Library Assets.
	const int32_t buttonsWidth = fHistoryButtons->Width();
	const int32_t room = W - fLocationLabel->Width() - buttonsWidth - 48;
	const int32_t shift = room > 300 ? (room - 300) / 2 : 0;
	fHistoryButtons->MoveTo(16 + shift, 8);
	fLocationLabel->MoveTo(fHistoryButtons->Frame().right + 9, 8);
	fLocationPopup->MoveTo(fLocationLabel->Frame().right + 9, 8);
	fLocationPopup->SetSize(std::max(std::min(room, 300), 1), fLocationPopup->Height());
	const int32_t row2 = fHistoryButtons->Height() + 16;
	const int32_t filterWidth = W < 234 ? 70 : std::min(fFilterMenuWidth, W - 164);
	fFilterPopup->MoveTo(16, row2);
	fFilterPopup->SetSize(filterWidth, fFilterPopup->Height());
	fSearchField->MoveTo(fFilterPopup->Frame().right + 9, row2);
	fSearchField->SetSize(std::max(W - filterWidth - 40, 1), fSearchField->Height());
	const int32_t row3 = row2 + fSearchField->Height() + 8;
	fSearchButton->MoveTo(16, row3);
	fSpinner->MoveTo(W - fSpinner->Width() - 17, row3);
	fStatusText->MoveTo(fSearchButton->Frame().right + 9, row3);
	fStatusText->SetSize(std::max(fSpinner->Frame().left - fStatusText->Frame().left - 8, 1),
	    fStatusText->Height());
	const int32_t row4 = row3 + fSearchButton->Height() + 8;
	fLibraryTable->MoveTo(1, row4);
	fLibraryTable->SetSize(std::max(W - 1, 1), std::max(H - 1 - row4, 1));

	// Open Document Assets.
	fDocumentsFilterLabel->MoveTo(16, 8);
	fDocumentsFilter->MoveTo(fDocumentsFilterLabel->Frame().right + 9, 8);
	fDocumentsFilter->SetSize(
	    std::max(W - 9 - fDocumentsFilter->Frame().left, 1), fDocumentsFilter->Height());
	const int32_t tableTop = fDocumentsFilter->Height() + 16;
	fDocumentsTable->MoveTo(1, tableTop);
	fDocumentsTable->SetSize(std::max(W - 1, 1), std::max(H - tableTop, 1));

	// The slider row under the tabs.
	const int32_t bottom = fTabView->Frame().bottom + 8;
	fThumbnailLabel->MoveTo(16, bottom);
	fThumbnailSlider->MoveTo(fThumbnailLabel->Frame().right + 8, bottom);
	fThumbnailSlider->SetSize(
	    std::max(Width() - 17 - fThumbnailSlider->Frame().left, 1), fThumbnailSlider->Height());
}

VD_Table* LibraryContentView::CurrentTable() const
{
	return fTabView != nullptr && fTabView->CurrentTab() != 0 ? fDocumentsTable : fLibraryTable;
}

void LibraryContentView::_Redraw()
{
	if (fLibraryTable != nullptr)
		fLibraryTable->Refresh();
	if (fDocumentsTable != nullptr)
		fDocumentsTable->Refresh();
}

// #pragma mark - Window

void LibraryContentView::AttachedToWindow()
{
	VD_View::AttachedToWindow();
	// Indexing stopped when the browser last left its window; it goes on with it now.
	KovoLibraryIndexerThreadFactory::Resume();
	if (VD_NotificationCenter* center = VD_NotificationCenter::Get()) {
		for (int32_t code : kContentViewNotifications)
			center->AddObserver(this, code);
	}
	LayoutControls();
	{
		std::lock_guard<std::mutex> lock(fDocumentsMutex);
		_DeleteItems(fOpenDocuments);
	}
	BuildOpenDocumentEntries();
	// The history and the shown list point into the items rebuilt here.
	if (fSearchMode.load())
		EndSearch();
	fHistory.clear();
	fHistory.push_back(LibraryHistoryEntry {});
	fHistoryIndex = 0;
	fShown = &fFolders;
	fShownOwner = nullptr;
	RebuildLocations();
	RebuildLocationMenu();
	UpdateHistoryButtons();
	fSendTarget.store(GetWnd());
	StartScanWorker();
	fLibraryTable->ReloadData();
	fDocumentsTable->ReloadData();
	IndexLocations();
}

void LibraryContentView::DetachedFromWindow()
{
	_StopChangeTimer();
	{
		std::lock_guard<std::mutex> lock(fChangeMutex);
		fChanges.clear();
	}
	VD_FolderWatcher::Instance()->RemoveHandler(this);
	fWatched.clear();
	fGoingToFolder = false;
	// No index update starts once the browser goes.
	KovoLibraryIndexerThreadFactory::StopAll();
	if (VD_NotificationCenter* center = VD_NotificationCenter::Get()) {
		for (int32_t code : kContentViewNotifications)
			center->RemoveObserver(this, code);
	}
	fSendTarget.store(nullptr);
	// A running search ends with the window it reports to.
	fSearchMode.store(false);
	JoinSearchWorker();
	fHistoryMenu->Close();
	fFilterMenu->Close();
	fLocationMenu->Close();
	VD_View::DetachedFromWindow();
}

int32_t LibraryContentView::KindForPath(const char* path)
{
	return LibraryKindForPath(path);
}

int32_t LibraryContentView::LocationIndex(const LibraryItem* item) const
{
	for (size_t i = 0; i < fFolders.size(); i++) {
		if (fFolders[i] == item)
			return static_cast<int32_t>(i);
	}
	return -1;
}

// #pragma mark - Messages

void LibraryContentView::HandleMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case kItemClicked:
		ItemClicked(message);
		return;
	case kThumbnailSlider: {
		int32_t value = RowThumbnailSize();
		if (message->FindInt("WidgetValue", value))
			ThumbnailSizeChanged(value);
		else
			ThumbnailSizeChanged(fThumbnailSlider->Value());
		return;
	}
	case kHistoryButtons:
		HistoryButtonClicked(fHistoryButtons->Value(), fHistoryButtons->HeldMilliseconds());
		return;
	case kHistoryMenuFirst:
	case kHistoryMenuSecond:
		HistoryMenuChosen(message->fWhat, fHistoryMenu->PressedIndex());
		return;
	case kLocationChosen:
		LocationMenuChosen(fLocationMenu->PressedIndex());
		return;
	case kAddCustomLocation:
	case kRemoveCustomLocation:
		// The pop-up checked the command's own item when it was chosen: it shows the location
		// again at once, while the chooser or the alert is up, and after the change.
		RebuildLocationMenu();
		if (message->fWhat == kAddCustomLocation)
			AddCustomLocation(message);
		else
			RemoveCustomLocation();
		RebuildLocationMenu();
		_Redraw();
		return;
	case kScanDelivered: {
		auto* result = static_cast<LibraryItem*>(message->GetPtr("LibraryItem"));
		if (result != nullptr)
			_DeliverScanResult(result);
		return;
	}
	case kFolderChanged:
		FolderChanged(message);
		return;
	case kProcessChanges:
		ProcessFolderChanges();
		return;
	case kSearchField: {
		bool pressedReturn = false;
		(void)message->FindBool("return", pressedReturn);
		SearchFieldChanged(pressedReturn);
		return;
	}
	case kSearchButton:
		SearchCommand();
		return;
	case kSearchResults:
		SearchResultsArrived(message);
		return;
	case -100992:
		UpdateContentFolderLocation();
		return;
	case kTabChanged:
		if (VD_Table* table = CurrentTable())
			fOwner->SelectionDidChange(table, false);
		return;
	case kDocumentsFilter: {
		VD_String text(fDocumentsFilter->Text());
		text.ToLower();
		fDocumentsTable->SetFilterText(text.Buffer());
		return;
	}
	case kResort:
		if (VD_Table* table = CurrentTable()) {
			table->SortRows();
			table->Refresh();
		}
		return;
	case -100972:
		OpenDocumentChanged(static_cast<KovoDoc*>(message->GetPtr("KovoDoc")));
		return;
	case -101000:
		RefreshOpenDocumentAssets();
		return;
	case -100963:
		OpenDocumentFileChanged(message);
		return;
	case kRescanRow:
		(void)RequestScan(static_cast<LibraryItem*>(fLibraryTable->AnchorItem()));
		return;
	case kReviewAll:
	case kReviewOne:
		ReviewAssets(message->fWhat == kReviewAll, static_cast<int64_t>(std::time(nullptr)));
		return;
	default:
		break;
	}
	if (Parent() != nullptr)
		Parent()->HandleMessage(message);
	else
		VD_View::HandleMessage(message);
}

void LibraryContentView::AppendHistory(LibraryItem* item)
{
	if (!fHistory.empty() && fHistoryIndex + 1 < static_cast<int32_t>(fHistory.size()))
		fHistory.erase(fHistory.begin() + fHistoryIndex + 1, fHistory.end());
	LibraryHistoryEntry entry;
	entry.item = item;
	if (item != nullptr)
		entry.path = item->path;
	const bool wasEmpty = fHistory.empty();
	fHistory.push_back(entry);
	fHistoryIndex = wasEmpty ? 0 : static_cast<int32_t>(fHistory.size()) - 1;
	UpdateHistoryButtons();
}

void LibraryContentView::ItemClicked(VD_Message* message)
{
	if (fTabView->CurrentTab() != 0)
		return;
	auto* item = static_cast<LibraryItem*>(message->GetPtr("LibraryItem"));
	bool doubleClick = false;
	(void)message->FindBool("doubleclick", doubleClick);
	if (item != nullptr && IsFolderLikeKind(item->kind) && doubleClick && !item->refreshing) {
		_OpenFolder(item);
		return;
	}
	const bool custom = item != nullptr && item->kind == LIBKIND_LOCATION
	    && LocationIndex(item) >= 2;
	fLocationMenu->SetEnabled(kRemoveCustomLocation, custom);
}

void LibraryContentView::_OpenFolder(LibraryItem* item)
{
	// A folder never listed is listed now; its rows arrive with the merge.
	if (!item->HasChildren())
		(void)RequestScan(item);
	item->EnsureChildren();
	fLibraryTable->SetUpdatesSuspended(true, false);
	fLibraryTable->SetItemExpanded(item, true, false);
	if (fSearchMode.load())
		EndSearch();
	AppendHistory(item);
	_ShowChildrenOf(item);
	fLibraryTable->ReloadData();
	fLibraryTable->SetScrollPosition(VD_Point(0, 0));
	if (fOwner != nullptr)
		fOwner->ReexpandUnder(item);
	fLibraryTable->SetUpdatesSuspended(false, true);
	RebuildLocationMenu();
	UpdateHistoryButtons();
}

void LibraryContentView::_ShowChildrenOf(LibraryItem* owner)
{
	fShownOwner = owner;
	fShown = owner != nullptr ? &owner->EnsureChildren() : &fFolders;
}

namespace {

LibraryItem* ContentViewFindFolder(const std::vector<LibraryItem*>& items, const VD_Path& path)
{
	for (LibraryItem* item : items) {
		if (IsFolderLikeKind(item->kind) && item->path.Equals(path))
			return item;
		if (item->HasChildren()) {
			if (LibraryItem* found = ContentViewFindFolder(*item->Children(), path))
				return found;
		}
	}
	return nullptr;
}

// The deepest folder held on the way to the path, null when no location holds it.
LibraryItem* ContentViewFolderOnTheWay(const std::vector<LibraryItem*>& items, const VD_Path& path)
{
	for (LibraryItem* item : items) {
		if (!IsFolderLikeKind(item->kind) || item->path.IsEmpty() || item->path.Equals(path)
		    || !LibraryContentView::PathIsWithin(path, item->path))
			continue;
		if (item->HasChildren()) {
			if (LibraryItem* deeper = ContentViewFolderOnTheWay(*item->Children(), path))
				return deeper;
		}
		return item;
	}
	return nullptr;
}

} // namespace

void LibraryContentView::GoToFolder(VD_Message* message)
{
	VD_String path;
	if (message == nullptr || !message->FindString("path", path))
		return;
	fRequestedFolder = path;
	fListedForRequest = VD_Path();
	_GoToRequestedFolder();
}

void LibraryContentView::_GoToRequestedFolder()
{
	fGoingToFolder = false;
	if (LibraryItem* folder = ContentViewFindFolder(fFolders, fRequestedFolder)) {
		_OpenFolder(folder);
		return;
	}
	LibraryItem* way = ContentViewFolderOnTheWay(fFolders, fRequestedFolder);
	if (way == nullptr)
		return;
	// Its listing is on its way: the next merge looks again.
	if (way->refreshing) {
		fGoingToFolder = true;
		return;
	}
	// Listed again since the request and still without the next level: it is not there.
	if (way->path.Equals(fListedForRequest))
		return;
	fListedForRequest = way->path;
	fGoingToFolder = RequestScan(way);
}

// #pragma mark - Scan requests

int32_t LibraryContentView::QueuedScans()
{
	std::lock_guard<std::mutex> lock(fScanMutex);
	return static_cast<int32_t>(fScanQueue.size());
}

LibraryWorkerRequest LibraryContentView::WorkerRequest() const
{
	LibraryWorkerRequest request;
	request.text.Set(fSearchText);
	request.choice = fChosenFilter;
	request.offset = fResultOffset.load();
	for (const LibraryItem* location : fFolders)
		request.roots.push_back(location->path);
	return request;
}

// #pragma mark - Open documents

void LibraryContentView::InitLibraryItem(LibraryItem& item, const char* path, int32_t kind)
{
	item.path = path != nullptr ? path : "";
	item.kind = kind != LIBKIND_NONE ? kind : LibraryKindForPath(item.path.Buffer());
	item.displayName.Set("");
	item.kindText.Set(item.kind == LIBKIND_LOCATION
	        ? Localize("/Windows/Library/LibraryFolder=Library Folder")
	        : "");
	item.modificationTime = item.path.IsEmpty() ? 0 : item.path.ModificationTime();
	item.creationTime = item.path.IsEmpty() ? 0 : item.path.CreationTime();
	item.size = 0;
}

LibraryItem* LibraryContentView::EntryOfDocument(const KovoDoc* document) const
{
	if (document == nullptr)
		return nullptr;
	for (LibraryItem* entry : fOpenDocuments) {
		if (!entry->documentKey.IsEmpty() && entry->documentKey.Equals(document->DocUUID()))
			return entry;
		if (!entry->path.IsEmpty() && entry->path.Equals(document->FilePath()))
			return entry;
	}
	return nullptr;
}

void LibraryContentView::AddOpenDocumentEntry(KovoDoc* document, int64_t openedTime)
{
	if (document == nullptr)
		return;
	auto entry = std::make_unique<LibraryItem>();
	entry->path = document->FilePath();
	entry->displayName.Set(document->Name());
	entry->documentKey.Set(document->DocUUID());
	entry->reviewedTime = openedTime;
	entry->kind = LIBKIND_OPEN_DOCUMENT;
	entry->readOnly = true;
	entry->EnsureChildren();
	for (std::unique_ptr<LibraryItem>& asset : _AssetsOf(document))
		entry->AppendChild(std::move(asset));
	std::lock_guard<std::mutex> lock(fDocumentsMutex);
	fOpenDocuments.push_back(entry.release());
}

void LibraryContentView::BuildOpenDocumentEntries()
{
	if (fOwner == nullptr)
		return;
	fOwner->ForEachOpenDocument(
	    [this](KovoDoc* document, int64_t opened) { AddOpenDocumentEntry(document, opened); });
}

void LibraryContentView::AddOpenDocument(KovoDoc* document, int64_t openedTime)
{
	if (document == nullptr || EntryOfDocument(document) != nullptr)
		return;
	fDocumentsTable->SetUpdatesSuspended(true, false);
	AddOpenDocumentEntry(document, openedTime);
	if (fDocumentsTable->DataSource() != nullptr) {
		fDocumentsTable->ReloadData();
		fDocumentsTable->SortRows();
		fDocumentsTable->RelayoutColumns(false);
	}
	fDocumentsTable->SetUpdatesSuspended(false, true);
}

void LibraryContentView::RemoveOpenDocument(const KovoDoc* document)
{
	LibraryItem* entry = EntryOfDocument(document);
	if (entry == nullptr)
		return;
	fDocumentsTable->RemoveItem(entry);
	{
		std::lock_guard<std::mutex> lock(fDocumentsMutex);
		fOpenDocuments.erase(std::find(fOpenDocuments.begin(), fOpenDocuments.end(), entry));
	}
	delete entry;
	fDocumentsTable->Refresh();
}

std::vector<std::unique_ptr<LibraryItem>> LibraryContentView::_AssetsOf(const KovoDoc* document)
{
	std::vector<std::unique_ptr<LibraryItem>> assets;
	std::unique_ptr<VD_StringList> files = document->ListFiles();
	for (int32_t i = 0; files != nullptr && i < files->Count(); i++) {
		const char* path = files->StringAt(i);
		const int32_t kind = KindForPath(path);
		if (kind == LIBKIND_NONE)
			continue;
		auto asset = std::make_unique<LibraryItem>();
		InitLibraryItem(*asset, path, kind);
		assets.push_back(std::move(asset));
	}
	return assets;
}

void LibraryContentView::RefreshOpenDocumentAssets()
{
	KovoDoc* document = fOwner != nullptr ? fOwner->CurrentDocument() : nullptr;
	LibraryItem* entry = EntryOfDocument(document);
	if (entry == nullptr)
		return;
	std::vector<std::unique_ptr<LibraryItem>> assets = _AssetsOf(document);
	if (entry->HasChildren()) {
		for (std::unique_ptr<LibraryItem>& asset : assets) {
			for (const LibraryItem* old : *entry->Children()) {
				if (old->path.Equals(asset->path)) {
					asset->reviewedTime = old->reviewedTime;
					break;
				}
			}
		}
	}
	fDocumentsTable->SetUpdatesSuspended(true, false);
	entry->DropChildren();
	entry->EnsureChildren();
	for (std::unique_ptr<LibraryItem>& asset : assets)
		entry->AppendChild(std::move(asset));
	fDocumentsTable->ReloadChildren(entry);
	fDocumentsTable->SetUpdatesSuspended(false, true);
}

void LibraryContentView::OpenDocumentFileChanged(VD_Message* message)
{
	LibraryItem* entry = EntryOfDocument(static_cast<KovoDoc*>(message->GetPtr("KovoDoc")));
	if (entry == nullptr)
		return;
	VD_String original;
	VD_String replacement;
	(void)message->FindString("OriginalPath", original);
	(void)message->FindString("NewPath", replacement);
	fDocumentsTable->SetUpdatesSuspended(true, false);
	if (!original.IsEmpty()) {
		LibraryItem* child = nullptr;
		if (entry->HasChildren()) {
			for (LibraryItem* each : *entry->Children()) {
				if (each->path.Equals(original)) {
					child = each;
					break;
				}
			}
		}
		if (child != nullptr && !replacement.IsEmpty()) {
			InitLibraryItem(*child, replacement.Buffer(), KindForPath(replacement.Buffer()));
			if (fOwner != nullptr)
				(void)fOwner->DisplayName(child);
			fDocumentsTable->ReloadItem(child);
		} else if (child != nullptr) {
			fDocumentsTable->RemoveItem(child);
			std::unique_ptr<LibraryItem> gone = entry->RemoveChild(child);
		}
	} else if (!replacement.IsEmpty()) {
		const int32_t kind = KindForPath(replacement.Buffer());
		if (kind != LIBKIND_NONE) {
			auto asset = std::make_unique<LibraryItem>();
			InitLibraryItem(*asset, replacement.Buffer(), kind);
			entry->AppendChild(std::move(asset));
			fDocumentsTable->ReloadChildren(entry);
		}
	}
	fDocumentsTable->SetUpdatesSuspended(false, false);
	fDocumentsTable->UpdateLayout();
	fDocumentsTable->Refresh();
}

void LibraryContentView::OpenDocumentChanged(const KovoDoc* document)
{
	LibraryItem* entry = EntryOfDocument(document);
	if (entry == nullptr)
		return;
	fDocumentsTable->SetUpdatesSuspended(true, false);
	entry->path = document->FilePath();
	entry->displayName.Set(document->Name());
	entry->modificationTime = entry->path.IsEmpty() ? 0 : entry->path.ModificationTime();
	entry->creationTime = entry->path.IsEmpty() ? 0 : entry->path.CreationTime();
	entry->size = 0;
	fDocumentsTable->SetUpdatesSuspended(false, true);
	if (fTabView->CurrentTab() != 0 && fDocumentsTable->AnchorItem() == entry && fOwner != nullptr)
		fOwner->ItemSelected(entry, false);
}

void LibraryContentView::AssetFileChanged(const KovoDoc* document, const char* path)
{
	LibraryItem* entry = EntryOfDocument(document);
	if (entry == nullptr || !entry->HasChildren() || path == nullptr)
		return;
	for (LibraryItem* child : *entry->Children()) {
		if (child->path.Equals(path)) {
			child->modificationTime = child->path.ModificationTime();
			break;
		}
	}
	if (VD_Table* table = CurrentTable()) {
		table->SortRows();
		table->Refresh();
	}
}

void LibraryContentView::ReviewAssets(bool all, int64_t now)
{
	auto* asset = static_cast<LibraryItem*>(fDocumentsTable->AnchorItem());
	if (asset == nullptr || asset->kind == LIBKIND_OPEN_DOCUMENT || asset->parent == nullptr
	    || asset->parent->kind != LIBKIND_OPEN_DOCUMENT)
		return;
	if (all) {
		for (LibraryItem* child : *asset->parent->Children())
			child->reviewedTime = now;
	} else if (asset->AssetChanged()) {
		asset->reviewedTime = now;
	}
	_Redraw();
}
