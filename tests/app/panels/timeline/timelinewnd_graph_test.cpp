// The Motion Graph view: the value labels and mapping, angles in degrees or radians, curves only
// for rows with one channel, keys and handles only on the solo row, the Bezier segment points
// and the handle and key drags on the solo row.
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "application/appprefs.h"
#include "lib_kovo/channels/animval.h"
#include "lib_kovo/channels/animvec3.h"
#include "lib_kovo/channels/interpsetting.h"
#include "panels/timeline/timelinetoolbarview.h"
#include "panels/timeline/timelinewnd_fixture.h"
#include "vd_base/drawing/vd_colorops.h"
#include "vd_base/drawing/vd_themecolors.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

constexpr int32_t kTimelineGraphRotationZ = 10002;
constexpr int32_t kTimelineGraphShift = 1;
constexpr int32_t kTimelineGraphAlt = 4;

class TimelineGraphTest : public TimelineWndFixture {
protected:
	void TearDown() override
	{
		KovoModelState::Instance().useDegreesInTimeline = false;
		TimelineWndFixture::TearDown();
	}
	TimelineWnd* OpenGraph()
	{
		OpenPanel();
		fPanel->SetViewMode(TimelineWnd::kMotionGraphMode);
		fPanel->RebuildRows(true);
		DrawAll();
		return fPanel;
	}
	int32_t RotationRow(const KovoLayer* layer) const
	{
		const std::vector<int32_t> rows = RowsWithID(layer, kTimelineGraphRotationZ);
		return rows.empty() ? -1 : rows[0];
	}
	// Keys of the Z rotation at 1, 10 (Bezier), 20 and 30 with distinct values.
	void KeyRotation(KovoLayer* layer)
	{
		layer->fRotationZ.SetValue(1, 0.0f);
		layer->fRotationZ.SetValue(10, 1.0f);
		layer->fRotationZ.SetValue(20, -1.0f);
		layer->fRotationZ.SetValue(30, 0.5f);
		InterpSetting bezier;
		layer->fRotationZ.GetKeyInterp(10, bezier);
		bezier.interpMode = INTERP_BEZIER;
		layer->fRotationZ.SetKeyInterp(10, bezier);
		bezier.SetBezierOutAngle(0, 0.5f);
		bezier.SetBezierOutPercentage(0, 0.2f);
		bezier.SetBezierInAngle(0, -0.25f);
		bezier.SetBezierInPercentage(0, 0.4f);
		layer->fRotationZ.SetKeyInterp(10, bezier);
	}
	void Down(VD_Point p, int32_t button = 1, int32_t modifiers = 0, bool doubleClick = false)
	{
		VD_Message event(0);
		event.Set("doubleclick", doubleClick);
		fPanel->MouseDown(p, button, modifiers, &event);
	}
	void Move(VD_Point p, int32_t modifiers = 0)
	{
		VD_Message event(0);
		fPanel->MouseMoved(p, modifiers, &event);
	}
	void Up(VD_Point p, int32_t button = 1, int32_t modifiers = 0)
	{
		VD_Message event(0);
		fPanel->MouseUp(p, button, modifiers, &event);
	}
	bool NearPoint(const VD_Vector2& point, float x, float y) const
	{
		return std::fabs(point.x - x) < 0.01f && std::fabs(point.y - y) < 0.01f;
	}
};

} // namespace

