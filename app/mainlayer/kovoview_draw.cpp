// The document view's drawing pass: background, onion skins, layers, grid, the document frame
// and guides, the editing overlay and the tool's own drawing, then the view's marks. The pass
// runs on the interface thread with its own display-quality bits (KovoModelState::DrawPass), so
// a render running on a worker meanwhile keeps the process-wide bits.

#include "mainlayer/kovoview.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <utility>

#include "application/appprefs.h"
#include "developer/markerfiles.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/kovobandworkers.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview_p.h"
#include "mainlayer/mainlayer.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/toolscript.h"
#include "vd_base/drawing/vd_interfacefonts.h"
#include "vd_base/drawing/vd_rectshadow.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_axis.h"
#include "vd_base/foundation/vd_frameratemeter.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_touchinput.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/thread/vdp_thread.h"

namespace {

// Display-quality bits the pass adjusts.
constexpr uint32_t kQualityPaths = 0x2;
constexpr uint32_t kQualityFullFills = 0x4 | 0x8 | 0x80 | 0x200 | 0x400;
constexpr uint32_t kQualityTransparency = 0x80;
constexpr uint32_t kQualityFade = 0x1000;
// Images and smooth images, for the tracing image.
constexpr uint32_t kQualityImages = 0x10 | 0x20;
// Onion skins: filled ones draw fills, strokes, images and transparency; others paths only.
constexpr uint32_t kOnionFilledBits = 188;
constexpr uint32_t kOnionOutlineBits = 2;
constexpr float kRotationEpsilon = 1e-6f;
constexpr rgb_color kFrameColor = {152, 152, 203, 255};
constexpr rgb_color kZeroMarkColor = {220, 64, 64, 255};
constexpr rgb_color kEdgeColor = {255, 0, 0, 255};
constexpr rgb_color kAxisColors[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
constexpr rgb_color kFrameRateColor = {53, 104, 255, 255};
constexpr float kAxisLength = 0.5f;
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;
// The camera glyph's projection: 60 degrees, near 0.1, far 5.
constexpr float kGlyphFieldOfView = 1.0471976f;
constexpr float kGlyphNear = 0.1f;
constexpr float kGlyphFar = 5.0f;
// Touch feedback: discs of this radius in view units, the selection colour half covering.
constexpr float kFingerRadius = 16.0f;
constexpr uint8_t kFingerAlpha = 128;
// The frame-rate text keeps this far inside the view's edges.
constexpr int32_t kFrameRateInset = 8;
// Flattening tolerance of curves: finer in software, coarser in GPU mode during playback.
constexpr float kCurveTolerance = 10.0f;
constexpr float kPlaybackGPUTolerance = 40.0f;

// The top-level layer (child of the root) that holds layer.
KovoLayer* TopLevelOf(KovoDoc* document, KovoLayer* layer)
{
	const KovoLayer* root = document->Root();
	while (layer != nullptr && layer->Parent() != nullptr && layer->Parent() != root)
		layer = layer->Parent();
	return layer;
}

// The layer's view drawing in a pass mode.
void DrawForView(KovoDoc* document, XGraphics& graphics, VD_PixelBuffer& work, KovoLayer* layer,
    int32_t passMode, KovoLayer* current, int32_t drawMode)
{
	int32_t mode = passMode;
	int32_t viewState = drawMode;
	layer->DrawOverlay(document, graphics, work, mode, current, viewState, nullptr);
}

// While it lives the renderer draws in view units: pixel mode without the view transform,
// which comes back afterwards.
class ViewUnits {
public:
	explicit ViewUnits(XGraphics& graphics)
	    : fGraphics(graphics)
	    , fMode(graphics.ViewMode())
	    , fOffset(graphics.ViewOffset())
	    , fZoom(graphics.ViewZoom())
	    , fRotation(graphics.ViewRotation())
	{
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_PIXEL);
		graphics.SetViewOffset(0.0f, 0.0f);
		graphics.SetViewZoom(1.0f);
		graphics.SetViewRotation(0.0f);
		graphics.ApplyViewTransform();
	}
	~ViewUnits()
	{
		fGraphics.SetViewMode(fMode);
		fGraphics.SetViewOffset(fOffset.x, fOffset.y);
		fGraphics.SetViewZoom(fZoom);
		fGraphics.SetViewRotation(fRotation);
		fGraphics.ApplyViewTransform();
	}
	ViewUnits(const ViewUnits&) = delete;
	ViewUnits& operator=(const ViewUnits&) = delete;

private:
	XGraphics& fGraphics;
	int32_t fMode;
	VD_Vector2 fOffset;
	float fZoom;
	float fRotation;
};

// More bands than threads: a thread the system holds back leaves its bands to the others.
constexpr int32_t kBandsPerThread = 3;

// The render threads the views paint bands on, kept from picture to picture; made again when
// the number allowed changes. Views draw on the interface thread only.
KovoBandWorkers& BandWorkers(int32_t threads)
{
	static std::unique_ptr<KovoBandWorkers> sWorkers;
	if (!sWorkers || sWorkers->Threads() != threads)
		sWorkers = std::make_unique<KovoBandWorkers>(threads);
	return *sWorkers;
}

// While it lives, the renderer paints plain fills in bands on that many render threads; one
// paints them at once, as before.
class BandPainting {
public:
	BandPainting(VD_Graphics& graphics, int32_t threads)
	    : fGraphics(graphics)
	{
		if (threads < 2)
			return;
		// Asked once: the system answers from a file it reads at every call, a cost at every
		// frame drawn.
		static const int32_t sProcessors = vdp::SystemProcessorCount();
		if (sProcessors > 0)
			threads = std::min(threads, sProcessors);
		if (threads < 2)
			return;
		KovoBandWorkers& workers = BandWorkers(threads);
		graphics.SetBandRunner(
		    [&workers](int32_t bands, const std::function<void(int32_t)>& paint) {
			    workers.Run(bands, paint);
		    },
		    threads * kBandsPerThread);
	}
	~BandPainting() { fGraphics.SetBandRunner(nullptr, 0); }
	BandPainting(const BandPainting&) = delete;
	BandPainting& operator=(const BandPainting&) = delete;

private:
	VD_Graphics& fGraphics;
};

} // namespace

