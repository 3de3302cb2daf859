#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "panels/timeline/timelinechanneldata.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_guibase/views/vd_tooltipbase.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "mainlayer/jsonclipboard.h"
#include "vd_base/foundation/vd_string.h"
#include "mainwindow/mainpanel.h"

class AnimChannel;
class ExpandToolbarDlog;
class InterpSetting;
class KeyframeDlog;
class KovoDoc;
class KovoDocReader;
class KovoDocWriter;
class KovoLayer;
class KovoWnd;
class VD_Button;
class VD_Graphics;
class VD_Menu;
class VD_Message;
class VD_ScrollBar;
class TimeLineToolbarDlog;
class TimeLineToolbarView;

// The Timeline panel: the keys of the current layer (or of the layers shown in the timeline)
// as rows along a frame axis, under a ruler with the playhead, play range and markers. This
// part builds the rows, the layout, the key icons and audio levels, and draws the Channels
// view; mouse editing, key operations and the other view modes hook in through the members
// left for them.
class TimelineWnd : public VD_DockingView, public MainPanel {
public:
	// View modes.
	static constexpr int32_t kChannelsMode = 1;
	static constexpr int32_t kMotionGraphMode = 2;
	static constexpr int32_t kSequencerMode = 3;
	// Message codes it handles here.
	static constexpr int32_t kMainLayerUpdate = 1000;
	static constexpr int32_t kRedrawAll = 1001;
	static constexpr int32_t kPanelsUpdate = 1006;
	static constexpr int32_t kFullUpdate = 1007;
	static constexpr int32_t kFocusDocument = 1008;
	static constexpr int32_t kFrameScrolled = 7011;
	static constexpr int32_t kRowsScrolled = 7012;
	static constexpr int32_t kExpander = 7018;
	static constexpr int32_t kZoomOutFrames = 7026;
	static constexpr int32_t kZoomInFrames = 7027;
	static constexpr int32_t kPanUp = 7110;
	static constexpr int32_t kPanDown = 7111;
	static constexpr int32_t kZoomInValues = 7112;
	static constexpr int32_t kZoomOutValues = 7113;
	static constexpr int32_t kAutoZoom = 7114;
	static constexpr int32_t kRowsChanged = 7120;
	static constexpr int32_t kDocumentRestored = -100956;
	static constexpr int32_t kKeySelectionChanged = -100965;

	// Layout constants.
	static constexpr int32_t kRowHeight = 17;
	static constexpr int32_t kOnionStripHeight = 16;
	static constexpr int32_t kInitialFrameCount = 1024;
	// Frames are held to 0 .. kMaxFrame, so the axis never grows past kMaxFrame + kFrameGrowth.
	static constexpr int32_t kMaxFrame = 1000000;
	static constexpr int32_t kFrameGrowth = 48;
	static constexpr int32_t kMaxFrameWidth = 16;
	static constexpr int32_t kChannelColorCount = 250;
	static constexpr int32_t kFirstChannelID = 10000;
	static constexpr int32_t kKeyIconImageCount = 13;
	// Key kind of marker keys, drawn with its own icon cell.
	static constexpr int32_t kMarkerKeyKind = 1000;
	// Channel display modes.
	static constexpr int32_t kShowOff = 0;
	static constexpr int32_t kShowOn = 1;
	static constexpr int32_t kShowAuto = 2;

	// The main window may be null (unhandled codes then go nowhere); the document may be null.
	TimelineWnd(KovoWnd* owner, KovoDoc* document);
	~TimelineWnd() override;
	TimelineWnd(const TimelineWnd&) = delete;
	TimelineWnd& operator=(const TimelineWnd&) = delete;

	static VD_DockingView* Make(KovoWnd& window, KovoDoc* document);
	static void RegisterMaker();

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	void HandleMessage(VD_Message* message) override;
	void MouseExited() override;
	void KeyDown(int32_t key, int32_t modifiers, int32_t extra) override;
	void Draw() override;
	void FloatingWindowClosed() override;
	void DockingChanged() override;

	// MainPanel: the window's document and the frame the main layer shows.
	void UpdateForDocument(KovoDoc* document) override;
	// Frame -1 is the document's current frame.
	void ScrollToFrame(int32_t frame) override;
	// Brings the frame into view two frames from the left edge, or from the right edge.
	void ScrollToFrame(int32_t frame, bool atLeftEdge);
	void SetCurrentFrame(int32_t frame, bool playing) override;

