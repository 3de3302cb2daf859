#include "lib_kovo/import/inserttextparams.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render_test_support.h"
#include "lib_kovo/text_test_util.h"

namespace {

const std::vector<VD_Vector2> kBalloonSquare
    = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};

// A user's content folder and one stock folder of balloons, both empty at the start; the
// model state and XDG_DATA_DIRS are put back afterwards.
class WordBalloons : public testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fFolder.IsValid());
		fSavedUserFolder = KovoModelState::Instance().editableFilesDir;
		const char* dirs = std::getenv("XDG_DATA_DIRS");
		fHadDataDirs = dirs != nullptr;
		if (dirs != nullptr)
			fSavedDataDirs = dirs;
		std::filesystem::create_directories(UserFolder());
		std::filesystem::create_directories(StockFolder());
		KovoModelState::Instance().editableFilesDir.Set(fFolder.Path("user").c_str());
		setenv("XDG_DATA_DIRS", fFolder.Path("data").c_str(), 1);
	}

	void TearDown() override
	{
		KovoModelState::Instance().editableFilesDir = fSavedUserFolder;
		if (fHadDataDirs)
			setenv("XDG_DATA_DIRS", fSavedDataDirs.c_str(), 1);
		else
			unsetenv("XDG_DATA_DIRS");
	}

	std::string UserFolder() const { return fFolder.Path("user/Word Balloons"); }
	std::string StockFolder() const { return fFolder.Path("data/kovo/Word Balloons"); }

	// A square balloon with a text region between the two corners.
	void Write(const std::string& folder, const char* file, VD_Vector2 from, VD_Vector2 to)
	{
		const int32_t kind = std::string(file).find(".zlto") != std::string::npos ? 20 : 1;
		ASSERT_TRUE(TextTestWriteBalloon(folder + "/" + file, kind, kBalloonSquare, {from, to}));
	}

	// The region width LoadBalloon found; -1 for no balloon.
	float RegionWidth(const char* name)
	{
		InsertTextParams params;
		params.BalloonStyle.Set(name);
		K_Mesh mesh;
		VD_BBox box;
		if (!params.LoadBalloon(&mesh, box))
			return -1.0f;
		return box.fMax.x - box.fMin.x;
	}

	TempFolder fFolder;
	VD_Path fSavedUserFolder;
	bool fHadDataDirs = false;
	std::string fSavedDataDirs;
};

TEST_F(WordBalloons, UserFolderWinsAndZltoIsTheFallback)
{
	Write(UserFolder(), "Round.kovo", {-1.0f, -0.5f}, {1.0f, 0.5f});
	Write(StockFolder(), "Round.kovo", {-0.25f, -0.5f}, {0.25f, 0.5f});
	Write(StockFolder(), "Cloud.zlto", {-0.5f, -0.5f}, {0.5f, 0.5f});
	EXPECT_EQ(WordBalloonsFolder(false, false), VD_Path(UserFolder().c_str()));
	EXPECT_EQ(WordBalloonsFolder(true, false), VD_Path(StockFolder().c_str()));
	EXPECT_TRUE(WordBalloonsFolder(true, true).IsEmpty());

	EXPECT_FLOAT_EQ(RegionWidth("Round"), 2.0f);
	EXPECT_EQ(FindWordBalloonFile("Cloud"), VD_Path((StockFolder() + "/Cloud.zlto").c_str()));
	EXPECT_FLOAT_EQ(RegionWidth("Cloud"), 1.0f);
	EXPECT_TRUE(FindWordBalloonFile("Missing").IsEmpty());
	EXPECT_FLOAT_EQ(RegionWidth(""), -1.0f);

	// Without a custom content folder the user's folder is no candidate.
	KovoModelState::Instance().editableFilesDir.Set("");
	EXPECT_TRUE(WordBalloonsFolder(false, false).IsEmpty());
	EXPECT_FLOAT_EQ(RegionWidth("Round"), 0.5f);
}

TEST_F(WordBalloons, SecondStockFolderIsSearchedLast)
{
	const std::string second = fFolder.Path("more/kovo/Word Balloons");
	std::filesystem::create_directories(second);
	// A relative entry and a folder without balloons are no stock folders.
	const std::string dirs
	    = fFolder.Path("none") + ":relative:" + fFolder.Path("data") + ":" + fFolder.Path("more");
	setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
	EXPECT_EQ(WordBalloonsFolder(true, false), VD_Path(StockFolder().c_str()));
	EXPECT_EQ(WordBalloonsFolder(true, true), VD_Path(second.c_str()));
	Write(second, "Far.kovo", {-1.0f, -0.5f}, {1.0f, 0.5f});
	Write(StockFolder(), "Far.zlto", {-0.5f, -0.5f}, {0.5f, 0.5f});
	// Folder by folder: the first stock folder's ".zlto" before the second's ".kovo".
	EXPECT_FLOAT_EQ(RegionWidth("Far"), 1.0f);
	std::filesystem::remove(StockFolder() + "/Far.zlto");
	EXPECT_FLOAT_EQ(RegionWidth("Far"), 2.0f);
}

