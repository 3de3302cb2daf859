#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/vector/meshlayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

std::unique_ptr<KovoLayer> StyleNamed(const char* name)
{
	auto layer = std::make_unique<KovoLayer>();
	layer->SetName(name);
	return layer;
}

std::unique_ptr<K_Style> NewStyle(const char* name, const char* uuid)
{
	auto style = std::make_unique<K_Style>();
	style->fName.Set(name);
	style->fUUID.Set(uuid);
	return style;
}

// A vector layer with shapes whose first and second references are the given texts.
MeshLayer* AddShapes(
    KovoDoc& document, std::initializer_list<std::pair<const char*, const char*>> refs)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	for (const auto& [first, second] : refs) {
		K_Shape* shape = layer->Mesh()->AddShape(std::make_unique<K_Shape>());
		shape->fInheritedStyleName.Set(first);
		shape->fInheritedStyleName2.Set(second);
	}
	document.AddLayer(std::move(owned));
	return layer;
}

class StyleMessageLog : public VD_Handler {
public:
	explicit StyleMessageLog(int32_t code) { VD_NotificationCenter::Get()->AddObserver(this, code); }
	~StyleMessageLog() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		fCount++;
		fLast.Assign(*message);
	}
	int fCount = 0;
	VD_Message fLast;
};

// g (group: g1, g2), x, y
class KovoDocCompTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		auto group = std::make_unique<GroupLayer>();
		group->SetName("g");
		fG = group.get();
		auto one = StyleNamed("g1");
		fG1 = one.get();
		fG->AddLayer(std::move(one), false);
		auto two = StyleNamed("g2");
		fG2 = two.get();
		fG->AddLayer(std::move(two), false);
		fDoc.AddLayer(std::move(group));
		auto x = StyleNamed("x");
		fX = x.get();
		fDoc.AddLayer(std::move(x));
		auto y = StyleNamed("y");
		fY = y.get();
		fDoc.AddLayer(std::move(y));
	}

	std::vector<KovoLayer*> All() const { return {fG, fG1, fG2, fX, fY}; }

	std::string Visible() const
	{
		std::string result;
		for (const KovoLayer* layer : All())
			result += layer->IsVisible() ? '1' : '0';
		return result;
	}

	std::string OnTimeline() const
	{
		std::string result;
		for (const KovoLayer* layer : All())
			result += layer->IsShownOnTimeline() ? '1' : '0';
		return result;
	}

	void SetAll(bool visible, bool timeline)
	{
		for (KovoLayer* layer : All()) {
			layer->SetVisible(visible);
			layer->SetShownOnTimeline(timeline);
		}
	}

	KovoDoc fDoc;
	GroupLayer* fG = nullptr;
	KovoLayer* fG1 = nullptr;
	KovoLayer* fG2 = nullptr;
	KovoLayer* fX = nullptr;
	KovoLayer* fY = nullptr;
};

} // namespace

TEST(KovoDocStyleTest, LookupPrefersTheUUID)
{
	RecordMainThread();
	StyleMessageLog log(-100991);
	KovoDoc document;
	document.AddStyle(NewStyle("Skin", "uuid-1"));
	document.AddStyle(NewStyle("uuid-1", "uuid-2"));
	EXPECT_EQ(log.fCount, 2);
	ASSERT_EQ(document.CountStyles(), 2);

	// A text that is one style's name and another's uuid finds the uuid.
	EXPECT_EQ(document.Style("uuid-1"), document.StyleByID(0));
	EXPECT_EQ(document.Style("Skin"), document.StyleByID(0));
	EXPECT_EQ(document.Style("uuid-2"), document.StyleByID(1));
	EXPECT_EQ(document.Style("none"), nullptr);
	EXPECT_EQ(document.StyleByID(2), nullptr);
	EXPECT_EQ(document.StyleIndex(document.StyleByID(1)), 1);
	K_Style stranger;
	EXPECT_FALSE(document.HasStyle(&stranger));
}

TEST(KovoDocStyleTest, StylesFollowTheFrame)
{
	KovoDoc document;
	document.AddStyle(NewStyle("Skin", "u"));
	document.Refresh(14, false, false);
	EXPECT_EQ(document.StyleByID(0)->fFillCol.GetCurFrame(), 14);
}