TEST_F(TimelineGraphTest, AtRangeSixTheLabelsReadTheQuartersAndThreeLiesOneOverOnePointOneUp)
{
	OpenGraph();
	EXPECT_EQ(fPanel->GraphRange(), 6.0f);
	std::array<float, 5> values {};
	std::array<int32_t, 5> heights {};
	fPanel->GraphGuides(values, heights);
	const char* texts[] = {"0.00", "3.00", "-3.00", "1.50", "-1.50"};
	for (size_t i = 0; i < 5; i++)
		EXPECT_EQ(TimelineWnd::GraphLabel(values[i]), texts[i]) << i;
	const VD_Rect area = fPanel->ChannelAreaRect();
	const int32_t top = area.top + fPanel->LayoutMetrics().secondsBandHeight;
	const double c = double(area.bottom - area.top + 1 - (top - area.top)) / 2.0;
	// Each label's height is where its value maps.
	for (size_t i = 0; i < 5; i++)
		EXPECT_EQ(fPanel->GraphValueY(values[i]), heights[i]) << i;
	EXPECT_NEAR((top + c - fPanel->GraphValueY(3.0f)) / c, 1.0 / 1.1, 1.0 / c);
	EXPECT_NEAR(fPanel->GraphValueAt(fPanel->GraphValueY(1.5f)), 1.5f, 0.06f);
	// The guide line is drawn at each height, from x 32 of the graph on.
	rgb_color guide
	    = VD_ColorOps::BlendColors(0.5f, VD_ThemeColors::WindowBackground, VD_ThemeColors::Text);
	for (size_t i = 1; i < 5; i++) {
		EXPECT_TRUE(NearColor(PixelAt(area.left + 204, heights[i]), guide, 3))
		    << i << Describe(PixelAt(area.left + 204, heights[i]));
		EXPECT_FALSE(NearColor(PixelAt(area.left + 204, heights[i] + 3), guide, 3)) << i;
	}

	// A moved centre and range move the labels; a range out of bounds is held to them.
	fPanel->SetGraphView(2.0f, -1.0f);
	fPanel->GraphGuides(values, heights);
	EXPECT_EQ(TimelineWnd::GraphLabel(values[0]), "1.00");
	EXPECT_EQ(TimelineWnd::GraphLabel(values[1]), "2.00");
	EXPECT_EQ(TimelineWnd::GraphLabel(values[2]), "0.00");
	fPanel->SetGraphView(0.0f, 0.0f);
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 0.001f);
	fPanel->SetGraphView(1e9f, 0.0f);
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 10000.0f);
}

TEST_F(TimelineGraphTest, AQuarterTurnPlotsAsNinetyInDegreesAndAboutOnePointFiveSevenOtherwise)
{
	KovoLayer* layer = fLayers[0];
	layer->fRotationZ.SetValue(0, 0.0f);
	layer->fRotationZ.SetValue(12, 1.5707964f);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	AnimChannel* channel = fPanel->Row(row)->Channel(0, fDoc.get(), true);
	KovoModelState::Instance().useDegreesInTimeline = true;
	EXPECT_NEAR(fPanel->GraphValueOf(row, channel, 12, 0), 90.0f, 1e-3f);
	KovoModelState::Instance().useDegreesInTimeline = false;
	EXPECT_NEAR(fPanel->GraphValueOf(row, channel, 12, 0), 1.5708f, 1e-4f);
	// The curve stands at the plotted value: about 1.57 is inside the default range.
	fPanel->Row(row)->showInGraph = true;
	DrawAll();
	const int32_t y = fPanel->GraphValueY(1.5707964f);
	EXPECT_FALSE(NearColor(PixelAt(fPanel->FrameX(16), y), VD_ThemeColors::WindowBackground, 3))
	    << Describe(PixelAt(fPanel->FrameX(16), y));
}

TEST_F(TimelineGraphTest, OnlyTheSoloRowShowsKeysAndHandles)
{
	KovoLayer* layer = fLayers[0];
	KeyRotation(layer);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	TimelineChannelData* data = fPanel->Row(row);
	data->showInGraph = true;
	AnimChannel* channel = data->Channel(0, fDoc.get(), true);
	VD_Vector2 points[4];
	ASSERT_EQ(fPanel->GraphSegmentPoints(channel, 10, 0, 0, row, points), 4);
	const auto markerPixel = [&]() {
		// The outgoing handle's square marker: its left edge two pixels left of the end.
		return PixelAt(int32_t(std::lround(points[1].x)) - 2, int32_t(std::lround(points[1].y)));
	};
	const rgb_color grey = {184, 184, 184, 255};
	const auto keyPixel
	    = [&]() { return PixelAt(fPanel->FrameX(20), fPanel->GraphValueY(-1.0f) + 1); };
	DrawAll();
	EXPECT_FALSE(NearColor(markerPixel(), VD_ThemeColors::Text, 3)) << Describe(markerPixel());
	EXPECT_FALSE(NearColor(keyPixel(), grey, 3)) << Describe(keyPixel());
	fPanel->SetSoloGraphRow(row);
	DrawAll();
	EXPECT_TRUE(NearColor(markerPixel(), VD_ThemeColors::Text, 3)) << Describe(markerPixel());
	EXPECT_TRUE(NearColor(keyPixel(), grey, 3)) << Describe(keyPixel());
}