bool IsGroupLike(const KovoLayer* layer)
{
	const int32_t type = layer->LayerType();
	return type == LT_GROUP || type == LT_BONE || type == LT_SWITCH || type == LT_PARTICLE;
}

bool IsShownInView(KovoDoc* document, KovoLayer* layer)
{
	return layer->IsShownAt(document, false, false, -1, false);
}

bool KovoView::_PrepareRenderer(bool clear)
{
	Images& images = *fImages;
	VD_PixelBuffer* area = GetPixelBuffer();
	int32_t scale = 1;
	if (area != nullptr && area->data != nullptr) {
		images.target = area;
		scale = std::max(GetPixelScale(), 1);
	} else {
		// Outside a layer image (a view on its own): a buffer of the view's size.
		if (images.backBuffer.Width() != Width() || images.backBuffer.Height() != Height()) {
			if (images.backBuffer.Allocate(std::max(Width(), 1), std::max(Height(), 1), 32) != 0) {
				images.target = nullptr;
				return false;
			}
		}
		images.target = images.backBuffer.Buffer();
	}
	if (fGraphics->AttachBuffer(images.target) != 0) {
		images.target = nullptr;
		return false;
	}
	fGraphics->SetOpenGL(false);
	fGraphics->SetViewPixelScaling(scale);
	fGraphics->SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	fGraphics->BeginDraw();
	if (clear)
		_ClearArea();
	return true;
}

void KovoView::_ClearArea()
{
	fGraphics->Clear(KovoModelState::Instance().viewBackColor);
}

void KovoView::Draw()
{
	// The window redraws its layer while this view's pass waits in a nested loop (a modal alert
	// it raised): the layer painted over what the pass had drawn, and may have made its pixels
	// again. The pass goes on into the current pixels, uncleared, and runs again once it ends,
	// so the view is never left blank.
	if (fDrawing) {
		if (!HasContext()) {
			(void)_PrepareRenderer(false);
			fDrawAgain = true;
		}
		VD_View::Draw();
		return;
	}
	(void)_PrepareRenderer();
	if (fResetPending) {
		fResetPending = false;
		const bool enabled = fRefreshEnabled;
		fRefreshEnabled = false;
		ResetView(2);
		fRefreshEnabled = enabled;
	}
	if (HasContext()) {
		if (fRefreshEnabled)
			BeginFrame();
		// A context the frame could not be made current in is gone: this frame is drawn here.
		if (HasContext()) {
			VD_GLView::Draw();
			return;
		}
	}
	DrawDocument();
	VD_View::Draw();
}

void KovoView::Refresh()
{
	if (!fRefreshEnabled || fDrawing)
		return;
	if (fDoc != nullptr && HasTracingSnapshot()
	    && std::strcmp(fDoc->CurrentTool(), fSnapshotToolName.Buffer()) != 0)
		PurgeTracingImage();
	if (HasContext()) {
		BeginFrame();
		if (HasContext()) {
			UpdateScreenNow();
			return;
		}
	}
	// The document's pass clears the whole target first: clearing it here too cost a second
	// fill of the view at every frame.
	if (!_PrepareRenderer(fDoc == nullptr))
		return;
	DrawDocument();
	// A frame whose picture changed in part (or not at all) copies only that part.
	UpdateChangedScreenNow();
}

void KovoView::RefreshIfOverlapped()
{
	VD_Wnd* window = GetWnd();
	VD_Layer* own = FindLayer();
	if (window == nullptr)
		return;
	const VD_Rect mine = ViewToWindow(LocalBounds());
	for (int32_t i = 0; i < window->CountLayers(); i++) {
		VD_Layer* other = window->GetLayer(i);
		if (other == nullptr || other == own)
			continue;
		VD_Rect frame = other->Bounds();
		frame.Normalize();
		if (mine.Intersects(frame))
			Refresh();
	}
}

void KovoView::DrawGL()
{
	if (!HasContext())
		return;
	Images& images = *fImages;
	const VD_Point size = FramebufferSize();
	if (images.backBuffer.Width() != size.x || images.backBuffer.Height() != size.y) {
		if (images.backBuffer.Allocate(std::max(size.x, 1), std::max(size.y, 1), 32) != 0)
			return;
	}
	images.target = images.backBuffer.Buffer();
	if (fGraphics->AttachBuffer(images.target) != 0)
		return;
	fGraphics->SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	if (GPUMode()) {
		// Straight through the context: the pixel buffer only gives the renderer its size.
		fGraphics->SetOpenGL(true);
		// A plain OpenGL polygon fills only convex outlines: a bent arm grew a false wedge.
		fGraphics->UseTessellator(true);
		fGraphics->SetViewPixelScaling(std::max(GetPixelScale(), 1));
		glDisable(GL_LINE_SMOOTH);
		DrawDocument();
		fGraphics->SetOpenGL(false);
		fGraphics->UseTessellator(false);
		return;
	}
	fGraphics->SetOpenGL(false);
	fGraphics->SetViewPixelScaling(1);
	DrawDocument();
	VD_Graphics_OpenGL_Fixed upload;
	(void)upload.AttachBuffer(images.target);
	upload.SetOpenGL(true);
	upload.BeginDraw();
	upload.DrawImage(images.target, 0.0f, 0.0f);
	upload.EndDraw();
}

