// The Layers panel over a small fixture tree, inside the test window: its columns from the
// preferences, its rows and cells, moving layers by dropping rows, the table delegate, painting
// visibility, unique names and the upkeep of a reload.
#include "panels/layers/layerwnd.h"
#include "mainwindow/mainpanel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/alert_answers.h"
#include "panels/layers/layercompsview.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayerref.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/note/notelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_guibase/dragdrop/draginfo.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/controls/vd_staticpicture.h"
#include "vd_widgets/tables/vd_tablecolumn.h"
#include "vd_widgets/tables/vd_tablesortkey.h"
#include "vd_widgets/tables/vd_tableview.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

// Keeps the notifications of one code.
class LayerWndTestObserver : public VD_Handler {
public:
	explicit LayerWndTestObserver(int32_t code)
	    : fCode(code)
	{
		VD_NotificationCenter::Get()->AddObserver(this, code);
	}
	~LayerWndTestObserver() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == fCode)
			counts.push_back(message->GetInt("count"));
	}
	int32_t fCode;
	std::vector<int32_t> counts;
};

class LayerWndTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		for (const char* key :
		    {"layerwnd_ColumnOrder", "layerwnd_NameColumnWidth", "layerwnd_KindColumnWidth",
		        "NoShowLayerLabelColumn", "NoShowLayerVisibilityColumn", "NoShowLayerKindColumn",
		        "NoShowLayerQuickSettingsColumn", "NoShowLayerTagsColumn",
		        "NoShowLayerCommentsColumn", "NoShowTimelineVisibilityColumn"})
			Prefs().Remove(key);
		// The names stay as they are: the fixture sizes its own column.
		Prefs().Set("NameColumnAutosizes", false);
		fDoc = std::make_unique<KovoDoc>();
		LayerWnd::HideBoneGroupsState() = false;
	}
	void TearDown() override
	{
		ClosePanel();
		fDoc.reset();
		Prefs().Remove("NameColumnAutosizes");
		KovoWndCommandFixture::TearDown();
	}

	template <typename T = MeshLayer> T* AddLayer(const char* name, GroupLayer* parent = nullptr)
	{
		auto owned = std::make_unique<T>();
		T* layer = owned.get();
		layer->SetName(name);
		if (parent != nullptr)
			parent->AddLayer(std::move(owned), true);
		else
			fDoc->AddLayer(std::move(owned));
		return layer;
	}

	LayerWnd* OpenPanel()
	{
		ClosePanel();
		fPanel = Add(new LayerWnd(nullptr, fDoc.get()), 0, 0);
		fPanel->SetSize(kWidth, kHeight);
		fPanel->ReloadLayers();
		Pump();
		DrawAll();
		return fPanel;
	}
	void ClosePanel()
	{
		if (fPanel == nullptr)
			return;
		if (VD_View* parent = fPanel->Parent())
			parent->RemoveChild(fPanel);
		delete fPanel;
		fPanel = nullptr;
	}
	VD_Table* Table() const { return fPanel->Table(); }

	std::vector<std::string> ColumnIDs() const
	{
		std::vector<std::string> ids;
		for (int32_t i = 0; i < Table()->ColumnCount(); i++)
			ids.emplace_back(Table()->ColumnAt(i)->identifier.Buffer());
		return ids;
	}
	// The names of the visible rows, top first.
	std::vector<std::string> Rows() const
	{
		std::vector<std::string> names;
		for (int32_t i = 0; i < Table()->CountVisibleRows(); i++)
			names.emplace_back(static_cast<KovoLayer*>(Table()->ItemAtVisibleRow(i))->Name());
		return names;
	}
	// A group's children, top first.
	static std::vector<std::string> Children(const GroupLayer& group)
	{
		std::vector<std::string> names;
		for (int32_t i = group.CountLayers() - 1; i >= 0; i--)
			names.emplace_back(group.Layer(i)->Name());
		return names;
	}
	std::vector<std::string> TopLevel() const { return Children(*fDoc->Root()); }

	// The point in window coordinates at the middle of a column's cell in a visible row.
	VD_Point CellPoint(int32_t row, const char* column) const
	{
		const VD_Rect rect = Table()->RowRect(row);
		const VD_Rect cell = Table()->ColumnRectForColumn(Table()->ColumnByID(column));
		const VD_Point local((cell.left + cell.right) / 2, (rect.top + rect.bottom) / 2);
		return Table()->ViewToWindow(local);
	}

	// A point in table coordinates inside a row's Name cell.
	VD_Point NamePoint(KovoLayer* layer) const
	{
		const VD_Rect rect = Table()->RowRect(Table()->VisibleIndexOfItem(layer));
		const VD_Rect cell = Table()->ColumnRectForColumn(Table()->ColumnByID("Name"));
		return VD_Point((cell.left + cell.right) / 2, (rect.top + rect.bottom) / 2);
	}
	void ClickName(KovoLayer* layer, int32_t modifiers)
	{
		Table()->ClickRow(
		    Table()->VisibleIndexOfItem(layer), NamePoint(layer), modifiers, false, 1);
	}

	// Drags the rows of the layers as the table would, dropping them at the position the table
	// reports (parent, row, above).
	bool DropRows(
	    const std::vector<KovoLayer*>& layers, KovoLayer* parent, KovoLayer* row, bool before)
	{
		VD_ArrayList items;
		for (KovoLayer* layer : layers)
			items.Append(layer);
		DragInfo* made = nullptr;
		if (!fPanel->MakeDragData(Table(), VD_Point(0, 0), 0, items, &made))
			return false;
		std::unique_ptr<DragInfo> info(made);
		const bool accepted
		    = fPanel->AcceptDrop(Table(), VD_Point(0, 0), 0, parent, row, before, info.get());
		fPanel->DragEnded(Table(), VD_Point(0, 0), info.get(), 4);
		return accepted;
	}

	std::unique_ptr<KovoDoc> fDoc;
	LayerWnd* fPanel = nullptr;
};

