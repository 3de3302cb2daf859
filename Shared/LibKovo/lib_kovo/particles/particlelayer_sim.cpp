// The particle simulation. Particles advance one frame per step; a jump forward is a run of
// single steps, a jump back a replay (inside another particle layer) or a coarse backward walk.
// Every birth seeds the calling thread's generator with the frame times the slot's seed plus the
// layer seed, and the draws after it follow a fixed order, so any two runs over the same frames
// deal the same particles; only the activation start times and the full-speed-start rebirths draw
// unseeded.
#include "lib_kovo/particles/particlelayer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_rand15.h"

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kRandMax = 32767.0f;
// Picture start times are drawn from 0 to 4095.
constexpr int32_t kStartTimeRange = 4096;
// Emission points are looked for in the mask at most this many times.
constexpr int32_t kMaskTries = 1001;
// Where a particle starts when the mask has no pixel set: far outside any frame.
constexpr float kMissedMaskPoint = 100000.0f;
constexpr float kTiny = 0.000001f;
// The camera of a layer without a document.
constexpr float kDefaultCameraZ = 3.7320509f;

float Unit(int r)
{
	return static_cast<float>(r) / kRandMax;
}

float Signed(int r)
{
	return Unit(r) * 2.0f - 1.0f;
}

int32_t StartTimeDraw()
{
	return Rand15() % kStartTimeRange;
}

// Seeds with wrapping 32-bit arithmetic.
void SeedBirth(int32_t frame, int32_t slotSeed, int32_t layerSeed)
{
	const uint32_t product = static_cast<uint32_t>(frame) * static_cast<uint32_t>(slotSeed);
	SeedRand15(product + static_cast<uint32_t>(layerSeed));
}

// A record never dealt a period takes no part until a restart deals one.
bool Dealt(const ParticleState& particle)
{
	return particle.fPeriod != 0;
}

bool HasBones(const KovoLayer* layer)
{
	return layer != nullptr && layer->IsBoneType();
}

K_Skeleton* SkeletonOf(KovoLayer& layer)
{
	return static_cast<BoneLayer&>(layer).Skeleton();
}

VD_Vector2 Mapped(const VD_Matrix& matrix, float x, float y)
{
	VD_Vector2 point(x, y);
	matrix.Transform(point);
	return point;
}

} // namespace

// The step, under the layer's lock.
void ParticleLayer::SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted)
{
	const std::lock_guard<std::recursive_mutex> lock(*fMutex);
	const int32_t layerFrame = DocToLayerFrame(docFrame);
	const int32_t previous = fCurFrame;
	const int32_t offset = TotalTimingOffset();

	if (!fCatchingUp && layerFrame > previous + 1 && !(previous == 0 && offset != 0)) {
		const FlagScope catching(fCatchingUp);
		for (int32_t frame = previous - offset + 1; frame <= docFrame; frame++)
			SetCurFrame(frame, recordOnly, renderMuted);
		return;
	}
	if (layerFrame < previous && !fReplaying && Parent() != nullptr
	    && Parent()->LayerType() == LT_PARTICLE) {
		const FlagScope replaying(fReplaying);
		for (int32_t frame = 0; frame <= docFrame; frame++)
			SetCurFrame(frame, recordOnly, renderMuted);
		return;
	}
	if (fLoading)
		return;
	_Step(docFrame, layerFrame, previous, offset, recordOnly, renderMuted);
}

