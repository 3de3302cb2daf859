#include "vd_widgets/scrolling/vd_scrollingview.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/scrolling/vd_scrollbar.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kVirtualKeyLeft = 0x25;
constexpr int32_t kVirtualKeyUp = 0x26;
constexpr int32_t kVirtualKeyRight = 0x27;
constexpr int32_t kVirtualKeyDown = 0x28;
constexpr int32_t kVirtualKeyHome = 0x24;

constexpr rgb_color kRed = {220, 30, 30, 255};
constexpr rgb_color kBlue = {30, 30, 220, 255};

// A document of bands 32 pixels high, red and blue by turns, so that a scroll shows.
class BandsView : public VD_View {
public:
	BandsView(int32_t width, int32_t height)
	    : VD_View(FOLLOW_LEFT | FOLLOW_TOP)
	{
		SetSize(width, height);
	}
	void Draw() override
	{
		VD_Graphics* graphics = GetGraphics();
		if (graphics == nullptr)
			return;
		for (int32_t y = 0; y < Height(); y += 32) {
			graphics->SetColor((y / 32) % 2 == 0 ? kRed : kBlue);
			graphics->FillRect(VD_Rect(0, y, Width() - 1, std::min(y + 31, Height() - 1)));
		}
		graphics->EndDraw();
		VD_View::Draw();
	}
};

std::string ScrollStr(const VD_Rect& r)
{
	return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right)
	    + "," + std::to_string(r.bottom);
}

std::string ScrollStr(VD_Point p)
{
	return std::to_string(p.x) + "," + std::to_string(p.y);
}

class ScrollingViewTest : public WidgetFixture {
protected:
	// A 200 x 150 view at (20, 20) with a document of the given size.
	VD_ScrollingView* Make(int32_t kind, int32_t docWidth, int32_t docHeight, bool autoHide = false)
	{
		auto* view = Add(new VD_ScrollingView(200, 150, VD_View::FOLLOW_LEFT, kind), 20, 20);
		fDocument = new BandsView(docWidth, docHeight);
		view->SetDocumentView(fDocument, false);
		if (autoHide)
			view->SetAutoHideScrollBars();
		else
			view->UpdateScrollBars();
		return view;
	}

	// The metrics come from the interface fonts, which the fixture makes.
	void SetUp() override
	{
		WidgetFixture::SetUp();
		m = VD_ScrollingView::Margin();
		f = GetScrollBarThickness();
		V = 200 - 2 * m;
		Vh = 150 - 2 * m;
	}

	int32_t m = 0;
	int32_t f = 0;
	// The visible extents before the bars are taken off.
	int32_t V = 0;
	int32_t Vh = 0;
	BandsView* fDocument = nullptr;
};

TEST_F(ScrollingViewTest, ChildrenAreLaidOutAroundTheMargin)
{
	auto* view = Add(new VD_ScrollingView(200, 150, VD_View::FOLLOW_LEFT, 2), 20, 20);
	EXPECT_EQ(view->Width(), 200);
	EXPECT_EQ(view->Height(), 150);
	EXPECT_EQ(ScrollStr(view->ContentFrame()), ScrollStr(VD_Rect(m, m, m + V - f - 1, m + Vh - f - 1)));
	EXPECT_EQ(ScrollStr(view->ContentBounds()), ScrollStr(VD_Rect(0, 0, V - f - 1, Vh - f - 1)));
	VD_ScrollBar* h = view->HorizontalScrollBar();
	VD_ScrollBar* v = view->VerticalScrollBar();
	ASSERT_TRUE(h != nullptr && v != nullptr);
	// One pixel into the other bar at the corner.
	EXPECT_EQ(ScrollStr(h->Frame()), ScrollStr(VD_Rect(0, 150 - f, 200 - f, 149)));
	EXPECT_EQ(ScrollStr(v->Frame()), ScrollStr(VD_Rect(200 - f, 0, 199, 150 - f)));
	EXPECT_EQ(h->Message(), VD_ScrollingView::kHorizontalScrollMessage);
	EXPECT_EQ(v->Message(), VD_ScrollingView::kVerticalScrollMessage);
	EXPECT_FALSE(h->IsEnabled()) << "no document";
	EXPECT_FALSE(v->IsEnabled());
	EXPECT_STREQ(view->ClassName(), "VD_ScrollingView");
	EXPECT_TRUE(view->IsKindOf("VD_BaseWidget"));

	struct Case {
		int32_t kind;
		bool horizontal;
		bool vertical;
	};
	for (const Case& c : {Case {0, true, false}, Case {1, false, true}, Case {7, false, false}}) {
		VD_ScrollingView one(200, 150, VD_View::FOLLOW_LEFT, c.kind);
		EXPECT_EQ(one.HorizontalScrollBar() != nullptr, c.horizontal) << c.kind;
		EXPECT_EQ(one.VerticalScrollBar() != nullptr, c.vertical) << c.kind;
		if (c.horizontal) {
			EXPECT_EQ(ScrollStr(one.HorizontalScrollBar()->Frame()), ScrollStr(VD_Rect(0, 150 - f, 200, 149)));
		}
		if (c.vertical) {
			EXPECT_EQ(ScrollStr(one.VerticalScrollBar()->Frame()), ScrollStr(VD_Rect(200 - f, 0, 199, 150)));
		}
		EXPECT_EQ(one.ContentFrame().Width(), V - (c.vertical ? f : 0));
		EXPECT_EQ(one.ContentFrame().Height(), Vh - (c.horizontal ? f : 0));
	}
}

