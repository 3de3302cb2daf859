#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_guibase/views/vd_glview.h"

class ImageLayer;
class K_Shape;
class KovoDoc;
class KovoLayer;
class MainLayer;
class MouseEvent;
class ScriptInterface;
class SwitchLayer;
class ToolScript;
class VD_FiveFingerHoldGestureRecognizer;
class VD_FrameRateMeter;
class VD_Menu;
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
	static constexpr int32_t kPassFacePick = 10;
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
	// Off while a panel previews a change live (a colour drag, an effect or brush dialog): every
	// view then draws as during a drag, so the preview keeps up.
	static void SetFullQualityDrawing(bool on);
	static bool FullQualityDrawing();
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

	// ---- input to the current tool (kovoview_input.cpp)
	// An input-device (touch, tablet) event, and the switch pop-up menu's items 13000 + child.
	static constexpr int32_t kInputDeviceMessage = -1016; // kMultitouchMessage of the touch input
	static constexpr int32_t kFirstSwitchChildMessage = 13000;
	static constexpr int32_t kLastSwitchChildMessage = 13999;
	// Button 1 left, 2 right, 4 middle; modifiers 1 Shift, 2 Control, 4 Alt. The right button,
	// and any button while the space bar is held, navigates; the others go to the tool.
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	// The tool's answer to HideConstructionCurves, process-wide, for the drawing.
	static bool ConstructionCurvesHidden();
	static void SetConstructionCurvesHidden(bool hidden);
	// The tool of the latest tool press in any view; null before one.
	static ToolScript* LastMouseDownTool();
	bool ToolDragging() const { return fToolDrag; }
	bool NavigationDragging() const { return fPanDrag || fZoomDrag || fRotateDrag; }
	// The switch layer of the latest switch pop-up and its menu; null before one.
	SwitchLayer* SwitchMenuLayer() const { return fSwitchMenuLayer; }
	VD_Menu* SwitchMenu() const { return fSwitchMenu.get(); }
	// The latest input-device message with the view's own parameters; null before one.
	const VD_Message* InputState() const { return fInputState.get(); }

	// ---- picking (kovoview_picking.cpp): what lies under a view point, found by drawing the
	// candidates into the view's target with its own transform. Radii are view units.
	// The drawing layer's mesh point; -1 for none or another kind of layer.
	int32_t PickPoint(VD_Point point, int32_t radius = 3);
	// The drawing layer's edge as curve and segment (both -1 for none); curve and segment
	// describe what to leave out on the way in (see the edge exclusion in the source).
	void PickEdge(VD_Point point, int32_t& curve, int32_t& segment, int32_t radius = 3);
	// The first pixel of an edge along the line or curve (view points), with its curve and
	// segment; the start point (and curve and segment unchanged or -1) when none.
	VD_Point PickEdgeAlongLine(VD_Point start, VD_Point end, int32_t& curve, int32_t& segment,
	    int32_t firstExcluded, int32_t lastExcluded);
	VD_Point PickEdgeAlongCurve(const VD_Point controls[4], int32_t& curve, int32_t& segment,
	    int32_t firstExcluded, int32_t lastExcluded, bool skipStart, bool skipEnd);
	// The lowest shown vector layer with an edge there, and the edge.
	KovoLayer* PickGlobalEdge(VD_Point point, int32_t& curve, int32_t& segment, int32_t radius = 3);
	// The topmost of the drawing layer's shapes 0 to last (negative: all) under the point; -1.
	int32_t PickShape(VD_Point point, int32_t last = -1, int32_t radius = 3);
	// The topmost shape of any shown vector layer; null.
	K_Shape* PickGlobalShape(VD_Point point, int32_t last = -1, int32_t radius = 3);
	// The topmost shown layer under the point; null.
	KovoLayer* PickGlobalLayer(VD_Point point, int32_t radius = 3);
	// The layer, or for a group-like one its topmost child, under the point; null.
	KovoLayer* PickLayerAt(VD_Point point, KovoLayer* layer, int32_t radius);
	// A bone of the bone or switch layer under the point, else (without hitOnly) the closest
	// to the layer point; -1.
	int32_t PickBone(VD_Point point, const VD_Vector2& layerPoint, KovoLayer* layer,
	    bool hitOnly, int32_t radius, int32_t excludedBone);
	// The face of the 3D drawing layer under the point, as its own drawing records it; -1.
	int32_t PickFace(VD_Point point, int32_t radius = 3);
	// Selects the points of the drawing layer's curve segments around the filled region at
	// the point; gaps of open curves up to gap pixels are closed.
	void FloodSelect(VD_Point point, int32_t margin = 0, bool enclosedOnly = true, int32_t gap = 20);

	// Draws the shape a tool is building on the drawing vector layer (every segment between two
	// selected, shown points) in the selection colour: filled, outlined or both.
	void DrawPreviewShape(bool fill = true, bool outline = true);

