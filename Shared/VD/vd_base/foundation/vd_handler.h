#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_object.h"

class DragInfo;
class VD_DragDescription;
class VD_Message;
class VD_Point;

// Whatever receives messages: windows, views, panels, layers, the application. Every message sent
// or delivered to a handler ends in HandleMessage, which derived handlers override for their own
// codes, passing the others on to their base.
//
// A handler that goes away leaves the notification centre and drops the messages still queued
// for it from other threads, so nothing is ever delivered through its address afterwards.
class VD_Handler : public VD_Object {
public:
	VD_Handler();
	~VD_Handler() override;
	VD_Handler(const VD_Handler&) = delete;
	VD_Handler& operator=(const VD_Handler&) = delete;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;

	// What kind of object a native window handle leads to.
	enum Kind : int32_t {
		kPlainHandler = 0,
		kNativeWindow = 1,
		// A view owning a native child window whose user data points at the view.
		kViewWithChildWindow = 2,
		kViewWithChildWindowAlt = 3,
	};

	// Copies the kind and forgets the cached description; nothing when other is this handler.
	virtual VD_Handler& Assign(const VD_Handler& other);
	virtual void SendMessage(VD_Message* message);
	// A message of the code, built on the stack for the call, through SendMessage(message).
	virtual void SendMessage(int32_t code);
	// The message stays the caller's: the handler neither keeps nor deletes it.
	virtual void HandleMessage(VD_Message* message);

	// Drag and drop hooks; modifiers are modifier bits, effects the kDragEffect bits of
	// vd_dragdescription.h. A handler that can be dragged makes a drag item and answers true.
	virtual bool MakeDragItem(VD_Point point, int32_t modifiers, DragInfo** item);
	virtual void DragItemNotify(VD_Point point, DragInfo* item, int32_t value);
	virtual void DragItemEnded(VD_Point point, DragInfo* item, int32_t effect);
	// Asked only of a window's registered drop handlers. DragOver answers the effect a drop
	// would have, 0 for none; DragExited and Drop answer whether the handler took it.
	virtual int32_t DragOver(VD_DragDescription* description, VD_Point point, int32_t modifiers);
	virtual bool DragExited(VD_DragDescription* description, VD_Point point, int32_t modifiers);
	virtual bool Drop(VD_DragDescription* description, VD_Point point, int32_t modifiers);

	int32_t kind = kPlainHandler;
};