TEST_F(KovoDocCompTest, CompositionsStaySortedByName)
{
	RecordMainThread();
	StyleMessageLog log(-100958);
	EXPECT_EQ(fDoc.AddLayerCompWithName(""), nullptr);
	EXPECT_EQ(fDoc.AddLayerCompWithName(nullptr), nullptr);
	EXPECT_EQ(fDoc.CountLayerComps(), 0);
	EXPECT_EQ(log.fCount, 0);

	fDoc.ClearDirty();
	LayerComp* night = fDoc.AddLayerCompWithName("night");
	LayerComp* day = fDoc.AddLayerCompWithName("day");
	fDoc.AddLayerCompWithName("Zoom");
	EXPECT_TRUE(fDoc.IsDirty());
	EXPECT_EQ(log.fCount, 3);
	VD_String text;
	log.fLast.FindString("LayerComp", text);
	EXPECT_FALSE(text.IsEmpty());

	// Byte order: capitals first.
	ASSERT_EQ(fDoc.CountLayerComps(), 3);
	EXPECT_STREQ(fDoc.GetLayerComp(0)->Name(), "Zoom");
	EXPECT_EQ(fDoc.GetLayerComp(1), day);
	EXPECT_EQ(fDoc.GetLayerComp(2), night);
	EXPECT_EQ(fDoc.LayerCompIndex(night), 2);
	EXPECT_EQ(fDoc.LayerCompByUUID(day->UUID()), day);
	EXPECT_EQ(fDoc.LayerCompByUUID("nothing"), nullptr);
	EXPECT_STRNE(day->UUID(), night->UUID());

	fDoc.DeleteLayerComp(7);
	EXPECT_EQ(fDoc.CountLayerComps(), 3);
	fDoc.DeleteLayerComp(0);
	EXPECT_EQ(fDoc.CountLayerComps(), 2);
	EXPECT_EQ(fDoc.GetLayerComp(0), day);
}

TEST_F(KovoDocCompTest, CleaningDropsOnlyDeletedLayers)
{
	LayerComp* comp = fDoc.AddLayerCompWithName("c");
	comp->AddLayerID(fX->UUID());
	comp->AddLayerID(fG1->UUID());
	comp->AddLayerID(fY->UUID());
	LayerComp* other = fDoc.AddLayerCompWithName("d");
	other->AddLayerID(fX->UUID());
	other->AddLayerID(fG2->UUID());

	const std::string x = fX->UUID();
	std::unique_ptr<KovoLayer> removed = fDoc.RemoveLayer(fX);
	removed.reset();
	fDoc.ClearDirty();
	fDoc.CleanLayerComps();
	EXPECT_FALSE(fDoc.IsDirty());
	ASSERT_EQ(comp->CountLayers(), 2);
	EXPECT_TRUE(comp->ContainsLayer(fG1));
	EXPECT_TRUE(comp->ContainsLayer(fY));
	EXPECT_FALSE(other->ContainsLayerID(x.c_str()));
	EXPECT_TRUE(other->ContainsLayer(fG2));
}

TEST_F(KovoDocCompTest, ApplyInEveryMode)
{
	LayerComp* comp = fDoc.AddLayerCompWithName("c");
	comp->AddLayerID(fG->UUID());
	comp->AddLayerID(fG1->UUID());
	comp->AddLayerID(fX->UUID());

	struct Case {
		int32_t mode;
		bool startVisible;
		bool startTimeline;
		const char* visible;
		const char* timeline;
	};
	// Order of the flags: g, g1, g2, x, y.
	const Case cases[] = {
	    {0, false, false, "11010", "00000"},
	    {1, true, false, "10101", "00000"},
	    {2, true, false, "11010", "00000"},
	    {2, false, false, "11010", "00000"},
	    {3, false, false, "00000", "11010"},
	    {4, true, true, "11111", "00101"},
	    {5, true, true, "11111", "11010"},
	    {5, false, false, "00000", "11010"},
	    {6, true, false, "11111", "00000"},
	};
	for (const Case& c : cases) {
		SetAll(c.startVisible, c.startTimeline);
		fDoc.ApplyLayerComp(comp, c.mode);
		EXPECT_EQ(Visible(), c.visible) << c.mode;
		EXPECT_EQ(OnTimeline(), c.timeline) << c.mode;
	}
}