void ParticleLayer::_Step(int32_t docFrame, int32_t layerFrame, int32_t previousFrame,
    int32_t offset, bool recordOnly, bool renderMuted)
{
	// Records never initialised start over at frame 0 first.
	if (docFrame != 0 && fNumParticles > 0 && Capacity() > 0 && fParticles[0].fPeriod == 0) {
		SetCurFrame(0, recordOnly, renderMuted);
		previousFrame = 0;
	}

	// Every call marks the first preview-count particles; after an evenly spaced restart they
	// join the spread ones (20 of 100 settle at 36 shown).
	fShownCount = fPreviewParticles;
	for (int32_t m = 0; m < std::min(fPreviewParticles, Capacity()); m++)
		fParticles[size_t(m)].fShown = true;
	const bool baseSource = BaseSourceActive();
	if (baseSource)
		_RebuildSourceMask(docFrame);
	KovoDoc* document = Document();
	if (document != nullptr && document->Fps() > 0.0f)
		fFps = document->Fps();

	StepMatrices matrices;
	GetFullTransform(layerFrame - offset, matrices.current, document);
	if (docFrame < 1)
		matrices.previous = matrices.current;
	else
		GetFullTransform(layerFrame - offset - 1, matrices.previous, document);
	matrices.inverse = matrices.current;
	matrices.inverse.Invert();
	fActivation.UpdateCurValue(layerFrame, renderMuted);
	const bool on = fActivation.CurValue();

	if (docFrame == 0) {
		_Restart(matrices);
		_AfterRestart();
	} else if (layerFrame == previousFrame + 1) {
		_StepForward(layerFrame, on, matrices);
	} else if (layerFrame != previousFrame) {
		if (layerFrame == 1) {
			SetCurFrame(-offset, recordOnly, renderMuted);
			SetCurFrame(1 - offset, recordOnly, renderMuted);
			return;
		}
		_CoarseJump(layerFrame, previousFrame, offset, matrices);
	}

	if (std::fabs(fSourceSize.z) > kTiny || baseSource)
		_DepthSort(docFrame);
	_UpdateChildren(docFrame, offset, recordOnly, renderMuted);
}

void ParticleLayer::_Restart(const StepMatrices& matrices)
{
	const int32_t count = std::min(fNumParticles, Capacity());
	const int32_t lifetime = fLifetime;
	for (int32_t m = 0; m < count; m++) {
		ParticleState& particle = fParticles[size_t(m)];
		SeedRand15(static_cast<uint32_t>(particle.fSeed) + static_cast<uint32_t>(fSeed));
		_DrawBirth(particle);
		if (lifetime > 0 && fEvenlySpaced) {
			particle.fPeriod = lifetime < count ? m % lifetime + 1
			                                    : static_cast<int32_t>(int64_t(m) * lifetime / count) + 1;
		} else if (lifetime > 0) {
			particle.fPeriod = Rand15() % lifetime + 1;
		} else {
			particle.fPeriod = 1;
		}
		particle.fAge = 0;
		particle.fTime = fRandomStartTime ? StartTimeDraw() : 0;
		particle.fActive = false;
		particle.fShown = m < fShownCount;
		particle.fBirthMatrix = matrices.current;
		particle.fSource = _DrawSource();
		if (particle.fSkeletonState != nullptr)
			(void)particle.fSkeletonState->Close();
	}
}

void ParticleLayer::_AfterRestart()
{
	const int32_t count = std::min(fNumParticles, Capacity());
	const int32_t shown = fShownCount;
	if (fEvenlySpaced && shown > 0 && shown < count) {
		const float ratio = static_cast<float>(count) / static_cast<float>(shown);
		for (int32_t l = 0; l < shown; l++) {
			const int64_t target = std::llround(static_cast<float>(l) * ratio);
			const int32_t i = static_cast<int32_t>(((target % count) + count) % count);
			std::swap(fParticles[size_t(l)].fShown, fParticles[size_t(i)].fShown);
		}
	}

	if (!fFullSpeedStart || !fActivation.GetValue(0))
		return;
	// The pre-run never reaches a rebirth (a particle first moves at its period, which is at most
	// the lifetime), so each particle flies on its own: its moves are stepped one by one while the
	// whole pre-run stays within kPreRunMoves, and are summed in closed form beyond it.
	const int32_t runs = std::max(fLifetime, 1);
	const bool stepped = int64_t(count) * runs <= kPreRunMoves;
	for (int32_t m = 0; m < count; m++) {
		ParticleState& particle = fParticles[size_t(m)];
		if (particle.fPeriod < 1 || particle.fPeriod > runs)
			continue;
		const int32_t moves = runs - particle.fPeriod + 1;
		particle.fActive = true;
		particle.fAge += moves;
		particle.fTime += moves;
		if (stepped) {
			for (int32_t q = 0; q < moves; q++)
				_Move(particle);
		} else {
			_MoveMany(particle, moves);
		}
	}
}

