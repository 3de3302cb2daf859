// The particle layer's drawing: every particle draws the child it shows, placed at the particle
// and brought to the particle's own time. A source that needs an image of its own (layer effects,
// blend modes) draws into one particle image, which is composited and cleared again; only the
// rows and columns the particle touched are composited and cleared, since a full-frame clear per
// particle costs gigabytes of memory traffic per frame at a thousand particles.
#include "lib_kovo/particles/particlelayer.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_graphics.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_rect.h"

namespace {

// The reference behaviour: the whole particle image cleared after each particle.
std::atomic<bool> sFullScratchClear {false};

// The quarter arcs of the emission ellipse have handles of this share of the full width or height.
constexpr float kArcHandle = 9.0f / 32.0f;

bool ParticlelayerDrawDealt(const ParticleState& particle)
{
	return particle.fPeriod != 0;
}

// The smallest rectangle holding every non-zero pixel of a 32-bit buffer; false when none is.
bool TouchedRect(VD_PixelBuffer& buffer, VD_Rect& rect)
{
	buffer.EnsureRowBytes();
	auto row = [&](int32_t y) {
		return reinterpret_cast<const uint32_t*>(buffer.data + size_t(y) * size_t(buffer.rowBytes));
	};
	auto rowTouched = [&](int32_t y) {
		const uint32_t* pixels = row(y);
		for (int32_t x = 0; x < buffer.width; x++) {
			if (pixels[x] != 0)
				return true;
		}
		return false;
	};
	int32_t top = 0;
	while (top < buffer.height && !rowTouched(top))
		top++;
	if (top == buffer.height)
		return false;
	int32_t bottom = buffer.height - 1;
	while (bottom > top && !rowTouched(bottom))
		bottom--;
	int32_t left = buffer.width;
	int32_t right = -1;
	for (int32_t y = top; y <= bottom; y++) {
		const uint32_t* pixels = row(y);
		int32_t x = 0;
		while (x < left && pixels[x] == 0)
			x++;
		left = std::min(left, x);
		x = buffer.width - 1;
		while (x > right && pixels[x] == 0)
			x--;
		right = std::max(right, x);
	}
	rect = VD_Rect(left, top, right, bottom);
	return true;
}

void ClearBuffer(VD_PixelBuffer& buffer)
{
	buffer.EnsureRowBytes();
	for (int32_t y = 0; y < buffer.height; y++)
		std::memset(buffer.data + size_t(y) * size_t(buffer.rowBytes), 0, size_t(buffer.width) * 4);
}

// The particle image after its closing pass: into straight alpha unless the pass did that, onto
// the target with the source's blend mode, and clear again for the next particle. Pixels left at
// zero composite to nothing, so working on the touched rectangle alone changes no pixel.
void FinishParticleImage(VD_PixelBuffer& image, VD_PixelBuffer& target, bool unpremultiply,
    int32_t blendMode, int32_t offset)
{
	if (sFullScratchClear.load(std::memory_order_relaxed)) {
		if (unpremultiply)
			image.UnpremultiplyAlpha();
		image.CompositeBlendMode(blendMode, target, offset, offset, true);
		ClearBuffer(image);
		return;
	}
	VD_Rect touched;
	if (!TouchedRect(image, touched))
		return;
	VD_PixelBuffer part;
	if (image.SubBuffer(touched, part, true) != 0)
		return;
	if (unpremultiply)
		part.UnpremultiplyAlpha();
	part.CompositeBlendMode(
	    blendMode, target, offset + touched.left, offset + touched.top, true);
	for (int32_t y = 0; y < part.height; y++)
		std::memset(part.data + size_t(y) * size_t(part.rowBytes), 0, size_t(part.width) * 4);
}

bool IsGroupLike(const KovoLayer* layer)
{
	const int32_t type = layer->LayerType();
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

} // namespace

void ParticleLayer::SetFullScratchClear(bool on)
{
	sFullScratchClear.store(on, std::memory_order_relaxed);
}

int32_t ParticleLayer::CountDrawPasses() const
{
	return 1;
}

void ParticleLayer::DrawPass(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& target,
    VD_BaseImage& scratch, int32_t /*pass*/, ExportSettings& settings)
{
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr) {
		UpdateToDocFrame(*document);
		if (document->Fps() > 0.0f)
			fFps = document->Fps();
	}
	const int32_t frame = fCurFrame - TotalTimingOffset();
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	VD_Matrix own;
	GetLayerTransform(frame, own, document);
	VD_Matrix toWorld;
	if (fFreeFloating) {
		GetFullTransform(frame, toWorld, document);
		toWorld.Invert();
	}
	VD_Graphics* const aux = settings.auxRenderer;
	for (VD_Graphics* g : {&graphics, aux}) {
		if (g == nullptr)
			continue;
		g->Push();
		if (IsImmuneToCamera())
			ApplyParentTransforms(docFrame, *g);
		g->ApplyMatrix(own);
		if (fFreeFloating) {
			g->Push();
			g->ApplyMatrix(toWorld);
		}
	}