TEST_F(KovoDocCompTest, ExactModeWithOnlyAChildShowsThatChild)
{
	LayerComp* comp = fDoc.AddLayerCompWithName("c");
	comp->AddLayerID(fG1->UUID());
	SetAll(true, false);
	fDoc.ApplyLayerComp(comp, 2);
	EXPECT_EQ(Visible(), "01000");

	// One layer and its subtree only.
	SetAll(true, false);
	fDoc.ApplyLayerComp(comp, 2, fG);
	EXPECT_EQ(Visible(), "01011");
	fDoc.ApplyLayerComp(nullptr, 2);
	EXPECT_EQ(Visible(), "01011");
}

TEST(KovoDocTagsTest, CommentsAndTagsAreTidied)
{
	KovoDoc document;
	document.SetUserComments("  one, two,three  ");
	EXPECT_STREQ(document.UserComments(), "one two three");
	document.SetUserTags("  red, blue,green ");
	EXPECT_STREQ(document.UserTags(), "red, blue,green");
	document.SetUserTags(nullptr);
	EXPECT_STREQ(document.UserTags(), "");
}

TEST(KovoDocTagsTest, TagsAreCollectedFromTheWholeTreeAndSorted)
{
	KovoDoc document;
	document.SetUserTags("zeta,alpha");
	auto group = std::make_unique<GroupLayer>();
	group->SetUserTags("grp");
	auto inner = StyleNamed("inner");
	inner->SetUserTags("beta,alpha");
	group->AddLayer(std::move(inner), false);
	document.AddLayer(std::move(group));
	auto top = StyleNamed("top");
	top->SetUserTags("gamma");
	KovoLayer* topLayer = top.get();
	document.AddLayer(std::move(top));

	VD_StringList list;
	list.Append("stale");
	document.CollectUserTags(list);
	ASSERT_EQ(list.Count(), 6);
	// Duplicates stay.
	EXPECT_STREQ(list.StringAt(0), "alpha");
	EXPECT_STREQ(list.StringAt(1), "alpha");
	EXPECT_STREQ(list.StringAt(5), "zeta");
	EXPECT_TRUE(list.Contains("grp"));
	EXPECT_FALSE(list.Contains("stale"));

	document.ClearDirty();
	document.StripUserTags();
	EXPECT_TRUE(document.IsDirty());
	EXPECT_STREQ(document.UserTags(), "");
	EXPECT_STREQ(topLayer->UserTags(), "");
	document.CollectUserTags(list);
	EXPECT_EQ(list.Count(), 0);

	topLayer->SetUserComments("note");
	document.SetUserComments("doc note");
	document.StripUserComments();
	EXPECT_STREQ(topLayer->UserComments(), "");
	EXPECT_STREQ(document.UserComments(), "");
}

TEST(KovoDocStyleTest, RelinkBindsReferencesAndTurnsNamesIntoUUIDs)
{
	KovoDoc document;
	document.AddStyle(NewStyle("Skin", "u-skin"));
	document.AddStyle(NewStyle("Line", "u-line"));
	MeshLayer* layer = AddShapes(document, {{"Skin", "u-line"}, {"Gone", ""}});
	K_Shape* first = layer->Mesh()->Shape(0);
	K_Shape* second = layer->Mesh()->Shape(1);
	second->fInheritedStyle2 = document.StyleByID(0);

	document.RelinkStyles(nullptr, false, false);
	EXPECT_EQ(first->fInheritedStyle, document.StyleByID(0));
	EXPECT_STREQ(first->fInheritedStyleName.Buffer(), "u-skin");
	EXPECT_EQ(first->fInheritedStyle2, document.StyleByID(1));
	// A reference to a missing style keeps its text and has no pointer.
	EXPECT_EQ(second->fInheritedStyle, nullptr);
	EXPECT_STREQ(second->fInheritedStyleName.Buffer(), "Gone");
	EXPECT_EQ(second->fInheritedStyle2, nullptr);

	EXPECT_TRUE(document.IsStyleUsed(document.StyleByID(0)));
	EXPECT_TRUE(document.IsStyleUsed(nullptr));
	K_Style unused;
	EXPECT_FALSE(document.IsStyleUsed(&unused));
}

