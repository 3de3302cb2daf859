// Inverse kinematics of K_Skeleton: a chain of bones above an end bone turns (and may stretch)
// so that the end bone's tip reaches a target. One bone points straight at it; two bones may
// use the closed form (law of cosines), keeping the side the elbow bends to; an arc solver can
// sweep the chain round from the far side; otherwise cyclic coordinate descent.
#include "lib_kovo/bones/k_skeleton.h"

#include <algorithm>
#include <cmath>

#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton_p.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_lua/lua/vd_console.h"

using namespace skeleton_p;

namespace {

constexpr int32_t kMaxChain = 32;

VD_Vector2 _Base(const K_Bone& bone)
{
	return Apply(bone.fMovedMatrix, VD_Vector2(0.0f, 0.0f));
}

VD_Vector2 _Tip(const K_Bone& bone)
{
	return Apply(bone.fMovedMatrix, VD_Vector2(bone.fLength, 0.0f));
}

// A unit vector, (0, 1) for one too short to point anywhere.
VD_Vector2 _Unit(const VD_Vector2& v)
{
	const float length = v.Mag();
	return length < 0.000001f ? VD_Vector2(0.0f, 1.0f) : v / length;
}

float _WrapNear(float angle, float reference)
{
	while (angle > reference + kPi)
		angle -= kTwoPi;
	while (angle < reference - kPi)
		angle += kTwoPi;
	return angle;
}

// Clamps to the bone's limits about its rest angle; true when a limit was hit.
bool _Constrain(const K_Bone& bone, float rest, float& angle)
{
	if (!bone.fConstraints)
		return false;
	if (angle < rest + bone.fMinConstraint) {
		angle = rest + bone.fMinConstraint;
		return true;
	}
	if (angle > rest + bone.fMaxConstraint) {
		angle = rest + bone.fMaxConstraint;
		return true;
	}
	return false;
}

constexpr int32_t kMaxIKRounds = 1000;

bool _CanStretch(const K_Bone& bone)
{
	return bone.fMaxAutoScaling > 1.000001f;
}

} // namespace

bool K_Skeleton::_IsIKCapable(int32_t id) const
{
	return _IsPlainChild(id);
}

void K_Skeleton::IKAngleSolver(
    int32_t boneID, const VD_Vector2& target, int32_t iterations, bool twoBone, bool stretch)
{
	K_Bone* end = Bone(boneID);
	if (end == nullptr || end->fFixedAngle || !_IsIKCapable(boneID) || end->IsZeroLength())
		return;
	// A damaged key or script value would turn every angle of the chain into garbage: the
	// chain keeps its pose instead.
	if (!std::isfinite(target.x) || !std::isfinite(target.y)) {
		if (!fReportedBadIKTarget) {
			fReportedBadIKTarget = true;
			ConsolePrintError("K_Skeleton:IKAngleSolver - target is not a finite point");
		}
		return;
	}
	if (KovoModelState::Instance().fbxPreviewMode)
		stretch = false;
	// Ten passes a round: a script's huge round count would overflow the pass count and keep
	// the solver from ending.
	iterations = std::min(iterations, kMaxIKRounds);

	// The chain, from its root down to the end bone.
	std::vector<int32_t> chain {boneID};
	for (int32_t root = boneID; static_cast<int32_t>(chain.size()) < kMaxChain;) {
		const int32_t a = Bone(root)->fParent;
		const K_Bone* above = Bone(a);
		if (above == nullptr || CountBoneChildren(a, true) > 1 || !_IsIKCapable(a)
		    || above->fFixedAngle)
			break;
		if (a == end->fParent && above->fConstraints && std::fabs(above->fMinConstraint) < 0.000001f
		    && std::fabs(above->fMaxConstraint) < 0.000001f) {
			chain.assign(1, boneID);
			break;
		}
		// A damaged parent chain that loops back ends here.
		if (std::find(chain.begin(), chain.end(), a) != chain.end())
			break;
		chain.push_back(a);
		root = a;
	}
	std::reverse(chain.begin(), chain.end());

	if (stretch) {
		bool changed = false;
		for (int32_t id : chain) {
			K_Bone& bone = *Bone(id);
			const float animated = bone.fAnimScale.CurValue();
			if (std::fabs(bone.fScale - animated) >= 0.000001f)
				changed = true;
			bone.fScale = animated;
		}
		if (changed)
			UpdateBoneMatrix(-1);
	}

	if (chain.size() == 1) {
		const float k = end->ParentalFlipFactor();
		const float rest = end->fAnimAngle.GetValue(0);
		const VD_Vector2 base = _Base(*end);
		const VD_Vector2 tip = _Tip(*end);
		const float reach = (target - base).Mag();
		if (stretch && end->fScale * end->fLength < reach && _CanStretch(*end)) {
			end->fScale = std::min(reach / (end->fScale * end->fLength), end->fMaxAutoScaling)
			    * end->fScale;
		}
		float w = (Atan2(target - base) - Atan2(tip - base)) * k + end->fAngle;
		w = _WrapNear(w, rest);
		_Constrain(*end, rest, w);
		end->fAngle = w;
		UpdateBoneMatrix(-1);
		return;
	}

	if (chain.size() == 2 && twoBone) {
		const K_Bone& root = *Bone(chain[0]);
		if (root.fFlipH.CurValue() == root.fFlipV.CurValue()) {
			if (_SolveTwoBones(chain, target, stretch))
				return;
		}
	}

	if (end->IsArcSolverEnabled() && !fInArcSolve) {
		if (_SolveArc(boneID, chain, target, iterations, stretch))
			return;
	}
	_SolveIterative(chain, target, iterations, stretch);
}

