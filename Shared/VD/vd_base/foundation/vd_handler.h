#pragma once

#include <cstdint>

#include "vd_base/foundation/vd_object.h"

class VD_Message;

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

	// The message stays the caller's: the handler neither keeps nor deletes it.
	virtual void HandleMessage(VD_Message* message);
	// A message of the code, built on the stack for the call.
	virtual void SendMessage(int32_t code);
	virtual void SendMessage(VD_Message* message);
};
