// The open documents at the end of the View menu and the other windows at the end of the Window
// menu: tab order, messages that keep naming their document or window, the 48-item limit.
#include "mainlayer/mainlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mainlayer/mainlayer_fixture.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

struct Item {
	std::string label;
	int32_t message;
	bool operator==(const Item&) const = default;
};

std::vector<Item> Items(const VD_Menu* menu)
{
	std::vector<Item> items;
	for (int32_t i = 0; i < menu->CountItems(); i++)
		items.push_back({menu->ItemLabelAt(i).Buffer(), menu->ItemMessage(i)});
	return items;
}

std::vector<Item> Tail(const VD_Menu* menu, size_t count)
{
	const std::vector<Item> items = Items(menu);
	return {items.end() - std::ptrdiff_t(std::min(count, items.size())), items.end()};
}

} // namespace

class DocumentItemsTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		fView = fMain->GetMainLayer()->ViewMenu();
		fBase = Items(fView);
	}
	// A new document named name, current.
	void New(const char* name)
	{
		fMain->NewDocument();
		fMain->CurrentDocument()->SetName(name);
		fMain->NotifyDocumentRenamed(fMain->CurrentDocument());
		Pump();
	}
	void CloseNamed(const char* name)
	{
		for (int32_t i = 0; i < fMain->CountDocuments(); i++) {
			if (std::string(fMain->DocumentAt(i)->Name()) == name)
				fMain->SetCurrentDocument(i, false);
		}
		ASSERT_EQ(std::string(fMain->CurrentDocument()->Name()), name);
		fMain->CurrentDocument()->ClearDirty();
		ASSERT_TRUE(fMain->CloseDocument());
		Pump();
	}
	// Every item before the document items is the menu as built.
	void ExpectBaseKept()
	{
		const std::vector<Item> items = Items(fView);
		ASSERT_GE(items.size(), fBase.size());
		EXPECT_EQ(std::vector<Item>(items.begin(), items.begin() + std::ptrdiff_t(fBase.size())),
		    fBase);
	}

	VD_Menu* fView = nullptr;
	std::vector<Item> fBase;
};

TEST_F(DocumentItemsTest, TheFirstDocumentBringsASeparatorAndTheLastTakesItAway)
{
	New("One");
	EXPECT_EQ(Tail(fView, 2), (std::vector<Item> {{"", 0}, {"One", 21300}}));
	EXPECT_EQ(Items(fView).size(), fBase.size() + 2);
	CloseNamed("One");
	EXPECT_EQ(Items(fView), fBase);
}

TEST_F(DocumentItemsTest, ItemsFollowTheTabOrderAndStillOpenTheirDocumentAfterAClose)
{
	New("A");
	New("B");
	New("C");
	// Tabs C, A, B.
	fMain->TabBar()->MoveTab(2, 0);
	Pump();
	EXPECT_EQ(Tail(fView, 4),
	    (std::vector<Item> {{"", 0}, {"C", 21302}, {"A", 21300}, {"B", 21301}}));

	CloseNamed("B");
	EXPECT_EQ(Tail(fView, 3), (std::vector<Item> {{"", 0}, {"C", 21301}, {"A", 21300}}));
	ExpectBaseKept();
	for (const char* name : {"C", "A"}) {
		const int32_t item = fView->CountItems() - (name[0] == 'C' ? 2 : 1);
		VD_Message choose(fView->ItemMessage(item));
		fMain->GetMainLayer()->HandleMessage(&choose);
		Pump();
		EXPECT_EQ(std::string(fMain->CurrentDocument()->Name()), name);
	}
}

TEST_F(DocumentItemsTest, SavingUnderANameRelabelsTheItem)
{
	New("");
	EXPECT_EQ(Tail(fView, 1), (std::vector<Item> {{"(Untitled)", 21300}}));
	fMain->CurrentDocument()->SetName("Scene.kovo");
	fMain->NotifyDocumentRenamed(fMain->CurrentDocument());
	Pump();
	EXPECT_EQ(Tail(fView, 1), (std::vector<Item> {{"Scene.kovo", 21300}}));
}

