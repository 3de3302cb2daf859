#include "vd_base/foundation/vd_notificationcenter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vd_base/foundation/interface_thread.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

constexpr int32_t kCode = 4242;
constexpr int32_t kOtherCode = 4343;

// One delivery as a handler saw it.
struct Received {
	std::string who;
	int32_t code;
	bool onInterfaceThread;
	bool throughCodeForm;
	const VD_Message* address;
	std::string text;
	long long handlerParam;
	int32_t keys;
};

// Shared by the handlers of a test, so that it outlives them: a handler that was deleted must
// never be able to write here.
using Log = std::vector<Received>;

class RecordingHandler : public VD_Handler {
public:
	RecordingHandler(Log& log, std::string name)
	    : fLog(log)
	    , fName(std::move(name))
	{
	}

	void SendMessage(int32_t code) override
	{
		fCodeForm = true;
		VD_Handler::SendMessage(code);
		fCodeForm = false;
	}
	using VD_Handler::SendMessage;

	void HandleMessage(VD_Message* message) override
	{
		int64_t handler = 0;
		message->FindPointer("handler", handler);
		fLog.push_back(Received {fName, message->fWhat, IsMainThread(), fCodeForm, message,
		    message->GetString("text").Buffer(), static_cast<long long>(handler),
		    message->CountKeys()});
		if (fAction)
			fAction(message);
	}

	std::function<void(VD_Message*)> fAction;

private:
	Log& fLog;
	std::string fName;
	bool fCodeForm = false;
};

std::vector<std::string> NotifiedNames(const Log& log)
{
	std::vector<std::string> names;
	for (const Received& received : log)
		names.push_back(received.who);
	return names;
}

class NotificationCenterTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		// Each test starts from an empty registry.
		delete VD_NotificationCenter::Get();
		fCenter = VD_NotificationCenter::Get();
	}

	VD_NotificationCenter* fCenter = nullptr;
	Log fLog;
};

TEST_F(NotificationCenterTest, OneCentrePerProcessUntilItIsDeleted)
{
	EXPECT_EQ(VD_NotificationCenter::Get(), fCenter);
	VD_NotificationCenter* fromWorker = nullptr;
	std::thread([&] { fromWorker = VD_NotificationCenter::Get(); }).join();
	EXPECT_EQ(fromWorker, fCenter);
}

TEST_F(NotificationCenterTest, HandlersOfTheCodeGetTheCallersMessageInRegistrationOrder)
{
	RecordingHandler first(fLog, "first"), second(fLog, "second"), other(fLog, "other");
	fCenter->AddObserver(&second, kCode);
	fCenter->AddObserver(&first, kCode);
	fCenter->AddObserver(&second, kCode); // again: no second delivery, no new place
	fCenter->AddObserver(&other, kOtherCode);
	fCenter->AddObserver(nullptr, kCode);

	VD_Message message(kCode);
	message.Set("text", "hello");
	fCenter->Notify(&message);

	EXPECT_EQ(NotifiedNames(fLog), (std::vector<std::string> {"second", "first"}));
	for (const Received& received : fLog) {
		EXPECT_TRUE(received.onInterfaceThread);
		EXPECT_EQ(received.address, &message);
		EXPECT_EQ(received.text, "hello");
	}
	EXPECT_EQ(message.CountKeys(), 1);
}

TEST_F(NotificationCenterTest, UnknownCodesAndNullMessagesDeliverNothing)
{
	RecordingHandler handler(fLog, "h");
	fCenter->AddObserver(&handler, kCode);
	VD_Message unknown(kOtherCode);
	fCenter->Notify(&unknown);
	fCenter->Notify(nullptr);
	VD_NotificationCenter::NotifyAndDelete(nullptr);
	EXPECT_TRUE(fLog.empty());
}

TEST_F(NotificationCenterTest, NotifyCodeUsesTheCodeFormOnTheInterfaceThread)
{
	RecordingHandler handler(fLog, "h");
	fCenter->AddObserver(&handler, kCode);
	fCenter->NotifyCode(kCode);
	ASSERT_EQ(fLog.size(), 1u);
	EXPECT_TRUE(fLog[0].throughCodeForm);
	EXPECT_EQ(fLog[0].code, kCode);
	EXPECT_EQ(fLog[0].keys, 0);
}