TEST(KovoDocStyleTest, ForgottenBrushesAreFoundAgainInTheNewList)
{
	const std::string tip = ::testing::TempDir() + "kovodoc_styles_tip.png";
	std::ofstream(tip) << "not an image: the brush draws a blank tip";
	const auto loadTip = [&tip] {
		auto brush = std::make_unique<Brush>();
		EXPECT_TRUE(brush->Load(tip.c_str()));
		return AddLoadedBrush(std::move(brush));
	};
	ClearLoadedBrushes();
	const std::shared_ptr<Brush> old = loadTip();

	KovoDoc document;
	document.AddStyle(NewStyle("Inked", "u-inked"));
	K_Style& docStyle = *document.StyleByID(0);
	auto group = std::make_unique<GroupLayer>();
	auto owned = std::make_unique<MeshLayer>();
	K_Shape* shape = owned->Mesh()->AddShape(std::make_unique<K_Shape>());
	(void)group->AddLayer(std::move(owned), false);
	document.AddLayer(std::move(group));
	const std::string name = std::filesystem::path(tip).filename().string();
	for (K_Style* style : {&docStyle, &shape->fMyStyle}) {
		style->fBrushName.Set(name.c_str());
		style->LoadBrush(false);
		EXPECT_EQ(style->CachedBrush(), old.get());
	}

	ClearLoadedBrushes();
	const std::shared_ptr<Brush> fresh = loadTip();
	document.ForgetBrushes();
	for (K_Style* style : {&docStyle, &shape->fMyStyle}) {
		EXPECT_EQ(style->CachedBrush(), nullptr);
		style->LoadBrush(false);
		EXPECT_EQ(style->CachedBrush(), fresh.get());
	}
	ClearLoadedBrushes();
	std::filesystem::remove(tip);
}

TEST(KovoDocStyleTest, RelinkWithNotificationFindsTheEditedStyle)
{
	RecordMainThread();
	StyleMessageLog log(-100982);
	KovoDoc document;
	document.AddStyle(NewStyle("Skin", "u-skin"));
	K_Shape panelShape;
	panelShape.fInheritedStyleName.Set("Skin");
	KovoModelState::Instance().styleWndShapes[0] = &panelShape;

	document.SetEditedStyleName("Skin");
	document.RelinkStyles(nullptr, false, false);
	EXPECT_EQ(log.fCount, 0);
	document.RelinkStyles(nullptr, false, true);
	EXPECT_EQ(log.fCount, 1);
	EXPECT_EQ(KovoModelState::Instance().styleWndStyle, document.StyleByID(0));
	EXPECT_EQ(panelShape.fInheritedStyle, document.StyleByID(0));

	document.SetEditedStyleName("Nothing");
	document.RelinkStyles(nullptr, false, true);
	EXPECT_EQ(log.fCount, 1);
	EXPECT_EQ(KovoModelState::Instance().styleWndStyle, nullptr);
	KovoModelState::Instance().styleWndShapes[0] = nullptr;
}

TEST(KovoDocStyleTest, RemoveClearsReferencesAndHandsTheStyleBack)
{
	RecordMainThread();
	StyleMessageLog log(-100991);
	KovoDoc document;
	document.AddStyle(NewStyle("Skin", "u-skin"));
	document.AddStyle(NewStyle("Line", "u-line"));
	MeshLayer* layer = AddShapes(document, {{"u-skin", "u-line"}});
	auto text = std::make_unique<TextLayer>();
	text->TextSettings().InheritedStyle1.Set("u-skin");
	text->TextSettings().InheritedStyle2.Set("u-line");
	TextLayer* textLayer = text.get();
	document.AddLayer(std::move(text));
	document.RelinkStyles(nullptr, false, false);
	K_Style* skin = document.StyleByID(0);
	EXPECT_TRUE(document.IsStyleUsed(skin, textLayer));
	log.fCount = 0;

	std::unique_ptr<K_Style> removed = document.RemoveStyle(skin);
	EXPECT_EQ(removed.get(), skin);
	EXPECT_EQ(document.CountStyles(), 1);
	K_Shape* shape = layer->Mesh()->Shape(0);
	EXPECT_EQ(shape->fInheritedStyle, nullptr);
	EXPECT_STREQ(shape->fInheritedStyleName.Buffer(), "");
	EXPECT_EQ(shape->fInheritedStyle2, document.StyleByID(0));
	EXPECT_STREQ(textLayer->TextSettings().InheritedStyle1.Buffer(), "");
	EXPECT_STREQ(textLayer->TextSettings().InheritedStyle2.Buffer(), "u-line");
	// One message per top-level layer and one for the whole removal.
	EXPECT_EQ(log.fCount, 3);

	// A style that is not in the document still loses its references.
	K_Style* line = document.StyleByID(0);
	auto outsider = NewStyle("Out", "u-out");
	shape->fInheritedStyle = outsider.get();
	EXPECT_EQ(document.RemoveStyle(outsider.get()), nullptr);
	EXPECT_EQ(shape->fInheritedStyle, nullptr);
	EXPECT_EQ(document.CountStyles(), 1);
	EXPECT_EQ(document.StyleByID(0), line);
}