// A curve through two points in the mesh; its index.
int32_t LayerWndTestCurve(K_Mesh& mesh)
{
	auto curve = std::make_unique<K_Curve>(0);
	for (VD_Vector2 p : {VD_Vector2(0.0f, 0.0f), VD_Vector2(4.0f, 0.0f)}) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(p, 0);
		point->fPos = p;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	const int32_t index = mesh.CountCurves();
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	return index;
}

} // namespace

// #pragma mark - Columns

TEST_F(LayerWndTest, ColumnsFollowTheStoredOrderAndVisibilityPreferences)
{
	struct Case {
		const char* order;
		bool showHidden;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
	    {nullptr, false, {"Visibility", "TimelineVisibility", "Name", "QuickSettings", "Kind"}},
	    {"Name;Visibility", true,
	        {"Name", "TimelineVisibility", "Visibility", "Label", "QuickSettings", "Tags",
	            "Comments", "Kind"}},
	    // A repeated identifier adds its column once; the rest keep their places.
	    {"Kind;Kind;Visibility", false,
	        {"Kind", "TimelineVisibility", "Name", "QuickSettings", "Visibility"}},
	    // An unknown identifier drops the column whose place it takes, never the Name column.
	    {"Bogus;Visibility", false, {"TimelineVisibility", "Name", "QuickSettings", "Kind"}},
	    {"Bogus;Name", false,
	        {"Visibility", "TimelineVisibility", "Name", "QuickSettings", "Kind"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.order != nullptr ? c.order : "(none)");
		if (c.order != nullptr)
			Prefs().Set("layerwnd_ColumnOrder", c.order);
		else
			Prefs().Remove("layerwnd_ColumnOrder");
		for (const char* key :
		    {"NoShowLayerLabelColumn", "NoShowLayerTagsColumn", "NoShowLayerCommentsColumn"}) {
			if (c.showHidden)
				Prefs().Set(key, false);
			else
				Prefs().Remove(key);
		}
		OpenPanel();
		EXPECT_EQ(ColumnIDs(), c.expected);
	}
	EXPECT_EQ(LayerWnd::MergedColumnOrder("Bogus;Visibility").size(), 7u);
}

TEST_F(LayerWndTest, NameAndKindWidthsComeFromThePreferencesClamped)
{
	struct Case {
		const char* stored;
		int32_t width;
		bool defaulted;
	};
	const Case cases[]
	    = {{nullptr, 100, true}, {"20", 60, false}, {"150", 150, false}, {"20000", 10000, false}};
	OpenPanel();
	for (const Case& c : cases) {
		for (const char* key : {"layerwnd_NameColumnWidth", "layerwnd_KindColumnWidth"}) {
			SCOPED_TRACE(std::string(key) + " " + (c.stored != nullptr ? c.stored : "absent"));
			if (c.stored != nullptr)
				Prefs().Set(key, c.stored);
			else
				Prefs().Remove(key);
			bool defaulted = false;
			std::unique_ptr<VD_TableColumn> column(fPanel->MakeColumn(
			    std::string(key).find("Name") != std::string::npos ? "Name" : "Kind", defaulted));
			ASSERT_NE(column, nullptr);
			EXPECT_EQ(column->width, c.width);
			EXPECT_EQ(defaulted, c.defaulted);
		}
	}
	bool defaulted = true;
	EXPECT_EQ(fPanel->MakeColumn("Bogus", defaulted), nullptr);
	EXPECT_FALSE(defaulted);
}

TEST_F(LayerWndTest, HidingKindStoresTrueAndShowingItPutsItBackAtItsPlace)
{
	for (bool allShown : {false, true}) {
		SCOPED_TRACE(allShown ? "eight columns" : "default columns");
		for (const char* key :
		    {"NoShowLayerLabelColumn", "NoShowLayerTagsColumn", "NoShowLayerCommentsColumn"}) {
			if (allShown)
				Prefs().Set(key, false);
			else
				Prefs().Remove(key);
		}
		Prefs().Remove("NoShowLayerKindColumn");
		OpenPanel();
		const std::vector<std::string> before = ColumnIDs();
		fPanel->ToggleColumn(5111);
		EXPECT_EQ(Table()->ColumnIndexByID("Kind"), -1);
		EXPECT_EQ(std::string(Prefs().GetString("NoShowLayerKindColumn").Buffer()), "TRUE");
		fPanel->ToggleColumn(5111);
		EXPECT_EQ(std::string(Prefs().GetString("NoShowLayerKindColumn").Buffer()), "FALSE");
		EXPECT_EQ(ColumnIDs(), before);
	}
	// Shown from the preferences, Tags goes to index 5 of seven columns.
	Prefs().Set("NoShowLayerTagsColumn", true);
	OpenPanel();
	ASSERT_EQ(Table()->ColumnCount(), 7);
	fPanel->ShowColumn("Tags", true);
	EXPECT_EQ(Table()->ColumnIndexByID("Tags"), 5);
	EXPECT_EQ(std::string(Prefs().GetString("NoShowLayerTagsColumn").Buffer()), "FALSE");
	EXPECT_EQ(std::string(Prefs().GetString("layerwnd_ColumnOrder").Buffer()),
	    "Visibility;TimelineVisibility;Name;Label;QuickSettings;Tags;Comments;Kind");
}

// #pragma mark - Rows and cells

TEST_F(LayerWndTest, RowsShowTheTreeTopmostFirst)
{
	AddLayer("Bottom");
	auto* group = AddLayer<GroupLayer>("Group");
	AddLayer("A", group);
	AddLayer("B", group);
	AddLayer("C", group);
	AddLayer("Top");
	OpenPanel();
	EXPECT_EQ(Rows(), (std::vector<std::string> {"Top", "Group", "Bottom"}));
	group->Expand(true);
	fPanel->ReloadLayers();
	EXPECT_EQ(Rows(), (std::vector<std::string> {"Top", "Group", "C", "B", "A", "Bottom"}));
	fPanel->SetDocument(nullptr);
	EXPECT_EQ(Table()->CountVisibleRows(), 0);
	for (int32_t i = 0; i < 6; i++)
		EXPECT_FALSE(fPanel->DocumentButton(i)->IsEnabled()) << i;
	fPanel->SetDocument(fDoc.get());
	EXPECT_EQ(Table()->CountVisibleRows(), 6);
	for (int32_t i = 0; i < 6; i++)
		EXPECT_TRUE(fPanel->DocumentButton(i)->IsEnabled()) << i;
}

TEST_F(LayerWndTest, KindTextsNameTheKindMaskAndReference)
{
	auto* bone = AddLayer<BoneLayer>("Bone");
	bone->SetGroupMask(GROUP_MASK_SHOW_ALL);
	auto* group = AddLayer<GroupLayer>("Group");
	group->SetGroupMask(GROUP_MASK_HIDE_ALL);
	KovoLayerRef reference;
	reference.fSameDoc = true;
	reference.fLayerUUID.Set(bone->UUID());
	group->SetLayerRefInfo(reference);
	KovoLayer bare;
	auto* plain = AddLayer("Vector");
	struct Case {
		KovoLayer* layer;
		const char* text;
	};
	for (const Case& c : {Case {bone, "Bone (masked)"}, Case {group, "(Reference) Group (masked)"},
	         Case {&bare, "?"}, Case {plain, "Vector"}}) {
		VD_String text;
		LayerWnd::LayerKindName(c.layer, text);
		EXPECT_STREQ(text.Buffer(), c.text);
	}
}

TEST_F(LayerWndTest, BadgesMarkMasksUnderMaskingGroupsAndFollowedPaths)
{
	auto* plainGroup = AddLayer<GroupLayer>("Plain");
	auto* unmasked = AddLayer("Unmasked", plainGroup);
	unmasked->SetMaskingMode(MM_ADD_MASK);
	auto* maskingGroup = AddLayer<GroupLayer>("Masking");
	maskingGroup->SetGroupMask(GROUP_MASK_SHOW_ALL);
	auto* masked = AddLayer("Masked", maskingGroup);
	masked->SetMaskingMode(MM_ADD_MASK);
	auto* path = AddLayer("Path");
	auto* follower = AddLayer("Follower");
	follower->SetFollowingCurve(
	    path, path->Mesh()->Curve(LayerWndTestCurve(*path->Mesh())), 0.0f, false);
	OpenPanel();
	VD_TableColumn* name = Table()->ColumnByID("Name");
	auto badgesOf = [&](KovoLayer* layer) {
		std::vector<std::pair<VD_PixelBuffer*, VD_Point>> list;
		auto* cell = static_cast<VD_Message*>(fPanel->ValueForCell(Table(), name, layer));
		VD_Message* badges = cell != nullptr ? cell->GetMessage(kStaticPictureBadgesKey) : nullptr;
		for (int32_t i = 0; badges != nullptr && i < badges->CountKeys(); i++) {
			auto* badge = static_cast<VD_PictureBadge*>(badges->GetPtr(badges->GetKeyName(i)));
			list.emplace_back(badge->image, badge->position);
		}
		return list;
	};
	EXPECT_TRUE(badgesOf(unmasked).empty());
	auto plus = badgesOf(masked);
	ASSERT_EQ(plus.size(), 1u);
	EXPECT_EQ(plus[0].first, fPanel->IconImage(LayerWnd::kMaskPlus));
	auto* kind = static_cast<VD_PixelBuffer*>(
	    static_cast<VD_Message*>(fPanel->ValueForCell(Table(), name, masked))
	        ->GetPtr(kStaticPictureImageKey));
	ASSERT_NE(kind, nullptr);
	VD_PixelBuffer* badge = plus[0].first;
	EXPECT_EQ(plus[0].second.x, kind->width - badge->width - 1);
	EXPECT_EQ(plus[0].second.y, kind->height - badge->height - 1);

	auto follow = badgesOf(follower);
	ASSERT_EQ(follow.size(), 1u);
	VD_PixelBuffer* image = fPanel->IconImage(LayerWnd::kFollowPath);
	EXPECT_EQ(follow[0].first, image);
	// The badge hangs over the icon's right edge by a quarter of its width.
	EXPECT_EQ(follow[0].second.x + image->width - kind->width,
	    image->width - image->width / 2 - image->width / 4);
	EXPECT_EQ(follow[0].second.y, 0);
}

TEST_F(LayerWndTest, HiddenLayersShowFadedIconsAtMostAQuarterOpaque)
{
	VD_BaseImage source;
	ASSERT_EQ(source.Allocate(4, 3, 32), 0);
	source.Fill({200, 100, 50, 255});
	VD_BaseImage faded;
	LayerWnd::MakeFadedIcon(*source.Buffer(), faded);
	ASSERT_TRUE(faded.HasPixels());
	EXPECT_EQ(faded.Width(), 4);
	EXPECT_EQ(faded.Height(), 3);
	for (int32_t y = 0; y < 3; y++) {
		for (int32_t x = 0; x < 4; x++)
			EXPECT_LE(faded.PixelAddress(x, y)[3], 64);
	}

	auto* shown = AddLayer("Shown");
	auto* hidden = AddLayer("Hidden");
	hidden->SetVisible(false);
	OpenPanel();
	VD_TableColumn* name = Table()->ColumnByID("Name");
	auto iconOf = [&](KovoLayer* layer) {
		return static_cast<VD_PixelBuffer*>(
		    static_cast<VD_Message*>(fPanel->ValueForCell(Table(), name, layer))
		        ->GetPtr(kStaticPictureImageKey));
	};
	VD_PixelBuffer* mesh = fPanel->IconImage(LayerWnd::kMeshType);
	EXPECT_EQ(iconOf(shown), mesh);
	EXPECT_EQ(iconOf(hidden), fPanel->FadedIcon(mesh));
	EXPECT_NE(fPanel->FadedIcon(mesh), nullptr);
}

TEST_F(LayerWndTest, TheNameAutoWidthCountsTheIndentOfTheDeepestName)
{
	auto* outer = AddLayer<GroupLayer>("G");
	auto* inner = AddLayer<GroupLayer>("H", outer);
	const char* deep = "A rather long layer name two levels down";
	AddLayer(deep, inner);
	OpenPanel();
	const int32_t p = Table()->CellMargin();
	const int32_t indent = Table()->LevelIndent();
	ASSERT_GT(indent, 0);
	const int32_t outline = indent + Table()->DisclosureGap();
	const int32_t expected = StandardWidgetHeight() + 2 * p + 2 * indent + outline
	    + CurrentRegularFont->StringWidth(deep) + 16 + 20;
	EXPECT_EQ(fPanel->NameColumnWidth(nullptr, 0), expected);
	VD_TableColumn* name = Table()->ColumnByID("Name");
	fPanel->AutoSizeColumn(name, false);
	EXPECT_EQ(name->width, expected);
}

// #pragma mark - Moving layers

TEST_F(LayerWndTest, DroppedRowsMoveTheLayersInOneUndoStep)
{
	struct Case {
		const char* what;
		std::vector<std::string> dragged;
		const char* parent;
		const char* row;
		bool before;
		bool accepted;
		std::vector<std::string> top;
		std::vector<std::string> group;
	};
	// Top level, top first: T1 T2 T3 T4 G(ga gb, collapsed) T5.
	const Case cases[] = {
	    {"two non-adjacent rows between T4 and G", {"T1", "T3"}, nullptr, "G", true, true,
	        {"T2", "T4", "T1", "T3", "G", "T5"}, {"gb", "ga"}},
	    {"onto a collapsed group", {"T1", "T2"}, "G", nullptr, false, true, {"T3", "T4", "G", "T5"},
	        {"gb", "ga", "T1", "T2"}},
	    {"below the last row", {"T1"}, nullptr, nullptr, false, true,
	        {"T2", "T3", "T4", "G", "T5", "T1"}, {"gb", "ga"}},
	    {"a group onto its own child", {"G"}, "G", "ga", true, false,
	        {"T1", "T2", "T3", "T4", "G", "T5"}, {"gb", "ga"}},
	    {"a row onto itself", {"T2"}, "T2", nullptr, false, false,
	        {"T1", "T2", "T3", "T4", "G", "T5"}, {"gb", "ga"}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		ClosePanel();
		fDoc = std::make_unique<KovoDoc>();
		AddLayer("T5");
		auto* group = AddLayer<GroupLayer>("G");
		AddLayer("ga", group);
		AddLayer("gb", group);
		for (const char* name : {"T4", "T3", "T2", "T1"})
			AddLayer(name);
		OpenPanel();
		auto find = [&](const char* name) -> KovoLayer* {
			if (name == nullptr)
				return nullptr;
			if (KovoLayer* top = fDoc->LayerByName(name))
				return top;
			return group->LayerByName(name);
		};
		std::vector<KovoLayer*> dragged;
		for (const std::string& name : c.dragged)
			dragged.push_back(find(name.c_str()));
		fDoc->ClearDirty();
		const int32_t undo = fDoc->UndoPosition();
		EXPECT_EQ(DropRows(dragged, find(c.parent), find(c.row), c.before), c.accepted);
		EXPECT_EQ(TopLevel(), c.top);
		EXPECT_EQ(Children(*group), c.group);
		EXPECT_EQ(fDoc->UndoPosition(), undo + (c.accepted ? 1 : 0));
		EXPECT_EQ(fDoc->IsModified(), c.accepted);
	}
}

TEST_F(LayerWndTest, DroppingBelowAnExpandedGroupRowPutsTheLayersOnTopOfItsChildren)
{
	auto* group = AddLayer<GroupLayer>("G");
	AddLayer("ga", group);
	AddLayer("gb", group);
	auto* mover = AddLayer("M");
	group->Expand(true);
	OpenPanel();
	ASSERT_EQ(Rows(), (std::vector<std::string> {"M", "G", "gb", "ga"}));
	// The table reports the lower quarter of an expanded row as a place below it.
	EXPECT_TRUE(DropRows({mover}, nullptr, group, false));
	EXPECT_EQ(Children(*group), (std::vector<std::string> {"M", "gb", "ga"}));
	EXPECT_EQ(Rows(), (std::vector<std::string> {"G", "M", "gb", "ga"}));
}

TEST_F(LayerWndTest, ALayerOrderedGroupAwayFromFrameZeroGetsAKeyInsteadOfATreeChange)
{
	auto* group = AddLayer<GroupLayer>("G");
	auto* a = AddLayer("a", group);
	auto* b = AddLayer("b", group);
	auto* c = AddLayer("c", group);
	group->EnableLayerOrdering(true);
	group->GetLayerOrdering()->SetValue(
	    1, (std::string(a->UUID()) + "|" + b->UUID() + "|" + c->UUID() + "|").c_str());
	ASSERT_TRUE(group->IsLayerOrdered());
	fDoc->SetCurFrame(12);
	OpenPanel();
	const int32_t keys = group->GetLayerOrdering()->CountKeys();
	EXPECT_TRUE(fPanel->MoveLayers({c}, a, LayerWnd::kPlaceBelow, false));
	EXPECT_EQ(Children(*group), (std::vector<std::string> {"c", "b", "a"}));
	EXPECT_EQ(group->GetLayerOrdering()->CountKeys(), keys + 1);
	const char* text = group->GetLayerOrdering()->GetValue(12 + group->TotalTimingOffset());
	ASSERT_NE(text, nullptr);
	const std::string order = text;
	EXPECT_EQ(order, std::string(c->UUID()) + "|" + a->UUID() + "|" + b->UUID() + "|");

	// At frame 0 the same drag moves the layer in the child list.
	fDoc->SetCurFrame(0);
	EXPECT_TRUE(fPanel->MoveLayers({c}, a, LayerWnd::kPlaceBelow, false));
	EXPECT_EQ(Children(*group), (std::vector<std::string> {"b", "a", "c"}));
}

TEST_F(LayerWndTest, TheFirstChildDroppedIntoAnEmptySwitchBecomesItsActiveChild)
{
	auto* switchLayer = AddLayer<SwitchLayer>("Switch");
	auto* mover = AddLayer("Mouth");
	OpenPanel();
	EXPECT_TRUE(DropRows({mover}, switchLayer, nullptr, false));
	ASSERT_EQ(switchLayer->CountLayers(), 1);
	EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), "Mouth");
	EXPECT_EQ(switchLayer->ActiveChildAt(0), mover);
}