	target.EnsureRowBytes();
	VD_BaseImage particleImage;
	const int32_t count = std::min(fNumParticles, Capacity());
	for (int32_t m = 0; m < count; m++) {
		ParticleState& particle = fParticles[size_t(m)];
		if (!particle.fActive || !ParticlelayerDrawDealt(particle) || (settings.reducedParticles && !particle.fShown))
			continue;
		KovoLayer* source = particle.fSource;
		if (!_IsChild(source) || !source->IsVisible() || source->IsEditOnly()
		    || !source->fVisibility.GetValue(particle.fTime))
			continue;
		_PlaceSource(particle, *source, 1, false);

		const bool closing = source->BeginRender(
		    document, graphics, target, scratch, particleImage, settings);
		const bool hasImage = particleImage.HasPixels();
		VD_PixelBuffer& into = hasImage ? *particleImage.Buffer() : target;

		VD_Matrix placement;
		if (fFreeFloating)
			placement = particle.fBirthMatrix;
		placement.Multiply(_Placement(particle, *source));
		graphics.Push();
		graphics.ApplyMatrix(placement);
		if (aux != nullptr && closing) {
			settings.auxRenderer = nullptr;
		} else if (aux != nullptr) {
			aux->Push();
			aux->ApplyMatrix(placement);
		}
		for (int32_t i = 0; i < source->CountDrawPasses(); i++)
			source->DrawPass(document, graphics, into, scratch, i, settings);
		if (aux != nullptr && !closing)
			aux->Pop();
		settings.auxRenderer = aux;
		graphics.Pop();

		if (!hasImage)
			continue;
		if (closing)
			source->FinishRender(document, graphics, target, particleImage, scratch, settings);
		const int32_t offset = (target.width == into.width && target.height == into.height)
		    ? 0
		    : -settings.bufferPadding;
		FinishParticleImage(into, target, !closing, source->BlendingMode(), offset);
	}

	for (VD_Graphics* g : {&graphics, aux}) {
		if (g == nullptr)
			continue;
		if (fFreeFloating)
			g->Pop();
		g->Pop();
	}
}

