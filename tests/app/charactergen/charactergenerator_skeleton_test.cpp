#include <gtest/gtest.h>

#include <cmath>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"

namespace {

using SkelTestCG = CharacterGenerator;

void SkelTestBuild(CharacterGenerator& gen, K_Skeleton& skeleton, int32_t view)
{
	gen.PrepareBuildState(480, 24.0f);
	gen.BuildSkeleton(&skeleton);
	gen.SetRestPose(view);
	skeleton.UpdateBoneMatrix(-1);
}

void SkelTestExpectPos(const K_Bone* bone, float x, float y)
{
	const VD_Vector2 p = bone->fAnimPos.GetValue(0);
	EXPECT_NEAR(p.x, x, 1e-5) << bone->Name();
	EXPECT_NEAR(p.y, y, 1e-5) << bone->Name();
}

void SkelTestExpectLimits(const K_Bone* bone, float minimum, float maximum)
{
	EXPECT_TRUE(bone->fConstraints) << bone->Name();
	EXPECT_EQ(bone->fMinConstraint, minimum) << bone->Name();
	EXPECT_EQ(bone->fMaxConstraint, maximum) << bone->Name();
}

}  // namespace

TEST(CharacterSkeleton, BonesNamesParentsAndIndicesInEveryView)
{
	const struct {
		int32_t index;
		const char* name;
		int32_t parent;
	} table[] = {{0, "Root", -1}, {1, "Pelvis", 0}, {2, "Abdomen", 0}, {3, "Torso", 2},
	    {4, "Shoulder L", 3}, {5, "Upper Arm L", 4}, {6, "Forearm L", 5}, {7, "Hand L", 6},
	    {8, "Shoulder R", 3}, {9, "Upper Arm R", 8}, {10, "Forearm R", 9}, {11, "Hand R", 10},
	    {12, "Thigh L", 1}, {13, "Shin L", 12}, {14, "Foot L", 13}, {15, "Thigh R", 1},
	    {16, "Shin R", 15}, {17, "Foot R", 16}, {18, "Head", 3}};
	for (int32_t view = 1; view <= 5; view++) {
		CharacterGenerator gen;
		K_Skeleton skeleton;
		SkelTestBuild(gen, skeleton, view);
		ASSERT_EQ(skeleton.CountBones(), 19);
		for (const auto& row : table) {
			const K_Bone* bone = skeleton.Bone(row.index);
			EXPECT_STREQ(bone->Name(), row.name) << view;
			EXPECT_EQ(bone->fParent, row.parent) << row.name;
			EXPECT_EQ(bone->fAnimParent.GetValue(0), static_cast<float>(row.parent));
			EXPECT_EQ(gen.fBoneIndex[row.index], row.index);
			EXPECT_EQ(gen.fBone[row.index], bone);
		}
		EXPECT_EQ(skeleton.fBindingMode, FLEXI_BINDING);
		EXPECT_EQ(skeleton.Bone(0)->fStrength, 0.0f);
		EXPECT_EQ(skeleton.Bone(0)->fPhysicsRadius, 0.0f);
		EXPECT_EQ(skeleton.Bone(1)->fPhysicsRadius, 0.0f);
		EXPECT_FALSE(skeleton.Bone(0)->fConstraints);
		for (int32_t i = 1; i < 19; i++)
			EXPECT_FLOAT_EQ(skeleton.Bone(i)->fStrength, 0.1f);
	}
}

TEST(CharacterSkeleton, LengthsFollowTheShares)
{
	CharacterGenerator gen;
	K_Skeleton skeleton;
	SkelTestBuild(gen, skeleton, SkelTestCG::kViewFront);
	const float total = 0.2f + 0.314f + 0.423f;
	const float torso = 0.314f / total;
	const float leg = 0.423f / total;
	const float head = 0.2f / total;
	EXPECT_NEAR(skeleton.Bone(0)->fLength, 0.666667f * torso, 1e-6);
	EXPECT_NEAR(skeleton.Bone(1)->fLength, std::fmin(0.5f * leg, 0.333333f * torso), 1e-6);
	EXPECT_NEAR(skeleton.Bone(2)->fLength, 0.333333f * torso, 1e-6);
	EXPECT_NEAR(skeleton.Bone(3)->fLength, 0.666667f * torso, 1e-6);
	EXPECT_NEAR(skeleton.Bone(4)->fLength, 0.5f * 0.173f, 1e-6);
	EXPECT_NEAR(skeleton.Bone(5)->fLength, 0.5f * 0.359f, 1e-6);
	EXPECT_NEAR(skeleton.Bone(7)->fLength, 0.114f, 1e-6);
	EXPECT_NEAR(skeleton.Bone(12)->fLength, 0.5f * leg, 1e-6);
	EXPECT_NEAR(skeleton.Bone(14)->fLength, 0.145f, 1e-6);
	EXPECT_NEAR(skeleton.Bone(18)->fLength, head, 1e-6);
	// Physics radius divided by the fourth root of length x 4 x 0.001.
	const float r = std::sqrt(std::sqrt(skeleton.Bone(3)->fLength * 4.0f * 0.001f));
	EXPECT_NEAR(skeleton.Bone(3)->fPhysicsRadius, 0.5f * 0.169f / r, 1e-5);
}

