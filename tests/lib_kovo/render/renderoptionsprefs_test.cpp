#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "lib_kovo/render/renderoptionsprefs.h"
#include "vd_base/foundation/vd_message.h"

namespace {

class RenderOptionsPrefsTest : public testing::Test {
protected:
	void SetUp() override
	{
		char folderTemplate[] = "/tmp/kovo_renderprefs_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
	}

	void TearDown() override
	{
		std::filesystem::permissions(fFolder, std::filesystem::perms::owner_all);
		std::filesystem::remove_all(fFolder);
	}

	std::string fFolder;
};

} // namespace

TEST_F(RenderOptionsPrefsTest, PathOfTheFile)
{
	EXPECT_STREQ(RenderOptionsPrefs(nullptr).Path().Buffer(), "");
	EXPECT_STREQ(RenderOptionsPrefs("").Path().Buffer(), "renderoptions.settings");
	EXPECT_STREQ(RenderOptionsPrefs("/p").Path().Buffer(), "/p/renderoptions.settings");
	EXPECT_STREQ(RenderOptionsPrefs("/p/").Path().Buffer(), "/p/renderoptions.settings");

	RenderOptionsPrefs none(nullptr);
	VD_Message message;
	EXPECT_FALSE(none.Load(message));
	EXPECT_EQ(none.Save(message), RenderOptionsPrefs::kNoPath);
}

TEST_F(RenderOptionsPrefsTest, OwnKeyChangesAndOthersStay)
{
	{
		RenderOptionsPrefs prefs(fFolder.c_str());
		VD_Message message;
		ASSERT_TRUE(prefs.Load(message));
		EXPECT_TRUE(message.HasKey(RenderOptionsPrefs::kLastUpdateKey));
		message.Set(RenderOptionsPrefs::kDefaultConfigKey, "Web");
		message.Set("OtherKey", "kept");
		ASSERT_EQ(prefs.Save(message), 0);
	}
	RenderOptionsPrefs prefs(fFolder.c_str());
	VD_Message message;
	ASSERT_TRUE(prefs.Load(message));
	VD_String value;
	ASSERT_TRUE(message.FindString(RenderOptionsPrefs::kDefaultConfigKey, value));
	EXPECT_STREQ(value.Buffer(), "Web");
	ASSERT_TRUE(message.FindString("OtherKey", value));
	EXPECT_STREQ(value.Buffer(), "kept");
	ASSERT_TRUE(message.FindString(RenderOptionsPrefs::kLastUpdateKey, value));
	EXPECT_GT(std::stoll(value.Buffer()), 1000000000LL);
}

TEST_F(RenderOptionsPrefsTest, AnUnreadableFileIsNeverSavedOver)
{
	if (geteuid() == 0)
		GTEST_SKIP() << "the superuser reads every file";
	RenderOptionsPrefs prefs(fFolder.c_str());
	const std::string path = prefs.Path().Buffer();
	std::ofstream(path) << "OtherKey \"kept\"\n";
	std::filesystem::permissions(path, std::filesystem::perms::none);
	VD_Message message;
	ASSERT_TRUE(prefs.Load(message));
	message.Set(RenderOptionsPrefs::kDefaultConfigKey, "Web");
	EXPECT_EQ(prefs.Save(message), RenderOptionsPrefs::kNotSaved);
	std::filesystem::permissions(path, std::filesystem::perms::owner_all);
	std::ifstream file(path);
	std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
	EXPECT_EQ(text, "OtherKey \"kept\"\n");
}