TEST_F(LayerWndTest, NoRowDragStartsWhileSortedFilteredHidingBoneGroupsOrInTheEyeColumn)
{
	AddLayer("A");
	AddLayer("B");
	OpenPanel();
	const VD_Rect name = Table()->ColumnRectForColumn(Table()->ColumnByID("Name"));
	const VD_Rect eye = Table()->ColumnRectForColumn(Table()->ColumnByID("Visibility"));
	const VD_Point inName((name.left + name.right) / 2, Table()->RowRect(0).top + 2);
	const VD_Point inEye((eye.left + eye.right) / 2, Table()->RowRect(0).top + 2);
	EXPECT_TRUE(fPanel->ShouldBeginDrag(Table(), 0, inName, 1, nullptr));
	EXPECT_FALSE(fPanel->ShouldBeginDrag(Table(), 0, inName, 2, nullptr));
	EXPECT_FALSE(fPanel->ShouldBeginDrag(Table(), 0, inEye, 1, nullptr));

	fPanel->SortButton()->SetValue(true, false, false);
	EXPECT_FALSE(fPanel->ShouldBeginDrag(Table(), 0, inName, 1, nullptr));
	fPanel->SortButton()->SetValue(false, false, false);

	Table()->SetFilterText("A");
	EXPECT_FALSE(fPanel->ShouldBeginDrag(Table(), 0, inName, 1, nullptr));
	Table()->SetFilterText("");

	LayerWnd::HideBoneGroupsState() = true;
	EXPECT_FALSE(fPanel->ShouldBeginDrag(Table(), 0, inName, 1, nullptr));
	LayerWnd::HideBoneGroupsState() = false;
	EXPECT_TRUE(fPanel->ShouldBeginDrag(Table(), 0, inName, 1, nullptr));
}

