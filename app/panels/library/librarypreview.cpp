// The Library panel's item preview: what is shown for the selected item and where.
#include "panels/library/librarypreview.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/styles/k_style.h"
#include "panels/library/librarydockingview.h"
#include "panels/library/libraryitem.h"
#include "panels/library/librarythumbnails.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_shell.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/controls/vd_statictext.h"
#include "vd_widgets/menus/vd_combobox.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/scrolling/vd_scrollingview.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/text/vd_hypertextcontrol.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kPreviewTagMessage = -1026;
constexpr int32_t kPreviewTableHeight = 300;
// Rows stand further apart than a plain table's, for the fields edited in them.
constexpr int32_t kPreviewExtraRowHeight = 4;
constexpr const char* kPreviewLabelColumn = "Label";
constexpr const char* kPreviewValueColumn = "Value";

VD_Font* PreviewFont()
{
	return CurrentRegularFont != nullptr ? CurrentRegularFont : RegularFont.get();
}

VD_TextControl* PreviewField(int32_t width)
{
	VD_TextControlSettings settings;
	settings.text = "";
	settings.width = width;
	settings.font = PreviewFont();
	settings.editable = false;
	settings.bezel = false;
	settings.truncation = 3;
	return new VD_TextControl(settings, VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
}

VD_StaticText* PreviewLabel(const char* key, bool colon)
{
	VD_String text(Localize(key));
	if (colon)
		text.Append(":");
	auto* label = new VD_StaticText(text.Buffer());
	VD_Font* font = PreviewFont();
	label->SetSize((font != nullptr ? font->StringWidth(text.Buffer()) : 60) + 4,
	    StandardWidgetHeight());
	return label;
}

VD_String PreviewSizeText(int64_t bytes)
{
	if (bytes < 1024)
		return VD_String(Localize("/Strings/SizeBytes=%lld bytes"), static_cast<long long>(bytes));
	if (bytes < 1024 * 1024)
		return VD_String(Localize("/Strings/SizeKB=%.1f KB"), static_cast<double>(bytes) / 1024.0);
	return VD_String(
	    Localize("/Strings/SizeMB=%.1f MB"), static_cast<double>(bytes) / (1024.0 * 1024.0));
}

void PreviewHide(VD_View* view)
{
	view->MoveTo(LibraryPreview::kHidden, LibraryPreview::kHidden);
}

VD_TextControlSettings PreviewCellSettings(bool editable)
{
	VD_TextControlSettings settings;
	settings.text = "";
	settings.font = PreviewFont();
	settings.editable = editable;
	settings.bezel = false;
	settings.truncation = 3;
	return settings;
}

VD_Message* PreviewProperty(void* item)
{
	return static_cast<VD_Message*>(item);
}

} // namespace