TEST_F(WordBalloons, NamesThatLeaveTheFolderAreRefused)
{
	// A balloon one level up from the user's folder.
	Write(fFolder.Path("user"), "Outside.kovo", {-1.0f, -0.5f}, {1.0f, 0.5f});
	for (const char* name : {"../Outside", "..", "a/../../Outside", "sub/Outside", "..\\Outside"}) {
		EXPECT_TRUE(FindWordBalloonFile(name).IsEmpty()) << name;
		EXPECT_FLOAT_EQ(RegionWidth(name), -1.0f) << name;
	}
}

TEST_F(WordBalloons, UnusableTextRegionsGiveNoBalloon)
{
	ASSERT_TRUE(
	    TextTestWriteBalloon(UserFolder() + "/OnePoint.kovo", 1, kBalloonSquare, {{0.0f, 0.0f}}));
	Write(UserFolder(), "Flat.kovo", {-1.0f, 0.25f}, {1.0f, 0.25f});
	Write(UserFolder(), "Thin.kovo", {0.5f, -0.5f}, {0.5f, 0.5f});
	ASSERT_TRUE(TextTestWriteBalloon(UserFolder() + "/NoRegion.kovo", 1, kBalloonSquare, {}));
	for (const char* name : {"OnePoint", "Flat", "Thin", "NoRegion"}) {
		InsertTextParams params;
		params.BalloonStyle.Set(name);
		K_Mesh mesh;
		TextTestAddPoint(mesh, {5.0f, 5.0f});
		VD_BBox box;
		EXPECT_FALSE(params.LoadBalloon(&mesh, box)) << name;
		EXPECT_EQ(mesh.CountPoints(), 1) << name;
	}
}

TEST_F(WordBalloons, LoadedBalloonDropsTheRegionAndTakesTheColours)
{
	Write(UserFolder(), "Round.kovo", {-0.5f, -0.25f}, {0.5f, 0.25f});
	InsertTextParams params;
	params.BalloonStyle.Set("Round");
	params.BalloonFill = true;
	params.BalloonFillCol = {0, 255, 0, 255};
	params.BalloonLineWidth = 0.02f;
	K_Mesh mesh;
	VD_BBox box;
	ASSERT_TRUE(params.LoadBalloon(&mesh, box));
	EXPECT_EQ(mesh.CountPoints(), 4);
	EXPECT_EQ(mesh.CountGroups(), 0);
	ASSERT_EQ(mesh.CountShapes(), 1);
	const K_Style& style = mesh.Shape(0)->fMyStyle;
	EXPECT_FLOAT_EQ(style.fFillCol.GetValue(0).g, 1.0f);
	EXPECT_FLOAT_EQ(style.fFillCol.GetValue(0).r, 0.0f);
	// The line colour stays the balloon's own; the width is always given.
	EXPECT_NEAR(style.fLineCol.GetValue(0).r, 10.0f / 255.0f, 1e-3f);
	EXPECT_FLOAT_EQ(style.fLineWidth, 0.02f);
	EXPECT_FLOAT_EQ(box.fMin.x, -0.5f);
	EXPECT_FLOAT_EQ(box.fMax.y, 0.25f);
}

TEST_F(WordBalloons, FlipHorizontalMirrorsTheTailAndTheRegion)
{
	// A tail at x = -2 left of the square; the points span -2 .. 1, so the mirror axis is -0.5.
	const std::vector<VD_Vector2> withTail
	    = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}, {-2.0f, 0.0f}};
	ASSERT_TRUE(TextTestWriteBalloon(
	    UserFolder() + "/Tail.kovo", 1, withTail, {{-0.5f, -0.25f}, {0.3f, 0.25f}}));
	InsertTextParams params;
	params.BalloonStyle.Set("Tail");
	params.BalloonFlipH = true;
	K_Mesh mesh;
	VD_BBox box;
	ASSERT_TRUE(params.LoadBalloon(&mesh, box));
	ASSERT_EQ(mesh.CountPoints(), 5);
	EXPECT_NEAR(mesh.Point(4)->fPos.x, 1.0f, 1e-5f);
	EXPECT_NEAR(mesh.Point(0)->fPos.x, 0.0f, 1e-5f);
	EXPECT_NEAR(mesh.Point(4)->fAnimPos.GetValue(0).x, 1.0f, 1e-5f);
	EXPECT_NEAR(box.fMin.x, -1.3f, 1e-5f);
	EXPECT_NEAR(box.fMax.x, -0.5f, 1e-5f);
	EXPECT_NEAR(box.fMin.y, -0.25f, 1e-5f);
}

