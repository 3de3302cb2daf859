#include "lib_kovo/geometry/k_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "lib_kovo/geometry_test_util.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/vector/meshlayer.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Handle length of a quarter circle of radius 1 drawn as one cubic.
constexpr float kKappa = 0.55228475f;

void ExpectNear(const VD_Vector2& actual, const VD_Vector2& expected, float tolerance)
{
	EXPECT_NEAR(actual.x, expected.x, tolerance);
	EXPECT_NEAR(actual.y, expected.y, tolerance);
}

class KCurveTest : public ::testing::Test {
protected:
	K_Curve* Polygon(const std::vector<VD_Vector2>& corners, bool closed)
	{
		return fBuilder.Mesh().Curve(fBuilder.AddPolygon(corners, closed));
	}

	MeshBuilder fBuilder;
};

} // namespace

TEST_F(KCurveTest, StraightLineLengthAndPositions)
{
	K_Curve* line = Polygon({{0, 0}, {10, 0}}, false);
	EXPECT_EQ(line->CountSegments(), 1);
	EXPECT_FLOAT_EQ(line->CurveLength(), 10.0f);
	ExpectNear(line->GetPercentLocation(0.0f, false), {0, 0}, 1e-5f);
	ExpectNear(line->GetPercentLocation(0.5f, false), {5, 0}, 1e-4f);
	ExpectNear(line->GetPercentLocation(1.0f, false), {10, 0}, 1e-5f);
	ExpectNear(line->GetPercentTangent(0.5f, false), {1, 0}, 1e-5f);

	// Round handles along the line keep it straight and evenly parametrised by length.
	line->SetCurvature(0, 0.3f, 0);
	line->SetCurvature(1, 0.3f, 0);
	EXPECT_NEAR(line->CurveLength(), 10.0f, 1e-4f);
	ExpectNear(line->GetPercentLocation(0.5f, false), {5, 0}, 1e-3f);
	ExpectNear(line->GetPercentLocation(0.25f, false), {2.5f, 0}, 0.05f);
}

TEST_F(KCurveTest, QuarterCircleMatchesArc)
{
	K_Curve* arc = Polygon({{1, 0}, {0, 1}}, false);
	arc->SetControlHandle(0, VD_Vector2(1, kKappa), 0, false);
	arc->SetControlHandle(1, VD_Vector2(kKappa, 1), 0, true);
	VD_Vector2 points[4];
	arc->GetControlPoints(0, points);
	ExpectNear(points[1], {1, kKappa}, 1e-5f);
	ExpectNear(points[2], {kKappa, 1}, 1e-5f);

	// The cubic differs from the circle by under 0.03% in radius.
	EXPECT_NEAR(arc->CurveLength(), kPi / 2.0f, 1e-3f);
	ExpectNear(arc->GetPercentLocation(0.0f, false), {1, 0}, 1e-6f);
	ExpectNear(arc->GetPercentLocation(0.5f, false), {0.70710678f, 0.70710678f}, 1e-3f);
	ExpectNear(arc->GetPercentLocation(1.0f, false), {0, 1}, 1e-6f);
	ExpectNear(arc->GetPercentTangent(0.5f, false), {-0.70710678f, 0.70710678f}, 1e-3f);
	// At exactly 0 the tangent is the first handle vector itself.
	ExpectNear(arc->GetPercentTangent(0.0f, false), {0, kKappa}, 1e-5f);
}

