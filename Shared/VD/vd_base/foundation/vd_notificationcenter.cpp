#include "vd_base/foundation/vd_notificationcenter.h"

#include <mutex>
#include <vector>

#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_handlerdelivery.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

// Guards the centre's record, its registry and the target window record. Never held while a
// handler runs or while a sender waits for a delivery.
std::mutex sLock;
VD_NotificationCenter* sCenter = nullptr;
VD_Handler* sTargetWindow = nullptr;

VD_String _CodeName(int32_t code)
{
	VD_String name;
	name.SetInt(code);
	return name;
}

VD_String _HandlerName(const VD_Handler* handler)
{
	return VD_String("%lld", static_cast<long long>(reinterpret_cast<intptr_t>(handler)));
}

// With sLock held.
void _RemoveFromEveryCode(VD_Message& registry, const VD_String& handlerName)
{
	for (int32_t i = 0; i < registry.CountKeys(); i++) {
		if (VD_Message* handlers = registry.GetMessage(registry.GetKeyName(i)))
			handlers->Remove(handlerName.Buffer());
	}
}

} // namespace

VD_NotificationCenter::VD_NotificationCenter()
    : fRegistry(std::make_unique<VD_Message>())
{
}

VD_NotificationCenter::~VD_NotificationCenter()
{
	std::lock_guard lock(sLock);
	if (sCenter == this)
		sCenter = nullptr;
	fRegistry.reset();
}

VD_NotificationCenter* VD_NotificationCenter::Get()
{
	std::lock_guard lock(sLock);
	if (sCenter == nullptr)
		sCenter = new VD_NotificationCenter;
	return sCenter;
}

void VD_NotificationCenter::AddObserver(VD_Handler* handler, int32_t code)
{
	if (handler == nullptr)
		return;
	const VD_String codeName = _CodeName(code);
	const VD_String handlerName = _HandlerName(handler);
	std::lock_guard lock(sLock);
	VD_Message* handlers = fRegistry->GetMessage(codeName.Buffer());
	if (handlers == nullptr) {
		fRegistry->Set(codeName.Buffer(), std::make_unique<VD_Message>());
		handlers = fRegistry->GetMessage(codeName.Buffer());
	}
	if (!handlers->HasKey(handlerName.Buffer()))
		handlers->Set(handlerName.Buffer(), handlerName.Buffer());
}

void VD_NotificationCenter::RemoveObserver(VD_Handler* handler, int32_t code)
{
	const VD_String codeName = _CodeName(code);
	const VD_String handlerName = _HandlerName(handler);
	std::lock_guard lock(sLock);
	if (VD_Message* handlers = fRegistry->GetMessage(codeName.Buffer()))
		handlers->Remove(handlerName.Buffer());
}

void VD_NotificationCenter::RemoveObserver(VD_Handler* handler)
{
	const VD_String handlerName = _HandlerName(handler);
	std::lock_guard lock(sLock);
	_RemoveFromEveryCode(*fRegistry, handlerName);
}

void VD_NotificationCenter::Notify(VD_Message* message)
{
	if (message != nullptr)
		_Broadcast(message->fWhat, message);
}

void VD_NotificationCenter::NotifyCode(int32_t code)
{
	_Broadcast(code, nullptr);
}

void VD_NotificationCenter::NotifyAndDelete(std::unique_ptr<VD_Message> message)
{
	if (message != nullptr)
		Get()->Notify(message.get());
}

void VD_NotificationCenter::ForgetHandler(VD_Handler* handler)
{
	const VD_String handlerName = _HandlerName(handler);
	std::lock_guard lock(sLock);
	// Not through Get: a handler going away must not bring a centre into being.
	if (sCenter != nullptr)
		_RemoveFromEveryCode(*sCenter->fRegistry, handlerName);
}

void VD_NotificationCenter::_Broadcast(int32_t code, VD_Message* message)
{
	const bool onInterfaceThread = IsMainThread();
	const VD_String codeName = _CodeName(code);

	std::vector<VD_Handler*> snapshot;
	{
		std::lock_guard lock(sLock);
		// From another thread, without a main window nobody can be reached.
		if (!onInterfaceThread && sTargetWindow == nullptr)
			return;
		const VD_Message* handlers = fRegistry->GetMessage(codeName.Buffer());
		if (handlers == nullptr)
			return;
		snapshot.reserve(size_t(handlers->CountKeys()));
		for (int32_t i = 0; i < handlers->CountKeys(); i++) {
			int64_t address = 0;
			if (handlers->FindPointer(handlers->GetKeyName(i), address))
				snapshot.push_back(reinterpret_cast<VD_Handler*>(static_cast<intptr_t>(address)));
		}
	}

	for (VD_Handler* handler : snapshot) {
		const VD_String handlerName = _HandlerName(handler);

		if (onInterfaceThread) {
			{
				std::lock_guard lock(sLock);
				const VD_Message* handlers = fRegistry->GetMessage(codeName.Buffer());
				if (handlers == nullptr)
					return;
				if (!handlers->HasKey(handlerName.Buffer()))
					continue;
			}
			if (message != nullptr)
				handler->SendMessage(message);
			else
				handler->SendMessage(code);
			continue;
		}

		// The copy is made before taking the lock; the caller's message is never shared with
		// the interface thread.
		auto copy = std::make_unique<VD_Message>(code);
		if (message != nullptr)
			copy->CopyFrom(*message);
		copy->SetPtr("handler", handler);

		vdp::MessagePump::PendingSend pending;
		{
			// Checking that the handler is still registered and queueing its copy happen under
			// one lock: a handler that leaves the registry afterwards purges the copy when it
			// goes, so it is never delivered through a stale address.
			std::lock_guard lock(sLock);
			const VD_Message* handlers = fRegistry->GetMessage(codeName.Buffer());
			if (handlers == nullptr)
				return;
			if (!handlers->HasKey(handlerName.Buffer()))
				continue;
			if (sTargetWindow == nullptr)
				return;
			pending = vdp::MessagePump::Shared().Queue(
			    sTargetWindow, std::make_unique<VD_HandlerDelivery>(handler, std::move(copy)));
		}
		(void)pending.Wait();
	}
}

void SetMessageTargetWindow(VD_Handler* window)
{
	VD_Handler* previous;
	{
		std::lock_guard lock(sLock);
		previous = sTargetWindow;
		sTargetWindow = window;
	}
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	if (window != nullptr)
		pump.BindToCurrentThread();
	// Senders still waiting on the old window would otherwise wait for a window that is gone.
	if (previous != nullptr && previous != window)
		pump.Purge(previous);
}

VD_Handler* MessageTargetWindow()
{
	std::lock_guard lock(sLock);
	return sTargetWindow;
}
