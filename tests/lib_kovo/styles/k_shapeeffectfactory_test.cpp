#include "lib_kovo/styles/k_shapeeffectfactory.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/styles/k_shapestyle.h"

namespace {

class KindEffect : public K_ShapeStyle {
public:
	explicit KindEffect(int32_t type)
	    : fType(type)
	{
	}
	K_ShapeStyle* Clone() const override { return new KindEffect(*this); }
	int32_t StyleType() const override { return fType; }

private:
	int32_t fType;
};

template <int32_t kType> K_ShapeStyle* MakeKind()
{
	return new KindEffect(kType);
}

class ShapeEffectFactory : public ::testing::Test {
protected:
	void SetUp() override
	{
		SetShapeEffectCreator(5, &MakeKind<5>);
		SetShapeEffectCreator(13, &MakeKind<13>);
		SetShapeEffectCreator(0, &MakeKind<0>);
	}
	void TearDown() override
	{
		for (int32_t id : {0, 5, 13})
			SetShapeEffectCreator(id, nullptr);
	}
};

TEST_F(ShapeEffectFactory, CommandNumbersMapOntoTypeIds)
{
	std::unique_ptr<K_ShapeStyle> first(CreateShapeEffect(10203));
	ASSERT_NE(nullptr, first);
	EXPECT_EQ(0, first->StyleType());
	std::unique_ptr<K_ShapeStyle> last(CreateShapeEffect(10216));
	ASSERT_NE(nullptr, last);
	EXPECT_EQ(13, last->StyleType());
	std::unique_ptr<K_ShapeStyle> older(CreateShapeEffectByType(5));
	ASSERT_NE(nullptr, older);
	EXPECT_EQ(5, older->StyleType());
}

TEST_F(ShapeEffectFactory, OtherNumbersMakeNothing)
{
	for (int32_t command : {kShapeEffectNone, 10217, kShapeEffectLegacyHeading, 0, 10204})
		EXPECT_EQ(nullptr, CreateShapeEffect(command)) << command;
	for (int32_t type : {-1, 14, 1, 2147483647, -2147483647 - 1})
		EXPECT_EQ(nullptr, CreateShapeEffectByType(type)) << type;
}

TEST_F(ShapeEffectFactory, RegistrationOutsideTheIdsIsIgnored)
{
	SetShapeEffectCreator(14, &MakeKind<14>);
	SetShapeEffectCreator(-1, &MakeKind<14>);
	EXPECT_EQ(nullptr, CreateShapeEffect(10217));
	SetShapeEffectCreator(5, nullptr);
	EXPECT_EQ(nullptr, CreateShapeEffect(10208));
}

} // namespace