TEST_F(TimelineGraphTest, BezierHandlesFollowTheirKeysAndTheSegmentsRules)
{
	KovoLayer* layer = fLayers[0];
	KeyRotation(layer);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	AnimChannel* channel = fPanel->Row(row)->Channel(0, fDoc.get(), true);
	const float s = fPanel->GraphScale();
	const float w = float(fPanel->FrameWidth());
	const VD_Rect area = fPanel->ChannelAreaRect();
	const float top = float(area.top + fPanel->LayoutMetrics().secondsBandHeight);
	const float c = float(area.bottom - area.top + 1) / 2.0f
	    - float(fPanel->LayoutMetrics().secondsBandHeight) / 2.0f;
	EXPECT_NEAR(s, -c / (0.55f * 6.0f), 1e-4f);

	// The Bezier key at 10: P0 the key, P3 the key at 20, P1 and P2 the handle ends.
	VD_Vector2 p[4];
	ASSERT_EQ(fPanel->GraphSegmentPoints(channel, 10, 0, 0, row, p), 4);
	EXPECT_TRUE(NearPoint(p[0], float(fPanel->FrameX(10)), top + c + 1.0f * s));
	EXPECT_TRUE(NearPoint(p[3], float(fPanel->FrameX(20)), top + c - 1.0f * s));
	const float out = 10.0f * 0.2f;
	EXPECT_TRUE(
	    NearPoint(p[1], p[0].x + out * std::cos(0.5f) * w, p[0].y + out * std::sin(0.5f) * s))
	    << p[1].x << " " << p[1].y;
	const float in = -10.0f * 0.4f;
	EXPECT_TRUE(
	    NearPoint(p[2], p[3].x + in * std::cos(-0.25f) * w, p[3].y + in * std::sin(-0.25f) * s))
	    << p[2].x << " " << p[2].y;
	// The incoming handle points back towards the Bezier key.
	EXPECT_LT(p[2].x, p[3].x);

	// A smooth key has no handles; the last key has no segment.
	EXPECT_EQ(fPanel->GraphSegmentPoints(channel, 20, 0, 0, row, p), 2);
	EXPECT_EQ(fPanel->GraphSegmentPoints(channel, 30, 0, 0, row, p), 1);
	EXPECT_TRUE(NearPoint(p[0], float(fPanel->FrameX(30)), top + c + 0.5f * s));

	// A row frame offset: the row frame is the channel frame less the offset.
	ASSERT_EQ(fPanel->GraphSegmentPoints(channel, 7, 3, 0, row, p), 4);
	EXPECT_FLOAT_EQ(p[0].x, float(fPanel->FrameX(7)));
	EXPECT_FLOAT_EQ(p[3].x, float(fPanel->FrameX(17)));

	// Drawn: the key at 20 shows the incoming handle on its left (its previous key is Bezier),
	// the key at 10 none on its left (the key at 1 is smooth).
	fPanel->SetSoloGraphRow(row);
	fPanel->Row(row)->showInGraph = true;
	DrawAll();
	ASSERT_EQ(fPanel->GraphSegmentPoints(channel, 10, 0, 0, row, p), 4);
	const int32_t inX = int32_t(std::lround(p[2].x));
	const int32_t inY = int32_t(std::lround(p[2].y));
	EXPECT_TRUE(NearColor(PixelAt(inX - 2, inY), VD_ThemeColors::Text, 3))
	    << Describe(PixelAt(inX - 2, inY));
	// Where an incoming handle of the key at 10 would end, nothing is drawn.
	const int32_t noX = fPanel->FrameX(10) - int32_t(9.0f * 0.25f * w);
	const int32_t noY = fPanel->GraphValueY(1.0f);
	EXPECT_FALSE(NearColor(PixelAt(noX - 2, noY), VD_ThemeColors::Text, 3))
	    << Describe(PixelAt(noX - 2, noY));
}