TEST_F(NotificationCenterTest, NotifyAndDeleteDeliversThroughTheProcessCentre)
{
	RecordingHandler handler(fLog, "h");
	fCenter->AddObserver(&handler, kCode);
	auto message = std::make_unique<VD_Message>(kCode);
	message->Set("text", "owned");
	VD_NotificationCenter::NotifyAndDelete(std::move(message));
	ASSERT_EQ(fLog.size(), 1u);
	EXPECT_EQ(fLog[0].text, "owned");
}

TEST_F(NotificationCenterTest, AHandlerRemovedByAnEarlierOneIsNotCalled)
{
	RecordingHandler first(fLog, "first"), second(fLog, "second"), third(fLog, "third");
	for (RecordingHandler* handler : {&first, &second, &third})
		fCenter->AddObserver(handler, kCode);
	first.fAction = [&](VD_Message*) { fCenter->RemoveObserver(&second, kCode); };

	VD_Message message(kCode);
	fCenter->Notify(&message);
	EXPECT_EQ(NotifiedNames(fLog), (std::vector<std::string> {"first", "third"}));
}

TEST_F(NotificationCenterTest, AHandlerRemovingItselfDoesNotAffectTheOthers)
{
	RecordingHandler first(fLog, "first"), second(fLog, "second"), third(fLog, "third");
	for (RecordingHandler* handler : {&first, &second, &third})
		fCenter->AddObserver(handler, kCode);
	second.fAction = [&](VD_Message*) { fCenter->RemoveObserver(&second); };

	VD_Message message(kCode);
	fCenter->Notify(&message);
	fCenter->Notify(&message);
	EXPECT_EQ(
	    NotifiedNames(fLog), (std::vector<std::string> {"first", "second", "third", "first", "third"}));
}

TEST_F(NotificationCenterTest, AHandlerDeletedByAnEarlierOneIsNotCalled)
{
	RecordingHandler first(fLog, "first");
	auto second = std::make_unique<RecordingHandler>(fLog, "second");
	fCenter->AddObserver(&first, kCode);
	fCenter->AddObserver(second.get(), kCode);
	// No RemoveObserver: going away takes the handler out of the registry.
	first.fAction = [&](VD_Message*) { second.reset(); };

	fCenter->NotifyCode(kCode);
	EXPECT_EQ(NotifiedNames(fLog), std::vector<std::string> {"first"});
}

TEST_F(NotificationCenterTest, RemovingWithoutACodeLeavesEveryCode)
{
	RecordingHandler handler(fLog, "h"), stays(fLog, "stays");
	fCenter->AddObserver(&handler, kCode);
	fCenter->AddObserver(&handler, kOtherCode);
	fCenter->AddObserver(&stays, kOtherCode);
	fCenter->RemoveObserver(&handler);
	fCenter->RemoveObserver(&handler, 999); // a code never seen: nothing

	fCenter->NotifyCode(kCode);
	fCenter->NotifyCode(kOtherCode);
	EXPECT_EQ(NotifiedNames(fLog), std::vector<std::string> {"stays"});

	fCenter->AddObserver(&handler, kCode);
	fCenter->NotifyCode(kCode);
	EXPECT_EQ(NotifiedNames(fLog), (std::vector<std::string> {"stays", "h"}));
}

TEST_F(NotificationCenterTest, AWorkersNotificationReachesEachHandlerAsACopyOnTheInterfaceThread)
{
	ScopedMainWindow window;
	RecordingHandler first(fLog, "first"), second(fLog, "second");
	fCenter->AddObserver(&first, kCode);
	fCenter->AddObserver(&second, kCode);

	VD_Message posted(kCode);
	posted.Set("text", "from a worker");
	posted.Set("count", int32_t(3));
	size_t handledWhenNotifyReturned = 0;
	RunOnWorkerWhilePumping([&] {
		fCenter->Notify(&posted);
		handledWhenNotifyReturned = fLog.size();
	});

	EXPECT_EQ(handledWhenNotifyReturned, 2u);
	ASSERT_EQ(NotifiedNames(fLog), (std::vector<std::string> {"first", "second"}));
	for (const Received& received : fLog) {
		EXPECT_TRUE(received.onInterfaceThread);
		EXPECT_NE(received.address, &posted);
		EXPECT_EQ(received.code, kCode);
		EXPECT_EQ(received.text, "from a worker");
		EXPECT_EQ(received.keys, 3); // text, count and handler
	}
	EXPECT_EQ(fLog[0].handlerParam, reinterpret_cast<intptr_t>(&first));
	EXPECT_EQ(fLog[1].handlerParam, reinterpret_cast<intptr_t>(&second));
	EXPECT_EQ(posted.CountKeys(), 2);
	EXPECT_FALSE(posted.HasKey("handler"));
}

