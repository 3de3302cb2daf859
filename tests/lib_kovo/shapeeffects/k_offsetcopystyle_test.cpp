#include "lib_kovo/shapeeffects/k_offsetcopystyle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib_kovo/effect_test_util.h"
#include "lib_kovo/shapeeffects/ss_shaded.h"
#include "lib_kovo/shapeeffects/ss_shadow.h"

namespace {

std::unique_ptr<K_OffsetCopyStyle> OffsetCopyShadedSample()
{
	auto effect = std::make_unique<SS_Shaded>(0.5f, 0.03f, 0.02f, rgb_color {9, 8, 7, 6});
	effect->fBlur.SetValue(6, 0.04f);
	effect->fColor.SetValue(6, rgb_color {60, 70, 80, 90});
	effect->fShadowOnly = true;
	effect->fThreshold = true;
	return effect;
}

std::unique_ptr<K_OffsetCopyStyle> OffsetCopyShadowSample()
{
	auto effect = std::make_unique<SS_Shadow>(1.0f, 0.02f, 0.01f, rgb_color {1, 2, 3, 40});
	effect->fAngle.SetValue(8, 2.0f);
	effect->fOffset.SetValue(8, 0.04f);
	effect->fThreshold = true;
	return effect;
}

// The stored texts of both effects stay exactly as written so far; an action named at reading
// switches every channel to it.
TEST(OffsetCopyStyle, StoredTextsStayExact)
{
	struct Case {
		std::unique_ptr<K_OffsetCopyStyle> (*make)();
		const char* json;
		const char* version37;
		const char* version56;
	};
	const Case cases[] = {
	    {OffsetCopyShadedSample,
	        "{\"type\":\"SS_Shaded\",\"angle\":{\"type\":\"Val\",\"ref\":false,\"mute\":false,"
	        "\"when\":[0],\"val\":[0.5],\"interp\":[{\"mode\":1,\"val1\":0.1,\"val2\":0.5,"
	        "\"interval\":1,\"hold\":0,\"stagger\":false,\"tags\":0,\"f\":0}]},"
	        "\"offset\":{\"type\":\"Val\",\"ref\":false,\"mute\":false,\"when\":[0],\"val\":[0.03],"
	        "\"interp\":[{\"mode\":1,\"val1\":0.1,\"val2\":0.5,\"interval\":1,\"hold\":0,"
	        "\"stagger\":false,\"tags\":0,\"f\":0}]},\"blur\":{\"type\":\"Val\",\"ref\":false,"
	        "\"mute\":false,\"when\":[0,6],\"val\":[0.02,0.04],\"interp\":[{\"mode\":1,\"val1\":0.1,"
	        "\"val2\":0.5,\"interval\":1,\"hold\":0,\"stagger\":false,\"tags\":0,\"f\":0},"
	        "{\"mode\":1,\"val1\":0.1,\"val2\":0.5,\"interval\":1,\"hold\":0,\"stagger\":false,"
	        "\"tags\":0,\"f\":0}]},\"color\":{\"type\":\"Color\",\"ref\":false,\"mute\":false,"
	        "\"when\":[0,6],\"val\":[{\"r\":0.035294,\"g\":0.031373,\"b\":0.027451,\"a\":0.023529},"
	        "{\"r\":0.235294,\"g\":0.27451,\"b\":0.313726,\"a\":0.352941}],\"interp\":[{\"mode\":1,"
	        "\"val1\":0.1,\"val2\":0.5,\"interval\":1,\"hold\":0,\"stagger\":false,\"tags\":0,"
	        "\"f\":0},{\"mode\":1,\"val1\":0.1,\"val2\":0.5,\"interval\":1,\"hold\":0,"
	        "\"stagger\":false,\"tags\":0,\"f\":0}]},\"shadow_only\":true,\"threshold\":true}",
	        "[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 1\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.5\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 1\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.03\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 2\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.08\n"
	        "\tkey 6 1 0.1 0.5 1 0 false 0 0 0.16\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 2\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.035294 0.031373 0.027451 0.023529\n"
	        "\tkey 6 1 0.1 0.5 1 0 false 0 0 0.235294 0.27451 0.313726 0.352941\n"
	        "]\n"
	        "\t\ttrue ",
	        "[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 1\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.5\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 1\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.03\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 2\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.02\n"
	        "\tkey 6 1 0.1 0.5 1 0 false 0 0 0.04\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 2\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.035294 0.031373 0.027451 0.023529\n"
	        "\tkey 6 1 0.1 0.5 1 0 false 0 0 0.235294 0.27451 0.313726 0.352941\n"
	        "]\n"
	        "\t\ttrue true "},
	    {OffsetCopyShadowSample,
	        "{\"type\":\"SS_Shadow\",\"angle\":{\"type\":\"Val\",\"ref\":false,\"mute\":false,"
	        "\"when\":[0,8],\"val\":[1.0,2.0],\"interp\":[{\"mode\":1,\"val1\":0.1,\"val2\":0.5,"
	        "\"interval\":1,\"hold\":0,\"stagger\":false,\"tags\":0,\"f\":0},{\"mode\":1,"
	        "\"val1\":0.1,\"val2\":0.5,\"interval\":1,\"hold\":0,\"stagger\":false,\"tags\":0,"
	        "\"f\":0}]},\"offset\":{\"type\":\"Val\",\"ref\":false,\"mute\":false,\"when\":[0,8],"
	        "\"val\":[0.02,0.04],\"interp\":[{\"mode\":1,\"val1\":0.1,\"val2\":0.5,\"interval\":1,"
	        "\"hold\":0,\"stagger\":false,\"tags\":0,\"f\":0},{\"mode\":1,\"val1\":0.1,\"val2\":0.5,"
	        "\"interval\":1,\"hold\":0,\"stagger\":false,\"tags\":0,\"f\":0}]},"
	        "\"blur\":{\"type\":\"Val\",\"ref\":false,\"mute\":false,\"when\":[0],\"val\":[0.01],"
	        "\"interp\":[{\"mode\":1,\"val1\":0.1,\"val2\":0.5,\"interval\":1,\"hold\":0,"
	        "\"stagger\":false,\"tags\":0,\"f\":0}]},\"color\":{\"type\":\"Color\",\"ref\":false,"
	        "\"mute\":false,\"when\":[0],\"val\":[{\"r\":0.003922,\"g\":0.007843,\"b\":0.011765,"
	        "\"a\":0.156863}],\"interp\":[{\"mode\":1,\"val1\":0.1,\"val2\":0.5,\"interval\":1,"
	        "\"hold\":0,\"stagger\":false,\"tags\":0,\"f\":0}]},\"threshold\":true}",
	        "[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 2\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 1\n"
	        "\tkey 8 1 0.1 0.5 1 0 false 0 0 2\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 2\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.02\n"
	        "\tkey 8 1 0.1 0.5 1 0 false 0 0 0.04\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 1\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.04\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 1\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.003922 0.007843 0.011765 0.156863\n"
	        "]\n"
	        "\t\t",
	        "[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 2\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 1\n"
	        "\tkey 8 1 0.1 0.5 1 0 false 0 0 2\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 2\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.02\n"
	        "\tkey 8 1 0.1 0.5 1 0 false 0 0 0.04\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 1\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.01\n"
	        "]\n"
	        "\t\t[\n"
	        "\tref false\n"
	        "\tmute false\n"
	        "\tkeys 1\n"
	        "\tkey 0 1 0.1 0.5 1 0 false 0 0 0.003922 0.007843 0.011765 0.156863\n"
	        "]\n"
	        "\t\ttrue "},
	};
	for (const Case& c : cases) {
		std::unique_ptr<K_OffsetCopyStyle> sample = c.make();
		SCOPED_TRACE(sample->StyleType());
		EXPECT_EQ(EffectJSONText(*sample), c.json);
		EXPECT_EQ(EffectLegacyText(*sample, 37), c.version37);
		const std::string text = EffectLegacyText(*sample, 56);
		EXPECT_EQ(text, c.version56);

		std::unique_ptr<K_ShapeStyle> acting(sample->Clone());
		ASSERT_TRUE(EffectReadLegacyText(text, 56, *acting, "walk"));
		for (int32_t i = 0; i < acting->CountChannels(); i++)
			EXPECT_STREQ(acting->Channel(i)->CurrentAction(), "walk") << i;
		std::unique_ptr<K_ShapeStyle> plain(sample->Clone());
		ASSERT_TRUE(EffectReadLegacyText(text, 56, *plain));
		for (int32_t i = 0; i < plain->CountChannels(); i++)
			EXPECT_STREQ(plain->Channel(i)->CurrentAction(), "") << i;
	}
}

} // namespace
