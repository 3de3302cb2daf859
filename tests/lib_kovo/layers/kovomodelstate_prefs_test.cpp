#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovorenderstyle.h"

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
