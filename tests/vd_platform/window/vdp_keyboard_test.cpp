#include "vd_platform/window/vdp_keyboard.h"

#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"

namespace {

using KeyMessage = std::pair<uint32_t, uintptr_t>;

std::vector<KeyMessage> sKeyMessages;

intptr_t RecordKey(vdp::NativeWindow*, uint32_t message, uintptr_t wParam, intptr_t)
{
	if (message != vdp::kWmDestroy)
		sKeyMessages.emplace_back(message, wParam);
	return 0;
}

// Keys go through the fake system's injection, as the SDL back end feeds them.
class KeyboardTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		sKeyMessages.clear();
		vdp::Keyboard::ReleaseAll();
		auto fake = std::make_unique<vdp::FakeWindowSystem>();
		fFake = fake.get();
		ASSERT_TRUE(vdp::WindowSystem::Install(std::move(fake)));
		vdp::WindowParams params;
		params.procedure = &RecordKey;
		fWindow = vdp::NativeWindow::Create(params);
		ASSERT_NE(fWindow, nullptr);
	}

	void TearDown() override
	{
		vdp::NativeWindow::Destroy(fWindow);
		(void)vdp::WindowSystem::Install(nullptr);
		vdp::Keyboard::ReleaseAll();
	}

	std::vector<KeyMessage> Run()
	{
		while (vdp::MessagePump::Shared().PumpOne(false)) { }
		return std::exchange(sKeyMessages, {});
	}

	vdp::FakeWindowSystem* fFake = nullptr;
	vdp::NativeWindow* fWindow = nullptr;
};

TEST_F(KeyboardTest, PlainLetterIsKeyDownCharKeyUp)
{
	fFake->InjectKeyDown(fWindow, 'A');
	fFake->InjectText(fWindow, "a");
	fFake->InjectKeyUp(fWindow, 'A');
	EXPECT_EQ(Run(),
	    (std::vector<KeyMessage> {{vdp::kWmKeyDown, 'A'}, {vdp::kWmChar, 'a'}, {vdp::kWmKeyUp, 'A'}}));
	EXPECT_FALSE(vdp::Keyboard::IsDown('A'));
}

TEST_F(KeyboardTest, ControlLetterTypesItsControlCharacterAndDropsSystemText)
{
	fFake->InjectKeyDown(fWindow, vdp::kVkControl);
	fFake->InjectKeyDown(fWindow, 'C');
	fFake->InjectText(fWindow, "c");
	EXPECT_EQ(Run(),
	    (std::vector<KeyMessage> {
	        {vdp::kWmKeyDown, vdp::kVkControl}, {vdp::kWmKeyDown, 'C'}, {vdp::kWmChar, 3}}));
	EXPECT_EQ(vdp::Keyboard::Modifiers(), 2);
}

TEST_F(KeyboardTest, AltAloneMakesSystemKeysAndCharacters)
{
	fFake->InjectKeyDown(fWindow, vdp::kVkMenu);
	fFake->InjectKeyDown(fWindow, vdp::kVkReturn);
	fFake->InjectKeyUp(fWindow, vdp::kVkReturn);
	fFake->InjectText(fWindow, "x");
	fFake->InjectKeyUp(fWindow, vdp::kVkMenu);
	EXPECT_EQ(Run(),
	    (std::vector<KeyMessage> {{vdp::kWmSysKeyDown, vdp::kVkMenu},
	        {vdp::kWmSysKeyDown, vdp::kVkReturn}, {vdp::kWmSysChar, 13},
	        {vdp::kWmSysKeyUp, vdp::kVkReturn}, {vdp::kWmSysChar, 'x'},
	        {vdp::kWmSysKeyUp, vdp::kVkMenu}}));
	EXPECT_EQ(vdp::Keyboard::Modifiers(), 0);
}

TEST_F(KeyboardTest, ControlCharactersOfKeysWithoutText)
{
	struct Case {
		int32_t key;
		int32_t modifiers;
		int32_t character;
	};
	for (Case c : {Case {vdp::kVkBack, 0, 8}, Case {vdp::kVkBack, 2, 8}, Case {vdp::kVkTab, 0, 9},
	         Case {vdp::kVkTab, 2, 0}, Case {vdp::kVkReturn, 0, 13}, Case {vdp::kVkReturn, 2, 10},
	         Case {vdp::kVkEscape, 0, 27}, Case {'Z', 2, 26}, Case {'Z', 0, 0}, Case {'Z', 6, 0},
	         Case {'5', 2, 0}, Case {vdp::kVkOem4, 2, 27}, Case {vdp::kVkOem5, 2, 28},
	         Case {vdp::kVkOem6, 2, 29}, Case {vdp::kVkF5, 2, 0}}) {
		EXPECT_EQ(vdp::Keyboard::ControlCharacter(c.key, c.modifiers), c.character)
		    << c.key << " with " << c.modifiers;
	}
}

TEST_F(KeyboardTest, TextBecomesUtf16UnitsAndSkipsBrokenBytes)
{
	fFake->InjectText(fWindow, "\xC3\xA9\xF0\x9F\x98\x80\xFFz\x01");
	EXPECT_EQ(Run(),
	    (std::vector<KeyMessage> {{vdp::kWmChar, 0xE9}, {vdp::kWmChar, 0xD83D}, {vdp::kWmChar, 0xDE00},
	        {vdp::kWmChar, 'z'}}));
}

TEST_F(KeyboardTest, KeysOfAWindowThatWentAreDropped)
{
	fFake->InjectKeyDown(fWindow, 'A');
	vdp::NativeWindow::Destroy(fWindow);
	EXPECT_TRUE(Run().empty());
	EXPECT_FALSE(vdp::Keyboard::IsDown('A'));
	vdp::WindowParams params;
	params.procedure = &RecordKey;
	fWindow = vdp::NativeWindow::Create(params);
}

} // namespace
