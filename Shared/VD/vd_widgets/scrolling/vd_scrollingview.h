#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_widgets/widgets/vd_basewidget.h"

class VD_ScrollBar;

// Shows a larger document view through a framed window with scroll bars along its bottom and
// right edges. The document lives in a content view inset by a small margin that clips it; the
// scroll position moves the document to the negative of the bars' values. Bars are enabled only
// while the document is larger than the visible area; arrow keys and the wheel scroll too.
class VD_ScrollingView : public VD_BaseWidget {
public:
	static constexpr int32_t kHorizontalBar = 0;
	static constexpr int32_t kVerticalBar = 1;
	static constexpr int32_t kBothBars = 2;
	static constexpr int32_t kVerticalScrollMessage = -1013;
	static constexpr int32_t kHorizontalScrollMessage = -1014;
	// Line step of bars, keys and the wheel.
	static constexpr int32_t kLineStep = 32;

	VD_ScrollingView(int32_t width, int32_t height, int32_t followFlags, int32_t barKind);
	VD_ScrollingView(const VD_ScrollingView& source);
	~VD_ScrollingView() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	std::unique_ptr<VD_View> Clone() const override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void Layout() override;
	void MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event) override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void Draw() override;
	bool AcceptsFocus() override;
	void DrawContent(VD_Graphics* graphics) override;

	// The content view takes the document; the owner sizes it and calls UpdateScrollBars.
	void SetDocumentView(VD_View* view, bool directDrawing);
	// Hands the document back to the caller.
	void RemoveDocumentView();
	VD_View* DocumentView() const { return fDocumentView; }
	VD_View* ContentView() const { return fContentView; }
	// Fits bars, content and document to each other after a change of either size.
	void UpdateScrollBars();
	void SetScrollPosition(int32_t x, int32_t y);
	VD_Point GetScrollPosition() const;
	void ScrollToTop();
	void SetAcceptsFocus(bool accepts) { fAcceptsFocus = accepts; }
	void SetFrameless() { fFramed = false; }
	bool IsFramed() const { return fFramed; }
	void SetAutoHideScrollBars();
	bool AutoHidesScrollBars() const { return fAutoHide; }
	VD_ScrollBar* HorizontalScrollBar() const { return fHorizontalBar; }
	VD_ScrollBar* VerticalScrollBar() const { return fVerticalBar; }
	VD_Rect ContentFrame() const;
	VD_Rect ContentBounds() const;
	rgb_color BackgroundColor() const { return fBackgroundColor; }
	void SetBackgroundColor(rgb_color color) { fBackgroundColor = color; }

	// The margin between the frame and the content view.
	static int32_t Margin();

private:
	// The focused text field inside this view loses the focus, which ends its editing.
	void _EndTextEditing();
	// A clamped, notified and redrawn change of the bar, then the scroll message to this view.
	void _Scroll(VD_ScrollBar* bar, int32_t value);
	void _DrawFace(VD_Graphics* graphics);
	// Whether the horizontal bar exists and takes room (not hidden away).
	bool _HorizontalShown() const;

	VD_View* fContentView = nullptr;
	VD_View* fDocumentView = nullptr;
	rgb_color fBackgroundColor;
	bool fDirectDrawing = false;
	bool fAcceptsFocus = false;
	bool fFramed = true;
	bool fAutoHide = false;
	int32_t fHorizontalPosition = 0;
	int32_t fVerticalPosition = 0;
	VD_ScrollBar* fHorizontalBar = nullptr;
	VD_ScrollBar* fVerticalBar = nullptr;
	// Set while the full Draw runs: the children then draw themselves after the face.
	bool fDrawingAll = false;
};