private:
	// ---- input
	void _FillToolMouse(ScriptInterface& si, VD_Point point, int32_t modifiers, bool down);
	void _StampChangedLayers();
	void _SelectLayerUnder(VD_Point point, bool parent);
	void _ShowSwitchMenu(VD_Point point);
	void _ChooseSwitchChild(int32_t index);
	void _HandleInputDevice(VD_Message* message);
	// ---- picking
	struct PickPass;
	bool _PickLayerShapes(KovoLayer* layer, VD_Point point, int32_t radius, int32_t last,
	    bool plain, int32_t* hit, bool firstHit);
	bool _PickEdgeOnLayer(KovoLayer* layer, VD_Point point, int32_t& curve, int32_t& segment,
	    int32_t first, int32_t last, int32_t radius);
	KovoLayer* _PickGlobalEdgeIn(KovoLayer* layer, VD_Point point, int32_t& curve,
	    int32_t& segment, int32_t radius);
	void _PickGlobalShapeIn(KovoLayer* layer, VD_Point point, int32_t last, int32_t radius,
	    K_Shape*& hit);
	void _StrokeEdges(KovoLayer* layer, int32_t curve, int32_t segment, int32_t first, int32_t last);
	// The first edge pixel near the samples (view points), in order.
	VD_Point _PickEdgeAlongSamples(const std::vector<VD_Vector2>& samples, VD_Point start,
	    int32_t& curve, int32_t& segment, int32_t firstExcluded, int32_t lastExcluded);

private:
	struct Images;

	// Attaches the renderer to the view's area of its layer's image, opens a pass and clears it
	// (not without clear: for a pass that clears the target itself).
	bool _PrepareRenderer(bool clear = true);
	void _ClearArea();
	void _DrawLayers(XGraphics& graphics, int32_t stereoPass);
	void _DrawEditingOverlay(XGraphics& graphics);
	void _DrawOnionSkins(XGraphics& graphics);
	void _DrawTracingImage(XGraphics& graphics, uint32_t quality);
	void _DrawFrameAndGuides(XGraphics& graphics, XGraphics& overlay);
	// The x, y and z axes at the origin, through the camera (or the outside view's eye).
	void _Draw3DAxes(XGraphics& graphics, bool outside);
	// The outside view's mark of the document camera, with its focus planes.
	void _DrawCameraGlyph(XGraphics& graphics);
	// A disc under each finger that touches the view.
	void _DrawTouchFeedback(XGraphics& overlay);
	void _DrawViewMarks(XGraphics& overlay);
	// A mouse button is held on the view: a tool or navigation drag runs.
	bool _ButtonHeld() const { return fToolDrag || fPanDrag || fZoomDrag || fRotateDrag; }
	void _DecideGPUMode();
	void _StartRedrawTimer();
	void _StopRedrawTimer();
	void _DiscardSnapshot();
	void _BeginDrag(VD_Point point);
	// The pan drag's offset for the point, without a redraw.
	void _PanTo(VD_Point point);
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
	// The window redrew its layer while the pass waited in a nested loop: the pass runs again.
	bool fDrawAgain = false;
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
	// The drawing rate while a button is held, shown in developer debug mode.
	std::unique_ptr<VD_FrameRateMeter> fDrawStopwatch;
	KovoLayer* fSnapshotLayer = nullptr;
	VD_String fSnapshotToolName;

	// ---- input
	std::unique_ptr<MouseEvent> fToolMouse;
	std::unique_ptr<VD_Message> fInputState;
	KovoLayer* fDownLayer = nullptr;
	int32_t fDownFrame = 0;
	float fLastPressure = 0.0f;
	// Angle, rotation, scale and zoom when the fingers of a touch gesture came down.
	float fTouchStart[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	bool fTouchRotateEngaged = false;
	std::unique_ptr<VD_FiveFingerHoldGestureRecognizer> fFiveFingerRecognizer;
	SwitchLayer* fSwitchMenuLayer = nullptr;
	std::unique_ptr<VD_Menu> fSwitchMenu;
};