void KovoView::DrawDocument()
{
	if (fDrawing)
		return;
	fDrawing = true;
	fSoftwareRequested = false;
	Images& images = *fImages;
	VD_PixelBuffer* target = images.target;
	if (target == nullptr || target->data == nullptr || fDoc == nullptr) {
		fDrawing = false;
		return;
	}
	KovoModelState& state = KovoModelState::Instance();
	// The rate at which a drag redraws, for the developer.
	if (IsDebugModeEnabled() && _ButtonHeld()) {
		fDrawStopwatch->FrameEnded();
		fDrawStopwatch->FrameStarted();
	}
	const bool savedDynamics = fDoc->fRunDynamics;
	fDoc->fRunDynamics = state.enableBoneDynamics;
	XGraphics& graphics = *fGraphics;
	// Bone names: the interface's label font, and its italic for bones that drive a smart-bone
	// action. Taken at every pass, as the interface may have made its fonts again since.
	graphics.SetLabelFonts(CurrentSecondaryFont, CurrentItalicFont);
	const bool gpu = graphics.IsOpenGL();
	const bool playing = _IsPlaying();
	const BandPainting bands(graphics, gpu ? 1 : state.maxRenderThreads);

	const bool timelineDrag = fMainLayer != nullptr && fMainLayer->TimelineDragging();
	const bool interactive = fToolDrag || fPanDrag || fZoomDrag || fRotateDrag || timelineDrag
	    || !FullQualityDrawing();
	fLayerDrawMode = interactive ? 1 : playing ? 2 : 0;
	if (images.layerWork.Width() != target->width || images.layerWork.Height() != target->height)
		(void)images.layerWork.Allocate(target->width, target->height, 32);

	// The pass's own quality bits: the process-wide ones stay as they are.
	uint32_t quality = fQualityFlags | (gpu ? kQualityTransparency : 0);
	if (!state.highlightSelectedShapes)
		quality = (quality & ~kQualityPaths) | kQualityFullFills;
	const char* toolName = fDoc->CurrentTool();
	if (std::strcmp(toolName, "VD_Eyedropper") == 0
	    || std::strcmp(toolName, "VD_SelectShape") == 0)
		quality &= ~kQualityFade;
	// The current tool may ask for the construction curves to be hidden.
	if (ConstructionCurvesHidden() && AppPrefs().automaticCurveHiding)
		quality &= ~kQualityPaths;
	KovoModelState::DrawPass pass(quality);

	bool outside = false;
	{
		fDoc->SetCurrentView(this);
		outside = fDoc->IsOutsideViewEnabled();
	}
	const bool stereo = fStereoOn && !outside && fDoc->StereoSeparation() >= 1e-6f;
	bool software = stereo;
	if (fTool != nullptr) {
		ScriptInterface si(fDoc, this);
		if (!fTool->SupportsGPUMode(si))
			software = true;
	}

	graphics.SetBezierTolerance(gpu && playing ? kPlaybackGPUTolerance : kCurveTolerance);
	if (stereo)
		graphics.Clear(0, 0, 0, 0);
	else
		graphics.Clear(state.viewBackColor);
	graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
	graphics.BeginDraw();

	if (fDoc->fOnionsBehind)
		_DrawOnionSkins(graphics);

	if (stereo) {
		fDoc->SetStereoEye(1);
		_DrawLayers(graphics, 1);
		VD_BaseImage& second = images.secondEye;
		if (second.Allocate(target->width, target->height, 32) == 0
		    && graphics.AttachBuffer(second.Buffer()) == 0) {
			graphics.Clear(0, 0, 0, 0);
			graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
			graphics.BeginDraw();
			fDoc->SetStereoEye(2);
			_DrawLayers(graphics, 2);
			// Red-cyan: red from the first eye, green and blue from the second.
			VD_PixelBuffer* right = second.Buffer();
			target->EnsureRowBytes();
			right->EnsureRowBytes();
			for (int32_t y = 0; y < target->height; y++) {
				uint8_t* a = target->data + ptrdiff_t(y) * target->rowBytes;
				const uint8_t* b = right->data + ptrdiff_t(y) * right->rowBytes;
				for (int32_t x = 0; x < target->width; x++) {
					a[x * 4 + 0] = b[x * 4 + 0];
					a[x * 4 + 1] = b[x * 4 + 1];
					a[x * 4 + 3] = 255;
				}
			}
		}
		fDoc->SetStereoEye(0);
		(void)graphics.AttachBuffer(target);
		graphics.SetViewMode(VD_Graphics::VIEW_MODE_VECTOR);
		graphics.BeginDraw();
	} else {
		fDoc->SetStereoEye(0);
		_DrawLayers(graphics, 0);
	}

	if (fTracingOn && !fTracingImagePath.IsEmpty() && !outside)
		_DrawTracingImage(graphics, quality);

	KovoLayer* current = fDoc->CurrentLayer();
	if (state.gridOn && !playing && current != nullptr) {
		const int32_t halfHeight = std::max(fDoc->Height() / 2, 1);
		const float spacing = float(int32_t(state.gridSize)) / float(halfHeight);
		graphics.Push();
		VD_Matrix transform;
		current->GetFullTransform(fDoc->CurFrame(), transform, fDoc);
		graphics.ApplyMatrix(transform);
		const rgb_color back = state.viewBackColor;
		graphics.SetColor(uint8_t(back.r * 0.9f), uint8_t(back.g * 0.9f),
		    uint8_t(back.b * 0.9f), back.a);
		graphics.SetSmoothing(false);
		graphics.SetPenWidth(1);
		// The style is the document's own; the grid drawing reads it from here.
		GridStyle.store(fDoc->fGridStyle);
		graphics.DrawGrid(spacing);
		graphics.Pop();
	}
	if (outside && current != nullptr)
		_DrawEditingOverlay(graphics);
	graphics.SetSmoothing(false);
	if (!fDoc->fOnionsBehind)
		_DrawOnionSkins(graphics);
	if (MainLayer::AxesShown())
		_Draw3DAxes(graphics, outside);
	if (outside)
		_DrawCameraGlyph(graphics);

	XGraphics& overlay = graphics;
	if (!outside)
		_DrawFrameAndGuides(graphics, overlay);
	_DrawTouchFeedback(overlay);
	graphics.EndDraw();
	_DrawViewMarks(overlay);

	if (pass.LiveContentDrawn())
		software = true;
	fSoftwareRequested = software;
	_DecideGPUMode();
	fDoc->fRunDynamics = savedDynamics;
	fDrawing = false;
	if (std::exchange(fDrawAgain, false))
		DrawDocument();
}

