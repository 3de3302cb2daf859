#pragma once

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/geometry_test_util.h"

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

constexpr float kTestPi = 3.1415927f;
constexpr float kTestHalfPi = 1.5707964f;

// JSON text written by write into a memory writer.
inline std::string WrittenJson(const std::function<void(KovoDocWriter&)>& write)
{
	KovoDocWriter writer;
	write(writer);
	return std::string(writer.OutputText(), writer.OutputLength());
}

// Parses text into the reader, whose current value becomes the root.
inline ::testing::AssertionResult ParseInto(KovoDocReader& reader, const std::string& text)
{
	if (!reader.VD_JSONDocReader::Parse(text.c_str(), text.size()))
		return ::testing::AssertionFailure() << "cannot parse " << text;
	return ::testing::AssertionSuccess();
}

inline VD_Vector2 Transformed(const VD_Matrix& m, const VD_Vector2& p)
{
	VD_Vector2 result = p;
	m.Transform(result);
	return result;
}

inline VD_Vector2 Deformed(const K_Skeleton& skeleton, const VD_Vector2& p)
{
	VD_Vector2 result;
	skeleton.DeformPoint(p, result);
	return result;
}

#define EXPECT_VEC_NEAR(expected, actual, tolerance)                                               \
	do {                                                                                           \
		const VD_Vector2 e_ = (expected);                                                          \
		const VD_Vector2 a_ = (actual);                                                            \
		EXPECT_NEAR(e_.x, a_.x, tolerance) << "x";                                                 \
		EXPECT_NEAR(e_.y, a_.y, tolerance) << "y";                                                 \
	} while (0)

// Adds a bone with rest values at frame 0: position (in the parent's frame), angle and length.
inline K_Bone* AddRestBone(
    K_Skeleton& skeleton, int32_t parent, const VD_Vector2& pos, float angle, float length)
{
	K_Bone* bone = skeleton.AddBone(0);
	bone->fParent = parent;
	bone->fAnimParent.SetValue(0, static_cast<float>(parent));
	bone->fAnimPos.SetValue(0, pos);
	bone->fAnimAngle.SetValue(0, angle);
	bone->fPos = pos;
	bone->fAngle = angle;
	bone->fLength = length;
	return bone;
}
