// Bone matrices and point deformation of K_Skeleton.
//
// Each bone keeps a rest matrix (bone-local rest coordinates to layer coordinates), a moved
// matrix (the same for the current pose) and a point matrix that carries a point bound at rest
// to where the bone moves it. Children start from their parent's unscaled matrices, so a
// parent's scale moves a child's base but never scales the child. Points are weighted against
// each bone's frame-0 segment.
#include "lib_kovo/bones/k_skeleton.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton_p.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"

using namespace skeleton_p;

namespace {

constexpr float kSkeletonTransformZeroLength = 0.00001f;

void _Translate(VD_Matrix& m, const VD_Vector2& v)
{
	m.Translate(v.x, v.y, 0.0f);
}

void _Rotate(VD_Matrix& m, float angle)
{
	m.Rotate(2, angle);
}

void _Scale(VD_Matrix& m, float sx, float sy)
{
	m.Scale(sx, sy, 1.0f);
}

// The divisor across the bone in squash-and-stretch mode; never below 0.01.
float _SquashFactor(float scale, float squash)
{
	return 1.0f / (std::max(-0.99f, (scale - 1.0f) * squash) + 1.0f);
}

// Across-bone scale of the point matrix for the bone's scaling mode.
float _AcrossScale(const K_Bone& bone)
{
	if (bone.IsZeroLength() || bone.fScalingMode == 1)
		return bone.fScale;
	if (bone.fScalingMode == 2)
		return _SquashFactor(bone.fScale, bone.fSquashStretchScaling);
	return 1.0f;
}

// Squared distance from p to the bone's frame-0 segment, with L as the length.
float _SegmentDistanceSquared(
    const VD_Vector2& p, const VD_Vector2& base, const VD_Vector2& tip, float length)
{
	if ((p - base).Dot(base - tip) >= 0.0f)
		return (p - base).SquaredMag();
	if ((tip - base).Dot(p - tip) >= 0.0f)
		return (p - tip).SquaredMag();
	const VD_Vector2 direction = (base - tip) / length;
	const VD_Vector2 offset = p - base;
	const float cross = offset.x * direction.y - offset.y * direction.x;
	return cross * cross;
}

float _BoneLength(const K_Bone& bone)
{
	return bone.IsZeroLength() ? 0.05f : bone.fLength;
}

} // namespace

void K_Skeleton::_ApplyControlParents()
{
	const bool fbxPreview = KovoModelState::Instance().fbxPreviewMode;
	for (const std::unique_ptr<K_Bone>& owned : fBones) {
		K_Bone* b = owned.get();
		if (b == nullptr)
			continue;
		if (const K_Bone* c = Bone(b->fAngleControlParent)) {
			const float rest = b->fAnimAngle.GetValue(0);
			b->fAngle = rest + (c->fAngle - c->fAnimAngle.GetValue(0)) * b->fAngleControlScale;
			if (b->fConstraints) {
				if (b->fAngle < rest + b->fMinConstraint)
					b->fAngle = rest + b->fMinConstraint;
				else if (b->fAngle > rest + b->fMaxConstraint)
					b->fAngle = rest + b->fMaxConstraint;
			}
		}
		if (const K_Bone* c = Bone(b->fPosControlParent)) {
			const VD_Vector2 rest = b->fAnimPos.GetValue(0);
			const VD_Vector2 driverRest = c->fAnimPos.GetValue(0);
			b->fPos = VD_Vector2(rest.x + (c->fPos.x - driverRest.x) * b->fPosControlScale.x,
			    rest.y + (c->fPos.y - driverRest.y) * b->fPosControlScale.y);
		}
		if (const K_Bone* c = Bone(b->fScaleControlParent); c != nullptr && !fbxPreview) {
			b->fScale = b->fAnimScale.GetValue(0)
			    + (c->fScale - c->fAnimScale.GetValue(0)) * b->fScaleControlScale;
		}
	}
}