TEST_F(NotificationCenterTest, AWorkersNotifyCodeArrivesAsAMessageCarryingOnlyTheHandler)
{
	ScopedMainWindow window;
	RecordingHandler handler(fLog, "h");
	fCenter->AddObserver(&handler, kCode);
	RunOnWorkerWhilePumping([&] { fCenter->NotifyCode(kCode); });
	ASSERT_EQ(fLog.size(), 1u);
	EXPECT_FALSE(fLog[0].throughCodeForm);
	EXPECT_EQ(fLog[0].code, kCode);
	EXPECT_EQ(fLog[0].keys, 1);
	EXPECT_EQ(fLog[0].handlerParam, reinterpret_cast<intptr_t>(&handler));
}

TEST_F(NotificationCenterTest, WithoutAMainWindowAWorkersNotificationIsDropped)
{
	RecordingHandler handler(fLog, "h");
	fCenter->AddObserver(&handler, kCode);
	std::thread worker([&] {
		VD_Message posted(kCode);
		fCenter->Notify(&posted);
		fCenter->NotifyCode(kCode);
	});
	// Nobody drains the pump: the worker must return on its own.
	worker.join();
	EXPECT_EQ(vdp::MessagePump::Shared().PendingCount(), 0);
	EXPECT_TRUE(fLog.empty());
}

// Waits on the interface thread until the worker's copy is queued, without delivering it.
void WaitUntilQueued()
{
	while (vdp::MessagePump::Shared().PendingCount() == 0)
		std::this_thread::yield();
}

TEST_F(NotificationCenterTest, ACopyQueuedForAHandlerThatGoesAwayIsDroppedAndTheWorkerGoesOn)
{
	ScopedMainWindow window;
	auto doomed = std::make_unique<RecordingHandler>(fLog, "doomed");
	RecordingHandler survivor(fLog, "survivor");
	fCenter->AddObserver(doomed.get(), kCode);
	fCenter->AddObserver(&survivor, kCode);

	std::atomic<bool> done {false};
	std::thread worker([&] {
		fCenter->NotifyCode(kCode);
		done = true;
		vdp::MessagePump::Shared().Wake();
	});
	WaitUntilQueued();
	doomed.reset();
	while (!done.load())
		vdp::MessagePump::Shared().PumpOne(true);
	worker.join();

	EXPECT_EQ(NotifiedNames(fLog), std::vector<std::string> {"survivor"});
}

TEST_F(NotificationCenterTest, ClosingTheMainWindowReleasesAWaitingWorker)
{
	RecordingHandler handler(fLog, "h");
	fCenter->AddObserver(&handler, kCode);
	auto window = std::make_unique<ScopedMainWindow>();

	std::thread worker([&] { fCenter->NotifyCode(kCode); });
	WaitUntilQueued();
	window.reset();
	worker.join();
	EXPECT_EQ(vdp::MessagePump::Shared().PendingCount(), 0);
	EXPECT_TRUE(fLog.empty());
}

TEST_F(NotificationCenterTest, TheRegistryMayChangeWhileAWorkerNotifies)
{
	ScopedMainWindow window;
	RecordingHandler steady(fLog, "steady");
	Log churnLog;
	fCenter->AddObserver(&steady, kCode);

	constexpr int kNotifications = 300;
	std::atomic<bool> done {false};
	std::thread worker([&] {
		for (int i = 0; i < kNotifications; i++)
			fCenter->NotifyCode(kCode);
		done = true;
		vdp::MessagePump::Shared().Wake();
	});
	// The interface thread keeps registering and unregistering others, and making and
	// deleting handlers, while the worker reads the registry.
	for (int round = 0; !done.load(); round++) {
		auto churn = std::make_unique<RecordingHandler>(churnLog, "churn");
		fCenter->AddObserver(churn.get(), round % 2 == 0 ? kCode : kOtherCode);
		vdp::MessagePump::Shared().PumpOne(round % 3 == 0);
		if (round % 2 == 0)
			fCenter->RemoveObserver(churn.get(), kCode);
	}
	worker.join();

	EXPECT_EQ(fLog.size(), size_t(kNotifications));
	for (const Received& received : churnLog)
		EXPECT_TRUE(received.onInterfaceThread);
}

} // namespace