TEST_F(KCurveTest, ClosedSquare)
{
	K_Curve* square = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
	EXPECT_EQ(square->CountSegments(), 4);
	EXPECT_FLOAT_EQ(square->CurveLength(), 4.0f);
	ExpectNear(square->GetPercentLocation(0.0f, false), {0, 0}, 1e-6f);
	ExpectNear(square->GetPercentLocation(0.25f, false), {1, 0}, 1e-4f);
	ExpectNear(square->GetPercentLocation(0.5f, false), {1, 1}, 1e-4f);
	ExpectNear(square->GetPercentLocation(0.625f, false), {0.5f, 1}, 1e-4f);
	// The end of a closed curve is its first point.
	ExpectNear(square->GetPercentLocation(1.0f, false), {0, 0}, 1e-6f);
	ExpectNear(square->GetPercentTangent(0.1f, false), {1, 0}, 1e-5f);
	ExpectNear(square->GetPercentTangent(0.8f, false), {0, -1}, 1e-5f);

	float start = 0, end = 0;
	square->GetSegmentRange(1, start, end);
	EXPECT_FLOAT_EQ(start, 0.25f);
	EXPECT_FLOAT_EQ(end, 0.5f);
	EXPECT_FLOAT_EQ(square->SegmentLength(3), 1.0f);
}