void K_Skeleton::UpdateBoneMatrix(int32_t boneID)
{
	_ApplyControlParents();
	if (boneID == -1) {
		for (const std::unique_ptr<K_Bone>& bone : fBones) {
			if (bone != nullptr)
				bone->fMatrixValid = false;
		}
		for (int32_t i = 0; i < CountBones(); i++) {
			if (Bone(i) != nullptr && !Bone(i)->fMatrixValid)
				_UpdateOneBone(i, 0);
		}
		for (const std::unique_ptr<K_Bone>& bone : fBones) {
			if (bone == nullptr)
				continue;
			bone->fBindBase = Apply(bone->fBindRestMatrix, VD_Vector2(0.0f, 0.0f));
			bone->fBindTip = Apply(bone->fBindRestMatrix, VD_Vector2(bone->fLength, 0.0f));
		}
		return;
	}
	// Scripts reach this with any number; other indices do nothing.
	if (Bone(boneID) != nullptr)
		_UpdateOneBone(boneID, 0);
}

void K_Skeleton::_UpdateOneBone(int32_t id, int32_t depth)
{
	K_Bone& b = *Bone(id);

	const int32_t e = b.fAnimAngle.GetCurFrame();
	const bool reparented = b.ParentAtFrame(0) != b.ParentAtFrame(e);

	// A flip can never be keyed at frame 0.
	for (AnimBool* flip : {&b.fFlipH, &b.fFlipV}) {
		const bool flag = flip->LayerChannelFlag();
		flip->SetValue(0, false);
		flip->SetLayerChannelFlag(flag);
	}
	const bool flipH = b.fFlipH.CurValue();
	const bool flipV = b.fFlipV.CurValue();
	const float fx = flipH ? -1.0f : 1.0f;
	const float fy = flipV ? -1.0f : 1.0f;

	float sx = 1.0f;
	float sy = 1.0f;
	K_Bone* parent = Bone(b.fParent);
	// The depth bound keeps a damaged parent chain from recursing without end.
	if (parent != nullptr && depth <= CountBones()) {
		if (!parent->fMatrixValid) {
			_ApplyControlParents();
			_UpdateOneBone(b.fParent, depth + 1);
		}
		b.fRestMatrix.Set(parent->fRestMatrix);
		b.fMovedMatrix.Set(parent->fUnscaledMovedMatrix);
		b.fUnscaledMovedMatrix.Set(parent->fUnscaledMovedMatrix);
		b.fPtMatrix.Set(parent->fUnscaledPtMatrix);
		b.fUnscaledPtMatrix.Set(parent->fUnscaledPtMatrix);
		sx = parent->fScale;
		sy = std::fabs(parent->fLength) < kSkeletonTransformZeroLength ? parent->fScale : 1.0f;
	} else {
		b.fRestMatrix.Identity();
		b.fMovedMatrix.Identity();
		b.fUnscaledMovedMatrix.Identity();
		b.fPtMatrix.Identity();
		b.fUnscaledPtMatrix.Identity();
	}

	int32_t k = 0;
	if (reparented)
		k = b.fAnimParent.GetKeyWhen(b.fAnimParent.FindKeyIndex(e));
	const float restAngle = b.fAnimAngle.GetValue(k);
	const VD_Vector2 restPos = b.fAnimPos.GetValue(k);

	const VD_Vector2 cur((b.fOffset.x + b.fPos.x) * sx, (b.fOffset.y + b.fPos.y) * sy);
	const VD_Vector2 worldRest = Apply(b.fRestMatrix, restPos);
	const VD_Vector2 worldCur = Apply(b.fRestMatrix, cur);

	_Translate(b.fRestMatrix, restPos);
	_Rotate(b.fRestMatrix, restAngle);
	b.fInvRestMatrix.Set(b.fRestMatrix);
	b.fInvRestMatrix.Invert();
	if (e == 0)
		b.fBindRestMatrix.Set(b.fRestMatrix);

	_Translate(b.fMovedMatrix, cur);
	_Rotate(b.fMovedMatrix, b.fAngle);
	if (b.IsZeroLength())
		_Scale(b.fMovedMatrix, b.fScale, b.fScale);
	else
		_Scale(b.fMovedMatrix, b.fScale, 1.0f);
	_Scale(b.fMovedMatrix, fx, fy);
	_Translate(b.fUnscaledMovedMatrix, cur);
	_Rotate(b.fUnscaledMovedMatrix, b.fAngle);
	_Scale(b.fUnscaledMovedMatrix, fx, fy);

	const VD_Vector2 base0 = Apply(b.fBindRestMatrix, VD_Vector2(0.0f, 0.0f));
	const VD_Vector2 tip0 = Apply(b.fBindRestMatrix, VD_Vector2(b.fLength, 0.0f));
	const float a0 = Atan2(tip0 - base0);

	VD_Vector2 shift;
	float delta = 0.0f;
	if (reparented) {
		const VD_Vector2 b1 = Apply(b.fRestMatrix, VD_Vector2(0.0f, 0.0f));
		shift = b1 - base0;
		_Translate(b.fPtMatrix, shift);
		const VD_Vector2 tip1 = Apply(b.fRestMatrix, VD_Vector2(b.fLength, 0.0f));
		delta = Atan2(tip1 - b1) - Atan2(tip0 - base0);
	}

	const float dA = b.fAngle - restAngle + delta;
	const VD_Vector2 moved = worldCur - worldRest;
	const VD_Vector2 back(-base0.x, -base0.y);
	_Translate(b.fPtMatrix, moved);
	_Translate(b.fPtMatrix, base0);
	_Rotate(b.fPtMatrix, dA);
	_Rotate(b.fPtMatrix, a0);
	b.fPtMatrixNoScale.Set(b.fPtMatrix);
	_Scale(b.fPtMatrix, b.fScale, _AcrossScale(b));
	for (VD_Matrix* m : {&b.fPtMatrix, &b.fPtMatrixNoScale}) {
		_Scale(*m, fx, fy);
		_Rotate(*m, -a0);
		_Translate(*m, back);
	}

	if (reparented)
		_Translate(b.fUnscaledPtMatrix, shift);
	_Translate(b.fUnscaledPtMatrix, moved);
	_Translate(b.fUnscaledPtMatrix, base0);
	_Rotate(b.fUnscaledPtMatrix, dA);
	if (flipH || flipV) {
		_Rotate(b.fUnscaledPtMatrix, a0);
		_Scale(b.fUnscaledPtMatrix, fx, fy);
		_Rotate(b.fUnscaledPtMatrix, -a0);
	}
	_Translate(b.fUnscaledPtMatrix, back);

	b.fMatrixValid = true;
}

