#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "panels/timelinechanneldata.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_rect.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "window/mainpanel.h"

class AnimChannel;
class InterpSetting;
class KovoDoc;
class KovoLayer;
class KovoWnd;
class VD_Button;
class VD_Graphics;
class VD_Menu;
class VD_Message;
class VD_ScrollBar;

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

	// ---- Rows
	void RebuildRows(bool keepTitle);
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

	// ---- Sequencer and motion graph (view modes 3 and 2)
	void SetViewMode(int32_t mode);
	int32_t SoloGraphRow() const { return fSoloGraphRow; }
	void SetSoloGraphRow(int32_t row) { fSoloGraphRow = row; }
	float GraphRange() const { return fGraphRange; }
	float GraphCentre() const { return fGraphCentre; }
	// The value span (0.001 to 10000) and the centre term of the motion graph.
	void SetGraphView(float range, float centre);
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
	// Presses, moves and releases in the channel area in those modes; true when the press
	// started a gesture.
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
	int32_t graphCurve = 0;
	int32_t graphKeyDragFrame = 1;
	bool graphFirstMovePending = false;
	// Shift at the press keeps a graph key drag to one axis.
	int32_t graphPressModifiers = 0;
	// Alt-drag of a selection over several frames of the solo row: a mostly vertical drag
	// scales their values about their mean, previewed on a temporary snapshot.
	bool graphValueScale = false;
	std::vector<int32_t> graphScaleFrames;
	// The values of the solo row's keys at the scale frames scaled about their mean.
	void GraphScaleValues(float factor);
	void _GraphValueScaleStep(VD_Point where, bool release);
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
	void _DrawRuler(VD_Graphics& graphics, bool playheadOnly);
	void _DrawChannelArea(VD_Graphics& graphics);
	void _DrawDocumentMarkers(VD_Graphics& graphics);
	void _DrawLayerMarkers(VD_Graphics& graphics);
	void _DrawPlayhead(VD_Graphics& graphics, bool playheadOnly);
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
	VD_BaseImage fPlayheadColumn;
	int32_t fPlayheadColumnX = -1;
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
};