void ParticleLayer::DrawOverlay(KovoDoc* document, VD_Graphics& graphics, VD_PixelBuffer& buffer,
    int32_t& mode, KovoLayer* currentLayer, int32_t& viewState, const ExportSettings* settings)
{
	const bool ownOnionSkin = mode == 9 && currentLayer == this;
	if (ownOnionSkin)
		mode = 8;
	(void)UpdateReferencedLayer(nullptr);
	if (document != nullptr) {
		UpdateToDocFrame(*document);
		if (document->Fps() > 0.0f)
			fFps = document->Fps();
	}
	RunLayerScript(document);
	const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
	VD_Matrix own;
	GetLayerTransform(fCurFrame - TotalTimingOffset(), own, document);
	graphics.Push();
	if (IsImmuneToCamera())
		ApplyParentTransforms(docFrame, graphics);
	graphics.ApplyMatrix(own);

	if (mode == 2) {
		if (currentLayer != this) {
			for (const std::unique_ptr<KovoLayer>& child : fLayers) {
				if (child.get() == currentLayer || IsGroupLike(child.get()))
					child->DrawOverlay(
					    document, graphics, buffer, mode, currentLayer, viewState, settings);
			}
		} else if (ConstructionCurvesOn(currentLayer)) {
			if (BaseSourceActive()) {
				KovoLayer* base = fLayers[0].get();
				base->DrawOverlay(document, graphics, buffer, mode, base, viewState, settings);
			} else {
				_DrawEmissionEllipse(graphics);
			}
			const uint8_t* colour = KovoModelState::Instance().inactiveColor;
			const bool smoothing = graphics.Smoothing();
			graphics.SetSmoothing(true);
			graphics.SetColor(colour[0], colour[1], colour[2], colour[3]);
			graphics.DrawAxisArrows(fOrigin.x, fOrigin.y);
			graphics.SetSmoothing(smoothing);
		}
	} else {
		_DrawParticlesInView(document, graphics, buffer, mode, currentLayer, viewState, settings);
	}

	graphics.Pop();
	if (ownOnionSkin)
		mode = 9;
}

void ParticleLayer::_DrawParticlesInView(KovoDoc* document, VD_Graphics& graphics,
    VD_PixelBuffer& buffer, int32_t& mode, KovoLayer* currentLayer, int32_t& viewState,
    const ExportSettings* settings)
{
	const int32_t offset = TotalTimingOffset();
	KovoLayer* holder = nullptr;
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (currentLayer != nullptr
		    && (child.get() == currentLayer || child->IsMyChild(currentLayer))) {
			holder = child.get();
			break;
		}
	}

	bool particles = holder == nullptr;
	if (holder != nullptr) {
		const int32_t childFrame = fCurFrame - offset;
		if (holder->CurFrame() != holder->DocToLayerFrame(childFrame))
			holder->SetCurFrame(childFrame, false, false);
		_SetPlacement(*holder, VD_Matrix());
		const bool isCurrent = holder == currentLayer;
		if (isCurrent && mode != 8 && mode != 9 && !IsGroupLike(holder) && mode != 4)
			mode = 1;
		(void)holder->UpdateReferencedLayer(nullptr);
		bool draw = holder->IsVisible();
		if (holder->IsRenderOnly() && !(mode == 4 || mode == 5 || isCurrent))
			draw = false;
		if (holder->IsEditOnly() && (mode == 4 || mode == 5))
			draw = false;
		if (draw)
			holder->DrawOverlay(document, graphics, buffer, mode, currentLayer, viewState, settings);
		if (isCurrent && mode != 4 && mode != 8 && mode != 9) {
			mode = 3;
			particles = true;
		} else {
			particles = mode != 1;
		}
	}

	if (particles && holder == nullptr) {
		const int32_t frame = fCurFrame - offset;
		const int32_t docFrame = document != nullptr ? document->CurFrame() : 0;
		const int32_t startFrame = document != nullptr ? document->StartFrame() : 0;
		if (fFreeFloating) {
			VD_Matrix toWorld;
			GetFullTransform(frame, toWorld, document);
			toWorld.Invert();
			graphics.Push();
			graphics.ApplyMatrix(toWorld);
		}
		const int32_t count = std::min(fNumParticles, Capacity());
		for (int32_t m = 0; m < count; m++) {
			ParticleState& particle = fParticles[size_t(m)];
			KovoLayer* source = particle.fSource;
			if (!_IsChild(source) || !ParticlelayerDrawDealt(particle) || !particle.fShown
			    || !(particle.fActive || docFrame == 0) || !source->IsVisible())
				continue;
			const bool isCurrent = source == currentLayer;
			if (source->IsRenderOnly() && !(mode == 4 || mode == 5 || isCurrent))
				continue;
			if (source->IsEditOnly() && (mode == 4 || mode == 5))
				continue;
			graphics.Push();
			if (fFreeFloating)
				graphics.ApplyMatrix(particle.fBirthMatrix);
			graphics.ApplyMatrix(_Placement(particle, *source));
			if (source->fVisibility.GetValue(particle.fTime)) {
				_PlaceSource(particle, *source, startFrame, false);
				source->DrawOverlay(document, graphics, buffer, mode, currentLayer, viewState, settings);
			}
			graphics.Pop();
		}
		if (fFreeFloating)
			graphics.Pop();
	}

	// The base layer's outline, where its particles are born.
	if (BaseSourceActive() && currentLayer != this
	    && (fLayers[0]->ConstructionCurvesOn(currentLayer) || mode == 8 || mode == 9)) {
		auto* base = static_cast<MeshLayer*>(fLayers[0].get());
		const uint32_t quality = base->QualityFlags() & KovoModelState::Instance().DrawQualityFlags();
		const bool smoothing = graphics.Smoothing();
		graphics.SetSmoothing((quality & LDQ_ANTIALIASING) != 0);
		VD_Matrix baseMatrix;
		base->GetLayerTransform(fCurFrame - offset, baseMatrix, document);
		graphics.Push();
		graphics.ApplyMatrix(baseMatrix);
		K_Mesh& mesh = *base->Mesh();
		for (int32_t c = 0; c < mesh.CountCurves(); c++) {
			const K_Curve& curve = *mesh.Curve(c);
			const int32_t segments = curve.fClosed ? curve.CountPoints() : curve.CountPoints() - 1;
			for (int32_t s = 0; s < segments; s++) {
				VD_Vector2 controls[4];
				curve.GetControlPoints(s, controls);
				graphics.DrawBezier(controls);
			}
		}
		graphics.Pop();
		graphics.SetSmoothing(smoothing);
	}
}