TEST_F(LayerWndTest, TheDragPayloadIsTheRowCountInFourBytes)
{
	AddLayer("A");
	AddLayer("B");
	AddLayer("C");
	OpenPanel();
	VD_ArrayList items;
	for (int32_t i = 0; i < 3; i++)
		items.Append(static_cast<KovoLayer*>(Table()->ItemAtVisibleRow(i)));
	DragInfo* made = nullptr;
	ASSERT_TRUE(fPanel->MakeDragData(Table(), VD_Point(0, 0), 0, items, &made));
	std::unique_ptr<DragInfo> info(made);
	EXPECT_EQ(info->kind, DragInfo::kRegisteredFormat);
	EXPECT_STREQ(info->name.Buffer(), "LayerWndDragDataType");
	ASSERT_EQ(info->LengthAt(0), 4u);
	uint32_t count = 0;
	std::memcpy(&count, info->DataAt(0), 4);
	EXPECT_EQ(count, 3u);
	EXPECT_EQ(fPanel->DraggedRows(), (std::vector<int32_t> {0, 1, 2}));
	fPanel->DragEnded(Table(), VD_Point(0, 0), info.get(), 0);
	EXPECT_TRUE(fPanel->DraggedRows().empty());
	// A drag the panel did not make is refused.
	DragInfo other(DragInfo::kRegisteredFormat);
	EXPECT_FALSE(fPanel->AcceptDrop(Table(), VD_Point(0, 0), 0, nullptr, nullptr, false, &other));
}