bool K_Skeleton::_SolveTwoBones(
    const std::vector<int32_t>& chain, const VD_Vector2& target, bool stretch)
{
	K_Bone& first = *Bone(chain[0]);
	K_Bone& second = *Bone(chain[1]);

	VD_Vector2 r0;
	VD_Vector2 joint;
	VD_Vector2 tip;
	float l1 = 0.0f;
	float l2 = 0.0f;
	VD_Vector2 d;
	auto gather = [&]() {
		r0 = _Base(first);
		joint = _Base(second);
		tip = _Tip(second);
		l1 = (joint - r0).Mag();
		l2 = (tip - joint).Mag();
		d = target - r0;
	};
	gather();
	if (stretch && l1 + l2 <= d.Mag()) {
		const float factor = d.Mag() / (l1 + l2);
		bool changed = false;
		for (K_Bone* bone : {&first, &second}) {
			if (_CanStretch(*bone)) {
				bone->fScale = std::min(factor, bone->fMaxAutoScaling) * bone->fScale;
				changed = true;
			}
		}
		if (changed) {
			UpdateBoneMatrix(-1);
			gather();
		}
	}
	const float d0 = Atan2(joint - r0);
	const float d1 = Atan2(tip - joint);
	const float parity0 = first.ParentalFlipFactor();
	const float parity1 = second.ParentalFlipFactor();
	float a0 = first.fAngle;
	float a1 = second.fAngle;
	const float distance = d.Mag();
	if (l1 + l2 <= distance) {
		const float delta = (Atan2(d) - d0) * parity0;
		a0 += delta;
		a1 += (Atan2(d) - d1) * parity1 - delta;
	} else {
		if (distance < 0.000001f || l1 < 0.000001f || l2 < 0.000001f
		    || 2.0f * l1 * distance < 0.000001f)
			return true;
		const float c = std::clamp(
		    (l1 * l1 + distance * distance - l2 * l2) / (2.0f * l1 * distance), -1.0f, 1.0f);
		const float alpha = std::fabs(std::acos(c));
		float candidates0[2];
		float candidates1[2];
		for (int32_t i = 0; i < 2; i++) {
			VD_Vector2 direction = d / distance;
			direction.Rotate(i == 0 ? alpha : -alpha);
			const VD_Vector2 bent = r0 + direction * l1;
			const float delta = (Atan2(bent - r0) - d0) * parity0;
			candidates0[i] = a0 + delta;
			candidates1[i] = parity1 * (Atan2(target - bent) - d1) - delta + a1;
		}
		// The elbow keeps the side it bends to.
		const bool sameSide = (std::sin(candidates1[0]) < 0.0f) == (std::sin(a1) < 0.0f);
		a0 = sameSide ? candidates0[0] : candidates0[1];
		a1 = sameSide ? candidates1[0] : candidates1[1];
	}
	bool constrained = false;
	const float angles[2] = {a0, a1};
	K_Bone* bones[2] = {&first, &second};
	for (int32_t i = 0; i < 2; i++) {
		const float rest = bones[i]->fAnimAngle.GetValue(0);
		float angle = _WrapNear(angles[i], rest);
		if (_Constrain(*bones[i], rest, angle))
			constrained = true;
		bones[i]->fAngle = angle;
	}
	UpdateBoneMatrix(-1);
	return !constrained;
}