TEST_F(TimelineGraphTest, ARowWithSeveralSubChannelsDrawsNoCurve)
{
	KovoLayer* layer = fLayers[0];
	layer->fRotationZ.SetValue(0, 0.0f);
	layer->fRotationZ.SetValue(20, 2.0f);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	fPanel->Row(row)->showInGraph = true;
	const int32_t x = fPanel->FrameX(10);
	const int32_t y = fPanel->GraphValueY(layer->fRotationZ.GetValue(10));
	DrawAll();
	EXPECT_FALSE(NearColor(PixelAt(x, y), VD_ThemeColors::WindowBackground, 3))
	    << Describe(PixelAt(x, y));
	fPanel->Row(row)->info.subChannelCount = 2;
	fPanel->DrawTimeline(false);
	EXPECT_TRUE(NearColor(PixelAt(x, y), VD_ThemeColors::WindowBackground, 3))
	    << Describe(PixelAt(x, y));
	// Nor does a row the graph does not show.
	fPanel->Row(row)->info.subChannelCount = 1;
	fPanel->Row(row)->showInGraph = false;
	fPanel->DrawTimeline(false);
	EXPECT_TRUE(NearColor(PixelAt(x, y), VD_ThemeColors::WindowBackground, 3));
}

TEST_F(TimelineGraphTest, DraggingAHandleSetsItsAngleAndLengthAndTheOppositeHandleFollows)
{
	KovoLayer* layer = fLayers[0];
	KeyRotation(layer);
	// The key at 20 is Bezier too, its outgoing angle equal to the incoming one of the key at 10.
	InterpSetting next;
	layer->fRotationZ.GetKeyInterp(20, next);
	next.interpMode = INTERP_BEZIER;
	layer->fRotationZ.SetKeyInterp(20, next);
	next.SetBezierOutAngle(0, -0.25f);
	layer->fRotationZ.SetKeyInterp(20, next);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	fPanel->SetSoloGraphRow(row);
	AnimChannel* channel = fPanel->Row(row)->Channel(0, fDoc.get(), true);
	VD_Vector2 p[4];
	ASSERT_EQ(fPanel->GraphSegmentPoints(channel, 10, 0, 0, row, p), 4);
	const int32_t undoBefore = fDoc->UndoPosition();
	const VD_Point grab(int32_t(std::lround(p[2].x)), int32_t(std::lround(p[2].y)));
	ASSERT_TRUE(fPanel->_GraphMouseDown(grab, 1, 0, 1));
	EXPECT_TRUE(fPanel->handleDrag);
	EXPECT_FALSE(fPanel->handleIsOut);
	EXPECT_EQ(fPanel->handleKeyFrame, 10);
	EXPECT_EQ(fDoc->UndoPosition(), undoBefore + 1);
	// Drag the incoming handle level with the key at 20, half the segment to its left.
	const int32_t keyX = fPanel->FrameX(20);
	const int32_t keyY = fPanel->GraphValueY(-1.0f);
	fPanel->_GraphMouseMoved(VD_Point(keyX - 5 * fPanel->FrameWidth(), keyY));
	fPanel->_GraphMouseUp(VD_Point(keyX - 5 * fPanel->FrameWidth(), keyY));
	EXPECT_FALSE(fPanel->handleDrag);
	EXPECT_EQ(fDoc->UndoPosition(), undoBefore + 1);
	InterpSetting dragged;
	layer->fRotationZ.GetKeyInterp(10, dragged);
	EXPECT_NEAR(dragged.BezierInAngle(0), 0.0f, 1e-4f);
	EXPECT_NEAR(dragged.BezierInPercentage(0), 0.5f, 1e-4f);
	EXPECT_NEAR(dragged.BezierOutAngle(0), 0.5f, 1e-4f);
	InterpSetting followed;
	layer->fRotationZ.GetKeyInterp(20, followed);
	EXPECT_NEAR(followed.BezierOutAngle(0), 0.0f, 1e-4f);
}