TEST_F(ScrollingViewTest, BarsAreEnabledOnlyForExcessAndHiddenWhenAsked)
{
	struct Case {
		const char* name;
		int32_t kind;
		bool autoHide;
		int32_t extraWidth; // document width - V
		int32_t extraHeight; // document height - Vh
		bool hEnabled;
		int32_t hMaximum; // with f added where both bars count
		bool hParked;
		bool vEnabled;
		int32_t vMaximum;
		bool vParked;
	};
	const int32_t F = f;
	const Case cases[] = {
	    // The shown horizontal bar takes f of the height: the vertical one needs f more.
	    {"fits, both shown", 2, false, 0, 0, false, 0, false, true, F, false},
	    {"fits, hidden", 2, true, 0, 0, false, 0, true, false, 0, true},
	    {"wide", 2, true, 50, -F - 5, true, 50 + F, false, false, 0, true},
	    {"wide, nearly tall", 2, true, 50, -F + 10, true, 50 + F, false, true, 10, false},
	    {"tall", 2, true, -1, 30, false, 0, true, true, 30, false},
	    {"vertical only", 1, false, 500, 30, false, 0, false, true, 30, false},
	    {"vertical only fits", 1, true, 0, 0, false, 0, false, false, 0, true},
	    {"horizontal only", 0, false, 30, 500, true, 30, false, false, 0, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		auto* view = Make(c.kind, V + c.extraWidth, Vh + c.extraHeight, c.autoHide);
		if (VD_ScrollBar* h = view->HorizontalScrollBar()) {
			int32_t minimum = -1;
			int32_t maximum = -1;
			h->GetRange(minimum, maximum);
			EXPECT_EQ(h->IsEnabled(), c.hEnabled);
			EXPECT_EQ(minimum, 0);
			EXPECT_EQ(maximum, c.hMaximum);
			EXPECT_EQ(h->Origin().x == 10000, c.hParked);
			if (c.hEnabled) {
				EXPECT_EQ(h->LineStep(), 32);
				EXPECT_EQ(h->PageStep(), V - 32);
			}
		}
		if (VD_ScrollBar* v = view->VerticalScrollBar()) {
			int32_t minimum = -1;
			int32_t maximum = -1;
			v->GetRange(minimum, maximum);
			EXPECT_EQ(v->IsEnabled(), c.vEnabled);
			EXPECT_EQ(maximum, c.vMaximum);
			EXPECT_EQ(v->Origin().y == 10000, c.vParked);
			if (c.vEnabled) {
				EXPECT_EQ(v->PageStep(), Vh - 32);
			}
		}
		fRoot->RemoveChild(view);
		delete view;
	}
}

TEST_F(ScrollingViewTest, AShrunkDocumentGoesBackToTheTop)
{
	auto* view = Make(1, 50, 600);
	DrawAll();
	view->SetScrollPosition(0, 200);
	EXPECT_EQ(ScrollStr(fDocument->Origin()), ScrollStr(VD_Point(0, -200)));
	fDocument->SetSize(50, Vh + 40);
	view->UpdateScrollBars();
	EXPECT_EQ(view->VerticalScrollBar()->GetValue(), 40);
	EXPECT_EQ(fDocument->Origin().y, -40);
	fDocument->SetSize(50, 20);
	view->UpdateScrollBars();
	EXPECT_FALSE(view->VerticalScrollBar()->IsEnabled());
	EXPECT_EQ(view->VerticalScrollBar()->GetValue(), 0);
	EXPECT_EQ(fDocument->Origin().y, 0);
}

TEST_F(ScrollingViewTest, ScrollPositionMovesTheDocumentAndTheImage)
{
	auto* view = Make(2, 600, 600);
	DrawAll();
	const int32_t x = 20 + m + 5;
	const int32_t y = 20 + m + 5;
	EXPECT_TRUE(NearColor(PixelAt(x, y), kRed, 0)) << Describe(PixelAt(x, y));
	view->SetScrollPosition(10, 32);
	EXPECT_EQ(ScrollStr(view->GetScrollPosition()), ScrollStr(VD_Point(10, 32)));
	EXPECT_EQ(ScrollStr(fDocument->Origin()), ScrollStr(VD_Point(-10, -32)));
	EXPECT_TRUE(NearColor(PixelAt(x, y), kBlue, 0)) << Describe(PixelAt(x, y));
	view->SetScrollPosition(-50, 100000);
	EXPECT_EQ(view->GetScrollPosition().x, 0);
	EXPECT_EQ(view->GetScrollPosition().y, 600 - Vh + f);
	view->ScrollToTop();
	EXPECT_EQ(fDocument->Origin().y, 0);
	EXPECT_TRUE(fRoot->codes.empty()) << "scroll messages stay in the view";
	SavePng("scrollingview");
}

TEST_F(ScrollingViewTest, DirectDrawingAndRedrawShowTheDocumentAndTheBars)
{
	auto* view = Add(new VD_ScrollingView(200, 150, VD_View::FOLLOW_LEFT, 2), 20, 20);
	fDocument = new BandsView(600, 600);
	view->SetDocumentView(fDocument, true);
	view->UpdateScrollBars();
	DrawAll();
	const int32_t x = 20 + m + 5;
	const int32_t y = 20 + m + 5;
	EXPECT_TRUE(NearColor(PixelAt(x, y), kRed, 0));
	const VD_Rect bar = view->VerticalScrollBar()->Frame();
	const rgb_color arrow = PixelAt(20 + bar.left + f / 2, 20 + bar.top + 2);
	view->SetScrollPosition(0, 40);
	EXPECT_TRUE(NearColor(PixelAt(x, y), kBlue, 0));

	// A redraw of the face alone brings back content and bars.
	auto* plain = Make(2, 600, 600);
	plain->MoveTo(150, 120);
	DrawAll();
	plain->Redraw(true);
	EXPECT_TRUE(NearColor(PixelAt(150 + m + 5, 120 + m + 5), kRed, 0));
	const VD_Rect plainBar = plain->VerticalScrollBar()->Frame();
	EXPECT_TRUE(NearColor(PixelAt(150 + plainBar.left + f / 2, 120 + plainBar.top + 2), arrow, 2));
}

TEST_F(ScrollingViewTest, TheBarsScrollTheDocument)
{
	auto* view = Make(1, 100, 600);
	DrawAll();
	VD_ScrollBar* bar = view->VerticalScrollBar();
	const VD_Point secondArrow(20 + bar->Frame().left + 5, 20 + bar->Frame().bottom - 5);
	Press(secondArrow);
	Release(secondArrow);
	EXPECT_EQ(bar->GetValue(), 32);
	EXPECT_EQ(fDocument->Origin().y, -32);
	EXPECT_TRUE(fRoot->codes.empty());
}

TEST_F(ScrollingViewTest, ArrowKeysScrollByALineAndOtherKeysStop)
{
	auto* view = Make(2, 600, 600);
	view->SetAcceptsFocus(true);
	DrawAll();
	view->SetFocus(true);
	ASSERT_TRUE(view->HasFocus());
	struct Case {
		int32_t key;
		VD_Point position;
	};
	const Case cases[] = {{kVirtualKeyDown, {0, 32}}, {kVirtualKeyDown, {0, 64}},
	    {kVirtualKeyRight, {32, 64}}, {kVirtualKeyUp, {32, 32}}, {kVirtualKeyLeft, {0, 32}},
	    {kVirtualKeyLeft, {0, 32}}, {kVirtualKeyHome, {0, 32}}, {'A', {0, 32}}};
	for (const Case& c : cases) {
		KeyDown(c.key);
		KeyUp(c.key);
		EXPECT_EQ(ScrollStr(view->GetScrollPosition()), ScrollStr(c.position)) << c.key;
		EXPECT_EQ(ScrollStr(fDocument->Origin()), ScrollStr(VD_Point(-c.position.x, -c.position.y)));
	}
	EXPECT_TRUE(fRoot->codes.empty());

	// A view with only a vertical bar ignores left and right.
	auto* tall = Make(1, 600, 600);
	tall->KeyDown(-12, 0, 0);
	tall->KeyDown(-13, 0, 0);
	EXPECT_EQ(ScrollStr(tall->GetScrollPosition()), ScrollStr(VD_Point(0, 32)));

	// A document that fits does not move.
	auto* small = Make(2, 20, 20);
	small->KeyDown(-13, 0, 0);
	small->KeyDown(-12, 0, 0);
	small->SetScrollPosition(50, 50);
	EXPECT_EQ(ScrollStr(small->GetScrollPosition()), ScrollStr(VD_Point(0, 0)));
	EXPECT_EQ(ScrollStr(fDocument->Origin()), ScrollStr(VD_Point(0, 0)));
}

TEST_F(ScrollingViewTest, TheWheelScrollsVerticallyOrSideways)
{
	struct Case {
		const char* name;
		int32_t kind;
		int32_t docWidth;
		int32_t docHeight;
		float distance;
		bool sideways;
		float sidewaysDistance;
		VD_Point position; // from (64, 64)
	};
	const Case cases[] = {
	    {"down", 2, 600, 600, -1.0f, false, 0, {64, 96}},
	    {"up", 2, 600, 600, 1.0f, false, 0, {64, 32}},
	    {"trackpad right", 2, 600, 600, 0.0f, true, -0.5f, {96, 96}},
	    {"trackpad left", 2, 600, 600, 0.0f, true, 0.5f, {32, 96}},
	    {"only horizontal usable", 2, 600, 10, 1.0f, true, 0.0f, {32, 0}},
	    {"only horizontal, no event", 2, 600, 10, 1.0f, false, 0.0f, {64, 0}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		auto* view = Make(c.kind, c.docWidth, c.docHeight, true);
		view->SetScrollPosition(64, 64);
		VD_Message event;
		if (c.sideways)
			event.Set("wheelHorizontalDistance", c.sidewaysDistance);
		view->MouseWheel(c.distance, VD_Point(10, 10), 0, c.sideways ? &event : nullptr);
		EXPECT_EQ(ScrollStr(view->GetScrollPosition()), ScrollStr(c.position));
		EXPECT_EQ(ScrollStr(fDocument->Origin()), ScrollStr(VD_Point(-c.position.x, -c.position.y)));
		fRoot->RemoveChild(view);
		delete view;
	}
}

TEST_F(ScrollingViewTest, ScrollingTakesTheFocusFromATextFieldInside)
{
	auto* view = Make(1, 300, 600);
	auto* field = new VD_TextControl(100, "abc", 5, FIELD_TEXT);
	fDocument->AddChild(field);
	field->MoveTo(10, 10);
	DrawAll();
	field->SetFocus(true);
	ASSERT_EQ(FocusedTextControl(), field);
	view->SetScrollPosition(0, 32);
	EXPECT_FALSE(field->HasFocus());
	EXPECT_EQ(FocusedTextControl(), nullptr);

	// A field elsewhere keeps it.
	auto* outside = Add(new VD_TextControl(100, "x", 6, FIELD_TEXT), 250, 250);
	outside->SetFocus(true);
	ASSERT_EQ(FocusedTextControl(), outside);
	view->MouseWheel(-1.0f, VD_Point(5, 5), 0, nullptr);
	EXPECT_EQ(view->GetScrollPosition().y, 64);
	EXPECT_TRUE(outside->HasFocus());
	outside->SetFocus(false);
}

TEST_F(ScrollingViewTest, CloneFindsItsContentDocumentAndBars)
{
	auto* view = Make(2, 600, 600);
	view->SetFrameless();
	view->SetScrollPosition(10, 20);
	std::unique_ptr<VD_View> copy = view->Clone();
	auto* clone = static_cast<VD_ScrollingView*>(copy.get());
	ASSERT_NE(clone->ContentView(), nullptr);
	EXPECT_NE(clone->ContentView(), view->ContentView());
	ASSERT_NE(clone->DocumentView(), nullptr);
	EXPECT_EQ(clone->DocumentView()->Parent(), clone->ContentView());
	ASSERT_NE(clone->HorizontalScrollBar(), nullptr);
	ASSERT_NE(clone->VerticalScrollBar(), nullptr);
	EXPECT_FALSE(clone->HorizontalScrollBar()->IsVertical());
	EXPECT_TRUE(clone->VerticalScrollBar()->IsVertical());
	EXPECT_EQ(ScrollStr(clone->GetScrollPosition()), ScrollStr(VD_Point(10, 20)));
	EXPECT_FALSE(clone->IsFramed());

	view->RemoveDocumentView();
	EXPECT_EQ(view->DocumentView(), nullptr);
	EXPECT_EQ(fDocument->Parent(), nullptr);
	delete fDocument;
}

TEST_F(ScrollingViewTest, AResizeRefitsTheBars)
{
	auto* view = Make(1, 100, 400, true);
	EXPECT_TRUE(view->VerticalScrollBar()->IsEnabled());
	view->SetSize(200, 500);
	EXPECT_FALSE(view->VerticalScrollBar()->IsEnabled());
	EXPECT_EQ(view->VerticalScrollBar()->Origin().x, 10000);
	view->SetSize(200, 150);
	EXPECT_TRUE(view->VerticalScrollBar()->IsEnabled());
	EXPECT_EQ(ScrollStr(view->VerticalScrollBar()->Frame()), ScrollStr(VD_Rect(200 - f, 0, 199, 150)));
}

} // namespace
