#pragma once

#include <cstdint>
#include <memory>

class VD_Handler;
class VD_Message;

// The process-wide registry through which parts of the program that know nothing of each other
// broadcast notifications: handlers register for a message code, and whoever posts a message of
// that code reaches each of them, always on the interface thread.
//
// Posted on the interface thread, a notification is delivered at once by direct calls. Posted on
// any other thread, it is copied once per handler and handed to the interface thread through the
// main window; the posting thread waits until each copy was delivered. While there is no main
// window (the command-line modes), such notifications are dropped.
//
// The registry is a message: one sub-message per code (named by the code in decimal) holding
// one parameter per handler (name and value its address in decimal), in the order the handlers
// first registered. It is locked while it is read or changed, never while delivering, so
// handlers may register and unregister from inside a delivery.
class VD_NotificationCenter {
public:
	// Clears the process-wide record (the next Get makes a new centre) and deletes the registry.
	~VD_NotificationCenter();
	VD_NotificationCenter(const VD_NotificationCenter&) = delete;
	VD_NotificationCenter& operator=(const VD_NotificationCenter&) = delete;

	// The process-wide centre, made with an empty registry on the first call.
	static VD_NotificationCenter* Get();

	// Registering a handler again for a code changes nothing; a null handler is ignored.
	void AddObserver(VD_Handler* handler, int32_t code);
	void RemoveObserver(VD_Handler* handler, int32_t code);
	// Removes the handler from every code.
	void RemoveObserver(VD_Handler* handler);

	// Delivers the message to every handler registered for its code. The message stays the
	// caller's. A handler removed by an earlier one during the same notification is not
	// called; when the code loses its registry entry, delivery stops.
	void Notify(VD_Message* message);
	// The same for a bare code: on the interface thread handlers get it through their code
	// form; from other threads, as a new message of that code.
	void NotifyCode(int32_t code);
	// Notify through the process-wide centre, then deletes the message; null is ignored.
	static void NotifyAndDelete(std::unique_ptr<VD_Message> message);

	// A handler's last step: leaves every code of the process-wide centre, if there is one.
	static void ForgetHandler(VD_Handler* handler);

private:
	VD_NotificationCenter();

	// Delivers to each handler of the code; message is null for NotifyCode.
	void _Broadcast(int32_t code, VD_Message* message);

	std::unique_ptr<VD_Message> fRegistry;
};

// The process's target window for messages from other threads: the main window records itself
// when it is made and clears the record (null) when it goes. Recording a window also makes the
// calling thread the one that drains the message pump. Clearing it drops the deliveries still
// queued through the old window, releasing their senders.
void SetMessageTargetWindow(VD_Handler* window);
VD_Handler* MessageTargetWindow();
