#include "vd_guibase/views/tabbinglayer.h"

TabbingLayer::TabbingLayer(int32_t followFlags)
    : VD_Layer(followFlags)
{
}

bool TabbingLayer::TabMovesFocus() const
{
	return true;
}