TEST_F(TimelineGraphTest, DraggingAKeyOfTheSoloRowChangesItsValueAndFrame)
{
	KovoLayer* layer = fLayers[0];
	KeyRotation(layer);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	fPanel->SetSoloGraphRow(row);
	const int32_t undoBefore = fDoc->UndoPosition();
	// A press away from the curve takes no key: it starts a band, which selects nothing here.
	const VD_Point away(fPanel->FrameX(20), fPanel->GraphValueY(-1.0f) + 20);
	Down(away);
	EXPECT_TRUE(fPanel->rubberBandDrag);
	Up(away);
	EXPECT_FALSE(layer->fRotationZ.IsKeySelected(20));
	const VD_Point press(fPanel->FrameX(20), fPanel->GraphValueY(-1.0f) + 2);
	ASSERT_TRUE(fPanel->_GraphMouseDown(press, 1, 0, 1));
	EXPECT_TRUE(layer->fRotationZ.IsKeySelected(20));
	EXPECT_EQ(fDoc->UndoPosition(), undoBefore);
	fPanel->_GraphMouseMoved(VD_Point(fPanel->FrameX(22), fPanel->GraphValueY(0.0f)));
	fPanel->_GraphMouseMoved(VD_Point(fPanel->FrameX(23), fPanel->GraphValueY(0.0f)));
	fPanel->_GraphMouseUp(VD_Point(fPanel->FrameX(23), fPanel->GraphValueY(0.0f)));
	EXPECT_EQ(fDoc->UndoPosition(), undoBefore + 1);
	EXPECT_FALSE(layer->fRotationZ.HasKey(20));
	ASSERT_TRUE(layer->fRotationZ.HasKey(23));
	EXPECT_NEAR(layer->fRotationZ.GetValue(23), 0.0f, 0.05f);
	// The other keys stay.
	EXPECT_FLOAT_EQ(layer->fRotationZ.GetValue(10), 1.0f);
	EXPECT_FLOAT_EQ(layer->fRotationZ.GetValue(30), 0.5f);
	// The Bezier segment from 10 grew from 10 to 13 frames and keeps its handles' lengths in
	// frames: 0.2 of 10 frames is 2, now 2 of 13.
	InterpSetting bezier;
	layer->fRotationZ.GetKeyInterp(10, bezier);
	EXPECT_NEAR(bezier.BezierOutPercentage(0), 0.2f * 10.0f / 13.0f, 1e-4f);
	EXPECT_NEAR(bezier.BezierInPercentage(0), 0.4f * 10.0f / 13.0f, 1e-4f);
}

TEST_F(TimelineGraphTest, AnAltDragUpScalesTheSelectedValuesAboutTheirMeanInOneUndoStep)
{
	KovoLayer* layer = fLayers[0];
	KeyRotation(layer);
	layer->fRotationZ.SetKeySelected(10, true);
	layer->fRotationZ.SetKeySelected(20, true);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	fPanel->SetSoloGraphRow(row);
	const VD_Rect area = fPanel->ChannelAreaRect();
	const int32_t height = area.bottom - area.top + 1;
	const int32_t undoBefore = fDoc->UndoPosition();
	const VD_Point press(fPanel->FrameX(10), fPanel->GraphValueY(1.0f));
	Down(press, 1, kTimelineGraphAlt);
	EXPECT_TRUE(fPanel->keyScale);
	// Each step scales the values as they were at the press: up a tenth of the height is 1.5.
	Move(VD_Point(press.x, press.y - height / 5));
	Move(VD_Point(press.x, press.y - height / 10));
	Up(VD_Point(press.x, press.y - height / 10));
	EXPECT_FALSE(fPanel->keyScale);
	EXPECT_EQ(fDoc->UndoPosition(), undoBefore + 1);
	EXPECT_EQ(fDoc->TempStateDepth(), 0);
	KovoLayer* scaled = fDoc->Layer(0);
	const float factor = 1.0f + float(height / 10) * 5.0f / float(height);
	EXPECT_NEAR(scaled->fRotationZ.GetValue(10), factor, 1e-4f);
	EXPECT_NEAR(scaled->fRotationZ.GetValue(20), -factor, 1e-4f);
	// Keys that were not selected keep their values, and no key moved in time.
	EXPECT_FLOAT_EQ(scaled->fRotationZ.GetValue(30), 0.5f);
	EXPECT_TRUE(scaled->fRotationZ.HasKey(10));
	EXPECT_TRUE(scaled->fRotationZ.HasKey(20));
	fDoc->Undo();
	fPanel->RebuildRows(true);
	EXPECT_FLOAT_EQ(fDoc->Layer(0)->fRotationZ.GetValue(10), 1.0f);
}