void ParticleLayer::_MoveMany(ParticleState& particle, int32_t moves) const
{
	// _Move keeps v' = v r + a and p' = p + v / fps; n of them sum as a geometric series.
	const double fps = fFps;
	const double r = fDamping > kTiny ? 1.0 - double(fDamping) / fps : 1.0;
	const double rate = double(fAccelRate) / fps;
	const double ax = std::cos(double(fAccelAngle)) * rate;
	const double ay = std::sin(double(fAccelAngle)) * rate;
	const double n = moves;
	// The sum of r^i for i below n, and the sum over i below n of the sum of r^j for j below i.
	double velocityGain = n;
	double accelGain = n * (n - 1) / 2;
	double rn = 1.0;
	if (r != 1.0) {
		rn = std::pow(r, n);
		velocityGain = (1.0 - rn) / (1.0 - r);
		accelGain = (n - velocityGain) / (1.0 - r);
	}
	const double vx = particle.fVel.x;
	const double vy = particle.fVel.y;
	particle.fPos.x = static_cast<float>(particle.fPos.x + (vx * velocityGain + ax * accelGain) / fps);
	particle.fPos.y = static_cast<float>(particle.fPos.y + (vy * velocityGain + ay * accelGain) / fps);
	particle.fVel.x = static_cast<float>(vx * rn + ax * velocityGain);
	particle.fVel.y = static_cast<float>(vy * rn + ay * velocityGain);
}

void ParticleLayer::_StepForward(int32_t layerFrame, bool on, const StepMatrices& matrices)
{
	const int32_t count = std::min(fNumParticles, Capacity());
	for (int32_t m = 0; m < count; m++) {
		ParticleState& particle = fParticles[size_t(m)];
		if (!Dealt(particle))
			continue;
		if (!particle.fActive && layerFrame % particle.fPeriod == 0 && on) {
			particle.fActive = true;
			particle.fAge = fLifetime + 1;
			particle.fTime = fRandomStartTime ? StartTimeDraw() : particle.fAge;
		}
		if (particle.fActive) {
			particle.fAge++;
			particle.fTime++;
			if (fLifetime > 0 && particle.fAge > fLifetime) {
				if (on)
					_Rebirth(particle, layerFrame, matrices);
				else
					particle.fActive = false;
			}
		}
		if (!particle.fActive)
			continue;
		_Move(particle);
		if (HasBones(particle.fSource) && _IsChild(particle.fSource))
			_StepSourceDynamics(particle);
	}
}

void ParticleLayer::_Rebirth(
    ParticleState& particle, int32_t layerFrame, const StepMatrices& matrices)
{
	SeedBirth(layerFrame, particle.fSeed, fSeed);
	particle.fAge = 1;
	particle.fTime = fRandomStartTime ? StartTimeDraw() : 1;
	_DrawBirth(particle);
	if (fFreeFloating)
		_AddEmitterMotion(particle, matrices);
	particle.fBirthMatrix = matrices.current;
	particle.fSource = _DrawSource();
}

void ParticleLayer::_DrawBirth(ParticleState& particle)
{
	particle.fEmitPos = RandomSourcePoint();
	particle.fPos = particle.fEmitPos;
	const float angle = Signed(Rand15()) * fStartSpread + fStartDirection;
	const float speed = Signed(Rand15()) * fVelocitySpread + fVelocity;
	particle.fStartVel = VD_Vector2(std::cos(angle) * speed, std::sin(angle) * speed);
	particle.fVel = particle.fStartVel;
}

KovoLayer* ParticleLayer::_DrawSource()
{
	const int32_t children = CountLayers();
	if (BaseSourceActive())
		return fLayers[size_t(Rand15() % (children - 1) + 1)].get();
	if (children > 0)
		return fLayers[size_t(Rand15() % children)].get();
	return nullptr;
}

void ParticleLayer::_AddEmitterMotion(ParticleState& particle, const StepMatrices& matrices) const
{
	const float x = particle.fEmitPos.x;
	const float y = particle.fEmitPos.y;
	const VD_Vector2 a = Mapped(matrices.current, x, y);
	const VD_Vector2 b = Mapped(matrices.previous, x, y);
	const float factor = fFps * 0.5f;
	const VD_Vector2 d = Mapped(matrices.inverse, (a.x - b.x) * factor, (a.y - b.y) * factor);
	const VD_Vector2 origin = Mapped(matrices.inverse, 0.0f, 0.0f);
	particle.fVel.x += d.x - origin.x;
	particle.fVel.y += d.y - origin.y;
}

