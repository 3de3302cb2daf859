#pragma once

class KovoView;
class VD_Message;

// OnInputDeviceEvent: touch, multitouch and tablet messages.
class InputDeviceEvent {
public:
	InputDeviceEvent() = default;
	~InputDeviceEvent();
	InputDeviceEvent(const InputDeviceEvent&) = delete;
	InputDeviceEvent& operator=(const InputDeviceEvent&) = delete;

	KovoView* view = nullptr;
	// Not owned.
	VD_Message* inputData = nullptr;
	bool shiftKey = false;
	bool ctrlKey = false;
	bool altKey = false;
};
