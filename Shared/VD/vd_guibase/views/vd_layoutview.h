#pragma once

#include <cstdint>

#include "vd_guibase/views/vd_view.h"

// Stacks its children in one row (orientation 0) or one column (any other orientation) with a
// fixed spacing between them and a margin around them, places each child across the stacking
// direction by its alignment and indent, and sizes itself to what its children prefer. After a
// full layout the outermost layout view lets the first stretchable child of every nested row or
// column absorb the room its parent offers, shifting the children after it.
//
// Dialogs are built as a flat sequence of calls: Push opens a nested row or column into which
// later children go, Pop closes it. At most kMaxOpen containers are open at a time.
class VD_LayoutView : public VD_View {
public:
	static constexpr int32_t kMaxOpen = 16;
	static constexpr int32_t DEFAULT_PADDING = 8;
	static constexpr int32_t DEFAULT_INDENT = 16;

	VD_LayoutView(int32_t orientation, int32_t spacing, VD_Point margin, int32_t followFlags);

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// ALIGN_LEFT and indent 0.
	void AddChild(VD_View* view) override;
	bool IsLayoutContainer() const override;
	VD_Point MinimumSize() override;
	VD_Point PreferredSize() override;
	VD_Point MaximumSize() override;
	void Layout() override;
	void Relayout() override;
	void Draw() override;
	// Into the innermost open container when one is open, else into this view; the current
	// indent of each view on the way is added to indent. Takes ownership of the view.
	virtual void AddChild(VD_View* view, int32_t align, int32_t indent);

	// Opens a new nested container and answers it (owned by the view tree). A push beyond
	// kMaxOpen is refused: it answers the innermost open container and reports a range error.
	VD_LayoutView* Push(int32_t orientation, int32_t align, int32_t spacing, VD_Point margin);
	VD_LayoutView* PushV(int32_t align, int32_t spacing, VD_Point margin);
	VD_LayoutView* PushH(int32_t align, int32_t spacing, VD_Point margin);
	// Margin (0, 0); a negative spacing means this view's own.
	VD_LayoutView* PushV(int32_t align, int32_t spacing);
	VD_LayoutView* PushH(int32_t align, int32_t spacing);
	void Pop();
	// A pad of amount along the innermost open container's stacking direction, 1 across.
	void AddPadding(int32_t amount = DEFAULT_PADDING);
	// Affect only the children added afterwards.
	using VD_View::Indent;
	void Indent(int32_t amount);
	void Unindent(int32_t amount = DEFAULT_INDENT);

	// Lets the first stretchable child grow to the room the parent offers (nested) and shifts
	// the children after it; the outermost view has no such room and leaves its own stretchable
	// children as they are.
	void Stretch(bool nested);

	bool IsVertical() const { return fOrientation != 0; }
	int32_t Spacing() const { return fSpacing; }
	VD_Point Margin() const { return fMargin; }
	int32_t CurrentIndent() const { return fIndent; }
	// -1 when no container is open.
	int32_t OpenDepth() const { return fOpenDepth; }

private:
	void _DoLayout(bool full);

	int32_t fOrientation;
	int32_t fSpacing;
	int32_t fIndent = 0;
	VD_Point fMargin;
	int32_t fOpenDepth = -1;
	VD_LayoutView* fOpen[kMaxOpen] = {};
};