void ParticleLayer::_Move(ParticleState& particle) const
{
	particle.fPos.x += particle.fVel.x / fFps;
	particle.fPos.y += particle.fVel.y / fFps;
	if (fDamping > kTiny) {
		const float loss = fDamping / fFps;
		particle.fVel.x -= particle.fVel.x * loss;
		particle.fVel.y -= particle.fVel.y * loss;
	}
	const float rate = fAccelRate / fFps;
	particle.fVel.x += std::cos(fAccelAngle) * rate;
	particle.fVel.y += std::sin(fAccelAngle) * rate;
}

void ParticleLayer::_CoarseJump(
    int32_t layerFrame, int32_t previousFrame, int32_t offset, const StepMatrices& matrices)
{
	const int32_t count = std::min(fNumParticles, Capacity());
	KovoDoc* document = Document();
	const float accelX = std::cos(fAccelAngle) * fAccelRate / fFps;
	const float accelY = std::sin(fAccelAngle) * fAccelRate / fFps;

	if (previousFrame < layerFrame) {
		const int32_t stride = std::max(layerFrame - previousFrame - 1, 1);
		for (int32_t m = 0; m < count; m++) {
			ParticleState& particle = fParticles[size_t(m)];
			if (!Dealt(particle))
				continue;
			StepMatrices at = matrices;
			GetFullTransform(previousFrame - offset, at.current, document);
			for (int32_t p = previousFrame + 1; p <= layerFrame; p += stride) {
				at.previous = at.current;
				GetFullTransform(p - offset, at.current, document);
				const bool on = fActivation.GetValue(p);
				if (!particle.fActive && p % particle.fPeriod == 0 && on) {
					particle.fActive = true;
					particle.fAge = fLifetime + 1;
					particle.fTime = fRandomStartTime ? StartTimeDraw() : particle.fAge;
				}
				if (!particle.fActive)
					continue;
				particle.fAge++;
				particle.fTime++;
				if (fLifetime > 0 && particle.fAge > fLifetime) {
					if (on) {
						_Rebirth(particle, p, at);
					} else {
						particle.fActive = false;
						continue;
					}
				}
				_Move(particle);
			}
		}
		return;
	}

	const int32_t stride = std::min(layerFrame - previousFrame + 1, -1);
	for (int32_t m = 0; m < count; m++) {
		ParticleState& particle = fParticles[size_t(m)];
		if (!Dealt(particle))
			continue;
		int32_t known = previousFrame;
		for (int32_t p = previousFrame - 1; p >= layerFrame; p += stride, known += stride) {
			if (!particle.fActive && p % particle.fPeriod == 0 && fActivation.GetValue(p)) {
				particle.fActive = true;
				particle.fAge = -1;
				particle.fTime = fRandomStartTime ? StartTimeDraw() : -1;
			}
			if (!particle.fActive)
				continue;
			particle.fAge--;
			particle.fTime--;
			if (particle.fAge < 1 && fLifetime > 0) {
				const int32_t born = p - fLifetime + 1;
				if (!fActivation.GetValue(born)) {
					particle.fActive = false;
					continue;
				}
				SeedBirth(born, particle.fSeed, fSeed);
				particle.fAge = fLifetime;
				particle.fTime = fRandomStartTime ? StartTimeDraw() : fLifetime;
				_DrawBirth(particle);
				GetFullTransform(born - offset, particle.fBirthMatrix, document);
				if (known >= born) {
					for (int32_t n = 0; n < known - born + 1; n++) {
						particle.fPos.x += particle.fVel.x / fFps;
						particle.fPos.y += particle.fVel.y / fFps;
						particle.fVel.x += accelX;
						particle.fVel.y += accelY;
					}
				}
				particle.fSource = _DrawSource();
			}
			particle.fVel.x -= accelX;
			particle.fVel.y -= accelY;
			particle.fPos.x -= particle.fVel.x / fFps;
			particle.fPos.y -= particle.fVel.y / fFps;
		}
	}
}