LibraryPreview::LibraryPreview(LibraryDockingView* panel)
    : VD_View(FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM)
    , fPanel(panel)
{
	if (fPlaceholder.Allocate(kPictureSide, kPictureSide, 32) == 0) {
		for (int32_t y = 0; y < kPictureSide; y++)
			std::memset(fPlaceholder.RowAddress(y), 0, kPictureSide * 4);
	}
	fPicture = new VD_StaticPicture(fPlaceholder.Buffer(), nullptr, FOLLOW_LEFT | FOLLOW_TOP);
	fPicture->SetSize(kPictureSide, kPictureSide);
	fName = PreviewField(200);
	fKindLabel = PreviewLabel("/Windows/Library/Kind=Kind", true);
	fCreatedLabel = PreviewLabel("/Windows/Library/Created=Created", true);
	fModifiedLabel = PreviewLabel("/Windows/Library/Modified=Modified", true);
	fSizeLabel = PreviewLabel("/Windows/Library/Size=Size", true);
	fSave = new VD_Button(Localize("/Windows/Library/SaveChanges=Save Changes"), kSaveChanges, 0, false);
	fPathLabel = PreviewLabel("/Windows/Library/Path=Path", false);
	fKind = PreviewField(160);
	fCreated = PreviewField(160);
	fModified = PreviewField(160);
	fSize = PreviewField(160);
	VD_TextControlSettings link;
	link.text = "";
	link.font = PreviewFont();
	link.editable = false;
	link.bezel = false;
	// A long path wraps onto more lines rather than losing its middle.
	link.kind = FIELD_MULTILINE;
	link.message = kPathClicked;
	fPath = new VD_HyperTextControl(link, "");
	fStylesText = new VD_DynamicText("", 100, 0, FOLLOW_LEFT | FOLLOW_TOP, true);
	fScroll = new VD_ScrollingView(std::max(Width(), 1), std::max(Height(), 1),
	    FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_RIGHT | FOLLOW_BOTTOM, VD_ScrollingView::kVerticalBar);
	fScroll->SetFrameless();
	fContent = new VD_View(FOLLOW_LEFT | FOLLOW_TOP);
	fContent->SetSize(std::max(Width(), 1), std::max(Height(), 1));
	for (VD_View* view : {static_cast<VD_View*>(fPicture), static_cast<VD_View*>(fName),
	         static_cast<VD_View*>(fKindLabel), static_cast<VD_View*>(fCreatedLabel),
	         static_cast<VD_View*>(fModifiedLabel), static_cast<VD_View*>(fSizeLabel),
	         static_cast<VD_View*>(fSave), static_cast<VD_View*>(fPathLabel),
	         static_cast<VD_View*>(fKind), static_cast<VD_View*>(fCreated),
	         static_cast<VD_View*>(fModified), static_cast<VD_View*>(fSize),
	         static_cast<VD_View*>(fPath), static_cast<VD_View*>(fStylesText)})
		fContent->AddChild(view);
	BuildPropertyTable();
	fScroll->SetDocumentView(fContent, false);
	AddChild(fScroll);
	ShowItem(nullptr, true);
}

LibraryPreview::~LibraryPreview()
{
	// The table's cells are clones of the tag box: the table goes first.
	if (fTable != nullptr) {
		fContent->RemoveChild(fTable);
		delete fTable;
		fTable = nullptr;
	}
}

void LibraryPreview::BuildPropertyTable()
{
	if (fTable != nullptr) {
		fContent->RemoveChild(fTable);
		delete fTable;
		fTable = nullptr;
	}
	VD_Message& properties = fPanel->PropertyList();
	VD_Font* font = PreviewFont();
	int32_t widest = 0;
	for (int32_t i = 0; i < properties.CountKeys(); i++) {
		const VD_Message* property = properties.GetMessage(properties.GetKeyName(i));
		if (property == nullptr || font == nullptr)
			continue;
		widest = std::max(
		    widest, font->StringWidth(property->GetString("LocalizedName").Buffer()));
	}

	const int32_t contentWidth = std::max(fContent->Width(), 1);
	fTable = new VD_Table(VD_Point(contentWidth, kPreviewTableHeight), false, false,
	    FOLLOW_LEFT | FOLLOW_TOP);
	fTable->ShowHeaderBar(false);
	fTable->SetShowsHorizontalScrollBar(false);
	fTable->SetShowsVerticalScrollBar(false);
	fTable->SetSorted(false);
	fTable->SetAllowsMultipleSelection(false);
	fTable->SetDataSource(this);
	fTable->SetUIDelegate(this);
	fTable->SetRowHeight(fTable->RowHeight() + kPreviewExtraRowHeight);

	auto* label = new VD_TableColumn();
	label->identifier.Set(kPreviewLabelColumn);
	// Both templates span their cells: the table sizes them to the column.
	label->SetItemViewTemplate(new VD_TextControl(
	    PreviewCellSettings(false), FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP));
	label->width = widest + 16;
	label->minWidth = label->width;
	label->maxWidth = label->width;
	label->flags = 0;
	fTable->AddColumn(label);
	auto* value = new VD_TableColumn();
	value->identifier.Set(kPreviewValueColumn);
	value->SetItemViewTemplate(new VD_TextControl(
	    PreviewCellSettings(true), FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP));
	value->width = std::max(contentWidth - widest - 20, 1);
	value->minWidth = std::min(value->minWidth, value->width);
	value->flags = VD_TableColumn::kSharesWidth;
	fTable->AddColumn(value);
	fTable->SetColumnResizeMode(VD_Table::kResizeFlexibleColumn);
	fTable->SetFlexibleColumn(kPreviewValueColumn);
	fTable->FitColumnsToWidth(false);

	VD_TextControlSettings tags = PreviewCellSettings(true);
	fTagBox = std::make_unique<VD_ComboBox>(tags, VD_StringList(), false,
	    FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP,
	    Localize("/Windows/Library/NoTagsDefined=<No Tags Defined>"));
	fTagBox->SetSeparator(",");
	fTagBox->SetAppends(true);
	fTagBox->SetAllowsRepeats(false);
	// The tag box's copies in the table keep the hook: their menus are copies of this one.
	if (VD_Menu* menu = fTagBox->Menu())
		menu->SetBeforeShow([](VD_Menu* shown, VD_Wnd*, VD_Point, int32_t) { FillTagMenu(shown); });

	fContent->AddChild(fTable);
	fTable->ReloadData();
	if (fScroll != nullptr && fScroll->Parent() == this)
		Layout();
}