void ParticleLayer::_DrawEmissionEllipse(VD_Graphics& graphics) const
{
	const uint8_t* colour = KovoModelState::Instance().elementColor;
	graphics.SetColor(colour[0], colour[1], colour[2], colour[3]);
	const float w = fSourceSize.x * 0.5f;
	const float h = fSourceSize.y * 0.5f;
	const float hw = fSourceSize.x * kArcHandle;
	const float hh = fSourceSize.y * kArcHandle;
	// Upper left, upper right, lower right, lower left.
	const VD_Vector2 arcs[4][4] = {
	    {{-w, 0.0f}, {-w, hh}, {-hw, h}, {0.0f, h}},
	    {{0.0f, h}, {hw, h}, {w, hh}, {w, 0.0f}},
	    {{w, 0.0f}, {w, -hh}, {hw, -h}, {0.0f, -h}},
	    {{0.0f, -h}, {-hw, -h}, {-w, -hh}, {-w, 0.0f}},
	};
	for (const auto& arc : arcs)
		graphics.DrawBezier(arc);
}

void ParticleLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	if (IsEditOnly())
		return;
	constexpr int32_t kSvg = 7;
	if (kind != kSvg) {
		GroupLayer::ExportPass(stream, kind, options);
		return;
	}
	const int32_t count = std::min(fNumParticles, Capacity());
	for (int32_t m = 0; m < count; m++) {
		ParticleState& particle = fParticles[size_t(m)];
		KovoLayer* source = particle.fSource;
		if (!particle.fActive || !ParticlelayerDrawDealt(particle) || !_IsChild(source) || !source->IsVisible()
		    || source->IsEditOnly() || !source->fVisibility.GetValue(particle.fTime))
			continue;
		_PlaceSource(particle, *source, 1, false);
	}
}