void K_Skeleton::UpdateFixedAngles()
{
	const int32_t count = CountBones();
	for (const std::unique_ptr<K_Bone>& owned : fBones) {
		K_Bone* b = owned.get();
		if (b == nullptr || !b->fFixedAngle)
			continue;
		const float s = b->ParentalFlipFactor();
		const int32_t c = b->fAnimAngle.GetCurFrame();
		float angle = b->fAnimAngle.CurValue();

		int32_t steps = count;
		for (const K_Bone* a = Bone(b->ParentAtFrame(c)); a != nullptr && steps-- > 0;
		     a = Bone(a->ParentAtFrame(c)))
			angle += s < 0.0f ? a->fAngle : -a->fAngle;

		if (s < 0.0f) {
			steps = count;
			for (const K_Bone* q = b;
			     q != nullptr && Bone(q->ParentAtFrame(c)) != nullptr && steps-- > 0;
			     q = Bone(q->ParentAtFrame(c))) {
				const float theta = q == b ? b->fAnimAngle.CurValue() : q->fAngle;
				int32_t walk = count;
				for (const K_Bone* a = Bone(q->fParent); a != nullptr && walk-- > 0;
				     a = Bone(a->fParent)) {
					if (a->fFlipH.CurValue()) {
						angle += 2.0f * std::atan2(std::sin(theta), -std::cos(theta)) + kPi;
						break;
					}
				}
				walk = count;
				for (const K_Bone* a = Bone(q->fParent); a != nullptr && walk-- > 0;
				     a = Bone(a->fParent)) {
					if (a->fFlipV.CurValue()) {
						angle += 2.0f * std::atan2(-std::sin(theta), std::cos(theta));
						break;
					}
				}
			}
		}

		steps = count;
		for (const K_Bone* a = Bone(b->ParentAtFrame(0)); a != nullptr && steps-- > 0;
		     a = Bone(a->ParentAtFrame(0)))
			angle += s < 0.0f ? -a->fAnimAngle.GetValue(0) : a->fAnimAngle.GetValue(0);

		if (b->fConstraints) {
			const float rest = b->fAnimAngle.GetValue(0);
			if (angle < rest + b->fMinConstraint)
				angle = rest + b->fMinConstraint;
			else if (angle > rest + b->fMaxConstraint)
				angle = rest + b->fMaxConstraint;
		}
		b->fAngle = angle;
	}
}