const char* LibraryPreview::ClassName() const
{
	return "LibraryPreview";
}

bool LibraryPreview::IsKindOf(const char* name) const
{
	return name != nullptr && (std::strcmp(name, "LibraryPreview") == 0 || VD_View::IsKindOf(name));
}

VD_Point LibraryPreview::MinimumSize()
{
	return VD_Point(280, 136);
}

VD_Point LibraryPreview::MaximumSize()
{
	return VD_Point(8192, 8192);
}

void LibraryPreview::Resized(VD_Point oldSize, VD_Point newSize)
{
	VD_View::Resized(oldSize, newSize);
	if (fScroll != nullptr) {
		fScroll->MoveTo(0, 0);
		fScroll->SetSize(std::max(Width(), 1), std::max(Height(), 1));
	}
	Layout();
}

void LibraryPreview::HandleMessage(VD_Message* message)
{
	switch (message->fWhat) {
	case 14022: {
		if (!message->HasKey("LibraryItem"))
			return;
		bool force = false;
		(void)message->FindBool("forceRefresh", force);
		ShowItem(static_cast<LibraryItem*>(message->GetPtr("LibraryItem")), force);
		return;
	}
	case kPathClicked:
		if (fItem == nullptr || fItem->path.IsEmpty() || !fItem->path.Exists() || !RevealInExplorer(fItem->path.Buffer()))
			Beep(0);
		return;
	case kSaveChanges:
		return;
	case kEnableSave:
		fSave->Enable(true);
		return;
	default:
		break;
	}
	if (Parent() != nullptr)
		Parent()->HandleMessage(message);
	else
		VD_View::HandleMessage(message);
}

void LibraryPreview::ShowItem(LibraryItem* item, bool force)
{
	if (force || item != fItem || item == nullptr) {
		fItem = item;
		if (item != nullptr) {
			fPanel->RenderItemIcon(kPictureSide, item, fImage);
			VD_Message picture;
			picture.SetPtr(kStaticPictureImageKey, fImage.Buffer());
			fPicture->SetFromMessage(&picture, true, false);
			fName->SetValue(fPanel->DisplayName(item).Buffer(), true, false);
			fKind->SetValue(LibraryKindText(*item).Buffer(), true, false);
			if (!item->path.IsEmpty() && item->creationTime == 0)
				item->creationTime = item->path.CreationTime();
			if (!item->path.IsEmpty() && item->modificationTime == 0)
				item->modificationTime = item->path.ModificationTime();
			fCreated->SetValue(item->path.IsEmpty() ? "" : LibraryFormatTime(item->creationTime).Buffer(), true, false);
			fModified->SetValue(item->path.IsEmpty() ? "" : LibraryFormatTime(item->modificationTime).Buffer(), true, false);
			VD_String size;
			if (!item->path.IsEmpty() && !IsFolderLikeKind(item->kind)) {
				if (item->size == 0)
					item->size = item->path.FileSize();
				size = PreviewSizeText(item->size);
			}
			fSize->SetValue(size.Buffer(), true, false);
			const bool assetOfDocument = item->parent != nullptr
			    && item->parent->kind == LIBKIND_OPEN_DOCUMENT;
			fPath->SetValue(assetOfDocument ? "" : item->path.Buffer(), true, false);
			fStyleNames.clear();
			if (item->kind == LIBKIND_STYLE && item->path.IsFile()) {
				// A style document that does not load shows no styles.
				std::unique_ptr<KovoDoc> styles = KovoDoc::CreateFromFile(item->path.Buffer());
				if (styles != nullptr && !styles->LoadFailed()) {
					for (int32_t i = 0; i < styles->CountStyles(); i++) {
						if (const K_Style* style = styles->StyleByID(i))
							fStyleNames.emplace_back(style->fName.Buffer());
					}
				}
			}
		} else {
			fStyleNames.clear();
			VD_Message picture;
			picture.SetPtr(kStaticPictureImageKey, fPlaceholder.Buffer());
			fPicture->SetFromMessage(&picture, true, false);
			fName->SetValue(Localize("/Windows/Library/NoItemSelected=No Item Selected"), true, false);
			fKind->SetValue("", true, false);
			fCreated->SetValue("", true, false);
			fModified->SetValue("", true, false);
			fSize->SetValue("", true, false);
			fPath->SetValue("", true, false);
		}
		fSave->Enable(false);
	}
	Layout();
	// The fields draw over the background they kept at the last full drawing, which may hold
	// the previous item's texts where the layout moved them: draw the whole preview again.
	if (FindLayer() != nullptr) {
		fScroll->Draw();
		fScroll->UpdateScreen();
	}
}

