#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/drawing/vd_baseimage.h"
#include "vd_guibase/views/vd_view.h"

class VD_Font;
class VD_Graphics;
class VD_Object;

// The base of every control: a view that draws its face into its layer's image and can redraw
// itself without its parent. The first full draw copies the layer's pixels under the control
// into a cached background; every later redraw puts that background back before drawing the new
// face. Values are published under kWidgetValueKey with will-change and did-change
// notifications around every change made with notify.
class VD_BaseWidget : public VD_View {
public:
	VD_BaseWidget(bool keepsBackground, int32_t followFlags);
	// The source's keepsBackground and follow flags, then CopyFrom(source).
	VD_BaseWidget(const VD_BaseWidget& source);
	~VD_BaseWidget() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	// Code 0 sends nothing.
	void SendMessage(int32_t code) override;
	using VD_View::SendMessage;
	std::unique_ptr<VD_View> Clone() const override;
	void Resized(VD_Point oldSize, VD_Point newSize) override;
	void Draw() override;
	void EnabledChanged(bool enabled) override;

	// Virtual operations the widget set adds, in slot order.
	// Nothing when source is this widget; the changed flag of the copy is false.
	virtual void CopyFrom(const VD_BaseWidget& source);
	virtual void SetChanged(bool changed);
	virtual bool IsChanged() const;
	// The control's value from a VD_Number, VD_String or a VD_Message holding kWidgetValueKey;
	// nothing in the base.
	virtual void SetValueFromObject(VD_Object* object, bool redraw, bool notify);
	virtual void SetHighlighted(bool highlighted);
	// The face; the context is prepared (pen 1, Bezier tolerance 2, the control's font).
	virtual void DrawContent(VD_Graphics* graphics);

	// Puts the background back and draws the face now; with updateScreen the area also goes to
	// the window (deferred to the end of the message the window handles). Nothing when the
	// control is not visible in a window.
	void Redraw(bool updateScreen);
	VD_Font* Font() const { return fFont; }
	// No redraw.
	void SetFont(VD_Font* font) { fFont = font; }
	bool IsHighlighted() const { return fHighlighted; }
	bool KeepsBackground() const { return fKeepsBackground; }
	const VD_BaseImage& Background() const { return fBackground; }

protected:
	// The value-change pattern of every setter: call _BeginValueChange(notify) before storing,
	// redraw, then _EndValueChange with its answer.
	[[nodiscard]] bool _BeginValueChange(bool notify);
	void _EndValueChange(bool notified);
	// The tool tip of the view hidden, as a press on a control does.
	void _HideToolTip();
	// The text width in the control's font; 0 without a font or text.
	int32_t _TextWidth(const char* text) const;

private:
	// The offset of the visible part inside the control, in window pixels.
	bool _VisibleOffset(int32_t& x, int32_t& y) const;
	static void _CopyRows(const VD_PixelBuffer& from, int32_t fromX, int32_t fromY,
	    VD_PixelBuffer& to, int32_t toX, int32_t toY);

	VD_Font* fFont;
	bool fChanged = false;
	bool fHighlighted = false;
	bool fKeepsBackground;
	VD_BaseImage fBackground;
};