TEST(CharacterSkeleton, FrontPoseAndLimits)
{
	CharacterGenerator gen;
	K_Skeleton skeleton;
	SkelTestBuild(gen, skeleton, SkelTestCG::kViewFront);
	const float torso = skeleton.Bone(3)->fLength;
	EXPECT_EQ(skeleton.Bone(0)->fAnimAngle.GetValue(0), 3.1415927f);
	EXPECT_EQ(skeleton.Bone(1)->fAnimAngle.GetValue(0), 1.5707964f);
	EXPECT_EQ(skeleton.Bone(2)->fAnimAngle.GetValue(0), -1.5707964f);
	SkelTestExpectPos(skeleton.Bone(3), skeleton.Bone(2)->fLength, 0.0f);
	SkelTestExpectPos(skeleton.Bone(18), 1.25f * torso, 0.0f);
	SkelTestExpectPos(skeleton.Bone(4), torso, 0.0f);
	SkelTestExpectPos(skeleton.Bone(5), 0.5f * 0.173f, 0.0f);
	SkelTestExpectPos(skeleton.Bone(9), 0.5f * 0.173f, 0.0f);
	SkelTestExpectPos(skeleton.Bone(6), skeleton.Bone(5)->fLength, 0.0f);
	SkelTestExpectPos(skeleton.Bone(12), 0.0f, 0.5f * 0.125f);
	SkelTestExpectPos(skeleton.Bone(15), 0.0f, -0.5f * 0.125f);
	SkelTestExpectPos(skeleton.Bone(14), skeleton.Bone(13)->fLength, 0.0f);
	EXPECT_EQ(skeleton.Bone(4)->fAnimAngle.GetValue(0), -1.5707964f);
	EXPECT_EQ(skeleton.Bone(5)->fAnimAngle.GetValue(0), -1.0471976f);
	EXPECT_EQ(skeleton.Bone(7)->fAnimAngle.GetValue(0), 0.10471976f);
	EXPECT_EQ(skeleton.Bone(14)->fAnimAngle.GetValue(0), 1.2217306f);
	EXPECT_EQ(skeleton.Bone(17)->fAnimAngle.GetValue(0), -1.2217306f);
	SkelTestExpectLimits(skeleton.Bone(5), -2.6179941f, 2.6179941f);
	SkelTestExpectLimits(skeleton.Bone(7), -2.0943952f, 0.69813174f);
	SkelTestExpectLimits(skeleton.Bone(13), -2.792527f, 0.17453294f);
	SkelTestExpectLimits(skeleton.Bone(16), -0.17453294f, 2.792527f);
	EXPECT_FALSE(skeleton.Bone(6)->fConstraints);
	EXPECT_FALSE(skeleton.Bone(10)->fConstraints);
}

TEST(CharacterSkeleton, BackPoseMirrorsTheFront)
{
	CharacterGenerator gen;
	K_Skeleton skeleton;
	SkelTestBuild(gen, skeleton, SkelTestCG::kViewBack);
	EXPECT_EQ(skeleton.Bone(4)->fAnimAngle.GetValue(0), 1.5707964f);
	EXPECT_EQ(skeleton.Bone(14)->fAnimAngle.GetValue(0), -2.4434612f);
	EXPECT_EQ(skeleton.Bone(17)->fAnimAngle.GetValue(0), 2.4434612f);
	SkelTestExpectPos(skeleton.Bone(12), 0.0f, -0.5f * 0.125f);
	SkelTestExpectLimits(skeleton.Bone(14), -0.34906587f, 2.0943952f);
	SkelTestExpectLimits(skeleton.Bone(17), -2.0943952f, 0.34906587f);
}

