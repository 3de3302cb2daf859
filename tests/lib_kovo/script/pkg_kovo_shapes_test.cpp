// The style effect setters as scripts use them, checked on the model's slots.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "lib_kovo/script/pkg_kovo_p.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"
#include "script/kovoscript_test_util.h"
#include "vd_lua/lua/vd_scriptlock.h"

namespace {

void SetStyleGlobal(KovoScriptHarness& harness, K_Style& style)
{
	VD_ScriptLock lock;
	vdlua::PushReference(harness.State(), &style, vdlua::TypeOf<K_Style>());
	lua_setglobal(harness.State(), "style");
}

constexpr const char* kStyleColour
    = "c = VD.rgb_color:new(); c.r, c.g, c.b, c.a = 10, 20, 30, 255; tolua.takeownership(c)";

TEST(KovoStyleEffects, AThirdFillEffectChangesNothing)
{
	KovoScriptHarness harness;
	K_Style style;
	SetStyleGlobal(harness, style);
	ASSERT_EQ(harness.Run(kStyleColour), "");
	ASSERT_EQ(harness.Run("style:SetSoftEdge(0.1)"), "");
	K_ShapeStyle* first = style.FillEffect();
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(style.FillEffect2(), nullptr);
	ASSERT_EQ(harness.Run("style:SetShadow(0.5, 0.1, 0.2, c)"), "");
	K_ShapeStyle* second = style.FillEffect2();
	ASSERT_NE(second, nullptr);
	for (const char* call : {"style:SetShading(1, 0.1, 0.2, c)", "style:SetHalo(0.1, 0.2, c)",
	         "style:SetSoftEdge(0.3)", "style:SetShadow(1, 1, 1, c)"}) {
		ASSERT_EQ(harness.Run(call), "") << call;
		EXPECT_EQ(style.FillEffect(), first) << call;
		EXPECT_EQ(style.FillEffect2(), second) << call;
	}
	EXPECT_EQ(style.LineEffect(), nullptr) << "fill setters leave the line slot alone";
}

TEST(KovoStyleEffects, StrokeSettersReplaceTheLineEffect)
{
	KovoScriptHarness harness;
	K_Style style;
	SetStyleGlobal(harness, style);
	ASSERT_EQ(harness.Run(kStyleColour), "");
	ASSERT_EQ(harness.Run("style:SetStrokeSoftEdge(0.1)"), "");
	ASSERT_NE(style.LineEffect(), nullptr);
	ASSERT_EQ(harness.Run("style:SetStrokeHalo(0.1, 0.2, c, true)"), "");
	ASSERT_NE(style.LineEffect(), nullptr);
	EXPECT_EQ(style.FillEffect(), nullptr);
	ASSERT_EQ(harness.Run("style:SetStrokeHalo(0.3, 0.2, c)"), "");
	EXPECT_NE(style.LineEffect(), nullptr);
}

} // namespace