TEST_F(DocumentItemsTest, FiftyDocumentsListFortyEightAndNeverRemoveAnotherItem)
{
	for (int32_t i = 0; i < 50; i++)
		New(("D" + std::to_string(i)).c_str());
	EXPECT_EQ(fMain->GetMainLayer()->DocumentItemCount(), 48);
	EXPECT_EQ(Items(fView).size(), fBase.size() + 49);
	ExpectBaseKept();

	// Reordering and closing with documents past the limit keep one item per listed document.
	fMain->TabBar()->MoveTab(49, 0);
	Pump();
	EXPECT_EQ(fMain->GetMainLayer()->DocumentItemCount(), 48);
	ExpectBaseKept();
	CloseNamed("D3");
	CloseNamed("D0");
	EXPECT_EQ(fMain->GetMainLayer()->DocumentItemCount(), 48);
	ExpectBaseKept();
	// Every document's item names it.
	for (int32_t i = fView->CountItems() - 48; i < fView->CountItems(); i++) {
		const int32_t index = fView->ItemMessage(i) - MainLayer::kFirstDocumentItem;
		ASSERT_GE(index, 0);
		ASSERT_LT(index, fMain->CountDocuments());
		EXPECT_EQ(std::string(fMain->DocumentAt(index)->Name()), fView->ItemLabelAt(i).Buffer());
	}
	while (fMain->CountDocuments() > 0)
		CloseNamed(fMain->CurrentDocument()->Name());
	EXPECT_EQ(Items(fView), fBase);
}

class WindowItemsTest : public MainLayerFixture {
protected:
	// A window of the kind that announces itself, shown.
	VD_Wnd* ShowWindow(const char* title)
	{
		auto* window = new VD_Wnd(title, VD_Rect(100, 100, 399, 299), false, 0, nullptr);
		window->Show();
		Pump();
		fWindows.push_back(window);
		return window;
	}
	void TearDown() override
	{
		for (VD_Wnd* window : fWindows) {
			if (window != nullptr && window->GetHWND() != nullptr)
				vdp::NativeWindow::Destroy(window->GetHWND());
		}
		Pump();
		MainLayerFixture::TearDown();
	}
	std::vector<VD_Wnd*> fWindows;
};

TEST_F(WindowItemsTest, WindowsAreListedInTheOrderShownAndLeaveWhenClosed)
{
	VD_Menu* menu = fMain->WindowMenu();
	const std::vector<Item> base = Items(menu);
	VD_Wnd* one = ShowWindow("One");
	VD_Wnd* two = ShowWindow("");
	VD_Wnd* three = ShowWindow("Three");
	// Shown again: listed once.
	one->Show();
	Pump();
	EXPECT_EQ(Tail(menu, 4), (std::vector<Item> {{"", 0}, {"One", 21800}, {"(Untitled)", 21801},
	                             {"Three", 21802}}));
	three->SetTitle("Third");
	EXPECT_EQ(Tail(menu, 1), (std::vector<Item> {{"Third", 21802}}));

	vdp::NativeWindow::Destroy(two->GetHWND());
	fWindows[1] = nullptr;
	Pump();
	EXPECT_EQ(Tail(menu, 3), (std::vector<Item> {{"", 0}, {"One", 21800}, {"Third", 21801}}));
	one->Focus();
	Pump();
	Send(21801);
	Pump();
	EXPECT_TRUE(three->GetHWND()->IsActive());
	// Past the list: nothing.
	Send(21802);

	vdp::NativeWindow::Destroy(one->GetHWND());
	vdp::NativeWindow::Destroy(three->GetHWND());
	fWindows.clear();
	Pump();
	EXPECT_EQ(Items(menu), base);
}