// #pragma mark - Delegate

TEST_F(LayerWndTest, SortingComparesNamesWithoutCaseAndPutsTaggedLayersFirst)
{
	auto* alpha = AddLayer("alpha");
	auto* beta = AddLayer("Beta");
	auto* twin = AddLayer("alpha");
	beta->SetUserTags("hero");
	OpenPanel();
	VD_TableSortKey nameUp("Name", true);
	VD_TableSortKey nameDown("Name", false);
	VD_TableSortKey tags("Tags", true);
	VD_ArrayList up, down, byTags;
	up.Append(&nameUp);
	down.Append(&nameDown);
	byTags.Append(&tags);
	EXPECT_EQ(fPanel->CompareItems(Table(), alpha, beta, up), -1);
	EXPECT_EQ(fPanel->CompareItems(Table(), alpha, beta, down), 1);
	EXPECT_EQ(fPanel->CompareItems(Table(), beta, alpha, byTags), -1);
	EXPECT_EQ(fPanel->CompareItems(Table(), alpha, beta, byTags), 1);
	// Two layers of one name still keep a fixed order.
	const int32_t once = fPanel->CompareItems(Table(), alpha, twin, up);
	EXPECT_NE(once, 0);
	EXPECT_EQ(fPanel->CompareItems(Table(), twin, alpha, up), -once);
	EXPECT_EQ(fPanel->CompareItems(Table(), alpha, alpha, up), 0);
}

TEST_F(LayerWndTest, CollapsingAGroupWhoseChildIsCurrentMakesTheGroupCurrent)
{
	auto* group = AddLayer<GroupLayer>("G");
	auto* child = AddLayer("child", group);
	group->Expand(true);
	fDoc->SetSelLayer(child, false, false);
	OpenPanel();
	Table()->SetItemExpanded(group, false, false);
	EXPECT_FALSE(group->IsExpanded());
	EXPECT_EQ(fDoc->CurrentLayer(), group);
	EXPECT_EQ(Rows(), (std::vector<std::string> {"G"}));
}

TEST_F(LayerWndTest, APressInTheEyeColumnPaintsAndNeverSelects)
{
	std::vector<KovoLayer*> layers;
	for (const char* name : {"L7", "L6", "L5", "L4", "L3", "L2", "L1", "L0"})
		layers.insert(layers.begin(), AddLayer(name));
	// Rows 0 to 7 show L0 to L7.
	fDoc->SetSelLayer(layers[0], false, false);
	OpenPanel();
	ASSERT_EQ(Rows().front(), "L0");
	fDoc->ClearDirty();
	const int32_t undo = fDoc->UndoPosition();
	Press(CellPoint(3, "Visibility"));
	MoveTo(CellPoint(4, "Visibility"));
	MoveTo(CellPoint(7, "Visibility"));
	for (int32_t row = 3; row <= 7; row++)
		EXPECT_FALSE(layers[size_t(row)]->IsVisible()) << row;
	MoveTo(CellPoint(5, "Visibility"));
	Release(CellPoint(5, "Visibility"));
	for (int32_t row = 0; row < 8; row++)
		EXPECT_EQ(layers[size_t(row)]->IsVisible(), row < 3) << row;
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_EQ(fDoc->UndoPosition(), undo);
	// Nothing was selected by the paint.
	EXPECT_EQ(fDoc->CurrentLayer(), layers[0]);
	EXPECT_EQ(Table()->CountSelectedRows(), 1);

	// The right button selects as usual and paints nothing.
	Press(CellPoint(1, "Visibility"), 2);
	Release(CellPoint(1, "Visibility"), 2);
	EXPECT_TRUE(layers[1]->IsVisible());
	EXPECT_EQ(fDoc->CurrentLayer(), layers[1]);
}