TEST_F(TimelineGraphTest, AHorizontalAltDragScalesTheSelectedKeysInTimeInOneUndoStep)
{
	KovoLayer* layer = fLayers[0];
	KeyRotation(layer);
	layer->fRotationZ.SetKeySelected(1, true);
	layer->fRotationZ.SetKeySelected(10, true);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	fPanel->SetSoloGraphRow(row);
	const int32_t undoBefore = fDoc->UndoPosition();
	// The key at 10 is grabbed and moves to 19; the key at 1 stays: twice the distance.
	const VD_Point press(fPanel->FrameX(10), fPanel->GraphValueY(1.0f));
	Down(press, 1, kTimelineGraphAlt);
	ASSERT_TRUE(fPanel->keyScale);
	EXPECT_EQ(fPanel->scaleFrom, 10);
	EXPECT_EQ(fPanel->scaleAnchor, 1);
	Move(VD_Point(fPanel->FrameX(14), press.y));
	Move(VD_Point(fPanel->FrameX(19), press.y + 1));
	Up(VD_Point(fPanel->FrameX(19), press.y + 1));
	EXPECT_EQ(fDoc->UndoPosition(), undoBefore + 1);
	EXPECT_EQ(fDoc->TempStateDepth(), 0);
	const AnimVal& rotation = fDoc->Layer(0)->fRotationZ;
	EXPECT_TRUE(rotation.HasKey(1));
	EXPECT_FALSE(rotation.HasKey(10));
	ASSERT_TRUE(rotation.HasKey(19));
	EXPECT_FLOAT_EQ(rotation.GetValue(19), 1.0f);
	EXPECT_TRUE(rotation.HasKey(20));
	EXPECT_TRUE(rotation.HasKey(30));
	// The Bezier key's handles keep their length in frames: 9 frames became 18.
	InterpSetting bezier;
	rotation.GetKeyInterp(19, bezier);
	EXPECT_EQ(bezier.interpMode, INTERP_BEZIER);
	fDoc->Undo();
	EXPECT_TRUE(fDoc->Layer(0)->fRotationZ.HasKey(10));
	EXPECT_FALSE(fDoc->Layer(0)->fRotationZ.HasKey(19));
}

TEST_F(TimelineGraphTest, AnAltDragOfOneKeyInTheGraphLengthensItsHold)
{
	KovoLayer* layer = fLayers[0];
	KeyRotation(layer);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	fPanel->SetSoloGraphRow(row);
	const int32_t undoBefore = fDoc->UndoPosition();
	const VD_Point press(fPanel->FrameX(20), fPanel->GraphValueY(-1.0f));
	Down(press, 1, kTimelineGraphAlt);
	ASSERT_TRUE(fPanel->holdDrag);
	Move(VD_Point(fPanel->FrameX(23), press.y));
	Move(VD_Point(fPanel->FrameX(40), press.y));
	Up(VD_Point(fPanel->FrameX(40), press.y));
	EXPECT_EQ(fDoc->UndoPosition(), undoBefore + 1);
	InterpSetting record;
	layer->fRotationZ.GetKeyInterp(20, record);
	// The hold stops one frame before the next key.
	EXPECT_EQ(record.hold, 9);
	EXPECT_TRUE(layer->fRotationZ.HasKey(20));
}

