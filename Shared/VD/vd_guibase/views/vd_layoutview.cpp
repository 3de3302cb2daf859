#include "vd_guibase/views/vd_layoutview.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "vd_guibase/views/vd_padview.h"

namespace {

constexpr int32_t kContainerFollow = VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP;

// The component along the stacking direction, and across it.
int32_t Main(VD_Point point, bool vertical)
{
	return vertical ? point.y : point.x;
}

int32_t Cross(VD_Point point, bool vertical)
{
	return vertical ? point.x : point.y;
}

VD_Point Compose(int32_t main, int32_t cross, bool vertical)
{
	return vertical ? VD_Point(cross, main) : VD_Point(main, cross);
}

VD_Point Max(VD_Point a, VD_Point b)
{
	return VD_Point(std::max(a.x, b.x), std::max(a.y, b.y));
}

} // namespace

VD_LayoutView::VD_LayoutView(
    int32_t orientation, int32_t spacing, VD_Point margin, int32_t followFlags)
    : VD_View(followFlags)
    , fOrientation(orientation)
    , fSpacing(spacing)
    , fMargin(margin)
{
}

const char* VD_LayoutView::ClassName() const
{
	return "VD_LayoutView";
}

bool VD_LayoutView::IsKindOf(const char* name) const
{
	return std::strcmp(name, "VD_LayoutView") == 0 || VD_View::IsKindOf(name);
}

void VD_LayoutView::AddChild(VD_View* view)
{
	AddChild(view, ALIGN_LEFT, 0);
}

void VD_LayoutView::AddChild(VD_View* view, int32_t align, int32_t indent)
{
	assert(view != nullptr);
	if (fOpenDepth >= 0) {
		fOpen[fOpenDepth]->AddChild(view, align, indent + fIndent);
		return;
	}
	VD_View::AddChild(view);
	view->SetAlignment(align);
	view->SetIndent(indent + fIndent);
}

bool VD_LayoutView::IsLayoutContainer() const
{
	return true;
}

VD_Point VD_LayoutView::MinimumSize()
{
	return VD_Point(1, 1);
}

VD_Point VD_LayoutView::MaximumSize()
{
	return VD_Point(1, 1);
}

VD_Point VD_LayoutView::PreferredSize()
{
	if (CountChildren() == 0)
		return preferredSize;
	const bool vertical = IsVertical();
	VD_Point p = fMargin;
	VD_Point extent = fMargin;
	for (int32_t i = 0; i < CountChildren(); i++) {
		VD_View* child = ChildAt(i);
		VD_Point size = child->PreferredSize();
		if (vertical)
			size.x += child->Indent();
		else
			size.y += child->Indent();
		extent = Max(extent, p + size);
		if (vertical)
			p.y += size.y + fSpacing;
		else
			p.x += size.x + fSpacing;
	}
	return extent + fMargin;
}

void VD_LayoutView::_DoLayout(bool full)
{
	const int32_t count = CountChildren();
	if (count == 0)
		return;
	for (int32_t i = 0; i < count; i++) {
		if (full)
			ChildAt(i)->Layout();
		else
			ChildAt(i)->Relayout();
	}

	const bool vertical = IsVertical();
	VD_Point p = fMargin;
	VD_Point extent = fMargin;
	for (int32_t i = 0; i < count; i++) {
		VD_View* child = ChildAt(i);
		if (full) {
			const VD_Point corner = vertical ? VD_Point(p.x + child->Indent(), p.y)
			                                 : VD_Point(p.x, p.y + child->Indent());
			child->frame.MoveTo(corner.x, corner.y);
			child->FrameChanged();
			const VD_Point size = child->PreferredSize();
			child->SetSizeQuietly(size.x, size.y);
			if (vertical)
				p.y += size.y + fSpacing;
			else
				p.x += size.x + fSpacing;
		}
		extent = Max(extent, VD_Point(child->frame.right + 1, child->frame.bottom + 1));
	}

	const int32_t crossMargin = Cross(fMargin, vertical);
	// A realign measures the frame as (far - near), one unit short of the inner size.
	const int32_t crossSize = full
	    ? Cross(extent, vertical) - crossMargin
	    : (vertical ? frame.right - frame.left : frame.bottom - frame.top) - 2 * crossMargin;
	for (int32_t i = 0; i < count; i++) {
		VD_View* child = ChildAt(i);
		const int32_t align = child->Alignment();
		const int32_t size = Cross(child->Size(), vertical);
		if (align == ALIGN_LEFT || size >= crossSize)
			continue;
		const int32_t main = Main(child->Origin(), vertical);
		if (align == ALIGN_CENTER || align == ALIGN_RIGHT) {
			const int32_t start = align == ALIGN_CENTER ? crossMargin + (crossSize - size) / 2
			                                            : crossMargin + crossSize - size;
			const VD_Point corner = Compose(main, start, vertical);
			child->frame.MoveTo(corner.x, corner.y);
			child->FrameChanged();
		} else if (align == ALIGN_FILL) {
			const VD_Point filled
			    = Compose(Main(child->Size(), vertical), crossSize - child->Indent(), vertical);
			child->SetSizeQuietly(filled.x, filled.y);
			if (full)
				child->Relayout();
		}
	}
}

