// The exporter's queue table in a recording owner window on the fake back end: its columns and
// their preferences, the cells of real queue items, copies, reordering by dragging, the context
// menus and files dropped from outside.
#include "export/exportqueuetable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "export/exportpresetmenu.h"
#include "export/exportqueueitem.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_dragdescription.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/tables/vd_columnheaderbar.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr int32_t kEqtOwnerWidth = 900;
constexpr int32_t kEqtOwnerHeight = 400;
// The widget leaves a margin of the window free, for points outside it.
constexpr int32_t kEqtLeft = 10;
constexpr int32_t kEqtTop = 10;
constexpr int32_t kEqtWidth = 860;
constexpr int32_t kEqtHeight = 340;

// The exporter window's stand-in: keeps every message the widget and its menus send it and every
// list of files handed to its file drop.
class EqtOwner : public VD_Wnd {
public:
	EqtOwner()
	    : VD_Wnd("Exporter", VD_Rect(100, 100, 100 + kEqtOwnerWidth - 1, 100 + kEqtOwnerHeight - 1),
	        false, 0, nullptr)
	{
	}
	void HandleMessage(VD_Message* message) override
	{
		if (message == nullptr || message->fWhat <= 0) {
			VD_Wnd::HandleMessage(message);
			return;
		}
		codes.push_back(message->fWhat);
		messages.push_back(*message);
	}
	void DropFiles(const VD_ArrayList& paths, VD_Point point, int32_t) override
	{
		std::vector<std::string> list;
		for (int32_t i = 0; i < paths.Count(); i++)
			list.emplace_back(static_cast<VD_String*>(paths.ItemAt(i))->Buffer());
		drops.push_back(list);
		dropPoint = point;
	}
	int32_t Count(int32_t code) const
	{
		int32_t n = 0;
		for (int32_t c : codes)
			n += c == code ? 1 : 0;
		return n;
	}

	std::vector<int32_t> codes;
	std::vector<VD_Message> messages;
	std::vector<std::vector<std::string>> drops;
	VD_Point dropPoint;
};

const char* const kEqtPrefKeys[]
    = {"ExportQueue_ColumnOrder", "NoShowExportQueueProjectColumn", "NoShowExportQueueFormatColumn",
        "NoShowExportQueueDestinationColumn", "NoShowExportQueueExportFileNameColumn",
        "NoShowExportQueueLayerCompColumn", "NoShowExportQueueStatusColumn"};

std::vector<std::string> EqtColumnIDs(const VD_Table* table)
{
	std::vector<std::string> ids;
	for (int32_t i = 0; i < table->ColumnCount(); i++)
		ids.emplace_back(table->ColumnAt(i)->identifier.Buffer());
	return ids;
}

// A queue item as the window fills it.
std::unique_ptr<ExportQueueItem> EqtItem(const std::string& path, const char* status = "")
{
	std::unique_ptr<ExportQueueItem> item = ExportQueueTable::NewItem();
	item->docPath = path.c_str();
	item->settings.Reset();
	item->settings.outputFormat = ExportFormat::ParseKey("Preset|MP4 (MPEG4-AAC)");
	item->settings.savePath = ("/renders/out/" + path.substr(path.rfind('/') + 1) + ".mp4").c_str();
	item->settings.startFrame = 3;
	item->settings.endFrame = 48;
	item->layerCompText = "All Layer Comps";
	item->layerCompNames.Append("Front");
	item->layerCompNames.Append("Side");
	item->layerCompIDs.Append("uuid-front");
	item->layerCompIDs.Append("uuid-side");
	item->status = status;
	return item;
}

bool EqtSamePixels(VD_BaseImage& a, VD_BaseImage& b)
{
	if (!a.HasPixels() || !b.HasPixels() || a.Width() != b.Width() || a.Height() != b.Height())
		return false;
	for (int32_t y = 0; y < a.Height(); y++) {
		for (int32_t x = 0; x < a.Width(); x++) {
			if (std::memcmp(a.PixelAddress(x, y), b.PixelAddress(x, y), 4) != 0)
				return false;
		}
	}
	return true;
}

class ExportQueueTableTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fApp = std::make_unique<VD_App>("Kovo Test");
		for (const char* key : kEqtPrefKeys)
			Prefs().Remove(key);
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		fOwner = new EqtOwner();
		fOwnerLayer = new VD_Layer(VD_Layer::FOLLOW_LEFT | VD_Layer::FOLLOW_TOP);
		fOwnerLayer->SetSize(kEqtOwnerWidth, kEqtOwnerHeight);
		fOwner->AddLayer(fOwnerLayer, false, false, false);
		fOwner->Show();
		Pump();
	}
	void TearDown() override
	{
		WidgetFixture::TearDown();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		fApp.reset();
	}

	VD_Message& Prefs() { return fApp->GetPrefs(); }

	// A new widget in the owner window, built from the preferences as they are.
	ExportQueueTable* Open()
	{
		if (fQueue != nullptr) {
			fOwnerLayer->RemoveView(fQueue);
			delete fQueue;
		}
		fQueue = new ExportQueueTable(&fExporting);
		fQueue->SetSize(kEqtWidth, kEqtHeight);
		fOwnerLayer->AddView(fQueue);
		fQueue->MoveTo(kEqtLeft, kEqtTop);
		fQueue->Layout();
		fOwnerLayer->DrawViews();
		Pump();
		return fQueue;
	}

	// Items named "Doc 0" ... appended in order.
	void Fill(int32_t count, const char* extension = ".kovo")
	{
		for (int32_t i = 0; i < count; i++) {
			std::unique_ptr<ExportQueueItem> source
			    = EqtItem("/projects/Doc " + std::to_string(i) + extension);
			fQueue->AppendCopy(*source);
		}
		fOwnerLayer->DrawViews();
	}

	// The items' positions by their document names ("Doc 3" -> 3), in queue order and in row
	// order; both must agree.
	std::vector<int32_t> Order()
	{
		std::vector<int32_t> order;
		for (int32_t i = 0; i < fQueue->CountItems(); i++) {
			int32_t n = -1;
			(void)std::sscanf(fQueue->ItemAt(i)->docPath.FileName().Buffer(), "Doc %d", &n);
			order.push_back(n);
			EXPECT_EQ(fQueue->RowOfItem(fQueue->ItemAt(i)), i) << "row of queue position " << i;
		}
		return order;
	}

	VD_ArrayList Rows(std::initializer_list<int32_t> rows)
	{
		VD_ArrayList list;
		for (int32_t row : rows)
			list.Append(fQueue->ItemAtRow(row));
		return list;
	}

	// Starts a drag of the rows as the table does; the window would own the data.
	bool StartDrag(std::initializer_list<int32_t> rows)
	{
		fDrag.reset();
		VD_ArrayList items = Rows(rows);
		DragInfo* made = nullptr;
		const bool started = fQueue->MakeDragData(fQueue->Table(), VD_Point(5, 5), 0, items, &made);
		fDrag.reset(made);
		return started;
	}

	int32_t Validate(int32_t targetRow, bool before)
	{
		void* parent = nullptr;
		void* item = targetRow >= 0 ? fQueue->ItemAtRow(targetRow) : nullptr;
		bool isBefore = before;
		return fQueue->ValidateDrop(
		    fQueue->Table(), VD_Point(5, 5), 0, &parent, &item, &isBefore, fDrag.get());
	}

	bool DropAt(int32_t targetRow, bool before)
	{
		void* item = targetRow >= 0 ? fQueue->ItemAtRow(targetRow) : nullptr;
		return fQueue->AcceptDrop(
		    fQueue->Table(), VD_Point(5, 5), 0, nullptr, item, before, fDrag.get());
	}

	std::vector<int32_t> SelectedNumbers()
	{
		VD_ArrayList selected;
		fQueue->SelectedItems(selected);
		std::vector<int32_t> numbers;
		for (int32_t i = 0; i < selected.Count(); i++) {
			int32_t n = -1;
			(void)std::sscanf(
			    static_cast<ExportQueueItem*>(selected.ItemAt(i))->docPath.FileName().Buffer(),
			    "Doc %d", &n);
			numbers.push_back(n);
		}
		std::sort(numbers.begin(), numbers.end());
		return numbers;
	}

	rgb_color OwnerPixel(int32_t x, int32_t y)
	{
		VD_PixelBuffer* buffer = fOwnerLayer->Image().Buffer();
		buffer->EnsureRowBytes();
		const uint8_t* pixel = buffer->data + ptrdiff_t(y) * buffer->rowBytes + ptrdiff_t(x) * 4;
		return rgb_color {pixel[2], pixel[1], pixel[0], 255};
	}

	// A file list dragged over the window from elsewhere.
	static void OfferFiles(VD_DragDescription& description, int32_t allowed)
	{
		VD_DragDescription::DropFormat files;
		files.kind = VD_DragDescription::kFormatFileList;
		description.formats.push_back(files);
		description.allowedEffects = allowed;
	}

	std::unique_ptr<VD_App> fApp;
	std::unique_ptr<VD_ResourceImages> fImages;
	EqtOwner* fOwner = nullptr;
	VD_Layer* fOwnerLayer = nullptr;
	ExportQueueTable* fQueue = nullptr;
	int32_t fExporting = 0;
	std::unique_ptr<DragInfo> fDrag;
};

// #pragma mark - Columns

TEST_F(ExportQueueTableTest, WithoutPreferencesTheSixColumnsComeInTheDefaultOrderAndWidths)
{
	Open();
	const VD_Table* table = fQueue->Table();
	ASSERT_EQ(EqtColumnIDs(table),
	    (std::vector<std::string> {
	        "Project", "Format", "Destination", "ExportFileName", "LayerComp", "Status"}));
	const int32_t widths[] = {160, 120, 200, 160, 150, 140};
	for (int32_t i = 0; i < table->ColumnCount(); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(table->ColumnAt(i)->width, widths[i]);
		EXPECT_EQ(table->ColumnAt(i)->flags, VD_TableColumn::kUserResizable);
		EXPECT_NE(table->ColumnAt(i)->HeaderView(), nullptr);
	}
	EXPECT_FALSE(table->IsSorted());
	EXPECT_FALSE(table->AllowsEmptySelection());
	EXPECT_TRUE(table->AllowsMultipleSelection());
	EXPECT_EQ(table->HeaderContextMessage(), ExportQueueTable::kColumnsMessage);
	EXPECT_EQ(table->DataSource(), fQueue);
	EXPECT_EQ(table->Frame().Width(), kEqtWidth);
	EXPECT_EQ(table->Frame().Height(), kEqtHeight);
}