	void SetDocument(KovoDoc* document, bool resetPlayRange);
	KovoDoc* Document() const { return fDocument; }
	// Runs the marker dialog of a marker request and answers how it ended; tests answer it,
	// the program runs it modally. An empty runner restores the modal run.
	using MarkerDialogRunner = std::function<int32_t(class MarkerDlog&)>;
	static void SetMarkerDialogRunner(MarkerDialogRunner runner);

	// ---- Rows
	void RebuildRows(bool keepTitle);
	// Rows whose layer left the document (a conversion, a delete, an undo) are built again
	// from the document; a drag's layer that went is forgotten. Run before the rows are used
	// in a draw, an event or a command.
	void ForgetGoneLayers();
	int32_t CountRows() const { return int32_t(fRows.size()); }
	// Null outside the list.
	TimelineChannelData* Row(int32_t index) const;
	bool IsRowShown(int32_t index) const;
	int32_t RowOfLayer(const KovoLayer* layer) const;
	bool IsDiscreteRow(int32_t index) const;
	bool CanMuteRow(int32_t index) const;
	bool IsMultiLayer() const { return fMultiLayer; }
	int32_t EndFrame() const { return fEndFrame; }
	// The channel display mode of a channel id (kShowAuto outside the table).
	static int32_t ChannelDisplayMode(int32_t channelID);
	static void SetChannelDisplayMode(int32_t channelID, int32_t mode);

	// ---- Keys of the rows
	void MergeChannelKeys(TimelineChannelData& row, AnimChannel& channel);
	void ClipRowBars(TimelineChannelData& row);
	int32_t RowAtPoint(VD_Point point) const;
	int32_t FrameAtPoint(VD_Point point) const;

	// ---- Geometry (panel coordinates, inclusive rectangles)
	int32_t LabelColumnWidth() const { return fLabelColumnWidth; }
	int32_t LayerIndent() const { return fMultiLayer ? kRowHeight : 0; }
	VD_Rect ToolbarRect() const;
	VD_Rect RulerRect() const;
	VD_Rect RulerAndOnionRect() const;
	VD_Rect ExpanderButtonRect() const;
	VD_Rect ChannelAreaRect() const;
	VD_Rect NameColumnRect() const;
	// The key position of a frame: the centre of its column in the ruler and the rows.
	int32_t FrameX(int32_t frame) const;
	void VisibleFrameRange(int32_t& first, int32_t& last);
	void SetFrameCount(int32_t count);
	void UpdateScrollBars();
	// Frame-width zoom: doubles (at most 16) or halves (at least 1) the width of a frame.
	void ZoomFrames(bool in);
	// The layout metrics the constructor computes from the fonts, replaced (tests).
	struct Metrics {
		int32_t scrollBarThickness;
		int32_t toolbarHeight;
		int32_t rulerHeight;
		int32_t secondsBandHeight;
		int32_t labelColumnWidth;
	};
	Metrics LayoutMetrics() const;
	void SetLayoutMetrics(const Metrics& metrics);
	int32_t FrameWidth() const { return fFrameWidth; }
	void SetFrameWidth(int32_t width);
	int32_t FrameCount() const { return fFrameCount; }
	int32_t FirstVisibleFrame() const { return fFirstVisibleFrame; }
	int32_t LastVisibleFrame() const { return fLastVisibleFrame; }
	VD_ScrollBar* FrameScrollBar() const { return fFrameScrollBar; }
	VD_ScrollBar* RowScrollBar() const { return fRowScrollBar; }
	int32_t RowScroll() const { return fRowScroll; }

	// ---- Key icons and audio levels
	void BuildKeyIcons();
	// The cell of the key icons for a key's record; shares the icon image's pixels.
	VD_PixelBuffer* KeyIconFor(const InterpSetting& setting);
	static rgb_color KeyIconColor(int32_t label, bool selected);
	static void TintKeyIcon(VD_BaseImage& image, rgb_color color);
	void SetKeyIconSize(int32_t size, int32_t pixelScale);
	int32_t KeyIconSize() const { return fKeyIconSize; }
	// The strip image the icons were scaled from ("keyframes16"...).
	const char* KeyIconStripName() const;
	VD_BaseImage& KeyIconImage(int32_t index) { return fKeyIcons[size_t(index)]; }
	void UpdateAudioLevels();
	void AddLayerAudioLevels(KovoLayer* layer);
	bool HasAudioLevels() const { return fHasAudioLevels; }
	// 0 outside the axis.
	float AudioLevel(int32_t frame) const;

