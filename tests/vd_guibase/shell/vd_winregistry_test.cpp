#include "vd_guibase/shell/vd_winregistry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/registry/vdp_registry.h"

namespace {

class WinRegistryTest : public ::testing::Test {
protected:
	WinRegistryTest()
	    : fConfig("XDG_CONFIG_HOME", fScratch.Path().c_str())
	{
	}

	void StoreText(const char* name, const std::u16string& text)
	{
		ASSERT_EQ(vdp::RegistrySetValue(vdp::RegistryRoot::LocalMachine, "SOFTWARE\\Vardel\\Kovo",
		              name, vdp::kRegString, text.c_str(), uint32_t((text.size() + 1) * 2)),
		    vdp::kRegOk);
	}

	ScratchFolder fScratch;
	ScopedEnvironment fConfig;
};

} // namespace

TEST_F(WinRegistryTest, ReadsTextValuesUpTo260Bytes)
{
	StoreText("Install Path 13.5.4 (32-bit)", std::u16string(100, u'x'));
	StoreText("Long", std::u16string(200, u'y'));
	StoreText("", u"default");

	VD_WinRegistry registry(u"SOFTWARE\\Vardel\\Kovo");
	ASSERT_TRUE(registry.IsOpen());
	EXPECT_EQ(registry.SubKey(), VD_String("SOFTWARE\\Vardel\\Kovo"));
	uint32_t size = 0;
	ASSERT_TRUE(registry.ValueSize(u"Install Path 13.5.4 (32-bit)", &size));
	EXPECT_EQ(size, 202u);
	std::vector<char16_t> buffer(VD_WinRegistry::kMaxValueBytes / 2, u'\0');
	ASSERT_TRUE(registry.ReadValue(u"Install Path 13.5.4 (32-bit)", buffer.data(), &size));
	EXPECT_EQ(size, 202u);
	EXPECT_EQ(std::u16string(buffer.data()), std::u16string(100, u'x'));

	ASSERT_TRUE(registry.ValueSize(u"Long", &size));
	EXPECT_EQ(size, 402u);
	EXPECT_FALSE(registry.ReadValue(u"Long", buffer.data(), &size)) << "longer than the buffer";

	ASSERT_TRUE(registry.ReadValue(nullptr, buffer.data(), &size));
	EXPECT_EQ(std::u16string(buffer.data()), u"default");
	EXPECT_FALSE(registry.ValueSize(u"Missing", &size));
	EXPECT_FALSE(registry.ReadValue(u"Missing", buffer.data(), &size));
}

TEST_F(WinRegistryTest, AKeyThatCannotBeOpenedAnswersFalseToEveryRead)
{
	VD_WinRegistry registry(u"SOFTWARE\\Nobody");
	EXPECT_FALSE(registry.IsOpen());
	uint32_t size = 0;
	char16_t buffer[130];
	EXPECT_FALSE(registry.ValueSize(nullptr, &size));
	EXPECT_FALSE(registry.ReadValue(nullptr, buffer, &size));

	StoreText("Installer Language 13.5.4", u"german");
	EXPECT_TRUE(registry.Open(u"software\\vardel\\kovo")) << "keys compare without case";
	EXPECT_TRUE(registry.ReadValue(u"Installer Language 13.5.4", buffer, &size));
	EXPECT_FALSE(registry.Open(nullptr));
	EXPECT_FALSE(registry.ReadValue(u"Installer Language 13.5.4", buffer, &size));
}