TEST(CharacterSkeleton, TurnedViewsProjectShouldersAndHips)
{
	const struct {
		int32_t view;
		float phi;
		float psi;
		float sign;
	} views[] = {{SkelTestCG::kViewFront34, 1.0471976f, 0.17453294f, 1.0f},
	    {SkelTestCG::kViewSide, 0.17453294f, 0.17453294f, 1.0f},
	    {SkelTestCG::kViewBack34, 1.0471976f, -0.17453294f, -1.0f}};
	for (const auto& v : views) {
		CharacterGenerator gen;
		K_Skeleton skeleton;
		SkelTestBuild(gen, skeleton, v.view);
		const float cphi = static_cast<float>(std::cos(static_cast<double>(v.phi)));
		const float sphi = static_cast<float>(std::sin(static_cast<double>(v.phi)));
		const float spsi = static_cast<float>(std::sin(static_cast<double>(v.psi)));
		const float a = -v.sign * 0.5f * 0.173f;
		const float x = a * cphi * spsi;
		const float y = -a * sphi;
		EXPECT_NEAR(skeleton.Bone(4)->fLength, std::sqrt(x * x + y * y), 1e-6) << v.view;
		const float angleL = -1.5707964f - std::atan2(x, y);
		EXPECT_NEAR(skeleton.Bone(4)->fAnimAngle.GetValue(0), angleL, 1e-6) << v.view;
		EXPECT_NEAR(skeleton.Bone(8)->fAnimAngle.GetValue(0), angleL + v.sign * 3.1415927f, 1e-6);
		EXPECT_NEAR(skeleton.Bone(5)->fAnimAngle.GetValue(0), 2.8797934f - angleL, 1e-6);
		EXPECT_EQ(skeleton.Bone(6)->fAnimAngle.GetValue(0), 0.6108653f);
		EXPECT_EQ(skeleton.Bone(7)->fAnimAngle.GetValue(0), 0.17453294f);
		EXPECT_EQ(skeleton.Bone(13)->fAnimAngle.GetValue(0), -0.20943952f);
		EXPECT_EQ(skeleton.Bone(14)->fAnimAngle.GetValue(0), 1.6406096f);
		const float h = -v.sign * 0.5f * 0.125f;
		SkelTestExpectPos(skeleton.Bone(12), h * cphi * spsi, -h * sphi);
		SkelTestExpectPos(skeleton.Bone(15), -h * cphi * spsi, h * sphi);
		SkelTestExpectPos(skeleton.Bone(5), skeleton.Bone(4)->fLength, 0.0f);
		SkelTestExpectLimits(skeleton.Bone(5), -1.3962635f, 3.6651917f);
		SkelTestExpectLimits(skeleton.Bone(6), -0.52359879f, 2.4434612f);
		SkelTestExpectLimits(skeleton.Bone(18), -1.9198622f, 0.87266463f);
	}
}

TEST(CharacterSkeleton, SideShouldersEquallyLongAndOpposite)
{
	CharacterGenerator gen;
	K_Skeleton skeleton;
	SkelTestBuild(gen, skeleton, SkelTestCG::kViewSide);
	EXPECT_EQ(skeleton.Bone(4)->fLength, skeleton.Bone(8)->fLength);
	EXPECT_NEAR(skeleton.Bone(8)->fAnimAngle.GetValue(0),
	    skeleton.Bone(4)->fAnimAngle.GetValue(0) + 3.1415927f, 1e-6);
	SkelTestExpectLimits(skeleton.Bone(2), -0.78539819f, 0.34906587f);
	SkelTestExpectLimits(skeleton.Bone(4), -0.34906587f, 0.78539819f);
	SkelTestExpectLimits(skeleton.Bone(8), -1.5707964f, 0.17453294f);
}

TEST(CharacterSkeleton, CreatureTorsoHeadAndShoulders)
{
	for (int32_t view = 1; view <= 5; view++) {
		CharacterGenerator gen;
		gen.ApplyStockPreset(SkelTestCG::kPresetCreature);
		K_Skeleton skeleton;
		SkelTestBuild(gen, skeleton, view);
		const float abdomen = skeleton.Bone(2)->fLength;
		EXPECT_EQ(skeleton.Bone(3)->fLength, abdomen);
		SkelTestExpectPos(skeleton.Bone(18), 1.25f * abdomen, 0.0f);
		SkelTestExpectPos(skeleton.Bone(4), 0.25f * abdomen, 0.0f);
		SkelTestExpectPos(skeleton.Bone(8), 0.25f * abdomen, 0.0f);
	}
}