TEST(KovoDocStyleTest, RenameUpdatesNameReferences)
{
	RecordMainThread();
	StyleMessageLog log(-100991);
	KovoDoc document;
	MeshLayer* layer = AddShapes(document, {{"Old", "Other"}, {"Other", "Old"}});
	auto text = std::make_unique<TextLayer>();
	text->TextSettings().InheritedStyle1.Set("Old");
	TextLayer* textLayer = text.get();
	document.AddLayer(std::move(text));
	log.fCount = 0;

	document.RenameStyle("Old", "New");
	EXPECT_STREQ(layer->Mesh()->Shape(0)->fInheritedStyleName.Buffer(), "New");
	EXPECT_STREQ(layer->Mesh()->Shape(0)->fInheritedStyleName2.Buffer(), "Other");
	EXPECT_STREQ(layer->Mesh()->Shape(1)->fInheritedStyleName2.Buffer(), "New");
	EXPECT_STREQ(textLayer->TextSettings().InheritedStyle1.Buffer(), "New");
	EXPECT_EQ(log.fCount, 3);
	VD_String name;
	log.fLast.FindString("OldName", name);
	EXPECT_STREQ(name.Buffer(), "Old");
	log.fLast.FindString("NewName", name);
	EXPECT_STREQ(name.Buffer(), "New");
}

TEST(KovoDocStyleTest, CopiedDocumentsRelinkToTheirOwnStyles)
{
	KovoDoc source;
	source.AddStyle(NewStyle("Skin", "u-skin"));
	AddShapes(source, {{"Skin", ""}});
	KovoDoc copy(&source, true);
	const auto* layer = static_cast<const MeshLayer*>(copy.Layer(0));
	EXPECT_EQ(layer->Mesh()->Shape(0)->fInheritedStyle, copy.StyleByID(0));
	EXPECT_NE(copy.StyleByID(0), source.StyleByID(0));
}

TEST(KovoDocStyleTest, OldWidthsBecomeFractionsOfTheShapeLineWidth)
{
	KovoDoc document;
	auto owned = std::make_unique<MeshLayer>();
	K_Mesh& mesh = *owned->Mesh();
	const float widths[] = {0.04f, 0.04f, 0.25f, -1.0f, 0.01f};
	for (float width : widths) {
		auto point = std::make_unique<K_Point>(0);
		point->fWidth.SetValue(0, width);
		mesh.AddPointObject(std::move(point));
	}
	for (auto ids : {std::vector<int32_t> {0, 1}, std::vector<int32_t> {1, 2}}) {
		auto curve = std::make_unique<K_Curve>(0);
		for (int32_t id : ids)
			curve->AppendPoint(id, 0, 0.0f);
		mesh.AddCurve(std::move(curve));
	}
	mesh.RelinkPointsToCurves();
	// Two outlined shapes share point 1; the first one's width wins.
	K_Shape* thin = mesh.AddShape(std::make_unique<K_Shape>(0));
	thin->AddEdge(0, 0, 0);
	thin->fHasOutline = true;
	thin->fMyStyle.fLineWidth = 0.02f;
	K_Shape* wide = mesh.AddShape(std::make_unique<K_Shape>(0));
	wide->AddEdge(1, 0, 0);
	wide->fHasOutline = true;
	wide->fMyStyle.fDefineLineWidth = false;
	wide->fInheritedStyleName.Set("Wide");
	auto style = NewStyle("Wide", "u-wide");
	style->fDefineLineWidth = true;
	style->fLineWidth = 0.25f;
	document.AddStyle(std::move(style));
	document.AddLayer(std::move(owned));

	KovoModelState& state = KovoModelState::Instance();
	const float savedWidth = state.kovoLineWidth;
	state.kovoLineWidth = 0.005f;
	document.RelinkStyles(nullptr, true, false);
	state.kovoLineWidth = savedWidth;

	const float expected[] = {2.0f, 2.0f, 1.0f, 1.0f, 2.0f};
	for (int32_t i = 0; i < 5; i++)
		EXPECT_NEAR(mesh.Point(i)->fWidth.GetValue(0), expected[i], 1e-5f) << i;
	EXPECT_EQ(wide->fInheritedStyle, document.StyleByID(0));
}

