#include "vd_guibase/views/vd_padview.h"

VD_PadView::VD_PadView(int32_t width, int32_t height, int32_t followFlags)
    : VD_View(followFlags)
    , fSize(width, height)
{
	SetSize(width, height);
}

VD_Point VD_PadView::MinimumSize()
{
	return fSize;
}

VD_Point VD_PadView::PreferredSize()
{
	return fSize;
}

VD_Point VD_PadView::MaximumSize()
{
	return fSize;
}