TEST_F(KCurveTest, CircleOfFourSegmentsReadsBackItsHandles)
{
	K_Curve* circle = Polygon({{1, 0}, {0, 1}, {-1, 0}, {0, -1}}, true);
	const VD_Vector2 corners[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
	for (int32_t q = 0; q < 4; q++) {
		// Tangent at corner q is the corner turned by 90 degrees.
		const VD_Vector2 tangent = corners[q].GetOrthogonal() * kKappa;
		circle->SetControlHandle(q, corners[q] + tangent, 0, false);
		circle->SetControlHandle(q, corners[q] - tangent, 0, true);
	}
	for (int32_t s = 0; s < 4; s++) {
		VD_Vector2 points[4];
		circle->GetControlPoints(s, points);
		const VD_Vector2 a = corners[s];
		const VD_Vector2 b = corners[(s + 1) % 4];
		ExpectNear(points[0], a, 1e-6f);
		ExpectNear(points[1], a + a.GetOrthogonal() * kKappa, 1e-4f);
		ExpectNear(points[2], b - b.GetOrthogonal() * kKappa, 1e-4f);
		ExpectNear(points[3], b, 1e-6f);
	}
	EXPECT_NEAR(circle->CurveLength(), 2.0f * kPi, 4e-3f);
	for (int32_t q = 0; q < 4; q++)
		EXPECT_FALSE(circle->AreHandlesSharp(q));
}

TEST_F(KCurveTest, SetHandleIsTheInverseOfReadingIt)
{
	std::mt19937 random(20261213);
	std::uniform_real_distribution<float> place(-50.0f, 50.0f);
	std::vector<VD_Vector2> corners;
	for (int32_t i = 0; i < 6; i++)
		corners.emplace_back(place(random), place(random));
	K_Curve* curve = Polygon(corners, true);
	for (int32_t round = 0; round < 60; round++) {
		const int32_t q = round % 6;
		const bool before = (round / 6) % 2 == 0;
		const VD_Vector2 handle = corners[q] + VD_Vector2(place(random), place(random)) * 0.3f;
		curve->SetControlHandle(q, handle, 0, before);
		ExpectNear(curve->GetControlHandle(q, before), handle, 1e-3f);
	}
}

TEST_F(KCurveTest, SettingAHandleOnACornerRaisesItsCurvature)
{
	K_Curve* curve = Polygon({{0, 0}, {2, 0}, {4, 0}}, false);
	EXPECT_FLOAT_EQ(curve->GetCurvature(1, 0), 0.0f);
	curve->SetControlHandle(1, VD_Vector2(3, 1), 0, false);
	EXPECT_FLOAT_EQ(curve->GetCurvature(1, 0), 0.3f);
	ExpectNear(curve->GetControlHandle(1, false), {3, 1}, 1e-5f);

	// Open ends have no outer handles; setting one changes nothing.
	const VD_Vector2 before = curve->GetControlHandle(0, true);
	curve->SetControlHandle(0, VD_Vector2(-5, 5), 0, true);
	ExpectNear(curve->GetControlHandle(0, true), before, 1e-6f);
	EXPECT_FALSE(curve->AreHandlesSharp(0));
}

TEST_F(KCurveTest, KeepSmoothTurnsTheOtherHandle)
{
	K_Curve* curve = Polygon({{0, 0}, {2, 0}, {4, 0}}, false);
	curve->SetCurvature(1, 0.3f, 0);
	curve->SetControlHandle(1, VD_Vector2(3, 0.5f), 0, false, true);
	const VD_Vector2 after = curve->GetControlHandle(1, false) - VD_Vector2(2, 0);
	const VD_Vector2 before = VD_Vector2(2, 0) - curve->GetControlHandle(1, true);
	EXPECT_NEAR(after.Norm().Dot(before.Norm()), 1.0f, 1e-5f);
	EXPECT_FALSE(curve->AreHandlesSharp(1));

	// Without the flag the other side stays; the point becomes a corner.
	curve->SetControlHandle(1, VD_Vector2(3, -1), 0, false, false);
	EXPECT_TRUE(curve->AreHandlesSharp(1));
}

TEST_F(KCurveTest, HugeStoredOffsetsWrapWithoutHanging)
{
	// Offsets come from files; one far out of range must wrap, not spin.
	K_Curve* curve = Polygon({{0, 0}, {2, 0}, {4, 0}}, false);
	curve->SetCurvature(1, 0.3f, 0);
	curve->Offset(1, true)->SetValue(0, 1e30f);
	curve->SetControlHandle(1, VD_Vector2(3, 0.5f), 0, false, true);
	const float offset = curve->Offset(1, false)->GetValue(0);
	EXPECT_LE(std::fabs(offset), 3.1416f);
}

TEST_F(KCurveTest, HandleChannelsAndAngleCorrection)
{
	K_Curve* curve = Polygon({{0, 0}, {2, 0}, {4, 0}}, false);
	curve->SetCurvature(1, 0.5f, 10);
	EXPECT_TRUE(curve->Curvature(1)->HasKey(10));
	EXPECT_TRUE(curve->Weight(1, true)->HasKey(10));
	EXPECT_TRUE(curve->Offset(1, false)->HasKey(10));

	curve->Offset(1, true)->SetValue(0, 3.5f);
	curve->CorrectControlHandleAngles(1, 0, false);
	EXPECT_NEAR(curve->Offset(1, true)->GetValue(0), 3.5f - 2.0f * kPi, 1e-5f);
	curve->Offset(1, true)->SetValue(10, -2.5f);
	curve->CorrectControlHandleAngles(1, 10, false);
	// Within pi of the previous key (3.5 - 2 pi).
	EXPECT_NEAR(curve->Offset(1, true)->GetValue(10), -2.5f, 1e-5f);

	curve->ResetControlHandles(1, 20);
	EXPECT_FLOAT_EQ(curve->Weight(1, false)->GetValue(20), 1.0f);
	EXPECT_FLOAT_EQ(curve->Offset(1, true)->GetValue(20), 0.0f);

	curve->DeleteCurvatureKey(1, 10);
	EXPECT_FALSE(curve->Curvature(1)->HasKey(10));
	EXPECT_TRUE(curve->Curvature(1)->HasKey(0));
	EXPECT_FALSE(curve->Weight(1, true)->HasKey(10));
}

TEST_F(KCurveTest, AimHandleAtNeighbour)
{
	K_Curve* curve = Polygon({{0, 0}, {2, 0}, {2, 2}}, false);
	curve->SetCurvature(1, 0.3f, 0);
	const float length = (curve->GetControlHandle(1, false) - VD_Vector2(2, 0)).Mag();
	curve->AimControlHandleAtNeighbor(1, 0, false);
	ExpectNear(curve->GetControlHandle(1, false), {2, length}, 1e-5f);
}

TEST_F(KCurveTest, PointsWrapAndReportOutOfRange)
{
	K_Curve* curve = Polygon({{0, 0}, {1, 0}, {2, 0}}, false);
	EXPECT_EQ(curve->Point(-1), fBuilder.Mesh().Point(2));
	EXPECT_EQ(curve->Point(4), fBuilder.Mesh().Point(1));
	EXPECT_EQ(curve->PointID(fBuilder.Mesh().Point(1)), 1);

	ConsoleCapture console;
	EXPECT_EQ(curve->PointID(nullptr), -1);
	EXPECT_TRUE(console.Saw("K_Curve:GetPointID - NULL pointer"));
	ExpectNear(curve->GetControlHandle(7, true), {0, 0}, 0.0f);
	EXPECT_TRUE(console.Saw("K_Curve:GetControlHandle - out of range"));
	EXPECT_FALSE(curve->IsSegmentOn(3));
	EXPECT_TRUE(console.Saw("K_Curve:IsSegmentOn - out of range"));
	EXPECT_FLOAT_EQ(curve->SegmentLength(2), 0.0f);
	EXPECT_TRUE(console.Saw("K_Curve:SegmentLength - out of range"));
	curve->SetCurvature(-1, 1.0f, 0);
	EXPECT_TRUE(console.Saw("K_Curve:SetCurvature - out of range"));

	K_Curve empty(0);
	EXPECT_EQ(empty.Point(0), nullptr);
	EXPECT_TRUE(console.Saw("K_Curve:Point - out of range"));
	EXPECT_EQ(empty.Curvature(0), nullptr);
	ExpectNear(empty.GetPercentLocation(0.5f, false), {0, 0}, 0.0f);
	ExpectNear(empty.GetPercentTangent(0.5f, false), {0, 0}, 0.0f);
	EXPECT_FLOAT_EQ(empty.CurveLength(), 0.0f);
}

TEST_F(KCurveTest, SegmentsSwitchOnAndOff)
{
	K_Curve* curve = Polygon({{0, 0}, {1, 0}, {2, 0}}, false);
	EXPECT_TRUE(curve->IsSegmentOn(1));
	curve->SetSegmentOn(1, false);
	EXPECT_FALSE(curve->IsSegmentOn(1));
	curve->InsertPoint(1, fBuilder.AddPoint(0.5f, 0), 0);
	EXPECT_FALSE(curve->IsSegmentOn(2));
}

TEST_F(KCurveTest, LengthIsForgottenWhenPointsMove)
{
	K_Curve* line = Polygon({{0, 0}, {3, 4}}, false);
	EXPECT_FLOAT_EQ(line->CurveLength(), 5.0f);
	fBuilder.Mesh().Point(1)->fPos = VD_Vector2(6, 8);
	EXPECT_FLOAT_EQ(line->CurveLength(), 5.0f);
	line->ForgetLength();
	EXPECT_FLOAT_EQ(line->CurveLength(), 10.0f);
}

TEST_F(KCurveTest, ControlPointsAtAFrame)
{
	K_Curve* line = Polygon({{0, 0}, {4, 0}}, false);
	fBuilder.Mesh().Point(1)->SetPos(VD_Vector2(0, 8), 10);
	VD_Vector2 points[4];
	line->GetControlPoints(0, points, int32_t(10));
	ExpectNear(points[3], {0, 8}, 1e-6f);
	line->GetControlPoints(0, points, int32_t(0));
	ExpectNear(points[3], {4, 0}, 1e-6f);
}

// A segment's Bezier is its end points with the handle after the first and the one before the
// second, exactly as the handles read one by one: random open and closed curves of one to six
// points, with curvatures, weights and offsets (zero ones among them), segments asked past the
// ends too. At the current frame the frame form gives the same Bezier.
TEST_F(KCurveTest, SegmentBeziersAreTheirPointsAndHandles)
{
	const uint32_t seed = uint32_t(std::random_device {}());
	SCOPED_TRACE("seed " + std::to_string(seed));
	std::mt19937 random(seed);
	std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	const auto equal = [](const VD_Vector2& a, const VD_Vector2& b) {
		return std::memcmp(&a.x, &b.x, sizeof(float)) == 0
		    && std::memcmp(&a.y, &b.y, sizeof(float)) == 0;
	};
	for (int32_t round = 0; round < 200; round++) {
		SCOPED_TRACE(round);
		const int32_t count = 1 + int32_t(random() % 6);
		const bool closed = random() % 2 == 0;
		std::vector<VD_Vector2> corners;
		for (int32_t i = 0; i < count; i++)
			corners.emplace_back(coordinate(random), coordinate(random));
		// Now and then two points on top of each other.
		if (count > 2 && random() % 4 == 0)
			corners[1] = corners[0];
		K_Curve* curve = Polygon(corners, closed);
		for (int32_t p = 0; p < count; p++) {
			curve->SetCurvature(p, unit(random) * 1.5f - 0.25f, 0);
			for (const bool before : {true, false}) {
				if (random() % 2 == 0)
					curve->Weight(p, before)->SetValue(0, 0.2f + unit(random) * 2.0f);
				const float offsets[] = {0.0f, -0.0f, coordinate(random)};
				curve->Offset(p, before)->SetValue(0, offsets[random() % 3]);
			}
		}
		curve->SetCurFrame(0);
		for (int32_t s = -1; s <= count; s++) {
			SCOPED_TRACE("segment " + std::to_string(s));
			VD_Vector2 points[4];
			curve->GetControlPoints(s, points);
			const int32_t first = (s % count + count) % count;
			const int32_t second = (first + 1) % count;
			const VD_Vector2 expected[4]
			    = {curve->Point(first)->fPos, curve->GetControlHandle(first, false),
			        curve->GetControlHandle(second, true), curve->Point(second)->fPos};
			for (int32_t i = 0; i < 4; i++) {
				EXPECT_TRUE(equal(points[i], expected[i]))
				    << i << ": " << points[i].x << ", " << points[i].y << " against "
				    << expected[i].x << ", " << expected[i].y;
			}
			VD_Vector2 atFrame[4];
			curve->GetControlPoints(s, atFrame, int32_t(0));
			for (int32_t i = 0; i < 4; i++)
				EXPECT_TRUE(equal(atFrame[i], points[i])) << i;
		}
	}
}

TEST_F(KCurveTest, ColorAtBlendsEndColours)
{
	K_Curve* line = Polygon({{0, 0}, {10, 0}}, false);
	K_Point* first = fBuilder.Mesh().Point(0);
	first->fColored = true;
	first->fColor.SetValue(0, VD_ColorVector(1, 0, 0, 1));
	first->fColor.SetCurFrame(0, false);
	const rgb_color base = {0, 0, 255, 255};
	rgb_color color {};
	float weight = 0;
	const VD_Vector2 foot = line->ColorAt(0, VD_Vector2(2.5f, 7), base, color, weight);
	ExpectNear(foot, {2.5f, 0}, 1e-6f);
	EXPECT_NEAR(color.r, 191, 1);
	EXPECT_NEAR(color.b, 64, 1);
	EXPECT_FLOAT_EQ(weight, 1.0f);

	// Beyond the ends the projection is clamped.
	ExpectNear(line->ColorAt(0, VD_Vector2(-4, 0), base, color, weight), {0, 0}, 1e-6f);
	EXPECT_EQ(color.r, 255);
}

TEST_F(KCurveTest, SegmentWidthsUsePointFactors)
{
	K_Curve* line = Polygon({{0, 0}, {10, 0}}, false);
	fBuilder.Mesh().Point(1)->fWidth.SetValue(0, -2.0f);
	fBuilder.Mesh().Point(0)->fWidth.SetValue(0, 0.5f);
	float start = 0, end = 0;
	line->SegmentWidths(0, 4.0f, start, end);
	EXPECT_FLOAT_EQ(start, 2.0f);
	EXPECT_FLOAT_EQ(end, 0.0f);
}

TEST_F(KCurveTest, CopyKeepsChannelsAndFlags)
{
	K_Curve* curve = Polygon({{0, 0}, {1, 0}, {1, 1}}, true);
	curve->SetCurvature(2, 0.7f, 0);
	curve->fProfileRepeat = 3;
	std::unique_ptr<K_Curve> copy(curve->Clone());
	EXPECT_EQ(copy->Mesh(), nullptr);
	EXPECT_TRUE(copy->fClosed);
	EXPECT_EQ(copy->CountPoints(), 3);
	EXPECT_FLOAT_EQ(copy->GetCurvature(2, 0), 0.7f);
	EXPECT_EQ(copy->fProfileRepeat, 3);
	// The copy's channels are its own.
	copy->SetCurvature(2, 0.1f, 0);
	EXPECT_FLOAT_EQ(curve->GetCurvature(2, 0), 0.7f);
}

TEST_F(KCurveTest, JsonAndLegacyRoundTrip)
{
	K_Curve* curve = Polygon({{0, 0}, {1, 0}, {1, 1}}, false);
	curve->SetCurvature(1, 0.6f, 5);
	curve->SetControlHandle(1, VD_Vector2(1.2f, -0.3f), 5, true);
	curve->SetSegmentOn(0, false);
	curve->fEndPercent->SetValue(3, 0.5f);
	curve->fProfileCurveID = 2;

	auto check = [&](const K_Curve& read) {
		EXPECT_FALSE(read.fClosed);
		ASSERT_EQ(read.CountPoints(), 3);
		EXPECT_EQ(read.PointIndex(2), 2 + 7);
		EXPECT_FALSE(read.IsSegmentOn(0));
		EXPECT_TRUE(read.IsSegmentOn(1));
		EXPECT_FLOAT_EQ(read.GetCurvature(1, 5), 0.6f);
		EXPECT_FLOAT_EQ(read.Weight(1, true)->GetValue(5), curve->Weight(1, true)->GetValue(5));
		EXPECT_FLOAT_EQ(read.Offset(1, true)->GetValue(5), curve->Offset(1, true)->GetValue(5));
		EXPECT_FLOAT_EQ(read.fEndPercent->GetValue(3), 0.5f);
		EXPECT_EQ(read.fProfileCurveID, 2);
	};

	VD_JSONDocReader reader;
	JsonRoundTrip([&](VD_JSONDocWriter& w) { curve->WriteJSON(w); }, reader);
	K_Curve fromJson(0);
	ASSERT_TRUE(fromJson.ReadJSON(reader, 7));
	check(fromJson);

	LegacyText text(56);
	curve->WriteLegacy(text.Writer());
	K_Curve fromText(0);
	ASSERT_TRUE(fromText.ReadLegacy(text.Reader(), 7));
	check(fromText);

	// A cut-off block fails instead of reading half a curve.
	const std::string full = text.Text();
	const std::string cut = full.substr(0, full.size() / 2);
	K_Curve broken(0);
	EXPECT_FALSE(broken.ReadLegacy(text.Reader(&cut), 0));
}

TEST_F(KCurveTest, AReadCurveShowsItsStoredValuesBeforeAnyFrameChange)
{
	// Sharp corners, one handle turned and shortened, the stroke cut at both ends: none of it
	// the defaults a new curve starts from.
	K_Curve* curve = Polygon({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true);
	curve->Weight(1, false)->SetValue(0, 0.5f);
	curve->Offset(1, false)->SetValue(0, 0.4f);
	curve->Curvature(1)->SetValue(0, 0.2f);
	curve->fStartPercent->SetValue(0, 0.1f);
	curve->fEndPercent->SetValue(0, 0.8f);

	struct Form {
		const char* name;
		std::function<bool(K_Curve&)> read;
	};
	const Form forms[] = {
	    {"json",
	        [&](K_Curve& read) {
		        VD_JSONDocReader reader;
		        JsonRoundTrip([&](VD_JSONDocWriter& w) { curve->WriteJSON(w); }, reader);
		        return read.ReadJSON(reader, 0);
	        }},
	    {"legacy",
	        [&](K_Curve& read) {
		        LegacyText text(56);
		        curve->WriteLegacy(text.Writer());
		        return read.ReadLegacy(text.Reader(), 0);
	        }},
	};
	for (const Form& form : forms) {
		SCOPED_TRACE(form.name);
		K_Curve read(0);
		ASSERT_TRUE(form.read(read));
		read.SetMesh(&fBuilder.Mesh());
		for (int32_t q = 0; q < 4; q++) {
			EXPECT_FLOAT_EQ(read.Curvature(q)->CurValue(), curve->Curvature(q)->CurValue());
			for (bool before : {true, false}) {
				EXPECT_FLOAT_EQ(
				    read.Weight(q, before)->CurValue(), curve->Weight(q, before)->CurValue());
				EXPECT_FLOAT_EQ(
				    read.Offset(q, before)->CurValue(), curve->Offset(q, before)->CurValue());
			}
		}
		EXPECT_FLOAT_EQ(read.fStartPercent->CurValue(), 0.1f);
		EXPECT_FLOAT_EQ(read.fEndPercent->CurValue(), 0.8f);
		for (int32_t s = 0; s < 4; s++) {
			VD_Vector2 expected[4], actual[4];
			curve->GetControlPoints(s, expected);
			read.GetControlPoints(s, actual);
			for (int32_t k = 0; k < 4; k++)
				ExpectNear(actual[k], expected[k], 1e-5f);
		}
	}
}

TEST_F(KCurveTest, ProfileCurveInTheSameMesh)
{
	K_Curve* path = Polygon({{0, 0}, {1, 0}}, false);
	K_Curve* profile = Polygon({{0, 1}, {1, 2}}, false);
	path->SetProfileCurve(nullptr, profile);
	EXPECT_EQ(path->fProfileCurveID, 1);
	EXPECT_EQ(path->ProfileCurve(nullptr), profile);
	// A copy links to its own mesh's curve, found again through the stored index.
	K_Mesh copy;
	copy.CopyFrom(fBuilder.Mesh());
	EXPECT_EQ(copy.Curve(0)->ProfileCurve(nullptr), copy.Curve(1));
	copy.ResolveProfileCurves(nullptr);
	EXPECT_EQ(copy.Curve(0)->ProfileCurve(nullptr), copy.Curve(1));
	// A curve is never its own profile.
	path->SetProfileCurve(nullptr, path);
	EXPECT_EQ(path->ProfileCurve(nullptr), nullptr);
}

TEST_F(KCurveTest, ProfileCurveInAnotherLayer)
{
	KovoDoc document;
	auto group = std::make_unique<GroupLayer>();
	auto layer = std::make_unique<MeshLayer>();
	MeshLayer* profileLayer = layer.get();
	K_Mesh* profileMesh = profileLayer->Mesh();
	ASSERT_NE(profileMesh, nullptr);
	for (const VD_Vector2& p : {VD_Vector2(0, 0), VD_Vector2(1, 1)}) {
		auto point = std::make_unique<K_Point>(0);
		point->fPos = p;
		profileMesh->AddPointObject(std::move(point));
	}
	auto profile = std::make_unique<K_Curve>(0);
	profile->AppendPoint(0, 0);
	profile->AppendPoint(1, 0);
	profileMesh->AddCurve(std::make_unique<K_Curve>(0));
	K_Curve* target = profileMesh->AddCurve(std::move(profile));
	ASSERT_TRUE(group->AddLayer(std::move(layer), false));
	document.AddLayer(std::move(group));

	K_Curve* path = Polygon({{0, 0}, {1, 0}}, false);
	path->SetProfileCurve(profileLayer, target);
	EXPECT_STREQ(path->fProfileLayerUUID.Buffer(), profileLayer->UUID());
	EXPECT_EQ(path->fProfileCurveID, 1);

	// A copy of the path's mesh finds the other layer's curve through the document only.
	K_Mesh copy;
	copy.CopyFrom(fBuilder.Mesh());
	EXPECT_EQ(copy.Curve(0)->ProfileCurve(nullptr), nullptr);
	copy.ResolveProfileCurves(&document);
	EXPECT_EQ(copy.Curve(0)->ProfileCurve(&document), target);

	// A curve the layer's mesh does not hold gives no profile.
	K_Curve stranger(0);
	path->SetProfileCurve(profileLayer, &stranger);
	EXPECT_EQ(path->fProfileCurveID, -1);
	EXPECT_EQ(path->ProfileCurve(&document), nullptr);
}