VD_Vector3 ParticleLayer::RandomSourcePoint()
{
	if (!BaseSourceActive() || fMask == nullptr || !fMask->HasPixels()) {
		const float radius = std::sqrt(Unit(Rand15())) * 0.5f;
		const float angle = Unit(Rand15()) * kTwoPi;
		const float x = radius * std::cos(angle) * fSourceSize.x;
		const float y = radius * std::sin(angle) * fSourceSize.y;
		const float z = Signed(Rand15()) * fSourceSize.z * 0.5f;
		return VD_Vector3(x, y, z);
	}

	const int keep = Rand15();
	VD_PixelBuffer& mask = *fMask->Buffer();
	mask.EnsureRowBytes();
	VD_Vector2 point(kMissedMaskPoint, kMissedMaskPoint);
	for (int32_t tries = 0; tries < kMaskTries; tries++) {
		const int32_t x = Rand15() % mask.width;
		const int32_t y = Rand15() % mask.height;
		const auto* row = reinterpret_cast<const uint32_t*>(mask.data + y * mask.rowBytes);
		if (row[x] != 0) {
			point = VD_Vector2(2.0f * static_cast<float>(x) / static_cast<float>(mask.width) - 1.0f,
			    1.0f - 2.0f * static_cast<float>(y) / static_cast<float>(mask.height));
			break;
		}
	}
	SeedRand15(static_cast<uint32_t>(keep));
	VD_Vector3 result(point.x, point.y, Signed(Rand15()) * fSourceSize.z * 0.5f);
	fMaskMatrix.TransformPoint3(result);
	return result;
}

bool ParticleLayer::BaseSourceActive() const
{
	if (!fUseBaseAsSource || CountLayers() < 2)
		return false;
	const KovoLayer* base = fLayers[0].get();
	if (base->LayerType() != LT_VECTOR)
		return false;
	const auto* vector = dynamic_cast<const MeshLayer*>(base);
	if (vector == nullptr || vector->Mesh() == nullptr || vector->Mesh()->CountShapes() < 1)
		return false;
	return vector->Mesh()->Shape(0)->fFillAllowed;
}

void ParticleLayer::_RebuildSourceMask(int32_t docFrame)
{
	auto* base = static_cast<MeshLayer*>(fLayers[0].get());
	base->SetCurFrame(docFrame, false, false);
	if (fMask == nullptr) {
		auto mask = std::make_unique<VD_BaseImage>();
		auto graphics = std::make_unique<VD_Graphics>();
		if (mask->Allocate(kMaskSize, kMaskSize, 32) != 0
		    || graphics->AttachBuffer(mask->Buffer()) != 0)
			return;
		fMask = std::move(mask);
		fMaskGraphics = std::move(graphics);
	}

	K_Mesh& mesh = *base->Mesh();
	VD_Vector2 low(1e30f, 1e30f);
	VD_Vector2 high(-1e30f, -1e30f);
	for (int32_t s = 0; s < mesh.CountShapes(); s++) {
		VD_Vector2 a, b;
		mesh.Shape(s)->ShapeBounds(a, b);
		low = VD_Vector2(std::min(low.x, a.x), std::min(low.y, a.y));
		high = VD_Vector2(std::max(high.x, b.x), std::max(high.y, b.y));
	}
	const float cx = (low.x + high.x) * 0.5f;
	const float cy = (low.y + high.y) * 0.5f;
	const float half = std::max(high.x - low.x, high.y - low.y) * 0.5f;

	base->GetLayerTransform(docFrame, fMaskMatrix, Document());
	fMaskMatrix.Translate(cx, cy, 0.0f);
	fMaskMatrix.Scale(half, half, 1.0f);

	VD_Graphics& graphics = *fMaskGraphics;
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.SetViewOffset(-cx, -cy);
	// A shape without extent leaves the mask empty: its particles start far outside.
	const bool drawable = half > kTiny && std::isfinite(half);
	graphics.SetViewZoom(drawable ? 1.0f / half : 1.0f);
	graphics.ApplyViewTransform();
	graphics.BeginDraw();
	graphics.Clear(0, 0, 0, 0);
	graphics.SetColor(255, 255, 255, 255);
	for (int32_t s = mesh.CountShapes() - 1; s >= 0 && drawable; s--) {
		const K_Shape& shape = *mesh.Shape(s);
		graphics.BeginShape();
		for (int32_t e = 0; e < shape.CountEdges(); e++) {
			if ((shape.EdgeFlag(e) & 1) != 0)
				continue;
			int32_t curveID = 0;
			int32_t segment = 0;
			shape.GetEdge(e, curveID, segment);
			const K_Curve* curve = mesh.Curve(curveID);
			if (curve == nullptr || segment < 0 || segment >= curve->CountPoints())
				continue;
			const K_Point* first = mesh.Point(curve->PointIndex(segment));
			const K_Point* second = mesh.Point(curve->PointIndex(segment + 1));
			if (first == nullptr || second == nullptr || first->fCurveEnd || second->fCurveEnd)
				continue;
			VD_Vector2 controls[4];
			curve->GetControlPoints(segment, controls);
			graphics.AddCurve(controls);
		}
		(void)graphics.EndShape();
	}
	graphics.EndDraw();
}