TEST_F(TimelineGraphTest, DoubleClicksMenusPansAndTheBandWorkOnTheSoloRow)
{
	KovoLayer* layer = fLayers[0];
	KeyRotation(layer);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	fPanel->SetSoloGraphRow(row);
	// A double click adds a key holding the curve's value.
	const float before = layer->fRotationZ.GetValue(15);
	Down(VD_Point(fPanel->FrameX(15), fPanel->GraphValueY(3.0f)), 1, 0, true);
	Up(VD_Point(fPanel->FrameX(15), fPanel->GraphValueY(3.0f)));
	ASSERT_TRUE(layer->fRotationZ.HasKey(15));
	EXPECT_NEAR(layer->fRotationZ.GetValue(15), before, 1e-4f);
	// A right click on a key opens the key menu for it.
	const VD_Point key(fPanel->FrameX(20), fPanel->GraphValueY(-1.0f));
	Down(key, 2);
	EXPECT_TRUE(fPanel->panning);
	Up(VD_Point(key.x + 3, key.y + 3), 2);
	ASSERT_TRUE(fPanel->KeyframesMenu()->IsShown());
	EXPECT_EQ(fPanel->MenuFrame(), 20);
	EXPECT_TRUE(fPanel->KeyframesMenu()->IsEnabled(7034));
	fPanel->KeyframesMenu()->Close();
	fPanel->HandleMessage(std::make_unique<VD_Message>(7034).get());
	EXPECT_EQ(layer->fRotationZ.GetKeyInterpMode(20), INTERP_LINEAR);
	// Shift + right click only zooms the values; a right drag pans the values without a menu.
	const float range = fPanel->GraphRange();
	Down(key, 2, kTimelineGraphShift);
	EXPECT_TRUE(fPanel->valueZoomDrag);
	Move(VD_Point(key.x, key.y + 10), kTimelineGraphShift);
	Up(VD_Point(key.x, key.y + 10), 2, kTimelineGraphShift);
	EXPECT_FALSE(fPanel->KeyframesMenu()->IsShown());
	EXPECT_GT(fPanel->GraphRange(), range);
	const float centre = fPanel->GraphCentre();
	Down(key, 2);
	Move(VD_Point(key.x, key.y + 20));
	Up(VD_Point(key.x, key.y + 20), 2);
	EXPECT_FALSE(fPanel->KeyframesMenu()->IsShown());
	EXPECT_LT(fPanel->GraphCentre(), centre);
	// A band from frame 5 to 25 around the values -1.5 to 1.5 selects the keys at 10 and 20.
	fPanel->SetGraphView(6.0f, 0.0f);
	fPanel->DeselectAllKeys();
	const VD_Point from(fPanel->FrameX(5), fPanel->GraphValueY(1.5f));
	const VD_Point to(fPanel->FrameX(25), fPanel->GraphValueY(-1.5f));
	Down(from);
	EXPECT_TRUE(fPanel->rubberBandDrag);
	Move(to);
	Up(to);
	EXPECT_FALSE(fPanel->rubberBandDrag);
	EXPECT_TRUE(layer->fRotationZ.IsKeySelected(10));
	EXPECT_TRUE(layer->fRotationZ.IsKeySelected(20));
	EXPECT_FALSE(layer->fRotationZ.IsKeySelected(1));
	EXPECT_FALSE(layer->fRotationZ.IsKeySelected(30));
}

// The wheel zooms the values as it zooms the view: forwards in. "InvertWheelZoom" is on after
// every load of the preferences, a first start without any included.
TEST_F(TimelineGraphTest, TheWheelZoomsTheValuesAsItZoomsTheView)
{
	VD_Message firstStart;
	ReadPrefs(firstStart);
	OpenGraph();
	const float range = fPanel->GraphRange();
	fPanel->MouseWheel(1.0f, VD_Point(fPanel->FrameX(5), 100), 0, nullptr);
	EXPECT_LT(fPanel->GraphRange(), range);
	fPanel->MouseWheel(-2.0f, VD_Point(fPanel->FrameX(5), 100), 0, nullptr);
	EXPECT_GT(fPanel->GraphRange(), range);
}

TEST_F(TimelineGraphTest, TheValueZoomStaysWithinItsLimits)
{
	OpenGraph();
	for (int32_t i = 0; i < 60; i++)
		fPanel->MouseWheel(3.0f, VD_Point(fPanel->FrameX(5), 100), 0, nullptr);
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 0.001f);
	for (int32_t i = 0; i < 60; i++)
		fPanel->MouseWheel(-5.0f, VD_Point(fPanel->FrameX(5), 100), 0, nullptr);
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 10000.0f);
	for (int32_t i = 0; i < 60; i++)
		fPanel->HandleMessage(std::make_unique<VD_Message>(TimelineWnd::kZoomInValues).get());
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 0.001f);
	for (int32_t i = 0; i < 60; i++)
		fPanel->HandleMessage(std::make_unique<VD_Message>(TimelineWnd::kZoomOutValues).get());
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 10000.0f);
}

