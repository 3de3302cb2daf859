#include "vd_base/foundation/vd_dragdescription.h"

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_point.h"

TEST(DragDescription, OneDescriptionForTheRunThatClearsWhole)
{
	VD_DragDescription* description = GetDragDescription();
	ASSERT_NE(description, nullptr);
	EXPECT_EQ(description, GetDragDescription());
	EXPECT_TRUE(description->formats.empty());

	VD_Handler source;
	int dataObject = 0;
	description->formats.push_back({VD_DragDescription::kFormatFileList, 0, VD_String()});
	description->formats.push_back({VD_DragDescription::kFormatOther, 49321, VD_String()});
	description->internalItem = &source;
	description->dataObject = &dataObject;
	description->allowedEffects = kDragEffectCopy | kDragEffectMove;

	ClearDragDescription();
	EXPECT_TRUE(description->formats.empty());
	EXPECT_EQ(description->internalItem, nullptr);
	EXPECT_EQ(description->dataObject, nullptr);
	EXPECT_EQ(description->allowedEffects, 0);
}

TEST(HandlerBase, DragHooksRefuseAndAssignCopiesTheKind)
{
	VD_Handler handler;
	EXPECT_EQ(handler.kind, VD_Handler::kPlainHandler);
	DragInfo* item = nullptr;
	EXPECT_FALSE(handler.MakeDragItem(VD_Point(3, 4), 0, &item));
	EXPECT_EQ(item, nullptr);
	VD_DragDescription* description = GetDragDescription();
	EXPECT_EQ(handler.DragOver(description, VD_Point(1, 1), 0), kDragEffectNone);
	EXPECT_FALSE(handler.DragExited(description, VD_Point(1, 1), 0));
	EXPECT_FALSE(handler.Drop(description, VD_Point(1, 1), 0));

	VD_Handler window;
	window.kind = VD_Handler::kNativeWindow;
	handler.Assign(window);
	EXPECT_EQ(handler.kind, VD_Handler::kNativeWindow);
	window.Assign(window);
	EXPECT_EQ(window.kind, VD_Handler::kNativeWindow);
}