TEST_F(KovoDocCompTest, CompositionsAdoptChildrenAsTheirFlagsSay)
{
	LayerComp* groups = fDoc.AddLayerCompWithName("groups");
	groups->AddLayer(fG);
	LayerComp* plain = fDoc.AddLayerCompWithName("plain");
	plain->AddLayer(fG);
	LayerComp* switches = fDoc.AddLayerCompWithName("switches");
	switches->AddLayer(fG);
	switches->SetAutoAddsSwitchLayerChildren(true);

	EXPECT_FALSE(fDoc.LayerCompsAdoptLayer(fX));
	groups->SetAutoAddsGroupLayerChildren(true);
	EXPECT_TRUE(fDoc.LayerCompsAdoptLayer(fG));
	EXPECT_TRUE(groups->ContainsLayer(fG1));
	EXPECT_TRUE(groups->ContainsLayer(fG2));
	EXPECT_FALSE(groups->ContainsLayer(fX));
	// No flag, or only the switch flag on a plain group: nothing is taken in.
	EXPECT_EQ(plain->CountLayers(), 1);
	EXPECT_EQ(switches->CountLayers(), 1);
	EXPECT_FALSE(fDoc.LayerCompsAdoptLayer(nullptr));
}

TEST(LayerCompTest, IdsStaySortedAndUnique)
{
	LayerComp comp;
	for (const char* uuid : {"c", "a", "b", "a"})
		comp.AddLayerID(uuid);
	ASSERT_EQ(comp.CountLayers(), 3);
	EXPECT_STREQ(comp.LayerID(0), "a");
	EXPECT_STREQ(comp.LayerID(2), "c");
	EXPECT_EQ(comp.LayerID(3), nullptr);
	comp.RemoveLayerID("b");
	comp.RemoveLayerID("zz");
	EXPECT_FALSE(comp.ContainsLayerID("b"));
	EXPECT_EQ(comp.CountLayers(), 2);

	LayerComp copy(comp);
	EXPECT_STREQ(copy.UUID(), comp.UUID());
	EXPECT_TRUE(copy.ContainsLayerID("c"));
	EXPECT_STRNE(LayerComp().UUID(), comp.UUID());
}

TEST(LayerCompTest, SwitchFlagReachesContainedSwitchesInsideGroups)
{
	KovoDoc document;
	auto group = std::make_unique<GroupLayer>();
	auto owned = std::make_unique<SwitchLayer>();
	SwitchLayer* switcher = owned.get();
	auto child = StyleNamed("mouth");
	KovoLayer* mouth = child.get();
	switcher->AddLayer(std::move(child), false);
	group->AddLayer(std::move(owned), false);
	document.AddLayer(std::move(group));

	LayerComp comp;
	comp.AddLayer(switcher);
	comp.SetAutoAddsSwitchLayerChildren(true);
	EXPECT_FALSE(comp.AutoAddChildLayers(nullptr, nullptr));
	EXPECT_TRUE(comp.AutoAddChildLayers(&document, nullptr));
	EXPECT_TRUE(comp.ContainsLayer(mouth));
	EXPECT_FALSE(comp.AutoAddChildLayers(&document, nullptr));
}