	// ---- Drawing
	// Paints everything but the child views into the graphics (the panel's own when null).
	void DrawTimeline(bool playheadOnly, VD_Graphics* graphics = nullptr);
	bool RowColor(int32_t index, rgb_color& color) const;
	void DrawChannelBackground(VD_Graphics& graphics, bool partial);
	void DrawChannelRows(VD_Graphics& graphics);
	void DrawKey(VD_Graphics& graphics, int32_t x, int32_t y, TimelineChannelData& row,
	    int32_t frame, int32_t frameOffset);
	// The row's channel-area centre line as drawn (panel coordinates), -1 when not shown.
	int32_t RowCentreY(int32_t index) const;
	int32_t RowsHeight() const { return fRowsHeight; }
	int32_t ShownFrame() const { return fShownFrame; }
	int32_t ViewMode() const { return fViewMode; }
	// The label of a seconds line at a frame: whole seconds, or "hh:mm:ss:00" with SMPTE.
	static std::string SecondsLabel(int32_t frame, float rate, bool smpte);
	// The ruler numbers every n-th frame: 5 or 6 frames at the default width by the rate.
	static int32_t RulerLabelStep(float rate, int32_t frameWidth);

	// Timeline-wide state the mouse and key operations share (their Parts set them).
	int32_t hoverFrame = -1000;
	int32_t dragFrame = -1000;
	bool keyDrag = false;
	bool keyScale = false;
	bool rubberBandDrag = false;
	bool offsetDrag = false;
	bool mouseDown = false;
	bool pendingPanelUpdate = false;

	// ---- Key operations: the settings the selected keys share and their setters (one undo step
	// each), moving and clearing the selection, and following the current frame.
	static constexpr int32_t kLabelMenuFirst = 7045;
	bool IsMouseDown() const { return mouseDown; }
	int32_t CountSelectedKeys() const override;
	int32_t FirstSelectedKeyFrame() const override { return FirstSelectedKeyFrame(-1); }
	int32_t LastSelectedKeyFrame() const override { return LastSelectedKeyFrame(-1); }
	// Row -1: over all rows.
	int32_t FirstSelectedKeyFrame(int32_t row) const;
	int32_t LastSelectedKeyFrame(int32_t row) const;
	int32_t SelectedKeysInterpMode() const;
	int32_t SelectedKeysInterval() const;
	int32_t SelectedKeysHold() const;
	bool AnySelectedKeyStaggered() const;
	int32_t SelectedKeysLabel() const;
	int32_t SelectedKeysLabelCommand() const;
	void SelectedNoisySettings(float& amplitude, float& scale) const;
	void SelectedCycleSettings(int32_t& framesBack, int32_t& exactFrame) const;
	void SelectedBounceSettings(float& bounces, float& scale) const;
	void SelectedElasticSettings(float& first, float& second) const;
	void SetSelectedKeysInterp(int32_t mode, float first, float second);
	void SetSelectedKeysInterval(int32_t interval);
	void SetSelectedKeysHold(int32_t hold);
	void SetSelectedKeysStagger(bool on);
	// A label menu id 7045 (none) to 7056, or with isIndex a label index (0 for label 1).
	void SetSelectedKeysLabel(int32_t value, bool isIndex);
	void SelectNextKeys();
	void SelectPreviousKeys();
	void DeselectAllKeys() override;
	void AddKeyframeToChannels(int32_t channelID) override;
	void UpdateSelectedChannels() override;
	void ShowCurrentFrame(int32_t frame, bool playing);
	bool Dragging() const override;
	// Row operations the key operations and the mouse share.
	void SetRowKeySelected(int32_t row, int32_t frame, bool selected, bool quiet);
	// One undo step for the layers of all rows, or of the rows with a selected key.
	void PrepareUndoForRows(bool selectedOnly);
	// Brings each row's layer to frame 0 and back to the document's frame.
	void RefreshRowLayers();
	void SelectKeysAfter(int32_t row, int32_t frame);
	void AddKeyframeAtFrame(int32_t row, int32_t frame);
	// The channel frame of a row frame: plus the row's offset, except on the document rows.
	static int32_t RowChannelFrame(const TimelineChannelData& row, int32_t frame);