void KovoView::_DrawLayers(XGraphics& graphics, int32_t /*stereoPass*/)
{
	KovoLayer* current = fDoc->CurrentLayer();
	KovoLayer* currentTop = TopLevelOf(fDoc, current);
	VD_PixelBuffer& work = *fImages->layerWork.Buffer();
	int32_t passMode = kPassBelow;
	for (int32_t i = 0; i < fDoc->CountLayersByDepth(); i++) {
		KovoLayer* layer = fDoc->LayerByDepth(i);
		if (layer == nullptr)
			continue;
		int32_t mode = passMode;
		if (layer == currentTop) {
			if (layer == current && !IsGroupLike(layer))
				mode = kPassCurrent;
			passMode = kPassAbove;
		}
		if (!IsShownInView(fDoc, layer))
			continue;
		DrawForView(fDoc, graphics, work, layer, mode, current, fLayerDrawMode);
	}
}

void KovoView::_DrawEditingOverlay(XGraphics& graphics)
{
	KovoLayer* current = fDoc->CurrentLayer();
	if (current == nullptr)
		return;
	VD_PixelBuffer& work = *fImages->layerWork.Buffer();
	KovoLayer* top = TopLevelOf(fDoc, current);
	for (int32_t i = 0; i < fDoc->CountLayers(); i++) {
		KovoLayer* layer = fDoc->Layer(i);
		if (layer == top || layer == current) {
			DrawForView(fDoc, graphics, work, layer, kPassEditing, current, fLayerDrawMode);
			break;
		}
	}
	KovoLayer* drawing = fDoc->GetDrawingLayer();
	if (drawing != nullptr && drawing != current) {
		if (KovoLayer* drawingTop = TopLevelOf(fDoc, drawing))
			DrawForView(fDoc, graphics, work, drawingTop, kPassEditing, drawing, fLayerDrawMode);
	}
	if (fTool != nullptr) {
		const bool smoothing = graphics.Smoothing();
		ScriptInterface si(fDoc, this);
		fTool->DrawMe(si, this, &graphics);
		graphics.SetSmoothing(smoothing);
	}
}

void KovoView::_DrawTracingImage(XGraphics& graphics, uint32_t quality)
{
	// Constant with the picture: loaded once, two units high (the frame's height), as wide as
	// its aspect gives.
	if (fTracingLayer->LoadedImage() == nullptr) {
		fTracingLayer->SetSourceImage(fTracingImagePath.Buffer());
		fTracingLayer->SetImageSize(-1.0f, 2.0f);
	}
	KovoModelState::DrawPass pass(quality | kQualityImages);
	DrawForView(fDoc, graphics, *fImages->layerWork.Buffer(), fTracingLayer.get(), kPassTracing,
	    fDoc->CurrentLayer(), 0);
}

void KovoView::_DrawOnionSkins(XGraphics& graphics)
{
	if (!fDoc->fOnionsEnabled || _IsPlaying())
		return;
	const int32_t frame = fDoc->CurFrame();
	if (frame == 0 && std::strcmp(fDoc->CurrentTool(), "VD_ManipulateBones") == 0)
		return;
	KovoModelState& state = KovoModelState::Instance();
	fDoc->fDrawingOnionSkins = true;
	// Relative entries move with the document's frame: the entries as they are at f.
	const std::array<int32_t, KovoDoc::kOnionFrameCount> entries = fDoc->fOnionFrames;
	int32_t earlier = 0;
	int32_t later = 0;
	for (int32_t entry : entries) {
		if (entry < 0)
			continue;
		earlier += entry < frame ? 1 : 0;
		later += entry > frame ? 1 : 0;
	}
	const bool filled = fDoc->fOnionsFilled;
	KovoModelState::DrawPass pass(filled ? kOnionFilledBits : kOnionOutlineBits);
	const float base = filled ? 0.25f : 1.0f;
	const uint8_t savedColor[4] = {state.onionSkinColor[0], state.onionSkinColor[1],
	    state.onionSkinColor[2], state.onionSkinColor[3]};
	const float savedOpacity = state.onionSkinOpacity;
	KovoLayer* current = fDoc->CurrentLayer();
	VD_PixelBuffer& work = *fImages->layerWork.Buffer();
	const int32_t passMode = fDoc->fOnionsSelLayer ? kPassOnionSelected : kPassOnion;
	int32_t k = 0;
	int32_t m = 0;
	bool moved = false;
	for (int32_t entry : entries) {
		if (entry < 0 || entry == frame)
			continue;
		state.onionSkinOpacity = OnionOpacity(entry < frame, entry < frame ? ++k : ++m,
		    entry < frame ? earlier : later, base);
		const uint8_t red = entry < frame ? 255 : 0;
		const uint8_t green = entry < frame ? 0 : 255;
		state.onionSkinColor[0] = red;
		state.onionSkinColor[1] = green;
		state.onionSkinColor[2] = 0;
		state.onionSkinColor[3] = 255;
		fDoc->Refresh(entry, false, false);
		moved = true;
		const GroupLayer* root = fDoc->Root();
		for (int32_t i = 0; i < root->CountLayers(); i++) {
			KovoLayer* layer = root->Layer(i);
			if (layer != nullptr && IsShownInView(fDoc, layer))
				DrawForView(fDoc, graphics, work, layer, passMode, current, 0);
		}
	}
	if (moved)
		fDoc->Refresh(frame, false, false);
	std::copy_n(savedColor, 4, state.onionSkinColor);
	state.onionSkinOpacity = savedOpacity;
	fDoc->fDrawingOnionSkins = false;
}

