#include "vd_base/foundation/vd_fileref.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

namespace {

// A reference holding an in-memory copy with uses begun, as a store that grants would leave it.
class FileRefTestWithCopy : public VD_FileRef {
public:
	FileRefTestWithCopy(const char* path, int32_t length, int32_t uses)
	    : VD_FileRef(path)
	{
		auto* block = static_cast<uint8_t*>(std::malloc(size_t(length)));
		std::memset(block, 0x5A, size_t(length));
		_AdoptGrant(block, length, uses);
	}
};

TEST(VD_FileRef, UsesAreCountedOnlyOverAnInMemoryCopy)
{
	struct Case {
		const char* what;
		int32_t copyLength; // 0: no in-memory copy
		int32_t uses;
		int32_t usesAfter;
		int32_t copyLengthAfter;
	};
	const Case cases[] = {
	    {"no copy: nothing changes", 0, 0, 0, 0},
	    {"a copy and two users: a third, the copy kept", 16, 2, 3, 16},
	    {"a copy and no user: the copy is let go", 16, 0, 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		std::unique_ptr<VD_FileRef> ref;
		if (c.copyLength > 0)
			ref = std::make_unique<FileRefTestWithCopy>("/pictures/a.png", c.copyLength, c.uses);
		else
			ref = std::make_unique<VD_FileRef>("/pictures/a.png");
		EXPECT_FALSE(ref->AddUser());
		EXPECT_EQ(ref->UseCount(), c.usesAfter);
		EXPECT_EQ(ref->GrantLength(), c.copyLengthAfter);
		EXPECT_EQ(ref->GrantData().Length(), c.copyLengthAfter);
		EXPECT_STREQ(ref->Path().Buffer(), "/pictures/a.png");
	}
}

TEST(VD_FileRef, ReleaseDropsOneUseAndNeverGoesBelowNone)
{
	VD_FileRef fresh("/a.png");
	fresh.Release();
	fresh.RemoveUser();
	EXPECT_EQ(fresh.UseCount(), 0);

	FileRefTestWithCopy used("/a.png", 4, 2);
	used.Release();
	EXPECT_EQ(used.UseCount(), 1);
	used.Release();
	used.Release();
	EXPECT_EQ(used.UseCount(), 0);
	EXPECT_EQ(used.GrantLength(), 4);
}

TEST(VD_FileRef, CopiesTakeThePathAndTheCopyButNoUses)
{
	FileRefTestWithCopy used("/sounds/b.wav", 8, 3);
	const VD_FileRef copy(used);
	EXPECT_STREQ(copy.Path().Buffer(), "/sounds/b.wav");
	EXPECT_EQ(copy.GrantLength(), 8);
	EXPECT_EQ(copy.UseCount(), 0);
	EXPECT_EQ(used.UseCount(), 3);

	// A record a script hands in becomes a reference of the holder's own.
	const VD_SecureAccess record("/c.png");
	const std::shared_ptr<VD_FileRef> held = CopyFileRef(&record);
	ASSERT_NE(held, nullptr);
	EXPECT_NE(static_cast<const VD_SecureAccess*>(held.get()), &record);
	EXPECT_STREQ(held->Path().Buffer(), "/c.png");
	EXPECT_EQ(CopyFileRef(nullptr), nullptr);

	EXPECT_STREQ(copy.ClassName(), "VD_FileRef");
	EXPECT_TRUE(copy.IsKindOf("VD_FileRef"));
	EXPECT_TRUE(copy.IsKindOf("VD_SecureAccess"));
	EXPECT_FALSE(record.IsKindOf("VD_FileRef"));
}

} // namespace