void K_Skeleton::DeformPoint(const VD_Vector2& p, VD_Vector2& result) const
{
	const VD_Vector2 point = p;
	if (fBones.empty()) {
		result = point;
		return;
	}
	if (fElbow && fElbowChild != nullptr && fElbowParent != nullptr
	    && !KovoModelState::Instance().fbxPreviewMode) {
		const K_Bone& c = *fElbowChild;
		const K_Bone& par = *fElbowParent;
		VD_Vector2 q = Apply(c.fInvRestMatrix, point);
		float theta = c.fAngle - c.fAnimAngle.GetValue(0);
		while (theta > kPi)
			theta -= kTwoPi;
		while (theta < -kPi)
			theta += kTwoPi;
		const bool mirrored = theta < 0.0f;
		if (mirrored) {
			theta = -theta;
			q.y = -q.y;
		}
		const K_Bone& g = q.x >= 0.0f ? c : par;
		const float x = q.x * g.fScale;
		float across = 1.0f;
		if (g.fScalingMode == 1)
			across = g.fScale;
		else if (g.fScalingMode == 2)
			across = _SquashFactor(g.fScale, g.fSquashStretchScaling);
		const float y = q.y * across;
		const float o = std::fabs(y);
		const float t = 2.0f * o;
		auto turned = [theta](float rx, float ry) {
			VD_Vector2 v(rx, ry);
			v.Rotate(theta);
			return v;
		};
		VD_Vector2 r;
		if (y > 0.0f) {
			if (x < -t) {
				r = VD_Vector2(x, y);
			} else if (x > t) {
				r = turned(x, y);
			} else {
				const float u = (t - theta / kHalfPi * o) / t;
				r = x >= 0.0f ? turned(t + (x - t) * u, y) : VD_Vector2(-t + (x + t) * u, y);
			}
		} else if (x + o < 0.0f) {
			r = VD_Vector2(x, y);
		} else if (x + o > t) {
			r = turned(x, y);
		} else {
			const float w = o * theta;
			const float grow = o > 0.000001f ? (t + w) / t : 1.0f;
			const float s = (x + o) * grow;
			if (s < o) {
				r = VD_Vector2(s - o, y);
			} else if (s > w + o) {
				r = turned(s - w - o, y);
			} else {
				const float phi = std::fabs(w) <= 0.000001f ? 0.0f : theta * (s - o) / w;
				r = VD_Vector2(o * std::sin(phi), -o * std::cos(phi));
			}
		}
		if (mirrored)
			r.y = -r.y;
		if (q.x >= 0.0f) {
			const VD_Vector2 rp = c.fAnimPos.GetValue(0);
			r.x += (c.fPos.x - rp.x) * par.fScale;
			r.y += c.fPos.y - rp.y;
		}
		r.x += par.fLength * par.fScale - par.fLength;
		result = Apply(par.fPtMatrixNoScale, Apply(c.fRestMatrix, r));
		return;
	}
	if (fSubsetCount == 1 && fSingleSubsetBone >= 0 && Bone(fSingleSubsetBone) != nullptr) {
		result = Apply(Bone(fSingleSubsetBone)->fPtMatrix, point);
		return;
	}

	float sum = 0.0f;
	const K_Bone* nearest = nullptr;
	float nearestGap = 1000000.0f;
	for (const std::unique_ptr<K_Bone>& owned : fBones) {
		K_Bone* b = owned.get();
		if (b == nullptr)
			continue;
		b->fInfluence = 0.0f;
		if (!b->fInFlexiSubset || std::fabs(b->fStrength) < 0.000001f)
			continue;
		const float length = _BoneLength(*b);
		const float d2 = _SegmentDistanceSquared(point, b->fBindBase, b->fBindTip, length);
		if (fBindingMode == FLEXI_BINDING) {
			const float ratio = d2 / b->fStrength;
			b->fInfluence = length / (1000.0f * ratio * ratio + 1.0f);
		} else if (fBindingMode == REGION_BINDING) {
			const float d = std::sqrt(d2);
			const float h = b->fStrength * length * 0.5f;
			if (d > h - 0.000001f) {
				if (d - h < nearestGap) {
					nearestGap = d - h;
					nearest = b;
				}
			} else if (std::fabs(h) > 0.000001f) {
				const float x = d / h;
				b->fInfluence = 1.0f - (3.0f * x * x - 2.0f * x * x * x);
			}
		}
		sum += b->fInfluence;
	}
	if (fBindingMode == REGION_BINDING && sum < 1e-24f) {
		result = nearest != nullptr ? Apply(nearest->fPtMatrix, point) : point;
		return;
	}
	if (std::fabs(sum) < 1e-24f) {
		result = point;
		return;
	}
	VD_Vector2 accumulated;
	for (const std::unique_ptr<K_Bone>& owned : fBones) {
		const K_Bone* b = owned.get();
		if (b == nullptr || b->fInfluence == 0.0f)
			continue;
		accumulated += Apply(b->fPtMatrix, point) * (b->fInfluence / sum);
	}
	result = accumulated;
}

