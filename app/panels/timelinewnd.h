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
#include "vd_guibase/views/vd_dockingview.h"
#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec2.h"
#include "lib_kovo/channels/animvec3.h"
#include "mainlayer/jsonclipboard.h"
#include "vd_base/foundation/vd_string.h"
#include "window/mainpanel.h"

class InterpSetting;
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
	// One undo step for the layers of all rows, or of the rows with a selected key.
	void PrepareUndoForRows(bool selectedOnly);
	// Brings each row's layer to frame 0 and back to the document's frame.
	void RefreshRowLayers();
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
	bool _HandleKeyClipboardMessage(VD_Message* message);
	// The selected merged keys of all rows; clearing also deselects the channels' keys there.
	int32_t _ClipboardCountSelectedKeys() const;
	void _ClipboardDeselectAllKeys();
	void _ChannelCommand(int32_t command);
	void _SendToOwnLayer(int32_t code);

	std::unique_ptr<JSONClipboard> fKeyClipboard = std::make_unique<JSONClipboard>();
	int32_t fCopyBaseFrame = 1000000;
};
