#pragma once

#include <cstdint>
#include <memory>

#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_guibase/views/vd_glview.h"

class ImageLayer;
class KovoDoc;
class KovoLayer;
class MainLayer;
class ToolScript;
class VD_BaseImage;
struct VD_PixelBuffer;
class VD_Graphics;
class VD_Matrix;
class VD_Message;
class XGraphics;

// A document viewport: one rectangle of the main window's content showing the current document
// with its own view transform (offset, zoom, rotation), display-quality bits and drawing mode.
// It draws with the software renderer into its layer's image, or through its own OpenGL context
// (GPU mode) when it is the only viewport and nothing needs the software renderer. The main
// layer is its only maker; the document and the tool are borrowed.
class KovoView : public VD_GLView {
public:
	// The message of the one-shot redraw timer.
	static constexpr int32_t kRedrawTimerMessage = -1004;
	// Layer pass modes handed to a layer's view drawing.
	static constexpr int32_t kPassBelow = 0;
	static constexpr int32_t kPassCurrent = 1;
	static constexpr int32_t kPassEditing = 2;
	static constexpr int32_t kPassAbove = 3;
	static constexpr int32_t kPassTracing = 4;
	static constexpr int32_t kPassOnion = 8;
	static constexpr int32_t kPassOnionSelected = 9;
	// The smallest zoom a navigation reaches, and the zoom box's largest.
	static constexpr float kMinZoom = 0.01f;
	static constexpr float kMaxBoxZoom = 10000.0f;
	// How far the orbit pitch goes: pi/2 minus 0.01.
	static constexpr float kMaxPitch = 1.5607964f;

