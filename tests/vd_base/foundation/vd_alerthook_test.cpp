#include "vd_base/foundation/vd_alerthook.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "vd_base/foundation/vd_thread.h"

namespace {

int sHookCalls = 0;
std::string sLastMessage;

int32_t CountingAlert(VD_View*, int32_t, const char* message, const char*, const char*, const char*,
    const char*, const char*)
{
	sHookCalls++;
	sLastMessage = message;
	return 2;
}

// A hook whose own alert needs an alert, as one whose icon image is missing does.
int32_t ReenteringAlert(VD_View*, int32_t, const char* message, const char*, const char*,
    const char*, const char*, const char*)
{
	sHookCalls++;
	EXPECT_EQ(ShowAlert(nullptr, 1, "Missing resource image", nullptr, nullptr, "OK"), -1);
	sLastMessage = message;
	return 1;
}

const char* Translate(const char* keyPath)
{
	return std::string(keyPath) == "/Strings/OK=OK" ? "Gut" : "?";
}

class AlertHookTest : public testing::Test {
protected:
	void SetUp() override
	{
		RecordMainThread();
		sHookCalls = 0;
	}
	void TearDown() override
	{
		SetAlertHook(nullptr);
		SetLocalizeHook(nullptr);
	}
};

} // namespace

TEST_F(AlertHookTest, WithoutAHookTheAlertGoesToTheConsole)
{
	EXPECT_EQ(AlertHook(), nullptr);
	testing::internal::CaptureStderr();
	EXPECT_EQ(ShowAlert(nullptr, 1, "Error saving file!", "Disk full?", nullptr, "OK"), -1);
	const std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_NE(printed.find("Error saving file!"), std::string::npos);
	EXPECT_NE(printed.find("Disk full?"), std::string::npos);
}

TEST_F(AlertHookTest, TheRegisteredHookShowsAlertsOnTheInterfaceThread)
{
	SetAlertHook(CountingAlert);
	EXPECT_EQ(AlertHook(), CountingAlert);
	EXPECT_EQ(ShowAlert(nullptr, 0, "hello", nullptr, nullptr, "OK", "Cancel"), 2);
	EXPECT_EQ(sHookCalls, 1);
	EXPECT_EQ(sLastMessage, "hello");

	// A worker thread never shows a modal alert.
	int32_t result = 0;
	testing::internal::CaptureStderr();
	std::thread worker(
	    [&] { result = ShowAlert(nullptr, 1, "from worker", nullptr, nullptr, "OK"); });
	worker.join();
	const std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_EQ(result, -1);
	EXPECT_EQ(sHookCalls, 1);
	EXPECT_NE(printed.find("from worker"), std::string::npos);
}

TEST_F(AlertHookTest, LocalizeTextDefaultsToTheTextAfterTheEqualsSign)
{
	EXPECT_STREQ(LocalizeText("/Strings/OK=OK"), "OK");
	EXPECT_STREQ(LocalizeText("/Strings/Sum=a=b"), "a=b");
	EXPECT_STREQ(LocalizeText("/Strings/Empty="), "");
	EXPECT_STREQ(LocalizeText("no key"), "no key");
	EXPECT_STREQ(LocalizeText(nullptr), "");

	SetLocalizeHook(Translate);
	EXPECT_STREQ(LocalizeText("/Strings/OK=OK"), "Gut");
}

TEST_F(AlertHookTest, AnAlertAskedForInsideTheHookGoesToTheConsole)
{
	SetAlertHook(ReenteringAlert);
	testing::internal::CaptureStderr();
	EXPECT_EQ(ShowAlert(nullptr, 2, "Save?", nullptr, nullptr, "Yes", "No"), 1);
	const std::string printed = testing::internal::GetCapturedStderr();
	EXPECT_EQ(sHookCalls, 1);
	EXPECT_EQ(sLastMessage, "Save?");
	EXPECT_NE(printed.find("Missing resource image"), std::string::npos);
	// The guard ends with the call: the next alert reaches the hook again.
	EXPECT_EQ(ShowAlert(nullptr, 0, "Again", nullptr, nullptr, "OK"), 1);
	EXPECT_EQ(sHookCalls, 2);
}
