#include "vd_platform/fs/vdp_folders.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"

TEST(Folders, XdgBaseFoldersFollowTheEnvironment)
{
	ScratchFolder home;
	ScopedEnvironment homeVariable("HOME", (home.Path() + "/").c_str());
	{
		ScopedEnvironment config("XDG_CONFIG_HOME", "/somewhere/config/");
		ScopedEnvironment data("XDG_DATA_HOME", "/somewhere/data");
		EXPECT_EQ(vdp::HomeFolder(), home.Path());
		EXPECT_EQ(vdp::ConfigHome(), "/somewhere/config");
		EXPECT_EQ(vdp::DataHome(), "/somewhere/data");
	}
	// Relative values are ignored, as the XDG rules ask.
	ScopedEnvironment config("XDG_CONFIG_HOME", "relative/config");
	ScopedEnvironment data("XDG_DATA_HOME", nullptr);
	EXPECT_EQ(vdp::ConfigHome(), home / ".config");
	EXPECT_EQ(vdp::DataHome(), home / ".local/share");
}

TEST(Folders, HomeFallsBackToTheAccount)
{
	ScopedEnvironment home("HOME", nullptr);
	std::string answer = vdp::HomeFolder();
	ASSERT_FALSE(answer.empty());
	EXPECT_EQ(answer[0], '/');
}

TEST(Folders, DesktopComesFromXdgUserDir)
{
	ScratchFolder home;
	ScopedEnvironment homeVariable("HOME", home.Path().c_str());
	ScopedEnvironment config("XDG_CONFIG_HOME", (home / "config").c_str());
	ASSERT_EQ(mkdir((home / "config").c_str(), 0700), 0);
	WriteTextFile(home / "config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/My Desk\"\n");
	EXPECT_EQ(vdp::DesktopFolder(), home.Path()) << "a desktop folder that does not exist";
	ASSERT_EQ(mkdir((home / "My Desk").c_str(), 0700), 0);
	if (access("/usr/bin/xdg-user-dir", X_OK) == 0) {
		EXPECT_EQ(vdp::DesktopFolder(), home / "My Desk");
	}

	ScratchFolder empty;
	ScopedEnvironment path("PATH", empty.Path().c_str());
	EXPECT_EQ(vdp::DesktopFolder(), home.Path());
}

TEST(Folders, TemporaryFolder)
{
	ScratchFolder scratch;
	{
		ScopedEnvironment tmp("TMPDIR", scratch.Path().c_str());
		EXPECT_EQ(vdp::SystemTempFolder(), scratch.Path());
	}
	ScopedEnvironment tmp("TMPDIR", (scratch / "missing").c_str());
	EXPECT_EQ(vdp::SystemTempFolder(), "/tmp");
}

TEST(Folders, ExecutablePath)
{
	std::string path = vdp::ExecutablePath();
	ASSERT_FALSE(path.empty());
	EXPECT_EQ(path[0], '/');
	EXPECT_EQ(access(path.c_str(), X_OK), 0);
	EXPECT_NE(path.find("vd_platform_tests"), std::string::npos);
}

TEST(Folders, PrivateFolders)
{
	ScratchFolder scratch;
	std::string first = vdp::MakePrivateFolder(scratch.Path(), "kovo-");
	std::string second = vdp::MakePrivateFolder(scratch.Path() + "/", "kovo-");
	ASSERT_FALSE(first.empty());
	ASSERT_FALSE(second.empty());
	EXPECT_NE(first, second);
	EXPECT_EQ(first.rfind(scratch / "kovo-", 0), 0u);
	EXPECT_EQ(first.size(), (scratch / "kovo-").size() + 6);
	struct stat info;
	ASSERT_EQ(lstat(first.c_str(), &info), 0);
	EXPECT_TRUE(S_ISDIR(info.st_mode));
	EXPECT_EQ(info.st_mode & 0777, 0700u);

	EXPECT_TRUE(vdp::MakePrivateFolder(scratch / "missing", "kovo-").empty());
	EXPECT_TRUE(vdp::MakePrivateFolder("", "kovo-").empty());
}