float KovoView::OnionOpacity(bool earlier, int32_t k, int32_t count, float base)
{
	if (count <= 1)
		return base;
	const float faint = base / (2.0f * float(count));
	const float step = (base - faint) * float(k - 1) / float(count - 1);
	// Earlier skins fade towards the past, later ones towards the future.
	return earlier ? faint + step : base - step;
}

void KovoView::_DrawFrameAndGuides(XGraphics& graphics, XGraphics& overlay)
{
	KovoModelState& state = KovoModelState::Instance();
	const float a = fDoc->Height() > 0 ? float(fDoc->Width()) / float(fDoc->Height()) : 1.0f;
	const bool rotated = std::fabs(ViewRotation()) > kRotationEpsilon;
	if (fDoc->fShowVideoSafeZones) {
		graphics.SetSmoothing(rotated);
		const uint8_t* inactive = state.inactiveColor;
		graphics.SetColor(inactive[0], inactive[1], inactive[2], inactive[3]);
		graphics.SetPenWidth(1);
		for (const float f : {0.9f, 0.8f}) {
			graphics.DrawLine(-f * a, f, f * a, f);
			graphics.DrawLine(f * a, f, f * a, -f);
			graphics.DrawLine(f * a, -f, -f * a, -f);
			graphics.DrawLine(-f * a, -f, -f * a, f);
		}
		graphics.SetSmoothing(false);
	}
	if (fDoc->fShowOutputOnly && !rotated) {
		// The four areas outside the frame, in view pixels.
		VD_Point p;
		(void)graphics.WorldToScreen(VD_Vector2(-a, 0.0f), p);
		const int32_t x0 = p.x;
		(void)graphics.WorldToScreen(VD_Vector2(a, 0.0f), p);
		const int32_t x1 = p.x;
		(void)graphics.WorldToScreen(VD_Vector2(0.0f, 1.0f), p);
		const int32_t y0 = p.y;
		(void)graphics.WorldToScreen(VD_Vector2(0.0f, -1.0f), p);
		const int32_t y1 = p.y;
		const int32_t s = std::max(graphics.ViewPixelScaling(), 1);
		const int32_t w = fImages->target->width / s;
		const int32_t h = fImages->target->height / s;
		ViewUnits units(overlay);
		overlay.SetColor(AppPrefs().colOutputMask);
		overlay.FillRect(VD_Rect(0, 0, x0 - 1, h - 1));
		overlay.FillRect(VD_Rect(x1 + 1, 0, w - 1, h - 1));
		overlay.FillRect(VD_Rect(x0, 0, x1, y0 - 1));
		overlay.FillRect(VD_Rect(x0, y1 + 1, x1, h - 1));
	}
	graphics.SetSmoothing(rotated);
	graphics.SetColor(kFrameColor);
	graphics.SetPenWidth(3);
	graphics.DrawLine(-a, 1.0f, a, 1.0f);
	graphics.DrawLine(a, 1.0f, a, -1.0f);
	graphics.DrawLine(a, -1.0f, -a, -1.0f);
	graphics.DrawLine(-a, -1.0f, -a, 1.0f);
	graphics.SetPenWidth(1);
	if (fDoc->fShowRuleOfThirds) {
		const float x = a - 0.6666f * a;
		graphics.DrawLine(-x, 1.0f, -x, -1.0f);
		graphics.DrawLine(x, 1.0f, x, -1.0f);
		graphics.DrawLine(-a, 0.3334f, a, 0.3334f);
		graphics.DrawLine(-a, -0.3334f, a, -0.3334f);
	}
	graphics.SetSmoothing(false);
	if (fDoc->CurrentLayer() != nullptr) {
		_DrawEditingOverlay(graphics);
		// Again over the overlay, which would hide them.
		if (MainLayer::AxesShown())
			_Draw3DAxes(graphics, false);
	}
}

