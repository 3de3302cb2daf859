#include "vd_widgets/tabs/vd_tabview.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/widgets/vd_widgetmetrics.h"

namespace {

constexpr int32_t kSwitch = 600;

// A content view that counts its deletions.
class Page : public VD_View {
public:
	Page(int32_t width, int32_t height, int32_t* deleted = nullptr)
	    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
	    , fDeleted(deleted)
	{
		SetSize(width, height);
	}
	~Page() override
	{
		if (fDeleted != nullptr)
			(*fDeleted)++;
	}

private:
	int32_t* fDeleted;
};

using TabViewTest = WidgetFixture;

TEST_F(TabViewTest, TextTabsAreTheirLabelPlus16AndImageTabsShareTheLargestWidth)
{
	VD_TabView text(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch);
	VD_Font* font = ButtonFont();
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(text.TabHeight(), font->Ascent() + font->Ascent() / 2 + 2);
	EXPECT_EQ(text.AddTab("General", new Page(10, 10)), font->StringWidth("General") + 16);
	EXPECT_EQ(text.AddTab("A much longer label", new Page(10, 10)),
	    font->StringWidth("A much longer label") + 16);
	EXPECT_EQ(text.TabWidthAt(0), font->StringWidth("General") + 16);
	EXPECT_EQ(text.TabLeft(1), 8 + text.TabWidthAt(0) - 2);

	VD_TabView images(VD_View::FOLLOW_LEFT, VD_TabView::kImageTabs, kSwitch);
	VD_Font* second = images.Font();
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(images.TabHeight(), second->Ascent() + 20 + 32);
	VD_BaseImage icon;
	ASSERT_EQ(icon.Allocate(32, 32, 32), 0);
	EXPECT_EQ(images.AddTab("A", new Page(10, 10), icon.Buffer()), 42);
	const int32_t wide = second->StringWidth("Preferences and settings") + 10;
	ASSERT_GT(wide, 42);
	EXPECT_EQ(images.AddTab("Preferences and settings", new Page(10, 10), icon.Buffer()), wide);
	EXPECT_EQ(images.TabWidthAt(0), wide);
	EXPECT_EQ(images.TabWidthAt(1), wide);

	VD_TabView low(VD_View::FOLLOW_LEFT, VD_TabView::kLowTextTabs, kSwitch);
	EXPECT_EQ(low.TabHeight(), low.Font()->Height() + 1);
}

// A docked panel renamed: its tab's label and width follow; image tabs shrink back together.
TEST_F(TabViewTest, ARenamedViewsTabTakesTheNewLabelAndWidth)
{
	VD_TabView text(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch);
	VD_Font* font = text.Font();
	ASSERT_NE(font, nullptr);
	auto* tools = new Page(10, 10);
	text.AddTab("Layers", new Page(10, 10));
	text.AddTab("Tools", tools);
	text.SetLabelOfView(tools, "Beginner's Mode Tools");
	EXPECT_STREQ(text.LabelAt(1), "Beginner's Mode Tools");
	EXPECT_EQ(text.TabWidthAt(1), font->StringWidth("Beginner's Mode Tools") + 16);
	EXPECT_STREQ(text.LabelAt(0), "Layers");
	// A view without a tab changes nothing.
	Page stranger(10, 10);
	text.SetLabelOfView(&stranger, "Other");
	text.SetLabelOfView(nullptr, "Other");
	EXPECT_STREQ(text.LabelAt(0), "Layers");
	EXPECT_STREQ(text.LabelAt(1), "Beginner's Mode Tools");

	VD_TabView images(VD_View::FOLLOW_LEFT, VD_TabView::kImageTabs, kSwitch);
	VD_BaseImage icon;
	ASSERT_EQ(icon.Allocate(32, 32, 32), 0);
	auto* wide = new Page(10, 10);
	images.AddTab("A", new Page(10, 10), icon.Buffer());
	images.AddTab("Preferences and settings", wide, icon.Buffer());
	images.SetLabelOfView(wide, "B");
	EXPECT_EQ(images.TabWidthAt(0), 42);
	EXPECT_EQ(images.TabWidthAt(1), 42);
}

TEST_F(TabViewTest, ClickingAnotherTabSwitchesAndSendsOnce)
{
	auto* tabs = Add(new VD_TabView(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch), 10, 10);
	auto* first = new Page(100, 60);
	auto* second = new Page(100, 60);
	tabs->AddTab("One", first);
	tabs->AddTab("Two", second);
	tabs->Layout();
	DrawAll();
	EXPECT_EQ(first->Parent(), tabs);
	EXPECT_EQ(second->Parent(), nullptr);

	const int32_t y = 10 + tabs->TabHeight() / 2;
	Click({10 + tabs->TabLeft(0) + 5, y});
	EXPECT_TRUE(fRoot->codes.empty()) << "the current tab";
	Click({10 + tabs->TabLeft(1) + 5, y});
	EXPECT_EQ(tabs->CurrentTab(), 1);
	EXPECT_EQ(fRoot->Count(kSwitch), 1);
	EXPECT_EQ(first->Parent(), nullptr);
	EXPECT_EQ(second->Parent(), tabs);
	// Below the strip nothing is a tab.
	Click({10 + tabs->TabLeft(0) + 5, 10 + tabs->TabHeight() + 5});
	EXPECT_EQ(tabs->CurrentTab(), 1);
	// The overlapping edges belong to neither tab.
	Click({10 + tabs->TabLeft(0) + 1, y});
	EXPECT_EQ(tabs->CurrentTab(), 1);
	SavePng("tabview");
}

TEST_F(TabViewTest, NoMessageNumberSendsNothing)
{
	auto* tabs = Add(new VD_TabView(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, 0), 10, 10);
	tabs->AddTab("One", new Page(100, 60));
	tabs->AddTab("Two", new Page(100, 60));
	tabs->Layout();
	Click({10 + tabs->TabLeft(1) + 5, 12});
	EXPECT_EQ(tabs->CurrentTab(), 1);
	EXPECT_TRUE(fRoot->codes.empty());
}

TEST_F(TabViewTest, RemovingTabsKeepsAValidCurrentTab)
{
	struct Case {
		const char* name;
		int32_t tabs;
		int32_t current;
		int32_t removed;
		int32_t currentAfter;
	};
	const Case cases[] = {
	    {"current last", 3, 2, 2, 1},
	    {"current middle", 3, 1, 1, 1},
	    {"current first", 3, 0, 0, 0},
	    {"before the current", 3, 2, 0, 1},
	    {"after the current", 3, 0, 2, 0},
	    {"only", 1, 0, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		auto* tabs
		    = Add(new VD_TabView(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch), 10, 10);
		std::vector<Page*> pages;
		for (int32_t i = 0; i < c.tabs; i++) {
			pages.push_back(new Page(50, 50));
			tabs->AddTab(("Tab " + std::to_string(i)).c_str(), pages.back());
		}
		tabs->Layout();
		tabs->SelectTab(c.current);
		Page* removed = pages[size_t(c.removed)];
		tabs->RemoveTabWithView(removed);
		EXPECT_EQ(removed->Parent(), nullptr);
		EXPECT_EQ(tabs->TabCount(), c.tabs - 1);
		EXPECT_EQ(tabs->CurrentTab(), c.currentAfter);
		if (c.tabs > 1) {
			EXPECT_EQ(tabs->ViewAt(c.currentAfter)->Parent(), tabs);
			EXPECT_STRNE(tabs->LabelAt(c.currentAfter), "");
		}
		EXPECT_EQ(tabs->ViewAt(c.tabs - 1), nullptr);
		delete removed;
		fRoot->RemoveChild(tabs);
		delete tabs;
	}
}

TEST_F(TabViewTest, ContentIsCentredWhenNarrowerAndInsetOtherwise)
{
	for (bool flush : {false, true}) {
		SCOPED_TRACE(flush ? "flush" : "inset");
		auto* tabs
		    = Add(new VD_TabView(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch), 10, 10);
		tabs->SetFlush(flush);
		auto* wide = new Page(200, 80);
		auto* narrow = new Page(60, 30);
		tabs->AddTab("Wide", wide);
		tabs->AddTab("Narrow", narrow);
		tabs->Layout();
		const int32_t e = flush ? 0 : 8;
		const int32_t top = e + tabs->TabHeight() + (flush ? 2 : 0);
		EXPECT_EQ(tabs->Width(), 2 * e + 200);
		EXPECT_EQ(tabs->Height(), 80 + tabs->TabHeight() + (flush ? 3 : 16));
		EXPECT_EQ(wide->Origin().x, e);
		EXPECT_EQ(wide->Origin().y, top);
		tabs->SelectTab(1);
		EXPECT_EQ(narrow->Origin().x, e + (200 - 60) / 2);
		EXPECT_EQ(narrow->Origin().y, top);
		fRoot->RemoveChild(tabs);
		delete tabs;
	}
}

TEST_F(TabViewTest, PreferredWidthCoversTheStripOfOverlappingTabs)
{
	VD_TabView tabs(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch);
	EXPECT_EQ(tabs.PreferredSize().x, 16 + 1);
	const int32_t a = tabs.AddTab("Alpha", new Page(5, 5));
	const int32_t b = tabs.AddTab("Beta", new Page(5, 5));
	EXPECT_EQ(tabs.PreferredSize().x, 16 + a + b - 2);
	EXPECT_EQ(tabs.PreferredSize().y, 5 + tabs.TabHeight() + 16);
}

TEST_F(TabViewTest, KeptViewsAreParkedInsteadOfDetached)
{
	auto* tabs = Add(new VD_TabView(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch), 10, 10);
	tabs->SetKeepViewsAttached(true);
	auto* one = new Page(80, 40);
	auto* two = new Page(80, 40);
	auto* front = new Page(80, 40);
	tabs->AddTab("One", one);
	tabs->AddTab("Two", two);
	tabs->Layout();
	tabs->SelectTab(1);
	EXPECT_EQ(two->Parent(), tabs);
	EXPECT_EQ(one->Parent(), tabs);
	EXPECT_EQ(one->Origin().x, 10000);
	EXPECT_EQ(one->Origin().y, 10000);
	EXPECT_NE(two->Origin().x, 10000);

	tabs->InsertTabAtFront("Front", front);
	EXPECT_EQ(tabs->TabCount(), 3);
	EXPECT_STREQ(tabs->LabelAt(0), "Front");
	EXPECT_EQ(tabs->ViewAt(0), front);
	EXPECT_EQ(front->Parent(), tabs);
	EXPECT_EQ(tabs->CurrentTab(), 2) << "the shown tab stays current";
	tabs->SelectTab(0);
	EXPECT_EQ(tabs->CountChildren(), 3);
	EXPECT_EQ(two->Origin().x, 10000);
	EXPECT_NE(front->Origin().x, 10000);
}

TEST_F(TabViewTest, SelectionByLabelIndexAndLimits)
{
	auto* tabs = Add(new VD_TabView(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch), 10, 10);
	tabs->SelectTabWithLabel("none");
	EXPECT_EQ(tabs->CurrentTab(), 0);
	tabs->AddTab("One", new Page(10, 10));
	tabs->AddTab("Two", new Page(10, 10));
	tabs->AddTab("Three", new Page(10, 10));
	tabs->SelectTabWithLabel("Three");
	EXPECT_EQ(tabs->CurrentTab(), 2);
	tabs->SelectTabWithLabel("Missing");
	EXPECT_EQ(tabs->CurrentTab(), 0);
	tabs->SelectTab(99);
	EXPECT_EQ(tabs->CurrentTab(), 2);
	tabs->SelectTab(-4);
	EXPECT_EQ(tabs->CurrentTab(), 0);
	EXPECT_EQ(tabs->ViewAt(3), nullptr);
	EXPECT_EQ(tabs->LabelAt(-1), nullptr);
	EXPECT_TRUE(fRoot->codes.empty()) << "selection by program sends nothing";

	// A tab added at an index moves the later ones up.
	auto* middle = new Page(10, 10);
	tabs->AddTabAt("Middle", middle, nullptr, 1);
	EXPECT_STREQ(tabs->LabelAt(1), "Middle");
	EXPECT_STREQ(tabs->LabelAt(2), "Two");
	EXPECT_STREQ(tabs->LabelAt(3), "Three");
	EXPECT_EQ(tabs->ViewAt(1), middle);
}

TEST_F(TabViewTest, TheTabLimitIsRefusedAndViewsAreDeletedWithTheTabView)
{
	int32_t deleted = 0;
	{
		VD_TabView tabs(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch);
		for (int32_t i = 0; i < VD_TabView::kMaxTabs; i++)
			EXPECT_GT(tabs.AddTab("Tab", new Page(10, 10, &deleted)), 0);
		Page extra(10, 10);
		EXPECT_EQ(tabs.AddTab("Thirteenth", &extra), 0);
		EXPECT_EQ(tabs.TabCount(), VD_TabView::kMaxTabs);
		tabs.Layout();
		EXPECT_EQ(tabs.CountChildren(), 1);
	}
	EXPECT_EQ(deleted, VD_TabView::kMaxTabs);
}

TEST_F(TabViewTest, DrawsTextImageAndHeaderStrips)
{
	auto* text = Add(new VD_TabView(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch), 5, 5);
	text->AddTab("First", new Page(120, 50));
	text->AddTab("Second", new Page(120, 50));
	text->Layout();
	auto* images
	    = Add(new VD_TabView(VD_View::FOLLOW_LEFT, VD_TabView::kImageTabs, kSwitch), 5, 120);
	VD_BaseImage icon;
	ASSERT_EQ(icon.Allocate(32, 32, 32), 0);
	icon.Fill(rgb_color {200, 40, 40, 255});
	images->AddTab("Red", new Page(100, 40), icon.Buffer());
	images->AddTab("Also red", new Page(100, 40), icon.Buffer());
	images->Layout();
	auto* header
	    = Add(new VD_TabView(VD_View::FOLLOW_LEFT, VD_TabView::kTextTabs, kSwitch), 200, 5);
	header->SetSingleTabAsHeader(true);
	header->AddTab("Header", new Page(120, 50));
	header->Layout();
	DrawAll();
	SavePng("tabviews");
	// The content area of the text tabs is TabBackground.
	const rgb_color content = PixelAt(5 + 4, 5 + text->TabHeight() + 8 + 40);
	EXPECT_TRUE(NearColor(content, VD_ThemeColors::TabBackground, 2)) << Describe(content);
	// The image of the first image tab is composited at y 8, centred in its tab.
	const int32_t x = 5 + (images->TabWidthAt(0) - 32) / 2 + 16;
	EXPECT_TRUE(NearColor(PixelAt(x, 120 + 8 + 16), rgb_color {200, 40, 40, 255}, 2));
}

} // namespace