	// ---- Mouse gestures and key drags
	void MouseDown(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	void MouseMoved(VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseWheel(float distance, VD_Point point, int32_t modifiers, VD_Message* event) override;
	void MouseUp(VD_Point point, int32_t button, int32_t modifiers, VD_Message* event) override;
	// Moves the selected keys by max(target, 1) - from frames.
	void MoveSelectedKeys(int32_t from, int32_t target, float valueDelta, int32_t kind);
	// Stretches the selected keys' timing around pivot; apply false only previews on the rows.
	void ScaleSelectedKeys(int32_t grip, int32_t target, int32_t pivot, bool apply);
	void ChangeSelectedHolds(int32_t from, int32_t target, bool firstStep);
	void MakeRowKeysConsistent();
	// After a dimension row's channel changed, its split vector channel rebuilds its own keys.
	void SyncDimensionRow(const TimelineChannelData& row, int32_t subIndex);
	int32_t MenuRow() const { return menuRow; }
	int32_t MenuFrame() const { return menuFrame; }
	VD_Menu* KeyframesMenu() const { return fKeyframesMenu.get(); }

	// What a press on a discrete row hit.
	static constexpr int32_t kDragPlain = 0;
	static constexpr int32_t kDragLongBar = 1;
	static constexpr int32_t kDragInsideBar = 2;
	static constexpr int32_t kDragOther = 3;
	// Gesture state of the mouse operations.
	bool scrubbing = false;
	bool layerOffsetDrag = false;
	bool onionDrag = false;
	int32_t onionSlot = 0;
	bool holdDrag = false;
	bool cycleDrag = false;
	bool firstMovePending = false;
	bool panning = false;
	bool valueZoomDrag = false;
	VD_Point pressPoint;
	VD_Point lastPoint;
	int32_t pressFrame = 0;
	int32_t keyDragFrame = 1;
	int32_t cycleFrame = 0;
	int32_t scaleFrom = 0;
	int32_t scaleAnchor = 0;
	int32_t dragKind = kDragPlain;
	KovoLayer* dragLayer = nullptr;
	float startValueRange = 0.0f;
	int32_t graphCurve = 0;
	int32_t menuRow = -1;
	int32_t menuFrame = 0;
	// ---- Sequencer and motion graph (view modes 3 and 2)
	int32_t SoloGraphRow() const { return fSoloGraphRow; }
	void SetSoloGraphRow(int32_t row) { fSoloGraphRow = row; }
	// The value span (0.001 to 10000) and the centre term of the motion graph.
	void SetGraphView(float range, float centre);
	// Fits the value span to the keys of the solo row's channels (-3 to 3 without a solo row)
	// and shows it in the options toolbar.
	void AutoZoomValues();
	int32_t SequencerRowHeight() const { return fSequencerRowHeight; }
	int32_t SequencerRowCount() const { return fSequencerRowCount; }
	// The lanes of the document's visible layers, below the seconds band.
	void DrawSequencer(VD_Graphics& graphics);
	// One lane at y (panel coordinates) and, for an expanded group, its children's; y advances
	// by one lane height per lane.
	void DrawSequencerLayer(VD_Graphics& graphics, KovoLayer* layer, int32_t& y);
	// The layer whose lane holds the point's y, which has the row scroll added; null when none.
	KovoLayer* SequencerLayerAtPoint(VD_Point point) const;
	KovoLayer* SequencerChildAtPoint(VD_Point point, KovoLayer* group, int32_t& top) const;
	// The lane of a layer as drawn now (panel coordinates); empty when it has none.
	VD_Rect SequencerLaneRect(const KovoLayer* layer) const;
	void DrawMotionGraph(VD_Graphics& graphics);
	void DrawBezierHandles(VD_Graphics& graphics, int32_t x, int32_t y, int32_t row, int32_t frame,
	    int32_t frameOffset, AnimChannel* channel, int32_t dimension, int32_t dimensionCount);
	// The segment from the key at the frame: points[0] the key, points[3] the next key and, for a
	// Bezier key, points[1] and points[2] its handle ends (panel coordinates). The number of
	// points set: 1 without a next key, 2 without handles, 4 with them.
	int32_t GraphSegmentPoints(AnimChannel* channel, int32_t frame, int32_t frameOffset,
	    int32_t dimension, int32_t row, VD_Vector2 points[4]) const;
	// The graph's y of a value (panel coordinates, rounded) and the value at a y.
	int32_t GraphValueY(float value) const;
	float GraphValueAt(int32_t y) const;
	// Pixels per value unit (negative: values grow upwards).
	float GraphScale() const;
	// The five value labels and their heights (panel coordinates): the centre, half the range
	// above and below it, and a quarter of the range above and below it.
	void GraphGuides(std::array<float, 5>& values, std::array<int32_t, 5>& heights) const;
	static std::string GraphLabel(float value);
	// The value a row plots for a channel at a channel frame: the number, the dimension's
	// component, on/off as 0 or 1, angles in degrees when "DegreesInTimeline" is on.
	float GraphValueOf(
	    int32_t row, AnimChannel* channel, int32_t channelFrame, int32_t dimension) const;
	// The solo row's key under the point (its row frame), -1 when none: the key whose value lies
	// within 4 pixels of the point's y, at the frame under the point or the earlier key whose bar
	// reaches it. curve receives the component hit (0 x, 1 y, 2 z).
	int32_t GraphKeyAtPoint(VD_Point where, int32_t& curve) const;
	bool _SequencerMouseDown(VD_Point where, int32_t buttons, int32_t modifiers, int32_t clicks);
	void _SequencerMouseMoved(VD_Point where);
	void _SequencerMouseUp(VD_Point where);
	bool _GraphMouseDown(VD_Point where, int32_t buttons, int32_t modifiers, int32_t clicks);
	void _GraphMouseMoved(VD_Point where);
	void _GraphMouseUp(VD_Point where);

	// Sequencer and motion-graph gesture state.
	bool sequencerDrag = false;
	bool sequencerUndoPending = false;
	KovoLayer* sequencerDragLayer = nullptr;
	int32_t sequencerPressFrame = 0;
	bool graphKeyDrag = false;
	bool handleDrag = false;
	bool handleIsOut = false;
	int32_t handleDimension = 0;
	int32_t handleKeyFrame = 0;
	int32_t graphKeyDragFrame = 1;
	bool graphFirstMovePending = false;
	// Shift at the press keeps a graph key drag to one axis.
	int32_t graphPressModifiers = 0;
	// The solo row's frames an Alt-drag scales, listed at the press.
	std::vector<int32_t> graphScaleFrames;
	// The values of the solo row's keys at the scale frames scaled about their mean.
	void GraphScaleValues(float factor);
	VD_Point graphPressPoint;
	VD_Point graphLastPoint;

private:
	// The slot of each row in the channel area counting group gaps, -1 for a hidden row.
	void _RowSlots(std::vector<int32_t>& slots) const;
	void _ComputeMetrics();
	void _BuildChildren();
	void _BuildMenus();
	void _BindShortcuts();
	void _FillChannelColors();
	void _FillShownTrack(TimelineChannelData& row);
	void _MergeRow(TimelineChannelData& row);
	void _ChooseLayers(std::vector<KovoLayer*>& layers);
	void _PanelUpdate(VD_Message* message);
	void _RedrawToScreen();
	void _FollowFrame(int32_t frame, bool playing);
	void _DrawEmptyRuler(VD_Graphics& graphics);
	// Paints the ruler and the onion strip within the region.
	void _DrawRuler(VD_Graphics& graphics, const VD_Rect& region);
	void _DrawChannelArea(VD_Graphics& graphics);
	void _DrawDocumentMarkers(VD_Graphics& graphics);
	void _DrawLayerMarkers(VD_Graphics& graphics);
	// Whether a playing draw only moves the playhead: it stepped forwards from the line whose
	// column was saved (or from no line in the channel area).
	bool _PlayheadStepsForward() const;
	// What a step forwards repaints and shows: from the previous playhead to the current one,
	// from the ruler's playhead mark to the channel area's bottom.
	VD_Rect _PlayheadStrip() const;
	bool _IsFrameVisible(int32_t frame) const;
	// The channel area's one-pixel column at x, device pixels.
	bool _SaveColumn(VD_Graphics& graphics, int32_t x, VD_BaseImage& into) const;
	void _DrawPlayheadLine(VD_Graphics& graphics, int32_t x);
	// A step forwards: the column under the previous line goes back, the one under the new
	// line is saved and the line drawn over everything.
	void _MovePlayhead(VD_Graphics& graphics);
	// A whole picture: the line lies under the rows and the graph that are drawn between the
	// two calls, and the column saved is the finished picture without the line.
	[[nodiscard]] bool _BeginPlayhead(VD_Graphics& graphics);
	void _FinishPlayhead(VD_Graphics& graphics, bool savedUnderRows);
	void _DrawLabelColumn(VD_Graphics& graphics);
	void _DrawEnableBar(
	    VD_Graphics& graphics, TimelineChannelData& row, int32_t y, rgb_color color);
	int32_t _KeyIconScale() const { return fPixelScale; }

	KovoWnd* fOwner;
	KovoDoc* fDocument = nullptr;
	int32_t fShownFrame = 0;
	int32_t fPreviousShownFrame = -1;
	int32_t fEndFrame = 0;
	VD_Button* fExpanderButton = nullptr;
	VD_ScrollBar* fFrameScrollBar = nullptr;
	VD_ScrollBar* fRowScrollBar = nullptr;
	std::unique_ptr<VD_Menu> fKeyframesMenu;
	std::unique_ptr<VD_Menu> fChannelMenu;
	// Owned by the keyframes menu.
	VD_Menu* fLabelMenu = nullptr;
	VD_Menu* fIntervalMenu = nullptr;

	int32_t fScrollBarThickness = 14;
	int32_t fToolbarHeight = 0;
	int32_t fRulerHeight = 18;
	int32_t fOnionStripHeight = kOnionStripHeight;
	int32_t fSecondsBandHeight = 14;
	int32_t fFrameWidth = 8;
	int32_t fSequencerRowHeight = 32;
	int32_t fSequencerRowCount = 0;
	int32_t fLabelColumnWidth = 52;
	int32_t fViewMode = kChannelsMode;
	int32_t fSoloGraphRow = -1;
	int32_t fChannelMenuRow = -1;
	bool fMultiLayer = false;
	std::array<std::pair<int32_t, rgb_color>, kChannelColorCount> fChannelColors;
	int32_t fRowScroll = 0;
	int32_t fRowsHeight = 0;
	float fGraphRange = 6.0f;
	float fGraphCentre = 0.0f;
	std::array<VD_PixelBuffer*, 17> fPanelImages {};
	std::array<VD_PixelBuffer*, 3> fDimensionImages {};
	bool fHasAudioLevels = false;
	// The picture under the playhead line at fPlayheadColumnX (-1: no line in the channel
	// area), and, while a whole picture draws, the column before its rows.
	VD_BaseImage fPlayheadColumn;
	int32_t fPlayheadColumnX = -1;
	VD_BaseImage fPlayheadUnderRows;
	int32_t fFrameCount = kInitialFrameCount;
	int32_t fFirstVisibleFrame = 0;
	int32_t fLastVisibleFrame = 0;
	std::vector<std::unique_ptr<TimelineChannelData>> fRows;
	std::vector<float> fAudioLevels;

	int32_t fKeyIconSize = 8;
	int32_t fPixelScale = 1;
	bool fDarkTheme = false;
	rgb_color fTintBase = {0, 0, 0, 255};
	rgb_color fKeySelectionColor = {255, 0, 0, 255};
	std::array<VD_BaseImage, kKeyIconImageCount> fKeyIcons;
	int32_t fKeyIconsBuiltSize = 0;
	VD_PixelBuffer fKeyIconCell;
	VD_PixelBuffer fKeyIconCellHiRes;
	bool fToolbarCondensed = false;

	// Key operations.
	void _SendToPanelLayer(int32_t code);
	// The marker request: the dialog for the marker at the frame, then its text stored.
	void _MarkerDialog(VD_Message* message);
	void _FinishKeyChange(bool refreshLayers);
	// The record of a channel's key at a channel frame, the default record where it has none.
	static void _ChannelKeyRecord(const AnimChannel& channel, int32_t frame, InterpSetting& out);
	// The selected merged keys as (row, row frame), rows and keys in order.
	void _SelectedKeys(std::vector<std::pair<int32_t, int32_t>>& keys) const;
	// Handlers of the key clipboard and channel menu codes and of the Keyframe panel and
	// toolbar codes: true when handled.
	bool _HandleKeyClipboardMessage(VD_Message* message);
	bool _HandleKeyframePanelMessage(VD_Message* message);
	// ---- Options toolbar and Keyframe panel
public:
	static constexpr int32_t kShowKeyframePanel = 7019;
	static constexpr int32_t kToggleKeyframePanel = 7020;
	static constexpr int32_t kDockKeyframePanel = 7121;
	static constexpr int32_t kExpandToolbar = 7016;
	static constexpr int32_t kCondenseToolbar = 7017;
	static constexpr int32_t kShowTimelineOptions = 3645;

	TimeLineToolbarView* Toolbar() const { return fToolbar; }
	TimeLineToolbarDlog* ToolbarPopup() const { return fToolbarPopup.get(); }
	ExpandToolbarDlog* ExpandToolbarPopup() const { return fExpandToolbarPopup.get(); }
	bool ToolbarCondensed() const { return fToolbarCondensed; }
	int32_t ToolbarHeight() const { return fToolbarHeight; }
	void SetViewMode(int32_t mode);
	float GraphRange() const { return fGraphRange; }
	void SetGraphRange(float range);
	float GraphCentre() const { return fGraphCentre; }
	void SetGraphCentre(float centre) { fGraphCentre = centre; }
	// After a view-mode change: rows rebuilt, drawn, scroll bars updated, copied to the screen.
	void ModeChanged();
	void RedrawToScreen() { _RedrawToScreen(); }
	// A code for the main window (nowhere without one).
	void SendToMainWindow(int32_t code);
	KeyframeDlog* KeyframePanel() const { return fKeyframePanel; }
	// The panel tells the timeline it is going (its window closed, or deleted with its group).
	void ForgetKeyframePanel(const KeyframeDlog* panel);
	// MainPanel: the Keyframe panel, and whether the options toolbar is shown.
	VD_DockingView* HeldPanel() const override;
	void CloseHeldPanel() override;
	bool OptionsShown() const override;

private:
	void _BuildToolbar();
	void _DestroyToolbar();
	void _CondenseToolbar();
	void _ExpandToolbar();
	void _PlaceAfterToolbarChange(int32_t oldToolbarHeight);
	void _PopUpToolbarOptions();
	void _SetDefaultInterpolation(int32_t message);
	KeyframeDlog* _MakeKeyframePanel();
	void _ShowKeyframePanel();
	void _ToggleKeyframePanel();
	void _ToggleKeyframeDocking();
	void _CloseKeyframePanel(bool rememberOpen);
	void _RefreshKeyframePanel();

	// A child while the strip is shown, else held by the toolbar pop-up; deleted with the panel.
	TimeLineToolbarView* fToolbar = nullptr;
	std::unique_ptr<TimeLineToolbarDlog> fToolbarPopup;
	std::unique_ptr<ExpandToolbarDlog> fExpandToolbarPopup;
	// Pop-ups dropped while one of their own controls is being handled; deleted at the next use.
	std::unique_ptr<TimeLineToolbarDlog> fRetiredToolbarPopup;
	std::unique_ptr<ExpandToolbarDlog> fRetiredExpandPopup;
	KeyframeDlog* fKeyframePanel = nullptr;
	// Mouse.
	void _ListScaleFrames();
	// Moves the bar that starts at key id past its neighbours, the bar lengths kept.
	void _MoveBar(AnimChannel& channel, int32_t id, int32_t g, int32_t from);
	void _RulerPress(VD_Point point, int32_t button, int32_t modifiers);
	void _OnionPress(VD_Point point);
	void _NamePress(VD_Point point, int32_t button, int32_t modifiers, bool doubleClick);
	// False when the press found nothing to start.
	bool _ChannelPress(VD_Point point, int32_t button, int32_t modifiers, bool doubleClick);
	void _StartRubberBand(VD_Point point, int32_t modifiers);
	void _EndRubberBand(VD_Point point);
	// The motion graph's band selects the solo row's keys whose values lie inside it.
	void _EndGraphRubberBand(VD_Point point);
	// A press in the channel area, by view mode; false when it started nothing.
	bool _AreaPress(VD_Point point, int32_t button, int32_t modifiers, bool doubleClick);
	// A right press that starts a pan, or with Shift in the motion graph a value zoom.
	void _StartPan(VD_Point point, int32_t modifiers);
	void _PanStep(VD_Point point);
	// The part of the name column right of the row's icon, where its mute icon sits.
	bool _InMuteZone(int32_t row, VD_Point point) const;
	void _GraphNamePress(int32_t row, bool doubleClick);
	// The tool tip of the name column or of a text key under the pointer, hidden elsewhere.
	void _TrackHoverTip(VD_Point point);
	void _HideHoverTip();
	// Sets a field of the options toolbar and lets the toolbar act on it.
	void _SetToolbarField(int32_t code, float value);
	void _DoubleClickKeys(int32_t row, int32_t frame);
	void _StartKeyGesture(int32_t row, int32_t frame, int32_t button, int32_t modifiers);
	void _OpenKeyMenu(VD_Point point, bool onKey);
	void _GoToFrame(int32_t frame);
	void _DrawBand(VD_Point from, VD_Point to);
	void _DragCycles(int32_t frame);
	// The starting frames of each row's selected keys when a scaling began.
	std::vector<std::vector<int32_t>> fScaleFrames;
	bool fRightClickRepeat = false;
	std::unique_ptr<VD_ToolTipBase> fHoverTip;
	VD_String fHoverTipText;

public:
	// The name column's and text keys' tool tip; null until first shown.
	VD_ToolTipBase* HoverTip() const { return fHoverTip.get(); }

private:
	// Commands.
	void _NavigateKeys(int32_t code);
	void _SelectAllKeys();
	// ---- Key clipboard and channel operations
public:
	// Edit commands on the selected keys, and the channel menu's commands.
	static constexpr int32_t kCutKeys = 3252;
	static constexpr int32_t kCopyKeys = 3253;
	static constexpr int32_t kPasteKeys = 3254;
	static constexpr int32_t kPasteKeysRelative = 3255;
	static constexpr int32_t kClearKeys = 3256;
	static constexpr int32_t kSyncChannelToOriginal = 7021;
	static constexpr int32_t kMuteChannel = 7022;
	static constexpr int32_t kConsolidateChannels = 7023;
	static constexpr int32_t kSeparateDimensions = 7024;
	static constexpr int32_t kShowChannelsDialog = 7025;

	// What the key-selection reader fills; the paste owns all of it.
	struct KeySelectionReadTargets {
		VD_String pose;
		std::unique_ptr<KovoLayer> layer;
		AnimVec3 cameraTrack;
		AnimVal cameraZoom;
		AnimVal cameraRoll;
		AnimVec2 cameraPanTilt;
		AnimString timelineMarkers;
		TimelineWnd* timeline = nullptr;
		int32_t selectedCount = 0;
		std::vector<std::unique_ptr<KovoLayer>> otherLayers;
	};

	void CopyKeys();
	void PasteKeys(bool relative);
	void ClearSelectedKeys();
	bool HasCopiedKeys() const;
	bool HasClipboardContent() const override { return HasCopiedKeys(); }
	// The current layer, the document's camera and marker channels and the other timeline
	// layers, whole; the selection rides in each key's flags.
	void WriteKeySelection(KovoDocWriter& writer, KovoLayer* current);
	// True when at least the current layer's copy was built.
	static bool ReadKeySelection(KeySelectionReadTargets& targets, KovoDocReader& reader);
	JSONClipboard& KeyClipboard() { return *fKeyClipboard; }
	int32_t CopyBaseFrame() const { return fCopyBaseFrame; }
	void SetRowMuted(int32_t index, bool muted);

	// The channel menu of a row: remembers the row, fills the items and pops the menu up at a
	// point in panel coordinates.
	void OpenChannelMenu(int32_t row, VD_Point where);
	void ShowChannelMenu(VD_Point where, int32_t row) { OpenChannelMenu(row, where); }
	// Fills the channel menu for the row without showing it; false when the row has no channel.
	bool PrepareChannelMenu(int32_t row);
	int32_t ChannelMenuRow() const { return fChannelMenuRow; }
	VD_Menu* ChannelMenu() const { return fChannelMenu.get(); }
	// The Timeline Channels dialog, run modally; the rows follow an OK.
	void ShowChannelsDialog();

private:
	void _ChannelCommand(int32_t command);

	std::unique_ptr<JSONClipboard> fKeyClipboard = std::make_unique<JSONClipboard>();
	int32_t fCopyBaseFrame = 1000000;
};