void KovoView::_Draw3DAxes(XGraphics& graphics, bool outside)
{
	VD_Matrix eye;
	if (outside)
		fDoc->GetOutsideViewMatrix(eye);
	else
		fDoc->GetCameraMatrix(fDoc->CurFrame(), eye);
	graphics.Push();
	graphics.ApplyMatrix(eye);
	graphics.SetSmoothing(true);
	graphics.SetPenWidth(2);
	graphics.SetColor(kAxisColors[0]);
	graphics.DrawLine(0.0f, 0.0f, kAxisLength, 0.0f);
	graphics.SetColor(kAxisColors[1]);
	graphics.DrawLine(0.0f, 0.0f, 0.0f, kAxisLength);
	// The x axis turned a quarter about y points along z.
	VD_Matrix turn;
	turn.Rotate(Y_AXIS, -kQuarterTurn);
	graphics.ApplyMatrix(turn);
	graphics.SetColor(kAxisColors[2]);
	graphics.DrawLine(0.0f, 0.0f, kAxisLength, 0.0f);
	graphics.Pop();
}

void KovoView::_DrawCameraGlyph(XGraphics& graphics)
{
	float pitch = 0.0f;
	float yaw = 0.0f;
	float radius = 0.0f;
	VD_Vector3 target;
	(void)fDoc->GetOutsideView(pitch, yaw, radius, target, this);
	const VD_Vector3 eye = target
	    + VD_Vector3(radius * std::cos(pitch) * std::sin(yaw), -radius * std::sin(pitch),
	        radius * std::cos(pitch) * std::cos(yaw));
	graphics.Push();
	VD_Matrix look;
	look.Perspective(kGlyphFieldOfView, kGlyphNear, kGlyphFar, 1.0f);
	look.LookAt(eye, target);
	graphics.ApplyMatrix(look);
	graphics.Push();
	const int32_t frame = fDoc->CurFrame();
	const VD_Vector3 position = fDoc->fCameraTrack.GetValue(frame);
	const VD_Vector2 panTilt = fDoc->fCameraPanTilt.GetValue(frame);
	VD_Matrix place;
	place.Translate(position.x, position.y, position.z);
	place.Rotate(Y_AXIS, panTilt.y + kQuarterTurn);
	place.Rotate(Z_AXIS, panTilt.x);
	graphics.ApplyMatrix(place);
	graphics.SetColor(kFrameColor);
	graphics.SetPenWidth(3);
	graphics.SetSmoothing(true);
	// A lens, its rim and the viewing direction with an arrowhead.
	static constexpr float kGlyph[][4] = {{-0.1f, 0.0f, 0.1f, 0.1f}, {-0.1f, 0.0f, 0.1f, -0.1f},
	    {0.08f, 0.08f, 0.08f, -0.08f}, {-0.1f, 0.0f, 0.3f, 0.0f}, {0.3f, 0.0f, 0.25f, 0.05f},
	    {0.3f, 0.0f, 0.25f, -0.05f}};
	for (const auto& line : kGlyph)
		graphics.DrawLine(line[0], line[1], line[2], line[3]);
	float distance = 0.0f;
	float range = 0.0f;
	float blur = 0.0f;
	if (fDoc->GetDepthOfField(distance, range, blur)) {
		const float nearPlane = distance - range / 2.0f;
		const float farPlane = distance + range / 2.0f;
		graphics.DrawLine(nearPlane, 0.5f, nearPlane, -0.5f);
		graphics.DrawLine(farPlane, 0.5f, farPlane, -0.5f);
		graphics.DrawLine(distance, 0.25f, distance, -0.25f);
		graphics.DrawLine(nearPlane, 0.5f, farPlane, 0.5f);
		graphics.DrawLine(nearPlane, -0.5f, farPlane, -0.5f);
	}
	graphics.SetPenWidth(1);
	graphics.SetSmoothing(false);
	graphics.Pop();
	graphics.Pop();
}

void KovoView::_DrawTouchFeedback(XGraphics& overlay)
{
	VD_Message* input = fInputState.get();
	if (input == nullptr || input->GetInt("FingersTouching") < 1)
		return;
	// No device reports more fingers than a window has pointer slots.
	const int32_t fingers = std::min(input->GetInt("FingerCount"), int32_t(VD_Wnd::kPointerSlots));
	if (fingers < 1)
		return;
	ViewUnits units(overlay);
	const uint8_t* selection = KovoModelState::Instance().selectionColor;
	overlay.SetColor(selection[0], selection[1], selection[2], kFingerAlpha);
	if (overlay.IsOpenGL())
		glEnable(GL_LINE_SMOOTH);
	for (int32_t k = 0; k < fingers; k++) {
		if (input->GetInt(VD_String("TouchState_%d", k).Buffer()) == kTouchLifted)
			continue;
		int x = 0;
		int y = 0;
		if (std::sscanf(input->GetString(VD_String("Mouse_%d", k).Buffer()).Buffer(), "%d %d", &x,
		        &y)
		    != 2)
			continue;
		overlay.FillCircle(VD_Vector2(float(x), float(y)), kFingerRadius);
	}
}