void ParticleLayer::_StepSourceDynamics(ParticleState& particle)
{
	KovoLayer& source = *particle.fSource;
	_PlaceSource(particle, source, 1, true);
}

void ParticleLayer::_PlaceSource(
    ParticleState& particle, KovoLayer& source, int32_t restoreAbove, bool keepState)
{
	const int32_t t = particle.fTime;
	const bool bones = HasBones(&source);
	if (bones) {
		if (t > 0)
			source.SetCurFrame(t - 1, false, false);
		if (t > restoreAbove && particle.fSkeletonState != nullptr)
			SkeletonOf(source)->RestoreDynamicsState(*particle.fSkeletonState);
	}
	_SetPlacement(source, _Placement(particle, source));
	source.SetCurFrame(t, false, false);
	if (bones && keepState) {
		if (particle.fSkeletonState == nullptr)
			particle.fSkeletonState = std::make_unique<VD_MemStream>();
		SkeletonOf(source)->SaveDynamicsState(*particle.fSkeletonState);
	}
}

void ParticleLayer::_SetPlacement(KovoLayer& layer, const VD_Matrix& placement)
{
	// Named through this class, the base's protected member may be set on any layer.
	constexpr VD_Matrix KovoLayer::*kPlacement = &ParticleLayer::fPlacementMatrix;
	layer.*kPlacement = placement;
}

float ParticleLayer::_OrientationAngle(const ParticleState& particle) const
{
	return fOrient ? std::atan2(-particle.fVel.x, particle.fVel.y) : 0.0f;
}

VD_Matrix ParticleLayer::_Placement(const ParticleState& particle, const KovoLayer& source) const
{
	VD_Matrix placement;
	placement.Translate(particle.fPos.x, particle.fPos.y, particle.fPos.z);
	placement.Rotate(2, _OrientationAngle(particle));
	placement.Translate(-source.Origin().x, -source.Origin().y, 0.0f);
	return placement;
}

void ParticleLayer::_DepthSort(int32_t docFrame)
{
	{
		// Its constructor's draw is part of the sequence the next step sees.
		const ParticleState unused;
	}
	KovoDoc* document = Document();
	VD_Vector3 camera(0.0f, 0.0f, kDefaultCameraZ);
	if (document != nullptr)
		camera = document->fCameraTrack.CurValue();
	VD_Matrix full;
	GetFullTransform(docFrame, full, document);

	const int32_t count = std::min(fNumParticles, Capacity());
	std::vector<float> keys(size_t(std::max(count, 0)));
	for (int32_t m = 0; m < count; m++) {
		VD_Vector3 p = fParticles[size_t(m)].fPos;
		full.Transform(p);
		const float dx = p.x - camera.x, dy = p.y - camera.y, dz = p.z - camera.z;
		keys[size_t(m)] = dx * dx + dy * dy + dz * dz;
	}
	for (int32_t m = 1; m < count; m++) {
		for (int32_t j = m; j > 0 && keys[size_t(j)] > keys[size_t(j - 1)] + kTiny; j--) {
			// The seeds stay with their slots.
			ParticleState& a = fParticles[size_t(j)];
			ParticleState& b = fParticles[size_t(j - 1)];
			std::swap(a, b);
			std::swap(a.fSeed, b.fSeed);
			std::swap(keys[size_t(j)], keys[size_t(j - 1)]);
		}
	}
}

void ParticleLayer::_UpdateChildren(
    int32_t docFrame, int32_t offset, bool recordOnly, bool renderMuted)
{
	KovoDoc* document = Document();
	KovoLayer* holder = nullptr;
	if (document != nullptr) {
		const KovoLayer* current = document->CurrentLayer();
		for (const std::unique_ptr<KovoLayer>& child : fLayers) {
			if (current != nullptr && (child.get() == current || child->IsMyChild(current))) {
				holder = child.get();
				break;
			}
		}
	}
	if (holder == nullptr) {
		GroupLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
		return;
	}
	KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
	const int32_t childFrame = fCurFrame - offset;
	if (holder->CurFrame() != holder->DocToLayerFrame(childFrame))
		holder->SetCurFrame(childFrame, recordOnly, renderMuted);
}