	KovoView(const VD_Rect& frame, KovoDoc* document, int32_t followFlags, bool multiView);
	~KovoView() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void AttachedToWindow() override;
	void DetachedFromWindow() override;
	// Any size: the layouts and the dividers size the view (the OpenGL base fixes its own); the
	// preferred size is the size it has.
	VD_Point MinimumSize() override;
	VD_Point PreferredSize() override;
	VD_Point MaximumSize() override;
	void LayerRefreshed() override;
	void MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event) override;
	void Magnify(float amount, VD_Point point, int32_t modifiers, VD_Message* event) override;
	void Gesture(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void Rotate(float degrees, VD_Point point, int32_t modifiers, VD_Message* event) override;
	void Draw() override;
	bool AcceptsFocus() override;
	void DrawGL() override;

	KovoDoc* Document() const { return fDoc; }
	// The main layer the view belongs to; null for a view made on its own.
	void SetMainLayer(MainLayer* mainLayer) { fMainLayer = mainLayer; }
	MainLayer* GetMainLayer() const { return fMainLayer; }
	void SetTool(ToolScript* tool);
	ToolScript* Tool() const { return fTool; }
	void SetRefreshEnabled(bool on) { fRefreshEnabled = on; }
	bool RefreshEnabled() const { return fRefreshEnabled; }
	bool ResetPending() const { return fResetPending; }
	bool IsMultiView() const { return fMultiView; }
	// Redraws now: through the context with one, else the software pass copied to the screen.
	void Refresh();
	// Redraws once for every other layer of the window that overlaps the view.
	void RefreshIfOverlapped();

	// The view transform (kept in the renderer); setting discards the tracing snapshot.
	VD_Vector2 ViewOffset() const;
	float ViewZoom() const;
	float ViewRotation() const;
	void SetViewOffset(const VD_Vector2& offset);
	void SetViewZoom(float zoom);
	void SetViewRotation(float radians);
	XGraphics& Graphics() { return *fGraphics; }
	// Drawing straight through the context: one is ready and GPU mode is on.
	bool GPUMode() const;
	bool GPUModeRequested() const { return fGPUMode; }
	// The drawing mode of the last pass: 0 still, 1 interactive, 2 playback.
	int32_t LayerDrawMode() const { return fLayerDrawMode; }

	// Navigation; points are view points. The modifier bits (1 Shift, 2 Control, 4 Alt) are
	// those of the latest mouse event.
	void SetModifiers(int32_t modifiers) { fModifiers = modifiers; }
	void PanDown(VD_Point point);
	void PanMoved(VD_Point point);
	void PanUp(VD_Point point);
	void ZoomDown(VD_Point point);
	void ZoomMoved(VD_Point point);
	void ZoomUp(VD_Point point);
	void RotateDown(VD_Point point);
	void RotateMoved(VD_Point point);
	void RotateUp(VD_Point point);
	void OrbitDown(VD_Point point);
	void OrbitMoved(VD_Point point);
	void OrbitUp(VD_Point point);
	// Fits the view: 0 the current layer, 1 its selected points, 2 the document frame.
	void ResetView(int32_t kind);
	bool FramedOnDocument() const { return fFramedOnDocument; }
	void ZoomIn();
	void ZoomOut();
	void SetOutsideView(float pitch, float yaw, float radius, const float* target);
	// The point of the current layer's plane (or the plane of matrix) under the view point, in
	// that layer's coordinates.
	VD_Vector2 Point2Vec(VD_Point point, const VD_Matrix* matrix);

	// Display-quality bits of the view; setting them in a single layout sets the process-wide
	// bits too. Answers the process-wide bits.
	uint32_t QualityFlags() const { return fQualityFlags; }
	uint32_t SetQualityFlags(uint32_t flags);
	bool IsStereoEnabled() const;
	bool IsStereoOn() const { return fStereoOn; }
	void TurnStereoOn(bool on);
	bool IsTracingOn() const { return fTracingOn; }
	// A tracing image is loaded, or its path names an existing file.
	bool IsTracingEnabled() const;
	void TurnTracingOn(bool on);
	const VD_String& TracingImagePath() const { return fTracingImagePath; }
	void SetTracingImage(const char* path);
	void SetEdgeMask(int32_t mask) { fEdgeMask = mask; }
	int32_t EdgeMask() const { return fEdgeMask; }

	// The tracing snapshot tools keep of the drawn pixels.
	void SaveTracingImage();
	bool RestoreTracingImage();
	void PurgeTracingImage();
	bool HasTracingSnapshot() const;

	// The full drawing pass into the current target.
	void DrawDocument();
	// The view's picture cropped to the document frame (the whole view in the outside view).
	void CaptureImage(VD_BaseImage& image);
	// The colour of a drawn pixel with alpha 255; white outside the target.
	void SampleColor(VD_Point point, uint8_t rgba[4]);
	// The pixels the view last drew into (at the renderer's pixel scale); null before the first
	// drawing.
	VD_PixelBuffer* CurrentImage();

	// The opacity of the k-th (from 1) of count onion skins on one side of the current frame,
	// at base opacity base: the earlier ones fade into the past, the later ones into the future.
	static float OnionOpacity(bool earlier, int32_t k, int32_t count, float base);

	// Whether the draw that just ended asked for the software renderer.
	bool SoftwareRequested() const { return fSoftwareRequested; }

private:
	struct Images;

	// Attaches the renderer to the view's area of its layer's image, opens a pass and clears it.
	bool _PrepareRenderer();
	void _ClearArea();
	void _DrawLayers(XGraphics& graphics, int32_t stereoPass);
	void _DrawEditingOverlay(XGraphics& graphics);
	void _DrawOnionSkins(XGraphics& graphics);
	void _DrawTracingImage(XGraphics& graphics, uint32_t quality);
	void _DrawFrameAndGuides(XGraphics& graphics, XGraphics& overlay);
	void _DrawViewMarks(XGraphics& overlay);
	void _DecideGPUMode();
	void _StartRedrawTimer();
	void _StopRedrawTimer();
	void _DiscardSnapshot();
	void _BeginDrag(VD_Point point);
	// Adds to the running rotation angle and shows it, snapped with Shift.
	void _TurnBy(float radians);
	// After a zoom: the offset moves so that the world point is under the view point again.
	void _KeepUnder(VD_Point point, const VD_Vector2& world);
	// Recomputes the renderer's transform from the view values.
	void _ApplyTransform();
	VD_Vector2 _ScreenToWorld(VD_Point point) const;
	VD_Point _WorldToScreen(const VD_Vector2& world) const;
	// The drawing target's size in device pixels.
	VD_Point _TargetSize() const;
	bool _IsPlaying() const;
	int32_t _ViewportCount() const;

	KovoDoc* fDoc;
	MainLayer* fMainLayer = nullptr;
	int32_t fRedrawTimer = 0;
	ToolScript* fTool = nullptr;
	bool fToolDrag = false;
	bool fPanDrag = false;
	bool fZoomDrag = false;
	bool fRotateDrag = false;
	VD_Point fDragStart;
	VD_Point fDragPoint;
	float fDragStartValues[3] = {0.0f, 0.0f, 0.0f};
	int32_t fModifiers = 0;
	bool fResetPending = true;
	bool fRefreshEnabled = true;
	bool fGPUMode = false;
	bool fDrawing = false;
	bool fFramedOnDocument = true;
	bool fSoftwareRequested = false;
	uint32_t fQualityFlags = 0;
	bool fTracingOn = false;
	VD_String fTracingImagePath;
	bool fStereoOn = false;
	bool fMultiView = false;
	std::unique_ptr<ImageLayer> fTracingLayer;
	int32_t fLayerDrawMode = 0;
	int32_t fEdgeMask = 0;
	std::unique_ptr<XGraphics> fGraphics;
	std::unique_ptr<Images> fImages;
	KovoLayer* fSnapshotLayer = nullptr;
	VD_String fSnapshotToolName;
};