TEST_F(LayerWndTest, AltClickOnASwitchChildMakesItTheActiveChild)
{
	auto* switchLayer = AddLayer<SwitchLayer>("Switch");
	std::vector<KovoLayer*> children;
	for (const char* name : {"c0", "c1", "c2", "c3"})
		children.push_back(AddLayer(name, switchLayer));
	switchLayer->Expand(true);
	OpenPanel();
	const int32_t row = Table()->VisibleIndexOfItem(children[2]);
	ASSERT_GE(row, 0);
	fPanel->RowClicked(Table(), VD_Point(0, 0), row, 4);
	EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), "c2");
	EXPECT_TRUE(fDoc->IsModified());
	// Any other modifiers leave it alone.
	fPanel->RowClicked(Table(), VD_Point(0, 0), Table()->VisibleIndexOfItem(children[3]), 5);
	EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), "c2");
	// A switch layer address that names no layer of the document does nothing.
	VD_Message stale(LayerWnd::kFirstSwitchChild + 1);
	stale.SetPtr("SwitchLayer", reinterpret_cast<void*>(uintptr_t(0x1234)));
	fPanel->HandleMessage(&stale);
	EXPECT_STREQ(switchLayer->SwitchValues()->GetValue(0), "c2");
}

TEST_F(LayerWndTest, TheSelectionCountIsAnnouncedWheneverItChanges)
{
	auto* a = AddLayer("A");
	auto* b = AddLayer("B");
	AddLayer("C");
	fDoc->SetSelLayer(a, false, false);
	OpenPanel();
	LayerWndTestObserver observer(LayerWnd::kSelectionChanged);
	// One layer after another single one: the count stays 1.
	ClickName(b, 0);
	EXPECT_EQ(fDoc->CurrentLayer(), b);
	EXPECT_TRUE(observer.counts.empty());
	ClickName(a, VD_Table::kShiftKey);
	ASSERT_EQ(observer.counts.size(), 1u);
	EXPECT_EQ(observer.counts.back(), 2);
	// From two back to one.
	ClickName(b, 0);
	ASSERT_EQ(observer.counts.size(), 2u);
	EXPECT_EQ(observer.counts.back(), 1);
}

// #pragma mark - Row editing and upkeep

TEST_F(LayerWndTest, UniqueNamesNumberCopiesWithinTheirGroupOrTheDocument)
{
	auto* group = AddLayer<GroupLayer>("G");
	auto* layer1 = AddLayer("Layer 1", group);
	AddLayer("Layer 2", group);
	auto* arm = AddLayer("Arm");
	auto* arm2x = AddLayer("Arm 2x");
	auto* nested = AddLayer("Arm", group);
	OpenPanel();
	struct Case {
		KovoLayer* layer;
		GroupLayer* group;
		const char* name;
	};
	for (const Case& c : {Case {layer1, group, "Layer 3"}, Case {arm, nullptr, "Arm 2"},
	         Case {arm2x, nullptr, "Arm 2"}, Case {nested, group, "Arm 2"},
	         Case {layer1, nullptr, "Layer 1"}}) {
		VD_String name;
		fPanel->MakeUniqueLayerName(c.layer, c.group, name);
		EXPECT_STREQ(name.Buffer(), c.name) << c.layer->Name();
	}
	AddLayer("Arm 2");
	VD_String name;
	fPanel->MakeUniqueLayerName(arm2x, nullptr, name);
	EXPECT_STREQ(name.Buffer(), "Arm 3");
}

TEST_F(LayerWndTest, AReloadKeepsScrollExpansionAnchorAndAnInlineRename)
{
	std::vector<KovoLayer*> layers;
	for (int32_t i = 0; i < 40; i++)
		layers.push_back(AddLayer(VD_String("Layer %d", i).Buffer()));
	auto* open = AddLayer<GroupLayer>("Open");
	AddLayer("inside", open);
	auto* shut = AddLayer<GroupLayer>("Shut");
	AddLayer("hidden", shut);
	open->Expand(true);
	Prefs().Set("layerwnd_NameColumnWidth", "900");
	fDoc->SetSelLayer(layers[20], false, false);
	fDoc->SetSelLayer(layers[22], true, false);
	fDoc->SetSelLayer(layers[21], true, false);
	OpenPanel();
	Table()->SetScrollPosition(VD_Point(7, 90));
	const VD_Point scroll = Table()->ScrollPosition();
	ASSERT_GT(scroll.y, 0);
	fPanel->ReloadLayers();
	EXPECT_EQ(Table()->ScrollPosition().x, scroll.x);
	EXPECT_EQ(Table()->ScrollPosition().y, scroll.y);
	EXPECT_GE(Table()->VisibleIndexOfItem(open->Layer(0)), 0);
	EXPECT_LT(Table()->VisibleIndexOfItem(shut->Layer(0)), 0);
	EXPECT_EQ(Table()->AnchorItem(), layers[21]);
	EXPECT_EQ(Table()->CountSelectedRows(), 3);

	// A rename in progress is ended and opened again on the same layer.
	fPanel->RevealLayerRow(layers[21]);
	DrawAll();
	fPanel->RevealLayerRow(layers[21]);
	VD_View* focus = CurrentFocusView;
	ASSERT_NE(focus, nullptr);
	fPanel->ReloadLayers();
	DrawAll();
	ASSERT_NE(CurrentFocusView, nullptr);
	auto* picture = dynamic_cast<VD_StaticPicture*>(
	    Table()->ColumnByID("Name")->CellViewForRow(Table()->VisibleIndexOfItem(layers[21])));
	ASSERT_NE(picture, nullptr);
	EXPECT_EQ(CurrentFocusView, picture->CaptionField());
	fPanel->EndRenameEditing();
	EXPECT_EQ(CurrentFocusView, nullptr);
}