TEST_F(ExportQueueTableTest, TheColumnOrderPreferencePlacesTheColumnsItNames)
{
	struct Case {
		const char* order;
		std::vector<std::string> columns;
	};
	const Case cases[] = {
	    {"Status;Project",
	        {"Status", "Format", "Destination", "ExportFileName", "LayerComp", "Project"}},
	    // An unknown name drops the column of the position it is taken for.
	    {"Project;Bogus;Status",
	        {"Project", "Format", "Destination", "ExportFileName", "LayerComp"}},
	    {"Bogus;Format", {"Project", "Destination", "ExportFileName", "LayerComp", "Status"}},
	    // A name given twice still shows its column once.
	    {"Status;Status;Project",
	        {"Status", "Format", "Destination", "ExportFileName", "LayerComp"}},
	    {"", {"Project", "Format", "Destination", "ExportFileName", "LayerComp", "Status"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.order);
		Prefs().Set("ExportQueue_ColumnOrder", c.order);
		Open();
		EXPECT_EQ(EqtColumnIDs(fQueue->Table()), c.columns);
	}
	// The order is read, never written.
	fQueue->ToggleColumn(ExportQueueTable::kFirstColumnToggle + 1);
	EXPECT_STREQ(Prefs().GetString("ExportQueue_ColumnOrder").Buffer(), "");
}

TEST_F(ExportQueueTableTest, HidingAndShowingAColumnWritesItsPreference)
{
	Open();
	const int32_t format = ExportQueueTable::kFirstColumnToggle + 1;
	fQueue->ToggleColumn(format);
	EXPECT_STREQ(Prefs().GetString("NoShowExportQueueFormatColumn").Buffer(), "TRUE");
	EXPECT_EQ(fQueue->Table()->ColumnIndexByID("Format"), -1);
	EXPECT_EQ(fQueue->Table()->ColumnCount(), 5);

	// The next build leaves it out.
	Open();
	EXPECT_EQ(fQueue->Table()->ColumnIndexByID("Format"), -1);
	fQueue->ToggleColumn(format);
	EXPECT_STREQ(Prefs().GetString("NoShowExportQueueFormatColumn").Buffer(), "FALSE");
	EXPECT_EQ(fQueue->Table()->ColumnIndexByID("Format"), 1);
	EXPECT_EQ(fQueue->Table()->ColumnAt(1)->width, 120);

	// With fewer columns than its place, a column shown again goes to the end.
	for (int32_t code : {format, format + 1, format + 2, format + 3})
		fQueue->ToggleColumn(code);
	ASSERT_EQ(EqtColumnIDs(fQueue->Table()), (std::vector<std::string> {"Project", "Status"}));
	fQueue->ToggleColumn(format + 3);
	EXPECT_EQ(EqtColumnIDs(fQueue->Table()),
	    (std::vector<std::string> {"Project", "Status", "LayerComp"}));
	fQueue->ToggleColumn(format);
	EXPECT_EQ(EqtColumnIDs(fQueue->Table()),
	    (std::vector<std::string> {"Project", "Format", "Status", "LayerComp"}));

	// Project stays, whatever its preference says; numbers outside the menu do nothing.
	Prefs().Set("NoShowExportQueueProjectColumn", true);
	fQueue->ToggleColumn(ExportQueueTable::kFirstColumnToggle);
	fQueue->ToggleColumn(ExportQueueTable::kFirstColumnToggle + 6);
	fQueue->ToggleColumn(ExportQueueTable::kFirstColumnToggle - 1);
	EXPECT_EQ(fQueue->Table()->ColumnIndexByID("Project"), 0);
	EXPECT_EQ(fQueue->Table()->ColumnCount(), 4);
	Open();
	EXPECT_EQ(fQueue->Table()->ColumnIndexByID("Project"), 0);

	// An order that leaves Project out: it can still be shown again, in its place.
	Prefs().Set("ExportQueue_ColumnOrder", "Bogus;Project");
	Open();
	ASSERT_EQ(fQueue->Table()->ColumnIndexByID("Project"), -1);
	fQueue->ToggleColumn(ExportQueueTable::kFirstColumnToggle);
	EXPECT_EQ(fQueue->Table()->ColumnIndexByID("Project"), 0);
}

TEST_F(ExportQueueTableTest, TheColumnsMenuChecksTheShownColumnsAndKeepsProjectOn)
{
	Open();
	VD_Menu* menu = fQueue->ColumnsMenu();
	ASSERT_NE(menu, nullptr);
	ASSERT_EQ(menu->CountItems(), 6);
	EXPECT_STREQ(menu->Title().Buffer(), "Exporter Queue Columns");
	for (int32_t i = 0; i < 6; i++)
		EXPECT_EQ(menu->ItemMessage(i), ExportQueueTable::kFirstColumnToggle + i);
	EXPECT_FALSE(menu->IsEnabled(ExportQueueTable::kFirstColumnToggle));

	fQueue->ToggleColumn(ExportQueueTable::kFirstColumnToggle + 2);
	// Without "mouse" nothing opens.
	VD_Message bare(ExportQueueTable::kColumnsMessage);
	fQueue->ShowColumnsMenu(&bare);
	EXPECT_FALSE(menu->IsShown());
	VD_Message press(ExportQueueTable::kColumnsMessage);
	press.Set("mouse", "30 5");
	fQueue->ShowColumnsMenu(&press);
	EXPECT_TRUE(menu->IsShown());
	EXPECT_TRUE(menu->IsChecked(ExportQueueTable::kFirstColumnToggle));
	EXPECT_TRUE(menu->IsChecked(ExportQueueTable::kFirstColumnToggle + 1));
	EXPECT_FALSE(menu->IsChecked(ExportQueueTable::kFirstColumnToggle + 2));
	EXPECT_TRUE(menu->IsChecked(ExportQueueTable::kFirstColumnToggle + 5));
	menu->Close();
	Pump();

	// A right press on the header reaches the owner with the point.
	const VD_View* header = fQueue->Table()->HeaderBar();
	ASSERT_NE(header, nullptr);
	const VD_Point at = header->ViewToWindow(VD_Point(40, 5));
	fFake->InjectMouseDown(fOwner->GetHWND(), 2, at.x, at.y);
	fFake->InjectMouseUp(fOwner->GetHWND(), 2, at.x, at.y);
	Pump();
	ASSERT_EQ(fOwner->Count(ExportQueueTable::kColumnsMessage), 1);
	EXPECT_TRUE(fOwner->messages.back().HasKey("mouse"));
}

// #pragma mark - Cells and copies

TEST_F(ExportQueueTableTest, CellMessagesShowTheItemsFields)
{
	std::unique_ptr<ExportQueueItem> item = EqtItem("/projects/Walk Cycle.kovo", "Waiting");
	item->SetIcon(ExportQueueTable::LoadIcon("DocumentIcon"));
	VD_Message* cell = item->CellMessage(ExportQueueItem::kProjectColumn);
	ASSERT_NE(cell, nullptr);
	EXPECT_STREQ(cell->GetString("VD_StaticPictureLabelKey").Buffer(), "Walk Cycle.kovo");
	char address[32];
	std::snprintf(address, sizeof address, "%lld", (long long)(intptr_t)item->icon);
	EXPECT_STREQ(cell->GetString("VD_StaticPictureImageKey").Buffer(), address);
	EXPECT_EQ(cell->CountKeys(), 2);

	struct Case {
		int32_t column;
		const char* value;
	};
	const Case cases[] = {
	    {ExportQueueItem::kFormatColumn, "MP4 (MPEG4-AAC)"},
	    {ExportQueueItem::kDestinationColumn, "/renders/out"},
	    {ExportQueueItem::kExportFileNameColumn, "Walk Cycle.kovo.mp4"},
	    {ExportQueueItem::kLayerCompColumn, "All Layer Comps"},
	    {ExportQueueItem::kStatusColumn, "Waiting"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.column);
		VD_Message* message = item->CellMessage(c.column);
		EXPECT_EQ(message, cell) << "one message, reused";
		EXPECT_EQ(message->CountKeys(), 1);
		EXPECT_STREQ(message->GetString("WidgetValue").Buffer(), c.value);
	}
	// The display name when there is one, else the name.
	item->settings.outputFormat = ExportFormat(ExportFormat::kPreset, "WebM (VP9)", 0);
	item->settings.outputFormat.displayName = "Web Movie";
	EXPECT_STREQ(item->CellMessage(1)->GetString("WidgetValue").Buffer(), "Web Movie");
	item->settings.outputFormat.displayName = "";
	EXPECT_STREQ(item->CellMessage(1)->GetString("WidgetValue").Buffer(), "WebM (VP9)");
	for (int32_t outside : {6, -1}) {
		EXPECT_EQ(item->CellMessage(outside), cell);
		EXPECT_EQ(cell->CountKeys(), 0) << outside;
	}
	EXPECT_TRUE(item->IsKindOf("ExportQueueItem"));
	EXPECT_TRUE(item->IsKindOf("VD_Object"));
	EXPECT_STREQ(item->ClassName(), "ExportQueueItem");
}

TEST_F(ExportQueueTableTest, TheTableAsksTheItemsForItsCells)
{
	Open();
	Fill(2);
	VD_Table* table = fQueue->Table();
	ASSERT_EQ(fQueue->RowCount(), 2);
	EXPECT_EQ(fQueue->NumberOfChildren(table, nullptr), 2);
	EXPECT_EQ(fQueue->NumberOfChildren(table, fQueue->ItemAt(0)), 0);
	EXPECT_EQ(fQueue->ChildAt(table, 1, nullptr), fQueue->ItemAt(1));
	EXPECT_EQ(fQueue->ChildAt(table, 2, nullptr), nullptr);
	EXPECT_EQ(fQueue->ChildAt(table, 0, fQueue->ItemAt(0)), nullptr);
	auto* status = static_cast<VD_Message*>(
	    fQueue->ValueForCell(table, table->ColumnByID("ExportFileName"), fQueue->ItemAt(1)));
	ASSERT_NE(status, nullptr);
	EXPECT_STREQ(status->GetString("WidgetValue").Buffer(), "Doc 1.kovo.mp4");
	VD_TableColumn other;
	other.identifier.Set("Bogus");
	EXPECT_EQ(fQueue->ValueForCell(table, &other, fQueue->ItemAt(0)), nullptr);
	EXPECT_STREQ(fQueue->TextForTypeAhead(table, nullptr, fQueue->ItemAt(0)).Buffer(),
	    "/projects/Doc 0.kovo");
	EXPECT_TRUE(fQueue->IsCellEnabled(table, nullptr, fQueue->ItemAt(0)));
	fQueue->Enable(false);
	EXPECT_FALSE(fQueue->IsCellEnabled(table, nullptr, fQueue->ItemAt(0)));
}

TEST_F(ExportQueueTableTest, CopiesTakeEverythingButTheStatusAndGetANewIcon)
{
	Open();
	std::unique_ptr<ExportQueueItem> source = EqtItem("/projects/Bounce.kovo", "Done");
	source->SetIcon(ExportQueueTable::LoadIcon("DocumentIcon"));
	ExportQueueItem* copy = fQueue->AppendCopy(*source);
	ASSERT_NE(copy, nullptr);
	EXPECT_EQ(fQueue->RowCount(), 1);
	EXPECT_STREQ(copy->docPath.Buffer(), "/projects/Bounce.kovo");
	EXPECT_STREQ(copy->settings.savePath.Buffer(), "/renders/out/Bounce.kovo.mp4");
	EXPECT_STREQ(copy->settings.outputFormat.Key().Buffer(), "Preset|MP4 (MPEG4-AAC)");
	EXPECT_EQ(copy->settings.startFrame, 3);
	EXPECT_EQ(copy->settings.endFrame, 48);
	EXPECT_STREQ(copy->layerCompText.Buffer(), "All Layer Comps");
	ASSERT_EQ(copy->layerCompNames.Count(), 2);
	EXPECT_STREQ(copy->layerCompNames.StringAt(1), "Side");
	ASSERT_EQ(copy->layerCompIDs.Count(), 2);
	EXPECT_STREQ(copy->layerCompIDs.StringAt(0), "uuid-front");
	EXPECT_TRUE(copy->status.IsEmpty());
	ASSERT_NE(copy->icon, nullptr);
	EXPECT_NE(copy->icon, source->icon);
	EXPECT_EQ(copy->IconImage()->Width(), 16);
	EXPECT_EQ(copy->IconImage()->Height(), 16);
	EXPECT_EQ(copy->IconImage()->Depth(), 32);
	EXPECT_TRUE(EqtSamePixels(*copy->IconImage(), *source->IconImage()));

	// The older text format gets its own icon.
	EXPECT_STREQ(ExportQueueTable::DocumentIcon("/old/Walk.zlto"), "DocumentIconLegacy");
	EXPECT_STREQ(ExportQueueTable::DocumentIcon("/new/Walk.kovo"), "DocumentIcon");
	EXPECT_STREQ(ExportQueueTable::DocumentIcon("/new/Walk.kovoproj"), "DocumentIcon");
	std::unique_ptr<ExportQueueItem> old = EqtItem("/old/Walk.zlto");
	ExportQueueItem* oldCopy = fQueue->InsertCopy(*old, 0);
	std::unique_ptr<VD_BaseImage> legacy = ExportQueueTable::LoadIcon("DocumentIconLegacy");
	EXPECT_TRUE(EqtSamePixels(*oldCopy->IconImage(), *legacy));
	EXPECT_FALSE(EqtSamePixels(*oldCopy->IconImage(), *copy->IconImage()));
	EXPECT_EQ(fQueue->ItemAt(0), oldCopy);
	EXPECT_EQ(fQueue->RowOfItem(oldCopy), 0);
	EXPECT_EQ(fQueue->RowOfItem(copy), 1);

	// An index outside the queue appends.
	ExportQueueItem* last = fQueue->InsertCopy(*source, 99);
	EXPECT_EQ(fQueue->ItemAt(2), last);
	EXPECT_EQ(fQueue->RowOfItem(last), 2);
	EXPECT_EQ(fQueue->ItemAtRow(3), nullptr);
	EXPECT_EQ(fQueue->ItemAtRow(-1), nullptr);

	fQueue->RemoveRow(1);
	EXPECT_EQ(fQueue->CountItems(), 2);
	EXPECT_EQ(fQueue->RowCount(), 2);
	EXPECT_EQ(fQueue->ItemAtRow(1), last);
	fQueue->RemoveRow(5);
	EXPECT_EQ(fQueue->CountItems(), 2);
	fQueue->RemoveAllItems();
	EXPECT_EQ(fQueue->CountItems(), 0);
	EXPECT_EQ(fQueue->RowCount(), 0);
}

TEST_F(ExportQueueTableTest, SelectionChangesAndDoubleClicksReachTheOwner)
{
	Open();
	Fill(3);
	fOwner->codes.clear();
	fQueue->SelectRow(2);
	EXPECT_EQ(fQueue->AnchorRow(), 2);
	EXPECT_FALSE(fQueue->IsFirstRowSelected());
	EXPECT_GE(fOwner->Count(ExportQueueTable::kSelectionChanged), 1);
	EXPECT_TRUE(fQueue->IsChanged());
	fQueue->SelectionDidChange(fQueue->Table(), true);
	EXPECT_EQ(fOwner->codes.back(), ExportQueueTable::kDoubleClick);

	// A click on the first row.
	fOwner->codes.clear();
	const VD_Rect row = fQueue->Table()->RowRect(0);
	const VD_Point at
	    = fQueue->Table()->ViewToWindow(VD_Point(row.left + 30, (row.top + row.bottom) / 2));
	fFake->InjectMouseDown(fOwner->GetHWND(), 1, at.x, at.y);
	fFake->InjectMouseUp(fOwner->GetHWND(), 1, at.x, at.y);
	Pump();
	EXPECT_TRUE(fQueue->IsFirstRowSelected());
	EXPECT_GE(fOwner->Count(ExportQueueTable::kSelectionChanged), 1);
}

// #pragma mark - Reordering rows

TEST_F(ExportQueueTableTest, DropsThatWouldNotMoveTheRowsAreRefused)
{
	Open();
	Fill(7);
	ASSERT_TRUE(StartDrag({2, 3}));
	EXPECT_EQ(fQueue->DragBlockStart(), 2);
	ASSERT_NE(fDrag, nullptr);
	EXPECT_EQ(fDrag->kind, DragInfo::kRegisteredFormat);
	EXPECT_STREQ(fDrag->name.Buffer(), "ExportQueueTableDragDataType");
	ASSERT_EQ(fDrag->LengthAt(0), 4u);
	EXPECT_EQ(*static_cast<const uint32_t*>(fDrag->DataAt(0)), 2u);

	struct Case {
		int32_t row;
		bool before;
		int32_t effect;
	};
	const Case cases[] = {
	    {1, false, 0},
	    {4, true, 0},
	    {2, true, 0},
	    {3, false, 0},
	    {2, false, 0},
	    {1, true, 4},
	    {4, false, 4},
	    {5, false, 4},
	    {0, false, 4},
	    {6, true, 4},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.row) + (c.before ? " before" : " after"));
		EXPECT_EQ(Validate(c.row, c.before), c.effect);
		void* parent = nullptr;
		void* item = fQueue->ItemAtRow(c.row);
		bool before = c.before;
		EXPECT_EQ(fQueue->AcceptsDragEnter(
		              fQueue->Table(), VD_Point(5, 5), 0, &parent, &item, &before, fDrag.get()),
		    c.effect != 0);
	}
	EXPECT_FALSE(DropAt(1, false));
	EXPECT_FALSE(DropAt(4, true));
	EXPECT_EQ(Order(), (std::vector<int32_t> {0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(ExportQueueTableTest, RowsDroppedAfterARowLandBehindItAndStaySelected)
{
	Open();
	Fill(7);
	fQueue->SelectRow(2);
	fQueue->Table()->SelectItem(fQueue->ItemAtRow(3), true, true);
	ASSERT_TRUE(StartDrag({2, 3}));
	EXPECT_TRUE(DropAt(5, false));
	EXPECT_EQ(Order(), (std::vector<int32_t> {0, 1, 4, 5, 2, 3, 6}));
	EXPECT_EQ(SelectedNumbers(), (std::vector<int32_t> {2, 3}));
	fQueue->DragEnded(fQueue->Table(), VD_Point(0, 0), fDrag.get(), kDragEffectMove);
	EXPECT_TRUE(fQueue->DraggedItems().empty());
	// Once the drag ended its data is no longer taken.
	EXPECT_EQ(Validate(0, true), 0);
}

TEST_F(ExportQueueTableTest, RowsDroppedAfterTheFirstRowLandAtIndexOne)
{
	Open();
	Fill(7);
	fQueue->SelectRow(2);
	fQueue->Table()->SelectItem(fQueue->ItemAtRow(3), true, true);
	ASSERT_TRUE(StartDrag({2, 3}));
	ASSERT_EQ(Validate(0, false), 4);
	EXPECT_TRUE(DropAt(0, false));
	EXPECT_EQ(Order(), (std::vector<int32_t> {0, 2, 3, 1, 4, 5, 6}));
	EXPECT_EQ(SelectedNumbers(), (std::vector<int32_t> {2, 3}));

	// Before the first row they go to the top.
	ASSERT_TRUE(StartDrag({4, 5}));
	EXPECT_TRUE(DropAt(0, true));
	EXPECT_EQ(Order(), (std::vector<int32_t> {4, 5, 0, 2, 3, 1, 6}));
}

TEST_F(ExportQueueTableTest, ScatteredRowsAndDropsWithoutATargetKeepRowsAndQueueAlike)
{
	Open();
	Fill(7);
	// Rows 1 and 3, dropped before row 3 (one of them): they go where row 3 stood.
	ASSERT_TRUE(StartDrag({1, 3}));
	EXPECT_EQ(fQueue->DragBlockStart(), -1);
	EXPECT_TRUE(DropAt(3, true));
	EXPECT_EQ(Order(), (std::vector<int32_t> {0, 2, 1, 3, 4, 5, 6}));

	// Below the last row: a block starting at row 1 goes to the end.
	ASSERT_TRUE(StartDrag({1, 2}));
	EXPECT_EQ(fQueue->DragBlockStart(), 1);
	EXPECT_EQ(Validate(-1, false), 4);
	EXPECT_TRUE(DropAt(-1, false));
	EXPECT_EQ(Order(), (std::vector<int32_t> {0, 3, 4, 5, 6, 2, 1}));
	// A block already at the end stays.
	ASSERT_TRUE(StartDrag({5, 6}));
	EXPECT_EQ(Validate(-1, false), 0);
}

TEST_F(ExportQueueTableTest, TheLockedFirstRowNeitherMovesNorTakesRowsBeforeIt)
{
	Open();
	Fill(5);
	fQueue->SetLockedRowCount(1);
	EXPECT_FALSE(StartDrag({0}));
	ASSERT_TRUE(StartDrag({0, 1}));
	ASSERT_EQ(fQueue->DraggedItems().size(), 1u);
	EXPECT_EQ(fQueue->DraggedItems()[0], fQueue->ItemAtRow(1));
	EXPECT_EQ(*static_cast<const uint32_t*>(fDrag->DataAt(0)), 1u);

	ASSERT_TRUE(StartDrag({3}));
	EXPECT_EQ(Validate(0, true), 0);
	EXPECT_EQ(Validate(1, true), 4);
	EXPECT_EQ(Validate(0, false), 4);
	EXPECT_FALSE(DropAt(0, true));
	EXPECT_TRUE(DropAt(0, false));
	EXPECT_EQ(Order(), (std::vector<int32_t> {0, 3, 1, 2, 4}));

	// With two locked rows nothing goes between them either.
	fQueue->SetLockedRowCount(2);
	ASSERT_TRUE(StartDrag({3}));
	EXPECT_EQ(Validate(0, false), 0);
	EXPECT_EQ(Validate(1, true), 0);
	EXPECT_EQ(Validate(1, false), 4);

	fQueue->SetLockedRowCount(0);
	ASSERT_TRUE(StartDrag({0}));
	EXPECT_EQ(fQueue->DragBlockStart(), 0);
}

TEST_F(ExportQueueTableTest, NothingDragsWhileTheTableFiltersOrDraggingIsOff)
{
	Open();
	Fill(3);
	VD_Table* table = fQueue->Table();
	EXPECT_TRUE(fQueue->ShouldBeginDrag(table, 0, VD_Point(5, 5), 1, fQueue->ItemAt(0)));
	EXPECT_FALSE(fQueue->ShouldBeginDrag(table, 0, VD_Point(5, 5), 2, fQueue->ItemAt(0)));
	table->SetFilterText("Doc");
	EXPECT_FALSE(fQueue->ShouldBeginDrag(table, 0, VD_Point(5, 5), 1, fQueue->ItemAt(0)));
	table->SetFilterText("");
	fQueue->SetDragEnabled(false);
	EXPECT_FALSE(fQueue->ShouldBeginDrag(table, 0, VD_Point(5, 5), 1, fQueue->ItemAt(0)));
	fQueue->SetDragEnabled(true);

	// Data of another drag is never taken for the table's own.
	ASSERT_TRUE(StartDrag({1}));
	DragInfo other(DragInfo::kRegisteredFormat);
	void* parent = nullptr;
	void* item = fQueue->ItemAtRow(0);
	bool before = true;
	EXPECT_EQ(fQueue->ValidateDrop(table, VD_Point(5, 5), 0, &parent, &item, &before, &other), 0);
	EXPECT_FALSE(fQueue->AcceptDrop(table, VD_Point(5, 5), 0, nullptr, item, true, &other));
}

// #pragma mark - Menus

TEST_F(ExportQueueTableTest, TheEmptyAreaOffersAddAndOnceRowsExistSaveProfile)
{
	Open();
	VD_Menu* menu = fQueue->MenuForTable(fQueue->Table());
	ASSERT_NE(menu, nullptr);
	EXPECT_STREQ(menu->Title().Buffer(), "Exporter Queue Empty Selection");
	ASSERT_EQ(menu->CountItems(), 1);
	EXPECT_EQ(menu->ItemMessage(0), ExportQueueTable::kAdd);
	EXPECT_EQ(menu->MessageTarget(), fOwner);
	Fill(1);
	menu = fQueue->MenuForTable(fQueue->Table());
	ASSERT_EQ(menu->CountItems(), 3);
	EXPECT_TRUE(menu->ItemAtIndex(1).IsSeparator());
	EXPECT_EQ(menu->ItemMessage(2), ExportQueueTable::kSaveProfile);
}

TEST_F(ExportQueueTableTest, WhileExportingTheFirstRowsMenuOnlyRevealsRemovesAndDuplicates)
{
	Open();
	Fill(3);
	VD_Table* table = fQueue->Table();
	EXPECT_EQ(fQueue->MenuForCell(table, nullptr, nullptr), nullptr);
	fExporting = 1;
	fQueue->SelectRow(0);
	VD_Menu* menu = fQueue->MenuForCell(table, fQueue->ItemAtRow(0), nullptr);
	ASSERT_NE(menu, nullptr);
	EXPECT_STREQ(menu->Title().Buffer(), "Exporter Queue Item");
	EXPECT_EQ(fQueue->ContextRow(), 0);
	std::vector<int32_t> messages;
	for (int32_t i = 0; i < menu->CountItems(); i++)
		messages.push_back(menu->ItemMessage(i));
	EXPECT_EQ(messages,
	    (std::vector<int32_t> {ExportQueueTable::kShowInExplorer, 0, ExportQueueTable::kRemove,
	        ExportQueueTable::kDuplicate}));
	EXPECT_EQ(fQueue->PresetMenu(), nullptr);
	EXPECT_EQ(fQueue->FormatForCode(5756), nullptr);
	EXPECT_FALSE(fQueue->IsPresetCode(5756));

	// Another row selected, or no export: the format and destination submenus follow.
	fQueue->SelectRow(1);
	menu = fQueue->MenuForCell(table, fQueue->ItemAtRow(1), nullptr);
	EXPECT_EQ(fQueue->ContextRow(), 1);
	ASSERT_EQ(menu->CountItems(), 7);
	EXPECT_TRUE(menu->ItemAtIndex(4).IsSeparator());
	EXPECT_EQ(menu->ItemSubmenu(5), fQueue->PresetMenu());
	EXPECT_EQ(menu->ItemSubmenu(6), fQueue->DestinationMenu());
	fExporting = 0;
	fQueue->SelectRow(0);
	menu = fQueue->MenuForCell(table, fQueue->ItemAtRow(0), nullptr);
	EXPECT_EQ(menu->CountItems(), 7);
}

TEST_F(ExportQueueTableTest, ChangeFormatSendsThePresetCodeOfTheChosenFormat)
{
	Open();
	Fill(2);
	fQueue->SelectRow(1);
	fOwner->codes.clear();
	// A right press on the second row opens the item menu at the pointer.
	const VD_Rect row = fQueue->Table()->RowRect(1);
	const VD_Point at
	    = fQueue->Table()->ViewToWindow(VD_Point(row.left + 40, (row.top + row.bottom) / 2));
	fFake->InjectMouseDown(fOwner->GetHWND(), 2, at.x, at.y);
	fFake->InjectMouseUp(fOwner->GetHWND(), 2, at.x, at.y);
	Pump();
	VD_Menu* menu = fQueue->ItemMenu();
	ASSERT_NE(menu, nullptr);
	ASSERT_TRUE(menu->IsShown());
	ExportPresetMenu* presets = fQueue->PresetMenu();
	ASSERT_NE(presets, nullptr);
	EXPECT_STREQ(presets->Title().Buffer(), "Preset");
	EXPECT_TRUE(fQueue->IsPresetCode(5750));
	EXPECT_TRUE(fQueue->IsPresetCode(5899));
	EXPECT_FALSE(fQueue->IsPresetCode(5749));
	EXPECT_FALSE(fQueue->IsPresetCode(5900));
	ASSERT_NE(fQueue->FormatForCode(5756), nullptr);
	EXPECT_STREQ(fQueue->FormatForCode(5756)->name.Buffer(), "PSD");

	auto centre
	    = [](const VD_Rect& r) { return VD_Point((r.left + r.right) / 2, (r.top + r.bottom) / 2); };
	Advance(600);
	fFake->InjectMouseMove(
	    menu->Window()->GetHWND(), centre(menu->ItemRect(5)).x, centre(menu->ItemRect(5)).y);
	Pump();
	ASSERT_TRUE(presets->IsShown());
	const int32_t psd = presets->FindItemIndex(5756);
	ASSERT_GE(psd, 0);
	EXPECT_STREQ(presets->ItemLabelAt(psd).Buffer(), "PSD");
	const VD_Point inPresets = centre(presets->ItemRect(psd));
	fFake->InjectMouseMove(presets->Window()->GetHWND(), inPresets.x, inPresets.y);
	Pump();
	Advance(600);
	fFake->InjectMouseUp(presets->Window()->GetHWND(), 1, inPresets.x, inPresets.y);
	Pump();
	Advance(600);
	EXPECT_EQ(fOwner->codes, (std::vector<int32_t> {5756}));
}

TEST_F(ExportQueueTableTest, ChangeDestinationListsTheRecentFoldersBetweenItsTwoItems)
{
	Open();
	Fill(1);
	VD_StringList folders;
	folders.Append("/home/me/Renders");
	folders.Append("/mnt/share/Exports");
	fQueue->SetRecentFolders(&folders);
	fQueue->MenuForCell(fQueue->Table(), fQueue->ItemAtRow(0), nullptr);
	VD_Menu* destinations = fQueue->DestinationMenu();
	ASSERT_NE(destinations, nullptr);
	EXPECT_STREQ(destinations->Title().Buffer(), "Destination");
	std::vector<int32_t> messages;
	for (int32_t i = 0; i < destinations->CountItems(); i++)
		messages.push_back(destinations->ItemMessage(i));
	EXPECT_EQ(messages, (std::vector<int32_t> {5557, 0, 5975, 5976, 0, 5558}));
	EXPECT_STREQ(destinations->ItemLabel(5976).Buffer(), "/mnt/share/Exports");
	EXPECT_STREQ(fQueue->DestinationForCode(5975).Buffer(), "/home/me/Renders");
	EXPECT_STREQ(fQueue->DestinationForCode(5976).Buffer(), "/mnt/share/Exports");
	EXPECT_TRUE(fQueue->DestinationForCode(5977).IsEmpty());
	EXPECT_TRUE(fQueue->DestinationForCode(5557).IsEmpty());
	EXPECT_TRUE(ExportQueueTable::IsRecentFolderCode(5994));
	EXPECT_FALSE(ExportQueueTable::IsRecentFolderCode(5995));
	EXPECT_FALSE(ExportQueueTable::IsRecentFolderCode(5974));

	// Without recent folders: the project folder, a separator and Choose Folder.
	fQueue->SetRecentFolders(nullptr);
	fQueue->MenuForCell(fQueue->Table(), fQueue->ItemAtRow(0), nullptr);
	messages.clear();
	for (int32_t i = 0; i < fQueue->DestinationMenu()->CountItems(); i++)
		messages.push_back(fQueue->DestinationMenu()->ItemMessage(i));
	EXPECT_EQ(messages, (std::vector<int32_t> {5557, 0, 5558}));
}

// #pragma mark - Files from outside

TEST_F(ExportQueueTableTest, DocumentsDroppedFromOutsideReachTheOwnersFileDropInOrder)
{
	Open();
	const std::vector<std::string> paths
	    = {"/projects/One.kovo", "/projects/Two Words.kovoproj", "/old/Three.zlto"};
	fFake->InjectFileDrop(fOwner->GetHWND(), paths, 200, 150);
	Pump();
	ASSERT_EQ(fOwner->drops.size(), 1u);
	EXPECT_EQ(fOwner->drops[0], paths);
	EXPECT_EQ(fOwner->dropPoint.x, 200);
	EXPECT_EQ(fOwner->dropPoint.y, 150);
	EXPECT_FALSE(fQueue->DropHighlight());

	// Outside the widget nothing is taken.
	fFake->InjectFileDrop(fOwner->GetHWND(), paths, 890, 390);
	Pump();
	EXPECT_EQ(fOwner->drops.size(), 1u);
}

TEST_F(ExportQueueTableTest, ADragWithoutFilesIsRefusedAndDrawsNoFrame)
{
	Open();
	const rgb_color corner = OwnerPixel(kEqtLeft, kEqtTop + 100);
	VD_DragDescription text;
	VD_DragDescription::DropFormat format;
	format.kind = VD_DragDescription::kFormatText;
	text.formats.push_back(format);
	text.allowedEffects = kDragEffectCopy;
	EXPECT_EQ(fQueue->DragOver(&text, VD_Point(200, 150), 0), kDragEffectNone);
	EXPECT_FALSE(fQueue->DropHighlight());
	EXPECT_FALSE(fQueue->Drop(&text, VD_Point(200, 150), 0));
	fFake->InjectTextDrop(fOwner->GetHWND(), "not a file", 200, 150);
	Pump();
	EXPECT_TRUE(fOwner->drops.empty());
	EXPECT_FALSE(fQueue->DropHighlight());
	EXPECT_TRUE(NearColor(OwnerPixel(kEqtLeft, kEqtTop + 100), corner, 0));
}

TEST_F(ExportQueueTableTest, FilesHoveringShowAFrameThatLeavingClears)
{
	Open();
	const rgb_color before = OwnerPixel(kEqtLeft, kEqtTop + 100);
	VD_DragDescription files;
	OfferFiles(files, kDragEffectCopy);
	EXPECT_EQ(fQueue->DragOver(&files, VD_Point(200, 150), 0), kDragEffectCopy);
	EXPECT_TRUE(fQueue->DropHighlight());
	EXPECT_TRUE(NearColor(OwnerPixel(kEqtLeft, kEqtTop + 100), VD_ThemeColors::HighlightColor, 0));
	EXPECT_TRUE(NearColor(
	    OwnerPixel(kEqtLeft + kEqtWidth - 1, kEqtTop + 100), VD_ThemeColors::HighlightColor, 0));
	// Out of the widget, still in the window.
	EXPECT_EQ(fQueue->DragOver(&files, VD_Point(890, 390), 0), kDragEffectNone);
	EXPECT_FALSE(fQueue->DropHighlight());
	EXPECT_TRUE(NearColor(OwnerPixel(kEqtLeft, kEqtTop + 100), before, 0));

	// Leaving the window: the exit, and the last word of a drag that leaves (no effects).
	ASSERT_EQ(fQueue->DragOver(&files, VD_Point(200, 150), 0), kDragEffectCopy);
	EXPECT_FALSE(fQueue->DragExited(&files, VD_Point(200, 150), 0));
	EXPECT_FALSE(fQueue->DropHighlight());
	ASSERT_EQ(fQueue->DragOver(&files, VD_Point(200, 150), 0), kDragEffectCopy);
	VD_DragDescription leaving;
	OfferFiles(leaving, 0);
	EXPECT_EQ(fQueue->DragOver(&leaving, VD_Point(200, 150), 0), kDragEffectNone);
	EXPECT_FALSE(fQueue->DropHighlight());
	EXPECT_TRUE(NearColor(OwnerPixel(kEqtLeft, kEqtTop + 100), before, 0));
}

TEST_F(ExportQueueTableTest, TheWidgetTakesTheWindowsDropsOnlyWhileInIt)
{
	Open();
	ASSERT_EQ(fOwner->dropHandlers.size(), 1u);
	EXPECT_EQ(fOwner->dropHandlers[0], fQueue);
	fOwnerLayer->RemoveView(fQueue);
	EXPECT_TRUE(fOwner->dropHandlers.empty());
	delete fQueue;
	fQueue = nullptr;
	EXPECT_STREQ(ExportQueueTable(nullptr).ClassName(), "ExportQueueTable");
	ExportQueueTable loose(nullptr);
	EXPECT_TRUE(loose.IsKindOf("VD_BaseWidget"));
	EXPECT_TRUE(loose.IsKindOf("VD_View"));
	EXPECT_TRUE(loose.IsKindOf("VD_Handler"));
	EXPECT_TRUE(loose.IsKindOf("VD_Object"));
	EXPECT_FALSE(loose.IsKindOf("VD_Table"));
	EXPECT_TRUE(loose.AcceptsFocus());
	EXPECT_FALSE(loose.IsExporting());
}

} // namespace