TEST_F(TimelineGraphTest, AKeyHitOnAVectorRowFindsTheComponentNearThePointer)
{
	KovoLayer* layer = fLayers[0];
	layer->fTranslation.SetValue(10, VD_Vector3(1.0f, -1.0f, 0.5f));
	layer->fTranslation.SetValue(20, VD_Vector3(0.0f, 0.0f, 0.0f));
	OpenGraph();
	const std::vector<int32_t> rows = RowsWithID(layer, 10000);
	ASSERT_EQ(rows.size(), 1u);
	fPanel->SetSoloGraphRow(rows[0]);
	const int32_t x = fPanel->FrameX(10);
	const struct {
		float value;
		int32_t dy;
		int32_t key;
		int32_t curve;
	} cases[] = {{1.0f, 0, 10, 0}, {-1.0f, 3, 10, 1}, {0.5f, -4, 10, 2}, {-1.0f, 9, -1, -1},
	    {2.0f, 0, -1, -1}};
	for (const auto& c : cases) {
		int32_t curve = -1;
		EXPECT_EQ(
		    fPanel->GraphKeyAtPoint(VD_Point(x, fPanel->GraphValueY(c.value) + c.dy), curve), c.key)
		    << c.value;
		if (c.key >= 0) {
			EXPECT_EQ(curve, c.curve) << c.value;
		}
	}
	// Between keys and without a solo row nothing is hit.
	int32_t curve = -1;
	EXPECT_EQ(
	    fPanel->GraphKeyAtPoint(VD_Point(fPanel->FrameX(15), fPanel->GraphValueY(1.0f)), curve),
	    -1);
	fPanel->SetSoloGraphRow(-1);
	EXPECT_EQ(fPanel->GraphKeyAtPoint(VD_Point(x, fPanel->GraphValueY(1.0f)), curve), -1);
}

TEST_F(TimelineGraphTest, AutoZoomFitsTheSoloRowsKeysOrShowsMinusThreeToThree)
{
	KovoLayer* layer = fLayers[0];
	KeyRotation(layer);
	OpenGraph();
	const int32_t row = RotationRow(layer);
	ASSERT_GE(row, 0);
	fPanel->SetGraphView(50.0f, 7.0f);
	// Without a solo row the span is -3 to 3.
	fPanel->HandleMessage(std::make_unique<VD_Message>(TimelineWnd::kAutoZoom).get());
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 6.0f);
	EXPECT_FLOAT_EQ(fPanel->GraphCentre(), 0.0f);
	// The keys span -1 to 1; the toolbar shows the span and the negated centre.
	fPanel->SetSoloGraphRow(row);
	fPanel->HandleMessage(std::make_unique<VD_Message>(7010).get());
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 2.0f);
	EXPECT_FLOAT_EQ(fPanel->GraphCentre(), 0.0f);
	EXPECT_STREQ(fPanel->Toolbar()->ScaleField()->Text().Buffer(), "2");
	// A channel with a single key keeps -3 to 3, widened to take in its value.
	KovoLayer* other = fLayers[1];
	other->fRotationZ.SetValue(0, 5.0f);
	ASSERT_EQ(other->fRotationZ.CountKeys(), 1);
	other->SetShownOnTimeline(true);
	layer->SetShownOnTimeline(true);
	fPanel->RebuildRows(true);
	const int32_t single = RotationRow(other);
	ASSERT_GE(single, 0);
	fPanel->SetSoloGraphRow(single);
	fPanel->HandleMessage(std::make_unique<VD_Message>(7114).get());
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 8.0f);
	EXPECT_FLOAT_EQ(fPanel->GraphCentre(), -1.0f);
	// Flat keys give the smallest span; outside the graph the command does nothing.
	other->fRotationZ.SetValue(10, 5.0f);
	fPanel->HandleMessage(std::make_unique<VD_Message>(7114).get());
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 0.001f);
	fPanel->SetViewMode(TimelineWnd::kChannelsMode);
	fPanel->SetGraphView(6.0f, 0.0f);
	fPanel->HandleMessage(std::make_unique<VD_Message>(7114).get());
	EXPECT_FLOAT_EQ(fPanel->GraphRange(), 6.0f);
}