TEST(CharacterSkeleton, TwoBuildsGiveIdenticalBones)
{
	for (int32_t view = 1; view <= 5; view++) {
		CharacterGenerator gen;
		K_Skeleton first;
		K_Skeleton second;
		SkelTestBuild(gen, first, view);
		SkelTestBuild(gen, second, view);
		for (int32_t i = 0; i < 19; i++) {
			const K_Bone* a = first.Bone(i);
			const K_Bone* b = second.Bone(i);
			EXPECT_EQ(a->fLength, b->fLength);
			EXPECT_EQ(a->fPhysicsRadius, b->fPhysicsRadius);
			EXPECT_EQ(a->fAnimAngle.GetValue(0), b->fAnimAngle.GetValue(0));
			EXPECT_EQ(a->fAnimPos.GetValue(0).x, b->fAnimPos.GetValue(0).x);
			EXPECT_EQ(a->fAnimPos.GetValue(0).y, b->fAnimPos.GetValue(0).y);
			EXPECT_EQ(a->fMinConstraint, b->fMinConstraint);
			for (int32_t k = 0; k < 16; k++)
				EXPECT_EQ(a->fRestMatrix.fM[k], b->fRestMatrix.fM[k]);
		}
	}
}

// Every limit of every view, in degrees as the table gives them, against the stored radians.
TEST(CharacterSkeleton, EveryLimitOfEveryView)
{
	auto radians = [](int degrees) {
		switch (degrees < 0 ? -degrees : degrees) {
		case 10: return 0.17453294f;
		case 20: return 0.34906587f;
		case 30: return 0.52359879f;
		case 40: return 0.69813174f;
		case 45: return 0.78539819f;
		case 50: return 0.87266463f;
		case 70: return 1.2217306f;
		case 80: return 1.3962635f;
		case 90: return 1.5707964f;
		case 110: return 1.9198622f;
		case 120: return 2.0943952f;
		case 140: return 2.4434612f;
		case 150: return 2.6179941f;
		case 160: return 2.792527f;
		case 210: return 3.6651917f;
		default: return 0.0f;
		}
	};
	auto signedRadians = [&](int degrees) {
		return degrees < 0 ? -radians(degrees) : radians(degrees);
	};
	// bone, then min and max for Front, Back, the three-quarter views and Side; 0 0 is none.
	const int table[][9] = {
	    {2, -20, 20, -20, 20, -20, 20, -45, 20},
	    {1, -20, 20, -20, 20, -20, 20, -45, 45},
	    {3, -70, 70, -70, 70, -140, 30, -140, 30},
	    {18, -70, 70, -70, 70, -110, 50, -110, 50},
	    {4, -10, 10, -10, 10, -10, 10, -20, 45},
	    {5, -150, 150, -150, 150, -80, 210, -80, 210},
	    {6, 0, 0, 0, 0, -30, 140, -30, 140},
	    {7, -120, 40, -40, 120, -70, 70, -70, 70},
	    {8, -10, 10, -10, 10, -10, 10, -90, 10},
	    {9, -150, 150, -150, 150, -80, 210, -80, 210},
	    {10, 0, 0, 0, 0, -30, 140, -30, 140},
	    {11, -40, 120, -120, 40, -70, 70, -70, 70},
	    {12, -70, 70, -70, 70, -50, 150, -50, 150},
	    {13, -160, 10, -10, 160, -160, 10, -160, 10},
	    {14, -40, 70, -20, 120, -90, 40, -90, 40},
	    {15, -70, 70, -70, 70, -50, 150, -50, 150},
	    {16, -10, 160, -160, 10, -160, 10, -160, 10},
	    {17, -70, 40, -120, 20, -90, 40, -90, 40},
	};
	const struct {
		int32_t view;
		int column;
	} views[] = {{1, 1}, {5, 3}, {2, 5}, {4, 5}, {3, 7}};
	for (const auto& v : views) {
		CharacterGenerator gen;
		K_Skeleton skeleton;
		SkelTestBuild(gen, skeleton, v.view);
		EXPECT_FALSE(skeleton.Bone(0)->fConstraints);
		for (const auto& row : table) {
			const K_Bone* bone = skeleton.Bone(row[0]);
			const int lo = row[v.column];
			const int hi = row[v.column + 1];
			if (lo == 0 && hi == 0) {
				EXPECT_FALSE(bone->fConstraints) << v.view << " " << bone->Name();
				continue;
			}
			ASSERT_TRUE(bone->fConstraints) << v.view << " " << bone->Name();
			EXPECT_EQ(bone->fMinConstraint, signedRadians(lo)) << v.view << " " << bone->Name();
			EXPECT_EQ(bone->fMaxConstraint, signedRadians(hi)) << v.view << " " << bone->Name();
		}
	}
}