void K_Skeleton::DeformPointInPlace(VD_Vector2& point) const
{
	DeformPoint(point, point);
}

float K_Skeleton::BoneInfluence(int32_t boneID, const VD_Vector2& p) const
{
	const K_Bone* b = Bone(boneID);
	if (b == nullptr)
		return 0.0f;
	const float length = _BoneLength(*b);
	if (std::fabs(length) < 0.000001f || std::fabs(b->fStrength) < 0.000001f || !b->fInFlexiSubset)
		return 0.0f;
	const float d = std::sqrt(_SegmentDistanceSquared(p, b->fBindBase, b->fBindTip, length));
	if (fBindingMode == FLEXI_BINDING) {
		const float ratio = d / b->fStrength;
		return length / (1000.0f * ratio * ratio * ratio * ratio + 1.0f);
	}
	if (fBindingMode == REGION_BINDING) {
		const float h = b->fStrength * length * 0.5f;
		if (d <= h - 0.000001f && std::fabs(h) >= 0.000001f) {
			const float x = d / h;
			return 1.0f - (3.0f * x * x - 2.0f * x * x * x);
		}
	}
	return 0.0f;
}

void K_Skeleton::GetPointDeformMatrix(const VD_Vector2& p, VD_Matrix& matrix) const
{
	if (fSubsetCount == 1 && fSingleSubsetBone >= 0 && Bone(fSingleSubsetBone) != nullptr) {
		matrix.Set(Bone(fSingleSubsetBone)->fPtMatrix);
		return;
	}
	VD_Vector2 moved;
	VD_Vector2 movedX;
	DeformPoint(p, moved);
	DeformPoint(VD_Vector2(p.x + 0.001f, p.y), movedX);
	bool mirrored = false;
	for (const std::unique_ptr<K_Bone>& b : fBones) {
		if (b == nullptr || std::fabs(b->fLength) < 0.000001f || std::fabs(b->fStrength) < 0.000001f
		    || !b->fInFlexiSubset || !(b->fFlipH.CurValue() || b->fFlipV.CurValue()))
			continue;
		VD_Vector2 movedY;
		DeformPoint(VD_Vector2(p.x, p.y + 0.001f), movedY);
		mirrored = (movedY.y - moved.y) * (movedX.x - moved.x)
		        - (movedY.x - moved.x) * (movedX.y - moved.y)
		    < 0.0f;
		break;
	}
	matrix.Identity();
	_Translate(matrix, moved - p);
	_Translate(matrix, p);
	_Rotate(matrix, Atan2(movedX - moved));
	if (mirrored)
		_Scale(matrix, 1.0f, -1.0f);
	_Translate(matrix, VD_Vector2(-p.x, -p.y));
}
