#include "vd_base/foundation/vd_object.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_string.h"

namespace {

class TestBase : public VD_Object {
public:
	const char* ClassName() const override { return "TestBase"; }
	bool IsKindOf(const char* name) const override
	{
		if (name == nullptr)
			return false;
		if (strcmp(name, "TestBase") == 0)
			return true;
		return VD_Object::IsKindOf(name);
	}
};

class TestDerived : public TestBase {
public:
	const char* ClassName() const override { return "TestDerived"; }
	bool IsKindOf(const char* name) const override
	{
		if (name == nullptr)
			return false;
		if (strcmp(name, "TestDerived") == 0)
			return true;
		return TestBase::IsKindOf(name);
	}
};

// Inherits the naming of its base.
class TestQuiet : public TestBase { };

class TestSibling : public VD_Object {
public:
	const char* ClassName() const override { return "TestSibling"; }
};

std::string Expected(const VD_Object& object)
{
	char text[64];
	snprintf(text, sizeof(text), "%s (%p)", object.ClassName(), (const void*)&object);
	return text;
}

} // namespace

TEST(VD_ObjectTest, IsKindOfWalksTheChainOfBaseNames)
{
	VD_Object root;
	TestDerived derived;
	TestSibling sibling;
	TestQuiet quiet;

	EXPECT_TRUE(root.IsKindOf("VD_Object"));
	EXPECT_FALSE(root.IsKindOf(nullptr));
	EXPECT_FALSE(root.IsKindOf("vd_object"));

	EXPECT_TRUE(derived.IsKindOf("TestDerived"));
	EXPECT_TRUE(derived.IsKindOf("TestBase"));
	EXPECT_TRUE(derived.IsKindOf("VD_Object"));
	EXPECT_FALSE(derived.IsKindOf("TestSibling"));
	EXPECT_FALSE(derived.IsKindOf(nullptr));

	EXPECT_TRUE(sibling.IsKindOf("VD_Object"));
	EXPECT_FALSE(sibling.IsKindOf("TestSibling")) << "not overridden, so it answers as the root";

	EXPECT_STREQ(quiet.ClassName(), "TestBase");
	EXPECT_TRUE(quiet.IsKindOf("TestBase"));
}

TEST(VD_ObjectTest, IsMemberOfIgnoresBaseClasses)
{
	VD_Object root;
	TestDerived derived;
	const VD_Object& asRoot = derived;

	EXPECT_TRUE(root.IsMemberOf("VD_Object"));
	EXPECT_FALSE(root.IsMemberOf(nullptr));
	EXPECT_TRUE(asRoot.IsMemberOf("TestDerived"));
	EXPECT_FALSE(asRoot.IsMemberOf("TestBase"));
	EXPECT_FALSE(asRoot.IsMemberOf("VD_Object"));
}

TEST(VD_ObjectTest, DescribeIsCachedUntilAssignment)
{
	TestDerived object;
	const char* first = object.Describe();
	EXPECT_EQ(first, Expected(object));
	const char* second = object.Describe();
	EXPECT_EQ(first, second) << "the cached text is handed out again";

	TestDerived other;
	object = other;
	EXPECT_EQ(object.Describe(), Expected(object));
}

TEST(VD_ObjectTest, CopyDescribesItself)
{
	TestDerived object;
	object.Describe();
	TestDerived copy(object);
	EXPECT_EQ(copy.Describe(), Expected(copy));
	EXPECT_NE(std::string(copy.Describe()), std::string(object.Describe()));
}

TEST(VD_ObjectTest, PublishesNoValues)
{
	VD_Object object;
	EXPECT_FALSE(object.HasValueForKey("value"));
	EXPECT_EQ(object.ValueForKey("value"), nullptr);
	EXPECT_EQ(object.PriorValueForKey("value"), nullptr);
}
