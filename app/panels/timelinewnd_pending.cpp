// Placeholders of members other branches build; removed when those land.
#include "panels/timelinewnd.h"

bool TimelineWnd::_SequencerMouseDown(
    VD_Point where, int32_t buttons, int32_t modifiers, int32_t clicks)
{
	(void)where;
	(void)buttons;
	(void)modifiers;
	(void)clicks;
	return false;
}

void TimelineWnd::_SequencerMouseMoved(VD_Point where)
{
	(void)where;
}

void TimelineWnd::_SequencerMouseUp(VD_Point where)
{
	(void)where;
}

bool TimelineWnd::_GraphMouseDown(VD_Point where, int32_t buttons, int32_t modifiers, int32_t clicks)
{
	(void)where;
	(void)buttons;
	(void)modifiers;
	(void)clicks;
	return false;
}

void TimelineWnd::_GraphMouseMoved(VD_Point where)
{
	(void)where;
}

void TimelineWnd::_GraphMouseUp(VD_Point where)
{
	(void)where;
}
