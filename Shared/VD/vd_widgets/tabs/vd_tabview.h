#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_view.h"

class VD_Font;
struct VD_PixelBuffer;

// A strip of tabs above a stack of content views, one per tab, of which only the current one is
// shown. It draws its own tabs: text tabs, image tabs of equal width with a caption under the
// image, or lower text tabs. A click on another tab switches the content and sends the message.
// The tab view owns the content views of its tabs.
class VD_TabView : public VD_View {
public:
	static constexpr int32_t kTextTabs = 0;
	static constexpr int32_t kImageTabs = 1;
	static constexpr int32_t kLowTextTabs = 2;
	static constexpr int32_t kMaxTabs = 12;

	VD_TabView(int32_t followFlags, int32_t kind, int32_t message);
	// The children go first, then every tab's content view and image copy.
	~VD_TabView() override;

	VD_Point PreferredSize() override;
	void Layout() override;
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void Draw() override;

	// Takes the view; the image's description is copied, its pixels stay the caller's. Answers
	// the tab's width, or 0 when the tab view already has kMaxTabs tabs: the caller then keeps
	// the view. An index out of 0..count adds after the last tab.
	int32_t AddTab(const char* label, VD_View* view, VD_PixelBuffer* image = nullptr);
	int32_t AddTabAt(const char* label, VD_View* view, VD_PixelBuffer* image, int32_t index);
	void InsertTabAtFront(const char* label, VD_View* view);
	// Hands the view back to the caller without deleting it.
	void RemoveTabWithView(VD_View* view);
	void SelectTab(int32_t index);
	void SelectTabWithLabel(const char* label);
	// Renames the tab that shows the view (a docked panel whose title changed); its width
	// follows. Nothing for a view without a tab.
	void SetLabelOfView(VD_View* view, const char* label);
	void LayoutCurrentView();
	// The room a page has below the tabs, inside the insets (what PreferredSize adds around a
	// page taken away).
	VD_Point PageSize() const;

	int32_t CurrentTab() const { return fCurrentTab; }
	int32_t TabCount() const { return fTabCount; }
	VD_View* ViewAt(int32_t index) const;
	const char* LabelAt(int32_t index) const;
	int32_t TabWidthAt(int32_t index) const;
	int32_t TabHeight() const { return fTabHeight; }
	int32_t Kind() const { return fKind; }
	VD_Font* Font() const { return fFont; }
	void SetKeepViewsAttached(bool keep) { fKeepViewsAttached = keep; }
	void SetSingleTabAsHeader(bool header) { fSingleTabAsHeader = header; }
	void SetFlush(bool flush) { fFlush = flush; }
	int32_t Inset() const { return fFlush ? 0 : 8; }
	// The left end of tab i in the strip of text tabs (tabs overlap by 2).
	int32_t TabLeft(int32_t index) const;

private:
	int32_t _LabelWidth(const char* label) const;
	// The width a new tab gets; in kImageTabs every tab then takes the largest width.
	int32_t _TabWidthFor(const char* label);
	void _DrawImageTabs(VD_Graphics* graphics);
	void _DrawHeader(VD_Graphics* graphics);
	void _DrawTextTabs(VD_Graphics* graphics);

	int32_t fCurrentTab = 0;
	int32_t fTabCount = 0;
	std::array<VD_String, kMaxTabs> fLabels;
	std::array<std::unique_ptr<VD_PixelBuffer>, kMaxTabs> fImages;
	std::array<VD_View*, kMaxTabs> fViews {};
	std::array<int32_t, kMaxTabs> fWidths {};
	int32_t fTabHeight = 0;
	int32_t fKind;
	int32_t fImageSize = 32;
	bool fKeepViewsAttached = false;
	bool fSingleTabAsHeader = false;
	bool fFlush = false;
	VD_Font* fFont = nullptr;
	int32_t fMessage;
};