bool K_Skeleton::_SolveArc(int32_t boneID, const std::vector<int32_t>& chain,
    const VD_Vector2& target, int32_t iterations, bool stretch)
{
	const int32_t n = static_cast<int32_t>(chain.size());
	const VD_Vector2 r0 = _Base(*Bone(chain[0]));
	std::vector<VD_Vector2> joints(static_cast<size_t>(n));
	std::vector<float> anglesBefore(static_cast<size_t>(n));
	std::vector<float> scalesBefore(static_cast<size_t>(n));
	for (int32_t i = 0; i < n; i++) {
		const K_Bone& bone = *Bone(chain[static_cast<size_t>(i)]);
		joints[static_cast<size_t>(i)]
		    = i + 1 < n ? _Base(*Bone(chain[static_cast<size_t>(i + 1)])) : _Tip(bone);
		anglesBefore[static_cast<size_t>(i)] = bone.fAngle;
		scalesBefore[static_cast<size_t>(i)] = bone.fScale;
	}
	float length = (joints[0] - r0).Mag();
	for (int32_t i = 0; i + 1 < n; i++)
		length += (joints[static_cast<size_t>(i + 1)] - joints[static_cast<size_t>(i)]).Mag();
	const float reach = (target - r0).Mag();
	if (length <= reach)
		return false;

	fInArcSolve = true;
	const VD_Vector2 away = _Unit(r0 - target);
	const VD_Vector2 far = r0 + away * (2.0f * length);
	const float r0Distance = (far - r0).Mag();
	IKAngleSolver(boneID, far, 1, false, stretch);

	const float sweep = joints[0].x > r0.x ? -kPi : kPi;
	const VD_Vector2 v = _Unit(far - r0);
	for (int32_t i = 1; i <= 20; i++) {
		const float f = static_cast<float>(i) / 20.0f;
		VD_Vector2 direction = v;
		direction.Rotate(sweep * f);
		const VD_Vector2 q
		    = r0 + direction * ((reach - r0Distance) * std::min(1.0f, 1.5f * f) + r0Distance);
		if (i == 20) {
			IKAngleSolver(boneID, q, iterations, false, stretch);
			break;
		}
		IKAngleSolver(boneID, q, 1, false, stretch);
		if (stretch) {
			bool changed = false;
			for (int32_t b = 0; b < n; b++) {
				K_Bone& bone = *Bone(chain[static_cast<size_t>(b)]);
				const float before = scalesBefore[static_cast<size_t>(b)];
				if (std::fabs(bone.fMaxAutoScaling - 1.0f) >= 0.000001f
				    && std::fabs(bone.fScale - before) >= 0.000001f) {
					bone.fScale = before;
					changed = true;
				}
			}
			if (changed)
				UpdateBoneMatrix(-1);
		}
	}
	fInArcSolve = false;
	for (int32_t b = 0; b < n; b++) {
		K_Bone& bone = *Bone(chain[static_cast<size_t>(b)]);
		const float before = anglesBefore[static_cast<size_t>(b)];
		while (bone.fAngle >= before + kPi)
			bone.fAngle -= kTwoPi;
		while (bone.fAngle <= before - kPi)
			bone.fAngle += kTwoPi;
	}
	UpdateBoneMatrix(-1);
	return true;
}