TEST_F(LayerWndTest, ARenameIsOneUndoStepAndAnEmptyNameIsIgnored)
{
	auto* layer = AddLayer("Before");
	OpenPanel();
	VD_TableColumn* name = Table()->ColumnByID("Name");
	const int32_t undo = fDoc->UndoPosition();
	VD_Message empty(0);
	empty.Set(kStaticPictureLabelKey, "");
	fPanel->SetValueForCell(Table(), name, layer, &empty);
	EXPECT_STREQ(layer->Name(), "Before");
	EXPECT_EQ(fDoc->UndoPosition(), undo);
	VD_Message renamed(0);
	renamed.Set(kStaticPictureLabelKey, "After");
	fPanel->SetValueForCell(Table(), name, layer, &renamed);
	EXPECT_STREQ(layer->Name(), "After");
	EXPECT_EQ(fDoc->UndoPosition(), undo + 1);
	EXPECT_TRUE(fDoc->IsModified());
	EXPECT_NE(fPanel->RenameTimer(), 0);
}

TEST_F(LayerWndTest, TheSizeLimitsFollowTheSharedMinimumPanelWidth)
{
	OpenPanel();
	VD_Point minimum, maximum;
	fPanel->GetSizeLimits(minimum, maximum);
	EXPECT_EQ(minimum.y, 100);
	EXPECT_GE(minimum.x, 232);
	EXPECT_EQ(maximum.x, 10000);
	EXPECT_EQ(maximum.y, 10000);
	EXPECT_STREQ(fPanel->ClassName(), "LayerWnd");
	EXPECT_TRUE(fPanel->IsKindOf("VD_DockingView"));
}

// #pragma mark - In the main window

TEST_F(LayerWndTest, ThePanelFollowsTheCurrentDocumentAndEachKeepsItsSortColumn)
{
	mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
	fMain->NewDocument();
	fMain->NewDocument();
	Command(3685);
	auto* panel = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(panel->Document(), fMain->CurrentDocument());
	EXPECT_EQ(panel->Table()->CountVisibleRows(), 1);
	VD_Table* table = panel->Table();

	// The second document sorts by Kind; the first by Name, unsorted.
	table->SetSortColumn(table->ColumnByID("Kind"));
	panel->SortButton()->SetValue(true, false, false);
	panel->SetSortingEnabled(true);
	fMain->SetCurrentDocument(0, true);
	EXPECT_EQ(panel->Document(), fMain->DocumentAt(0));
	table->SetSortColumn(table->ColumnByID("Name"));
	panel->SortButton()->SetValue(false, false, false);
	panel->SetSortingEnabled(false);

	fMain->SetCurrentDocument(1, true);
	EXPECT_EQ(panel->Document(), fMain->DocumentAt(1));
	ASSERT_NE(table->SortColumn(), nullptr);
	EXPECT_STREQ(table->SortColumn()->identifier.Buffer(), "Kind");
	EXPECT_TRUE(panel->SortButton()->Value());
	EXPECT_TRUE(table->IsSorted());
	fMain->SetCurrentDocument(0, true);
	EXPECT_STREQ(table->SortColumn()->identifier.Buffer(), "Name");
	EXPECT_FALSE(panel->SortButton()->Value());
	EXPECT_FALSE(table->IsSorted());

	// A closed document is shown by no panel.
	KovoDoc* closing = fMain->CurrentDocument();
	EXPECT_TRUE(fMain->CloseDocument());
	EXPECT_NE(panel->Document(), closing);
	EXPECT_EQ(panel->Document(), fMain->CurrentDocument());
	Command(3685);
	mainpanel::SetMaker(mainpanel::kLayers, nullptr);
}

TEST_F(LayerWndTest, AltOnATimelineBoxLeavesOnlyThatLayerOnTheTimelineAmongTheSelected)
{
	auto* a = AddLayer("A");
	auto* b = AddLayer("B");
	auto* group = AddLayer<GroupLayer>("G");
	auto* c1 = AddLayer("c1", group);
	auto* c2 = AddLayer("c2", group);
	auto* other = AddLayer("Other");
	for (KovoLayer* layer : std::initializer_list<KovoLayer*> {a, b, group, c1, c2, other})
		layer->SetShownOnTimeline(true);
	fDoc->SetSelLayer(a, false, false);
	fDoc->SetSelLayer(b, true, false);
	fDoc->SetSelLayer(group, true, false);
	OpenPanel();
	VD_TableColumn* column = Table()->ColumnByID("TimelineVisibility");
	ASSERT_NE(column, nullptr);
	VD_Message off(0);
	off.Set("WidgetValue", false);
	// Without Alt the box sets the flag.
	fPanel->SetValueForCell(Table(), column, b, &off);
	EXPECT_FALSE(b->IsShownOnTimeline());
	b->SetShownOnTimeline(true);

	KeyDown(kVirtualKeyAlt);
	fPanel->SetValueForCell(Table(), column, group, &off);
	KeyUp(kVirtualKeyAlt);
	EXPECT_TRUE(group->IsShownOnTimeline());
	EXPECT_FALSE(a->IsShownOnTimeline());
	EXPECT_FALSE(b->IsShownOnTimeline());
	// None of its children is selected: they all show.
	EXPECT_TRUE(c1->IsShownOnTimeline());
	EXPECT_TRUE(c2->IsShownOnTimeline());
	// Layers outside the selection keep theirs.
	EXPECT_TRUE(other->IsShownOnTimeline());
}

