#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorenderstyle.h"
#include "vd_base/foundation/vd_message.h"

namespace {

class KovoModelStatePrefsTest : public testing::Test {
protected:
	void SetUp() override
	{
		fSaved = std::make_unique<KovoModelState>(KovoModelState::Instance());
		State().ApplyPreferenceDefaults();
	}
	void TearDown() override { KovoModelState::Instance() = *fSaved; }
	static KovoModelState& State() { return KovoModelState::Instance(); }

	std::unique_ptr<KovoModelState> fSaved;
};

TEST_F(KovoModelStatePrefsTest, DefaultsOfAFreshStart)
{
	KovoModelState& state = State();
	EXPECT_EQ(state.displayQualityFlags, 3694u);
	EXPECT_EQ(state.viewBackColor.g, 242);
	EXPECT_EQ(state.elementColor[1], 199);
	EXPECT_EQ(state.gridColor.r, 132);
	EXPECT_TRUE(state.autoLockKeys);
	EXPECT_FALSE(state.constructionCurves);
	EXPECT_EQ(state.brvxViewMode, 1);
	EXPECT_TRUE(state.selectedShapeCheckerboard);
	EXPECT_EQ(state.gridSize, 20);
	EXPECT_EQ(state.playStart, -1);
	EXPECT_EQ(state.projWidth, 1280);
	EXPECT_EQ(state.projDofBlur, 12.0f / 720.0f);
	EXPECT_EQ(state.projBackColor.r, 234);
	EXPECT_STREQ(state.insertText.Text.Buffer(), "Text");
	EXPECT_EQ(state.insertText.TextSize, 60);
	EXPECT_TRUE(state.insertText.CenterText);
	EXPECT_EQ(state.newShapeProperties, nullptr);
}

TEST_F(KovoModelStatePrefsTest, SavedSettingsLoadBack)
{
	KovoModelState& state = State();
	state.gridColor = {1, 2, 3, 4};
	state.elementColor[0] = 9;
	state.displayQualityFlags = 6;
	state.projWidth = 640;
	state.projFps = 29.97f;
	state.frameSkipping = false;
	state.insertText.Kerning = -7;
	state.insertText.FontName.Set("Serif");
	state.insertText.BalloonFillCol = {5, 6, 7, 8};
	VD_Message prefs;
	state.SavePreferences(prefs);
	EXPECT_STREQ(prefs.GetString("KovoColGrid").Buffer(), "1 2 3 4");
	EXPECT_STREQ(prefs.GetString("ProjFPS").Buffer(), "29.969999");
	EXPECT_STREQ(prefs.GetString("FrameSkipping").Buffer(), "FALSE");
	EXPECT_STREQ(prefs.GetString("InsertText_Kerning").Buffer(), "-7");
	// View settings of a document and run-time switches are not preferences.
	EXPECT_FALSE(prefs.HasKey("GridSize"));
	EXPECT_FALSE(prefs.HasKey("BrvxViewMode"));
	EXPECT_FALSE(prefs.HasKey("MuteSoundtrack"));

	state.ApplyPreferenceDefaults();
	state.LoadPreferences(prefs);
	EXPECT_EQ(state.gridColor.a, 4);
	EXPECT_EQ(state.elementColor[0], 9);
	EXPECT_EQ(state.displayQualityFlags, 6u);
	EXPECT_EQ(state.projWidth, 640);
	EXPECT_EQ(state.projFps, 29.969999f);
	EXPECT_FALSE(state.frameSkipping);
	EXPECT_EQ(state.insertText.Kerning, -7);
	EXPECT_STREQ(state.insertText.FontName.Buffer(), "Serif");
	EXPECT_EQ(state.insertText.BalloonFillCol.b, 7);
}

TEST_F(KovoModelStatePrefsTest, LoadingClampsColoursAndKeepsWhatIsMissing)
{
	KovoModelState& state = State();
	VD_Message prefs;
	prefs.Set("KovoColBack", "300 -5 10 255");
	prefs.Set("InsertText_LineCol", "-1 256 7 1000");
	prefs.Set("KovoColGuide", "1 2");
	prefs.Set("GridSnapping", "FALSE");
	prefs.Set("ZoomBox", "1");
	state.LoadPreferences(prefs);
	EXPECT_EQ(state.viewBackColor.r, 255);
	EXPECT_EQ(state.viewBackColor.g, 0);
	EXPECT_EQ(state.viewBackColor.b, 10);
	EXPECT_EQ(state.viewBackColor.a, 255);
	EXPECT_EQ(state.insertText.LineCol.r, 0);
	EXPECT_EQ(state.insertText.LineCol.g, 255);
	EXPECT_EQ(state.insertText.LineCol.a, 255);
	EXPECT_EQ(state.guideColor.r, 200) << "a colour that does not read stays";
	EXPECT_TRUE(state.gridSnapping) << "the view settings are not loaded";
	EXPECT_TRUE(state.zoomBox);
	EXPECT_EQ(state.projHeight, 720);
}

TEST_F(KovoModelStatePrefsTest, LoadingClearsTheNewShapeProperties)
{
	K_Shape shape;
	State().SetNewShapeProperties(&shape);
	ASSERT_NE(State().newShapeProperties, nullptr);
	State().LoadPreferences(VD_Message());
	EXPECT_EQ(State().newShapeProperties, nullptr);
}

TEST_F(KovoModelStatePrefsTest, NewDocumentsTakeTheProjectSettingsWithASizeOfAtLeastOne)
{
	KovoModelState& state = State();
	state.projWidth = 0;
	state.projHeight = -40;
	state.projFps = 12.0f;
	state.projEnd = 99;
	state.projRenderStyleLine = 3;
	KovoDoc doc;
	state.ApplyProjectSettings(doc);
	int32_t width = 0;
	int32_t height = 0;
	doc.GetShape(width, height);
	EXPECT_EQ(width, 1);
	EXPECT_EQ(height, 1);
	EXPECT_EQ(doc.Fps(), 12.0f);
	EXPECT_EQ(doc.RawEndFrame(), 99);
	ASSERT_NE(doc.GlobalRenderStyle(), nullptr);
	EXPECT_EQ(doc.GlobalRenderStyle()->fLineStyle, 3);
	state.projWidth = 320;
	state.projHeight = 200;
	state.ApplyProjectSettings(doc);
	doc.GetShape(width, height);
	EXPECT_EQ(width, 320);
	EXPECT_EQ(height, 200);
}

TEST_F(KovoModelStatePrefsTest, NewShapePropertiesOutliveTheGivenShape)
{
	auto shape = std::make_unique<K_Shape>();
	shape->fMyStyle.fLineWidth = 0.25f;
	shape->fInheritedStyleName.Set("skin");
	State().SetNewShapeProperties(shape.get());
	K_Shape* kept = State().newShapeProperties;
	ASSERT_NE(kept, nullptr);
	EXPECT_NE(kept, shape.get());
	shape.reset();
	EXPECT_EQ(kept->fMyStyle.fLineWidth, 0.25f);
	EXPECT_STREQ(kept->fInheritedStyleName.Buffer(), "skin");
	EXPECT_EQ(kept->fInheritedStyle, nullptr) << "no pointer into the source's document";
	// Giving the kept shape again keeps it.
	State().SetNewShapeProperties(kept);
	EXPECT_EQ(State().newShapeProperties, kept);
	State().SetNewShapeProperties(nullptr);
	EXPECT_EQ(State().newShapeProperties, nullptr);
}

} // namespace