void K_Skeleton::_SolveIterative(
    const std::vector<int32_t>& chain, const VD_Vector2& target, int32_t iterations, bool stretch)
{
	const int32_t n = static_cast<int32_t>(chain.size());
	K_Bone& end = *Bone(chain.back());
	const int32_t passes = iterations * 10;
	VD_Vector2 goal = target;
	VD_Vector2 pushed = target;
	VD_Vector2 previousTip(1000000.0f, 1000000.0f);

	VD_Vector2 r0;
	std::vector<VD_Vector2> joints(static_cast<size_t>(n));
	std::vector<float> working(static_cast<size_t>(n));
	auto gather = [&]() {
		r0 = _Base(*Bone(chain[0]));
		for (int32_t i = 0; i < n; i++) {
			const K_Bone& bone = *Bone(chain[static_cast<size_t>(i)]);
			joints[static_cast<size_t>(i)]
			    = i + 1 < n ? _Base(*Bone(chain[static_cast<size_t>(i + 1)])) : _Tip(bone);
			working[static_cast<size_t>(i)] = bone.fAngle;
		}
	};
	auto chainLength = [&]() {
		float length = (joints[0] - r0).Mag();
		for (int32_t i = 0; i + 1 < n; i++)
			length += (joints[static_cast<size_t>(i + 1)] - joints[static_cast<size_t>(i)]).Mag();
		return length;
	};

	for (int32_t c = 0; c < passes; c++) {
		gather();
		if (c == 0) {
			float length = chainLength();
			VD_Vector2 d = target - r0;
			if (stretch && length <= d.Mag()) {
				bool changed = false;
				for (int32_t id : chain) {
					K_Bone& bone = *Bone(id);
					if (_CanStretch(bone)) {
						bone.fScale
						    = std::min(d.Mag() / length, bone.fMaxAutoScaling) * bone.fScale;
						changed = true;
					}
				}
				if (changed) {
					UpdateBoneMatrix(-1);
					gather();
					length = chainLength();
					d = target - r0;
				}
			}
			// A chain that cannot reach aims past the target, so that it lies straight.
			if (length < 1.001f * d.Mag())
				pushed = r0 + d * 3.0f;
		}
		VD_Vector2& tipPoint = joints[static_cast<size_t>(n - 1)];
		for (int32_t j = n - 1; j >= 0; j--) {
			const K_Bone& bone = *Bone(chain[static_cast<size_t>(j)]);
			const VD_Vector2 pivot = j == 0 ? r0 : joints[static_cast<size_t>(j - 1)];
			const VD_Vector2 e = _Unit(tipPoint - pivot);
			const VD_Vector2 g = _Unit(goal - pivot);
			float theta = std::acos(std::clamp(e.Dot(g), -1.0f, 1.0f));
			if (e.y * g.x - e.x * g.y > 0.0f)
				theta = -theta;
			const float parity = bone.ParentalFlipFactor();
			const float old = working[static_cast<size_t>(j)];
			float angle = old + theta * parity;
			_Constrain(bone, bone.fAnimAngle.GetValue(0), angle);
			VD_Vector2 arm = tipPoint - pivot;
			arm.Rotate((angle - old) * parity);
			tipPoint = pivot + arm;
			working[static_cast<size_t>(j)] = angle;
		}
		for (int32_t j = 0; j < n; j++)
			Bone(chain[static_cast<size_t>(j)])->fAngle = working[static_cast<size_t>(j)];
		UpdateBoneMatrix(-1);
		const VD_Vector2 tip = _Tip(end);
		if ((tip - goal).SquaredMag() < 3.24e-6f)
			break;
		if (c > passes / 2 && (tip - previousTip).SquaredMag() < 0.000001f) {
			if ((goal - pushed).SquaredMag() < 0.000001f)
				break;
			goal = pushed;
		}
		previousTip = tip;
	}
}