void KovoView::_DrawViewMarks(XGraphics& overlay)
{
	KovoModelState& state = KovoModelState::Instance();
	const int32_t s = std::max(overlay.ViewPixelScaling(), 1);
	const int32_t w = fImages->target->width / s;
	const int32_t h = fImages->target->height / s;
	ViewUnits units(overlay);
	overlay.SetSmoothing(false);
	overlay.SetPenWidth(1);
	if (state.markZero && fDoc->CurFrame() == 0) {
		overlay.SetColor(kZeroMarkColor);
		overlay.FrameRect(VD_Rect(0, 0, w - 1, h - 1));
		overlay.FrameRect(VD_Rect(1, 1, w - 2, h - 2));
	}
	if (HasFocus() && fMultiView) {
		VD_PixelBuffer* target = fImages->target;
		if (target->depth == 32) {
			// The target holds device pixels.
			DrawRectShadowAround(*target, VD_Rect(0, 0, w * s - 1, h * s - 1));
		} else {
			const rgb_color back = state.viewBackColor;
			overlay.SetColor(uint8_t(std::clamp(std::lround(back.r * 0.7f), 0L, 255L)),
			    uint8_t(std::clamp(std::lround(back.g * 0.7f), 0L, 255L)),
			    uint8_t(std::clamp(std::lround(back.b * 0.7f), 0L, 255L)), back.a);
			overlay.FrameRect(VD_Rect(0, 0, w - 1, h - 1));
			overlay.FrameRect(VD_Rect(1, 1, w - 2, h - 2));
		}
	}
	if (fEdgeMask != 0) {
		overlay.SetPenWidth(2);
		overlay.SetColor(kEdgeColor);
		const float right = float(w - 1);
		const float bottom = float(h - 1);
		if ((fEdgeMask & 1) != 0)
			overlay.DrawLine(1.0f, 1.0f, right, 1.0f);
		if ((fEdgeMask & 2) != 0)
			overlay.DrawLine(1.0f, bottom, right, bottom);
		if ((fEdgeMask & 4) != 0)
			overlay.DrawLine(1.0f, 1.0f, 1.0f, bottom);
		if ((fEdgeMask & 8) != 0)
			overlay.DrawLine(right, 1.0f, right, bottom);
		overlay.SetPenWidth(1);
	}
	if (IsDebugModeEnabled() && _ButtonHeld()) {
		VD_Font* font = overlay.Font();
		overlay.SetFont(CurrentRegularFont);
		overlay.SetColor(kFrameRateColor);
		overlay.DrawTextInRect(fDrawStopwatch->DisplayText().Buffer(),
		    VD_Rect(kFrameRateInset, kFrameRateInset, w - 1 - kFrameRateInset,
		        h - 1 - kFrameRateInset),
		    0, 2);
		overlay.SetFont(font);
	}
}

void KovoView::_DecideGPUMode()
{
	VD_Wnd* window = GetWnd();
	bool software = fSoftwareRequested;
	// Another layer over part of the view needs the layer image drawn in software.
	if (window != nullptr) {
		VD_Layer* own = FindLayer();
		const VD_Rect mine = ViewToWindow(LocalBounds());
		for (int32_t i = 0; i < window->CountLayers() && !software; i++) {
			VD_Layer* other = window->GetLayer(i);
			if (other != nullptr && other != own && mine.Intersects(other->Bounds()))
				software = true;
		}
	}
	const int32_t viewports = _ViewportCount();
	const bool allowed = !software && AppPrefs().openGLEnabled && viewports == 1;
	if (fGPUMode && !allowed) {
		fGPUMode = false;
		_StartRedrawTimer();
	} else if (!fGPUMode && allowed) {
		fGPUMode = true;
		if (HasContext())
			_StartRedrawTimer();
	}
}

void KovoView::CaptureImage(VD_BaseImage& image)
{
	Images& images = *fImages;
	if (GPUMode()) {
		MakeCurrent();
		// A context that cannot be made current is given up as a frame does; the picture is
		// then drawn here rather than read from no context.
		if (!IsContextCurrent()) {
			BeginFrame();
			if (!HasContext() && _PrepareRenderer(false))
				DrawDocument();
		}
	}
	if (GPUMode()) {
		const VD_Point size = FramebufferSize();
		if (images.captureBuffer.Allocate(std::max(size.x, 1), std::max(size.y, 1), 32) != 0)
			return;
		VD_PixelBuffer* read = images.captureBuffer.Buffer();
		read->EnsureRowBytes();
		glPixelStorei(GL_PACK_ALIGNMENT, 4);
		glReadPixels(0, 0, size.x, size.y, GL_BGRA, GL_UNSIGNED_BYTE, read->data);
		if (image.Allocate(std::max(Width(), 1), std::max(Height(), 1), 32) != 0)
			return;
		VD_PixelBuffer* out = image.Buffer();
		out->EnsureRowBytes();
		// Nearest neighbour down to layout units, flipped: OpenGL rows run bottom up.
		for (int32_t y = 0; y < out->height; y++) {
			const int32_t sy = std::min(size.y - 1, y * size.y / std::max(out->height, 1));
			const uint8_t* from = read->data + size_t(size.y - 1 - sy) * size_t(read->rowBytes);
			uint8_t* to = out->data + size_t(y) * size_t(out->rowBytes);
			for (int32_t x = 0; x < out->width; x++) {
				const int32_t sx = std::min(size.x - 1, x * size.x / std::max(out->width, 1));
				std::copy_n(from + size_t(sx) * 4, 4, to + size_t(x) * 4);
			}
		}
	} else {
		images.captureBuffer.Free();
		VD_PixelBuffer* target = images.target;
		if (target == nullptr || target->data == nullptr) {
			if (image.Allocate(32, 32, 32) != 0)
				return;
		} else {
			if (image.Allocate(target->width, target->height, 32) != 0)
				return;
			CopyPixelRows(*target, 0, 0, *image.Buffer());
		}
	}
	// The software image is in device pixels, the GPU one in layout units.
	const int32_t scale = GPUMode() ? 1 : std::max(fGraphics->ViewPixelScaling(), 1);
	if (fDoc != nullptr) {
		fDoc->SetCurrentView(this);
		if (!fDoc->IsOutsideViewEnabled()) {
			_ApplyTransform();
			const float a
			    = fDoc->Height() > 0 ? float(fDoc->Width()) / float(fDoc->Height()) : 1.0f;
			VD_Point topLeft;
			VD_Point bottomRight;
			const VD_PixelBuffer* out = image.Buffer();
			const bool projected = fGraphics->WorldToScreen(VD_Vector2(-a, 1.0f), topLeft)
			    && fGraphics->WorldToScreen(VD_Vector2(a, -1.0f), bottomRight);
			const VD_Rect frame(topLeft.x * scale, topLeft.y * scale,
			    (bottomRight.x + 1) * scale - 1, (bottomRight.y + 1) * scale - 1);
			if (projected && frame.left >= 0 && frame.top >= 0 && frame.right < out->width
			    && frame.bottom < out->height && frame.left <= frame.right
			    && frame.top <= frame.bottom) {
				VD_BaseImage cropped;
				if (cropped.Allocate(frame.Width(), frame.Height(), 32) == 0) {
					CopyPixelRows(*image.Buffer(), frame.left, frame.top, *cropped.Buffer());
					if (image.Allocate(frame.Width(), frame.Height(), 32) == 0)
						CopyPixelRows(*cropped.Buffer(), 0, 0, *image.Buffer());
				}
			}
		}
	}
	VD_PixelBuffer* out = image.Buffer();
	if (out->depth == 32 && out->data != nullptr) {
		out->EnsureRowBytes();
		for (int32_t y = 0; y < out->height; y++) {
			uint8_t* row = out->data + size_t(y) * size_t(out->rowBytes);
			for (int32_t x = 0; x < out->width; x++)
				row[x * 4 + 3] = 255;
		}
	}
}

