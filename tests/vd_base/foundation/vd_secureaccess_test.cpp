#include "vd_base/foundation/vd_secureaccess.h"
#include "vd_base/foundation/vd_set.h"

#include <memory>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_secureaccessstore.h"

TEST(VD_SecureAccess, NoGrantIsEverNeeded)
{
	VD_SecureAccess record("/pictures/a.png");
	EXPECT_STREQ(record.Path().Buffer(), "/pictures/a.png");
	EXPECT_EQ(record.GrantLength(), 0);
	EXPECT_FALSE(record.AddUser());
	EXPECT_FALSE(record.AddUser());
	EXPECT_EQ(record.UseCount(), 0);
	EXPECT_TRUE(record.GrantData().IsEmpty());

	VD_SecureAccess empty("");
	EXPECT_FALSE(empty.AddUser());
	VD_SecureAccess null(nullptr);
	EXPECT_TRUE(null.Path().IsEmpty());
	EXPECT_FALSE(null.AddUser());
}

TEST(VD_SecureAccess, RemovingUsesThatWereNeverBegunChangesNothing)
{
	VD_SecureAccess record("/a.png");
	record.RemoveUser();
	record.RemoveAllUsers();
	EXPECT_EQ(record.UseCount(), 0);
	EXPECT_STREQ(record.Path().Buffer(), "/a.png");
}

TEST(VD_SecureAccess, CopiesStartWithoutUses)
{
	VD_SecureAccess record("/a.png");
	(void)record.AddUser();
	VD_SecureAccess copy(record);
	std::unique_ptr<VD_SecureAccess> clone(record.Clone());
	EXPECT_STREQ(copy.Path().Buffer(), "/a.png");
	EXPECT_STREQ(clone->Path().Buffer(), "/a.png");
	EXPECT_EQ(copy.UseCount(), 0);
	EXPECT_EQ(clone->UseCount(), 0);
	EXPECT_EQ(clone->GrantLength(), record.GrantLength());
}

TEST(VD_SecureAccess, ComparePaths)
{
	VD_SecureAccess a("/a.png");
	VD_SecureAccess b("/b.png");
	VD_SecureAccess a2("/a.png");
	VD_SecureAccess high("/\xC3\xA9.png");
	EXPECT_EQ(VD_SecureAccess::ComparePaths(&a, &b), -1);
	EXPECT_EQ(VD_SecureAccess::ComparePaths(&b, &a), 1);
	EXPECT_EQ(VD_SecureAccess::ComparePaths(&a, &a2), 0);
	// Bytes compare unsigned, as the C library does.
	EXPECT_EQ(VD_SecureAccess::ComparePaths(&b, &high), -1);
	EXPECT_EQ(VD_SecureAccess::ComparePaths(nullptr, &a), -1);
	EXPECT_EQ(VD_SecureAccess::ComparePaths(&a, nullptr), -1);
	EXPECT_EQ(VD_SecureAccess::ComparePaths(nullptr, nullptr), -1);
}

TEST(VD_SecureAccessStore, GrantsNothing)
{
	VD_SecureAccessStore* store = VD_SecureAccessStore::Instance();
	ASSERT_NE(store, nullptr);
	EXPECT_EQ(VD_SecureAccessStore::Instance(), store);

	uint8_t* data = reinterpret_cast<uint8_t*>(1);
	int32_t length = 7;
	EXPECT_FALSE(store->GrantDataForPath("/a.png", &data, &length));
	EXPECT_EQ(data, nullptr);
	EXPECT_EQ(length, 0);
	length = 7;
	EXPECT_FALSE(store->NewGrant("/a.png", &data, &length));
	EXPECT_EQ(length, 0);
	EXPECT_TRUE(store->ResolveGrant(nullptr, 0).IsEmpty());
	EXPECT_FALSE(store->BeginAccess(nullptr, 0));
}

TEST(VD_SecureAccess, RecordsKeepInAnOrderedSetByPath)
{
	VD_SecureAccess b("/pictures/b.png"), a("/pictures/a.png"), c("/pictures/c.png");
	VD_Set set(VD_SecureAccess::CompareSetItems);
	EXPECT_TRUE(set.Add(&b));
	EXPECT_TRUE(set.Add(&c));
	EXPECT_TRUE(set.Add(&a));

	VD_SecureAccess sameAsB("/pictures/b.png");
	EXPECT_FALSE(set.Add(&sameAsB));
	ASSERT_EQ(set.Count(), 3);
	EXPECT_EQ(set.ItemAt(0), &a);
	EXPECT_EQ(set.ItemAt(2), &c);
	EXPECT_EQ(set.IndexOf(&sameAsB), 1);
	EXPECT_TRUE(set.ItemAt(1)->IsKindOf("VD_SecureAccess"));
}
