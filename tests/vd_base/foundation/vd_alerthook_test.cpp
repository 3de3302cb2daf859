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