VD_PixelBuffer* KovoView::CurrentImage()
{
	VD_PixelBuffer* target = fImages->target;
	return target != nullptr && target->data != nullptr ? target : nullptr;
}

void KovoView::SampleColor(VD_Point point, uint8_t rgba[4])
{
	const VD_PixelBuffer* target = fImages->target;
	const int32_t s = std::max(fGraphics->ViewPixelScaling(), 1);
	const int32_t x = point.x * s;
	const int32_t y = point.y * s;
	if (target == nullptr || target->data == nullptr || x < 0 || y < 0 || x >= target->width
	    || y >= target->height) {
		std::fill_n(rgba, 4, uint8_t(255));
		return;
	}
	const int32_t rowBytes = target->rowBytes != 0 ? target->rowBytes : target->width * 4;
	// Signed: in a window the target runs bottom-up, with a negative rowBytes.
	const uint8_t* pixel = target->data + ptrdiff_t(y) * rowBytes + ptrdiff_t(x) * 4;
	rgba[0] = pixel[2];
	rgba[1] = pixel[1];
	rgba[2] = pixel[0];
	rgba[3] = 255;
}

namespace {

// A segment of the shape being built: both ends selected and shown. A fill leaves out the
// dangling tails the curve-end marks flag: they enclose nothing.
bool IsPreviewSegment(const K_Curve& curve, int32_t segment, bool fill)
{
	const K_Point* a = curve.Point(segment);
	const K_Point* b = curve.Point(segment + 1);
	if (a == nullptr || b == nullptr || !a->fSelected || !b->fSelected || a->fHidden || b->fHidden)
		return false;
	return !fill || (!a->fCurveEnd && !b->fCurveEnd);
}

} // namespace

void KovoView::DrawPreviewShape(bool fill, bool outline)
{
	if (fDoc == nullptr || (!fill && !outline))
		return;
	auto* layer = dynamic_cast<MeshLayer*>(fDoc->GetDrawingLayer());
	K_Mesh* mesh = layer != nullptr ? layer->Mesh() : nullptr;
	if (mesh == nullptr)
		return;
	XGraphics& graphics = *fGraphics;
	const uint8_t* colour = KovoModelState::Instance().selectionColor;
	graphics.SetColor(colour[0], colour[1], colour[2], colour[3]);
	// Each segment goes through its profile curve where it has one, as the layer draws it.
	auto addSegment = [&](K_Curve* curve, int32_t segment, bool stroke) {
		if (K_Curve* profile = curve->ProfileCurve(fDoc)) {
			float t0 = 0.0f, t1 = 1.0f;
			curve->GetSegmentRange(segment, t0, t1);
			if (stroke) {
				const float width = 3.0f / float(std::max(fDoc->Height(), 1));
				graphics.StrokeCurve(
				    curve, profile, curve->fProfileRepeat, t0, t1, width, width, -1.0f, 2.0f);
			} else {
				graphics.AddCurveToShape(curve, profile, curve->fProfileRepeat, t0, t1);
			}
			return;
		}
		VD_Vector2 cp[4];
		curve->GetControlPoints(segment, cp);
		if (stroke)
			graphics.DrawBezier(cp);
		else
			graphics.AddCurve(cp);
	};
	auto forEachSegment = [&](bool stroke) {
		for (int32_t c = 0; c < mesh->CountCurves(); c++) {
			K_Curve* curve = mesh->Curve(c);
			if (curve == nullptr)
				continue;
			for (int32_t s = 0; s < curve->CountSegments(); s++) {
				if (IsPreviewSegment(*curve, s, !stroke))
					addSegment(curve, s, stroke);
			}
		}
	};
	mesh->MarkCurveEnds(true);
	// In GPU mode the renderer itself draws through OpenGL, so one fill serves both.
	if (fill) {
		graphics.BeginShape();
		forEachSegment(false);
		(void)graphics.EndShape();
	}
	if (outline) {
		graphics.SetPenWidth(graphics.Smoothing() ? 2 : 3);
		forEachSegment(true);
		graphics.SetPenWidth(1);
	}
	mesh->MarkCurveEnds(false);
}
