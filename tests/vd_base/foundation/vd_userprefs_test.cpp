#include "vd_base/foundation/vd_userprefs.h"

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_path.h"
#include "vd_platform/fs/scoped_environment.h"
#include "vd_platform/fs/scratch_folder.h"

TEST(UserPrefsDir, MakerAndApplicationUnderTheConfigurationFolder)
{
	ScratchFolder scratch;
	ScopedEnvironment config("XDG_CONFIG_HOME", (scratch / "config").c_str());
	VD_Path folder = Kovo::UserPrefsDir();
	EXPECT_STREQ(folder.Buffer(), (scratch / "config/Vardel/Kovo").c_str());
	EXPECT_TRUE(folder.IsFolder());
	// A second call finds it.
	EXPECT_TRUE(Kovo::UserPrefsDir().Equals(folder));
}