void LibraryPreview::Layout()
{
	if (fScroll == nullptr)
		return;
	const int32_t right = fScroll->ContentFrame().Width() - 8;
	fPicture->MoveTo(8, 8);
	const int32_t x = fPicture->Frame().right + 1 + 8;
	fName->MoveTo(x, 8);
	fName->SetSize(std::max(right - x, 40), fName->Height());
	int32_t widest = 0;
	for (VD_View* label : {static_cast<VD_View*>(fKindLabel), static_cast<VD_View*>(fCreatedLabel),
	         static_cast<VD_View*>(fModifiedLabel), static_cast<VD_View*>(fSizeLabel)})
		widest = std::max(widest, label->Width());
	const int32_t valueX = x + widest + 4;
	int32_t y = fName->Frame().bottom + 1 + 8;
	const auto row = [&](VD_View* label, VD_TextControl* field) {
		label->MoveTo(x, y);
		field->MoveTo(valueX, y);
		field->SetSize(std::max(right - valueX, 40), field->Height());
		y = field->Frame().bottom + 1 + 2;
	};
	row(fKindLabel, fKind);
	row(fCreatedLabel, fCreated);
	row(fModifiedLabel, fModified);
	if (!fSize->Text().IsEmpty()) {
		row(fSizeLabel, fSize);
	} else {
		PreviewHide(fSizeLabel);
		PreviewHide(fSize);
	}
	y = fPicture->Frame().bottom + 1 + 4;
	if (!fPath->Text().IsEmpty()) {
		fPathLabel->MoveTo(16, y);
		const int32_t linkX = fPathLabel->Frame().right + 1 + 8;
		fPath->MoveTo(linkX, y);
		const int32_t width = std::max(right - linkX, 40);
		fPath->SetSize(width, StandardWidgetHeight());
		fPath->SetSize(width, std::max(StandardWidgetHeight(), fPath->WrappedTextHeight()));
		y = fPath->Frame().bottom + 1 + 8;
	} else {
		PreviewHide(fPathLabel);
		PreviewHide(fPath);
	}
	// The lists below the rows run to the scroll bar, 16 pixels in from either side.
	const int32_t bar = fScroll->VerticalScrollBar() != nullptr
	    ? fScroll->VerticalScrollBar()->Width()
	    : 0;
	const int32_t textWidth = std::max(fScroll->ContentFrame().Width() - bar - 32, 40);
	if (!fStyleNames.empty()) {
		VD_String text(Localize("/Library/DocumentContainsXNumStyles=Document styles count: %d"),
		    static_cast<int32_t>(fStyleNames.size()));
		for (size_t i = 0; i < fStyleNames.size(); i++) {
			text.Append("\r");
			text.Append(VD_String(Localize("/Library/StyleXName=Style %d: %s"),
			    static_cast<int32_t>(i + 1), fStyleNames[i].c_str()));
		}
		fStylesText->SetValue(text.Buffer(), false, false);
		VD_Font* font = PreviewFont();
		const int32_t line = font != nullptr ? font->Height() : 14;
		fStylesText->MoveTo(16, y);
		fStylesText->SetSize(textWidth, (static_cast<int32_t>(fStyleNames.size()) + 1) * line);
		y = fStylesText->Frame().bottom + 1 + 8;
	} else {
		PreviewHide(fStylesText);
	}
	if (_ShowsProperties()) {
		fSave->MoveTo(16, y);
		const int32_t rows = NumberOfChildren(fTable, nullptr);
		fTable->MoveTo(16, fSave->Frame().bottom + 1 + 8);
		fTable->SetSize(textWidth + 16, std::max(fTable->RowPitch() * rows, 1));
		fTable->FitColumnsToWidth(false);
		y = fTable->Frame().bottom + 1;
	} else {
		PreviewHide(fSave);
		PreviewHide(fTable);
	}
	fContent->SetSize(std::max(fScroll->ContentFrame().Width(), 1), y + 8);
	fScroll->UpdateScrollBars();
}