void VD_LayoutView::Layout()
{
	_DoLayout(true);
	const VD_Point size = PreferredSize();
	SetSizeQuietly(size.x, size.y);
	for (VD_View* ancestor = Parent(); ancestor != nullptr; ancestor = ancestor->Parent()) {
		if (ancestor->IsLayoutContainer())
			return;
	}
	Stretch(false);
}

void VD_LayoutView::Relayout()
{
	_DoLayout(false);
}

void VD_LayoutView::Draw()
{
	for (int32_t i = 0; i < CountChildren(); i++)
		ChildAt(i)->Draw();
}

void VD_LayoutView::Stretch(bool nested)
{
	const int32_t count = CountChildren();
	if (count == 0)
		return;
	const bool vertical = IsVertical();
	int32_t room = 0;
	if (nested && Parent() != nullptr) {
		VD_View* owner = Parent();
		room = Main(owner->Size(), vertical);
		if (auto* container = dynamic_cast<VD_LayoutView*>(owner))
			room -= 2 * Main(container->Margin(), vertical);
	}

	int32_t shift = 0;
	for (int32_t i = 0; i < count; i++) {
		VD_View* child = ChildAt(i);
		auto* container
		    = child->IsLayoutContainer() ? dynamic_cast<VD_LayoutView*>(child) : nullptr;
		if (shift != 0) {
			const VD_Point corner = child->Origin() + Compose(shift, 0, vertical);
			child->frame.MoveTo(corner.x, corner.y);
			child->FrameChanged();
			if (container != nullptr)
				container->Stretch(true);
		} else if (child->IsStretchable() && nested) {
			const int32_t grow = room - Main(Size(), vertical);
			const VD_Point grown = child->Size() + Compose(grow, 0, vertical);
			child->SetSizeQuietly(grown.x, grown.y);
			shift = grow;
			const VD_Point own = Compose(room, Cross(Size(), vertical), vertical);
			SetSizeQuietly(own.x, own.y);
		} else if (container != nullptr) {
			container->Stretch(true);
		}
	}
}

VD_LayoutView* VD_LayoutView::Push(
    int32_t orientation, int32_t align, int32_t spacing, VD_Point margin)
{
	if (fOpenDepth + 1 >= kMaxOpen) {
		std::fprintf(stderr, "VD_LayoutView:Push - out of range\n");
		return fOpen[fOpenDepth];
	}
	auto* container = new VD_LayoutView(orientation, spacing, margin, kContainerFollow);
	if (fOpenDepth >= 0)
		fOpen[fOpenDepth]->AddChild(container, align, 0);
	else
		AddChild(container, align, 0);
	fOpen[++fOpenDepth] = container;
	return container;
}

VD_LayoutView* VD_LayoutView::PushV(int32_t align, int32_t spacing, VD_Point margin)
{
	return Push(1, align, spacing, margin);
}

VD_LayoutView* VD_LayoutView::PushH(int32_t align, int32_t spacing, VD_Point margin)
{
	return Push(0, align, spacing, margin);
}

VD_LayoutView* VD_LayoutView::PushV(int32_t align, int32_t spacing)
{
	return Push(1, align, spacing < 0 ? fSpacing : spacing, VD_Point(0, 0));
}

VD_LayoutView* VD_LayoutView::PushH(int32_t align, int32_t spacing)
{
	return Push(0, align, spacing < 0 ? fSpacing : spacing, VD_Point(0, 0));
}

void VD_LayoutView::Pop()
{
	if (fOpenDepth >= 0)
		fOpenDepth--;
}

void VD_LayoutView::AddPadding(int32_t amount)
{
	const VD_LayoutView* innermost = fOpenDepth >= 0 ? fOpen[fOpenDepth] : this;
	const bool vertical = innermost->IsVertical();
	AddChild(new VD_PadView(vertical ? 1 : amount, vertical ? amount : 1, kContainerFollow));
}

void VD_LayoutView::Indent(int32_t amount)
{
	fIndent += amount;
}

void VD_LayoutView::Unindent(int32_t amount)
{
	fIndent -= amount;
}