TEST_F(LayerWndTest, ToolTipsTintsAndInPlaceEditingFollowThePreferencesAndTheLayer)
{
	auto* plain = AddLayer("Plain");
	plain->SetUserComments("first line\nsecond line");
	plain->SetUserTags("hero, arm");
	auto* note = AddLayer<NoteLayer>("Note");
	auto* labelled = AddLayer("Labelled");
	labelled->SetLabelColor(1);
	fDoc->SetSelLayer(plain, false, false);
	OpenPanel();
	for (const char* key : {"LayerNameColumnToolTipDisplay", "LayerTagsColumnDisplaysTooltip",
	         "LayerCommentsColumnDisplaysTooltip"})
		Prefs().Remove(key);
	auto tip = [&](const char* column) {
		VD_String text;
		fPanel->ToolTipForCell(Table(), plain, Table()->ColumnByID(column), text);
		return std::string(text.Buffer());
	};
	Prefs().Set("NoShowLayerTagsColumn", false);
	Prefs().Set("NoShowLayerCommentsColumn", false);
	OpenPanel();
	EXPECT_EQ(tip("Name"), std::string(plain->UserTags()));
	EXPECT_EQ(tip("Comments"), "first line second line");
	Prefs().Set("LayerNameColumnToolTipDisplay", "Comments");
	EXPECT_EQ(tip("Name"), "first line second line");
	Prefs().Set("LayerNameColumnToolTipDisplay", "None");
	EXPECT_EQ(tip("Name"), "");
	EXPECT_TRUE(fPanel->WantsToolTips());
	Prefs().Set("LayerTagsColumnDisplaysTooltip", false);
	EXPECT_EQ(tip("Tags"), "");
	Prefs().Set("LayerCommentsColumnDisplaysTooltip", false);
	EXPECT_FALSE(fPanel->WantsToolTips());

	// A label colour tints the row unless the layer is current or selected.
	const uint32_t untouched = 0x12345678;
	uint32_t color = untouched;
	fPanel->RowColor(Table(), labelled, color);
	EXPECT_NE(color, untouched);
	color = untouched;
	fPanel->RowColor(Table(), plain, color);
	EXPECT_EQ(color, untouched);
	fDoc->SetSelLayer(labelled, false, false);
	color = untouched;
	fPanel->RowColor(Table(), labelled, color);
	EXPECT_EQ(color, untouched);

	// Names open in place except a note's, and none with the preference off.
	VD_Rect name = Table()->ColumnRectForColumn(Table()->ColumnByID("Name"));
	const VD_Point inName((name.left + name.right) / 2, Table()->RowRect(0).top + 2);
	EXPECT_TRUE(fPanel->ShouldEditCell(Table(), inName, plain));
	EXPECT_FALSE(fPanel->ShouldEditCell(Table(), inName, note));
	const bool inline_ = KovoModelState::Instance().inlineLayerNaming;
	KovoModelState::Instance().inlineLayerNaming = false;
	EXPECT_FALSE(fPanel->ShouldEditCell(Table(), inName, plain));
	KovoModelState::Instance().inlineLayerNaming = inline_;
	for (const char* key : {"LayerNameColumnToolTipDisplay", "LayerTagsColumnDisplaysTooltip",
	         "LayerCommentsColumnDisplaysTooltip"})
		Prefs().Remove(key);
}

// The panel's warnings come over the panel's own window, with the text and one OK button.
TEST_F(LayerWndTest, AWarningComesOverThePanelsWindowWithOneOkButton)
{
	OpenPanel();
	AlertAnswers answers(fFake);
	answers.Press(0);
	ShowWarningAlert(fPanel, "The selected layer failed to be converted to a bone layer.",
	    std::make_unique<VD_Error>(-1, VD_String("bad data"), "test"));
	ASSERT_EQ(answers.Seen().size(), 1u);
	const SeenAlert& seen = answers.Seen()[0];
	EXPECT_EQ(seen.kind, VD_ALERT_WARNING);
	EXPECT_EQ(seen.message, "The selected layer failed to be converted to a bone layer.");
	EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
	EXPECT_EQ(seen.owner, fPanel->GetWnd()->ClassName());
	EXPECT_EQ(answers.Pending(), 0u);
}

// The window's Layer Comps commands open the comps panel through the Layers panel, floating or
// docked as it was last, close it remembering where it was, and hand it the shown document.
TEST_F(LayerWndTest, TheLayerCompsCommandsOpenDockAndCloseTheCompsPanel)
{
	mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
	Prefs().Remove("LayerCompsView_Docked");
	fMain->NewDocument();
	fMain->NewDocument();
	Command(3685);
	auto* panel = dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers));
	ASSERT_NE(panel, nullptr);
	EXPECT_EQ(panel->HeldPanel(), nullptr);

	// Never docked before: it floats.
	Command(3691);
	LayerCompsView* comps = panel->CompsView();
	ASSERT_NE(comps, nullptr);
	EXPECT_EQ(panel->HeldPanel(), comps);
	EXPECT_TRUE(comps->IsFloating());
	EXPECT_EQ(comps->Document(), fMain->CurrentDocument());
	fMain->SetCurrentDocument(0, true);
	EXPECT_EQ(comps->Document(), fMain->DocumentAt(0));

	// The docking command docks the floating panel into the main layer.
	Command(3690);
	ASSERT_EQ(panel->CompsView(), comps);
	EXPECT_TRUE(comps->IsDocked());
	EXPECT_EQ(fMain->GetMainLayer()->DockedPalette("LayerCompsView"), comps);
	bool docked = false;
	EXPECT_TRUE(Prefs().FindBool("LayerCompsView_Docked", docked));
	EXPECT_TRUE(docked);

	// Closed by its command: forgotten, and opened again docked.
	Command(3691);
	EXPECT_EQ(panel->HeldPanel(), nullptr);
	EXPECT_EQ(fMain->GetMainLayer()->DockedPalette("LayerCompsView"), nullptr);
	Command(3691);
	ASSERT_NE(panel->CompsView(), nullptr);
	EXPECT_TRUE(panel->CompsView()->IsDocked());

	// The Layers panel closing takes its comps panel with it.
	Command(3685);
	EXPECT_EQ(fMain->Panel(mainpanel::kLayers), nullptr);
	EXPECT_EQ(fMain->GetMainLayer()->DockedPalette("LayerCompsView"), nullptr);
	Prefs().Remove("LayerCompsView_Docked");
	mainpanel::SetMaker(mainpanel::kLayers, nullptr);
}