bool LibraryPreview::_ShowsProperties() const
{
	return fItem != nullptr && fItem->kind != LIBKIND_OPEN_DOCUMENT && !IsFolderLikeKind(fItem->kind);
}

// #pragma mark - Property table

int32_t LibraryPreview::NumberOfChildren(VD_Table*, void* parent)
{
	return parent == nullptr ? fPanel->PropertyList().CountKeys() : 0;
}

void* LibraryPreview::ChildAt(VD_Table*, int32_t index, void* parent)
{
	if (parent != nullptr || index < 0)
		return nullptr;
	return fPanel->PropertyList().GetMessage(VD_String("%d", index + 1).Buffer());
}

VD_Object* LibraryPreview::ValueForCell(VD_Table*, VD_TableColumn* column, void* item)
{
	const VD_Message* property = PreviewProperty(item);
	if (property == nullptr || column == nullptr)
		return nullptr;
	if (column->identifier.Equals(kPreviewLabelColumn)) {
		fLabelText = property->GetString("LocalizedName");
		return &fLabelText;
	}
	if (column->identifier.Equals(kPreviewValueColumn)) {
		fValueText = property->GetString("Value");
		return &fValueText;
	}
	return nullptr;
}

void LibraryPreview::SetValueForCell(
    VD_Table*, VD_TableColumn* column, void* item, VD_Message* value)
{
	VD_Message* property = PreviewProperty(item);
	if (property == nullptr || column == nullptr || value == nullptr || fItem == nullptr
	    || !column->identifier.Equals(kPreviewValueColumn))
		return;
	property->Set("Value", value->GetString(kWidgetValueKey).Buffer());
	fSave->Enable(true);
}

VD_View* LibraryPreview::CellViewForItem(VD_Table*, VD_TableColumn* column, void* item)
{
	const VD_Message* property = PreviewProperty(item);
	if (property != nullptr && column != nullptr && column->identifier.Equals(kPreviewValueColumn)
	    && property->GetString("PropertyName").Equals("tags"))
		return fTagBox.get();
	return nullptr;
}

void LibraryPreview::FillTagMenu(VD_Menu* menu)
{
	if (menu == nullptr)
		return;
	menu->RemoveAllItems();
	VD_String tags;
	if (VD_App::Instance() != nullptr)
		(void)VD_App::Instance()->GetPrefs().FindString("AppGeneralTags", tags);
	std::set<std::string> sorted;
	if (!tags.IsEmpty()) {
		std::unique_ptr<VD_StringList> parts(tags.Split(","));
		for (int32_t i = 0; parts != nullptr && i < parts->Count(); i++) {
			const char* part = parts->StringAt(i);
			if (part != nullptr && part[0] != '\0')
				sorted.insert(part);
		}
	}
	for (const std::string& tag : sorted)
		menu->AddItem(tag.c_str(), 0, kPreviewTagMessage);
	if (sorted.empty()) {
		menu->AddItem(Localize("/Dialogs/LayerSettings/NoTagsDefined=<No Tags Defined>"), 0, 0);
		menu->SetItemEnabledAt(0, false);
	}
}