TEST(WordBalloonPoses, TabbedNumbersWeighTheActions)
{
	const char* poses = "A\t50\tB\t25\t";
	EXPECT_EQ(FindTabbedNumber("A", poses), 50);
	EXPECT_EQ(FindTabbedNumber("B", poses), 25);
	EXPECT_FLOAT_EQ(FindTabbedNumber("A", poses) / 100.0f, 0.5f);
	EXPECT_FLOAT_EQ(FindTabbedNumber("B", poses) / 100.0f, 0.25f);
	EXPECT_EQ(FindTabbedNumber("C", poses), 0);
	// Names compare whole; a last field without its TAB is never read.
	EXPECT_EQ(FindTabbedNumber("AB", "A\t50\t"), 0);
	EXPECT_EQ(FindTabbedNumber("B", "A\t50\tB\t25"), 0);
	EXPECT_EQ(FindTabbedNumber("A", "A\t\tB\t25\t"), 0);
	EXPECT_EQ(FindTabbedNumber("", poses), 0);
	EXPECT_EQ(FindTabbedNumber(nullptr, poses), 0);
	EXPECT_EQ(FindTabbedNumber("A", ""), 0);
	// A number field is never taken for a name.
	EXPECT_EQ(FindTabbedNumber("50", poses), 0);
}

// Balloon points 0 and 1 on the corners of a 2 x 1 region about the origin, then a 4 x 1 text
// at (10, 10) .. (14, 11).
struct FitCase {
	bool proportional;
	VD_Vector2 balloonCorner;
};

class BalloonFit : public testing::TestWithParam<FitCase> { };

TEST_P(BalloonFit, RegionStretchesToTheTextThenGrows)
{
	K_Mesh mesh;
	TextTestAddPoint(mesh, {-1.0f, -0.5f});
	TextTestAddPoint(mesh, {1.0f, 0.5f});
	TextTestAddPoint(mesh, {10.0f, 10.0f});
	TextTestAddPoint(mesh, {14.0f, 11.0f});
	VD_BBox box;
	box.AccumulatePoint(VD_Vector2(-1.0f, -0.5f));
	box.AccumulatePoint(VD_Vector2(1.0f, 0.5f));
	InsertTextParams params;
	params.BalloonSize = 105;
	params.BalloonSizeProportional = GetParam().proportional;
	params.FitBalloonToText(&mesh, 0, 2, box);
	const VD_Vector2 corner = GetParam().balloonCorner;
	EXPECT_NEAR(mesh.Point(1)->fPos.x, corner.x, 1e-5f);
	EXPECT_NEAR(mesh.Point(1)->fPos.y, corner.y, 1e-5f);
	EXPECT_NEAR(mesh.Point(0)->fPos.x, -corner.x, 1e-5f);
	// The text is centred in the region; the region keeps its centre and takes the scale.
	EXPECT_NEAR(mesh.Point(2)->fPos.x, -2.0f, 1e-5f);
	EXPECT_NEAR(mesh.Point(3)->fPos.y, 0.5f, 1e-5f);
	EXPECT_NEAR(box.fMax.x, 2.0f, 1e-5f);
	EXPECT_NEAR(box.fMax.y, corner.y / 1.05f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Modes, BalloonFit,
    testing::Values(FitCase {false, {2.1f, 0.525f}}, FitCase {true, {2.1f, 1.05f}}));

TEST(BalloonFitRefusal, ZeroSizeRegionLeavesThePointsFinite)
{
	K_Mesh mesh;
	TextTestAddPoint(mesh, {-1.0f, 0.0f});
	TextTestAddPoint(mesh, {1.0f, 0.0f});
	TextTestAddPoint(mesh, {10.0f, 10.0f});
	TextTestAddPoint(mesh, {14.0f, 11.0f});
	VD_BBox box;
	box.AccumulatePoint(VD_Vector2(-1.0f, 0.0f));
	box.AccumulatePoint(VD_Vector2(1.0f, 0.0f));
	InsertTextParams params;
	params.BalloonSize = 105;
	params.FitBalloonToText(&mesh, 0, 2, box);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		EXPECT_TRUE(std::isfinite(mesh.Point(i)->fPos.x));
		EXPECT_TRUE(std::isfinite(mesh.Point(i)->fPos.y));
	}
	EXPECT_FLOAT_EQ(mesh.Point(1)->fPos.x, 1.0f);
}

} // namespace
