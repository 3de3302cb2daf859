// The Timeline while the main window plays the sample, started with a click on the Play button:
// after steps of the playhead, a change of the rows while playing and the loop back to the first
// frame, the panel holds what a fresh drawing of it holds, the playhead's own column aside (a
// played step draws the line over the rows, a whole drawing under them).
#include "panels/timeline/timelinewnd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "mainlayer/mainlayer.h"
#include "mainwindow/kovownd_command_fixture.h"
#include "mainwindow/mainpanel.h"
#include "panels/layers/layerwnd.h"
#include "samplescene.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_guibase/views/vd_layer.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/tables/vd_tableview.h"

namespace {

constexpr int32_t kTimelinePlayIndex = 3;

class TimelinePlaybackTest : public KovoWndCommandFixture {
protected:
	void SetUp() override
	{
		KovoWndCommandFixture::SetUp();
		mainpanel::SetMaker(mainpanel::kLayers, &LayerWnd::Make);
		mainpanel::SetMaker(mainpanel::kTimeline, &TimelineWnd::Make);
		// The sample as the program opens it, with its Layers and Timeline panels.
		const std::string path = fFolder.Folder("sample") + "/sample.kovoproj";
		std::unique_ptr<KovoDoc> sample = BuildSampleScene();
		ASSERT_EQ(sample->SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
		Command(3111, path);
		ASSERT_NE(Document(), nullptr);
		// The Rig's row shows the Arm inside it, as after a click on its disclosure triangle.
		auto* rig = dynamic_cast<GroupLayer*>(Document()->LayerByName("Rig"));
		ASSERT_NE(rig, nullptr);
		rig->Expand(true);
		Command(3685);
		Command(3686);
		ASSERT_NE(Layers(), nullptr);
		ASSERT_NE(Timeline(), nullptr);
		fMain->GetMainLayer()->DrawViews();
		Pump();
	}
	void TearDown() override
	{
		for (int32_t kind = 0; kind < mainpanel::kKindCount; kind++)
			mainpanel::SetMaker(kind, nullptr);
		KovoWndCommandFixture::TearDown();
	}

	KovoDoc* Document() const { return fMain->CurrentDocument(); }
	LayerWnd* Layers() const { return dynamic_cast<LayerWnd*>(fMain->Panel(mainpanel::kLayers)); }
	TimelineWnd* Timeline() const
	{
		return dynamic_cast<TimelineWnd*>(fMain->Panel(mainpanel::kTimeline));
	}

	void ClickAt(const VD_View& view, VD_Point local)
	{
		const VD_Point p = view.ViewToWindow(local);
		fFake->InjectMouseDown(fMain->GetHWND(), 1, p.x, p.y);
		fFake->InjectMouseUp(fMain->GetHWND(), 1, p.x, p.y);
		Pump();
	}
	void ClickPlay()
	{
		VD_Button* play = fMain->GetMainLayer()->PlaybackButton(kTimelinePlayIndex);
		ASSERT_NE(play, nullptr);
		ClickAt(*play, VD_Point(play->Width() / 2, play->Height() / 2));
	}
	// A click on the name of the layer's row in the Layers panel; none on the current layer's,
	// which would start renaming it.
	void ClickRow(const char* name)
	{
		if (std::string(Document()->CurrentLayer()->Name()) == name)
			return;
		VD_Table* table = Layers()->Table();
		for (int32_t i = 0; i < table->CountVisibleRows(); i++) {
			if (std::string(static_cast<KovoLayer*>(table->ItemAtVisibleRow(i))->Name()) != name)
				continue;
			const VD_Rect rect = table->VisibleRowRect(i);
			const VD_Rect column = table->ColumnRectForColumn(table->ColumnByID("Name"));
			ClickAt(
			    *table, VD_Point((column.left + column.right) / 2, (rect.top + rect.bottom) / 2));
			return;
		}
		FAIL() << name << " has no row";
	}
	// Runs the virtual clock until the document shows another frame.
	void PlayToNextFrame()
	{
		const int32_t before = Document()->CurFrame();
		for (int32_t i = 0; i < 100 && Document()->CurFrame() == before; i++)
			Advance(10);
		ASSERT_NE(Document()->CurFrame(), before);
	}
	// The Timeline's pixels in its layer's image, row by row.
	std::vector<uint32_t> TimelinePixels() const
	{
		TimelineWnd* timeline = Timeline();
		VD_PixelBuffer* image = timeline->FindLayer()->Image().Buffer();
		image->EnsureRowBytes();
		const VD_Point origin = timeline->ViewToLayer(VD_Point(0, 0));
		std::vector<uint32_t> pixels;
		for (int32_t y = 0; y < timeline->Height(); y++) {
			const auto* row = reinterpret_cast<const uint32_t*>(
			    image->data + ptrdiff_t(origin.y + y) * image->rowBytes);
			pixels.insert(pixels.end(), row + origin.x, row + origin.x + timeline->Width());
		}
		return pixels;
	}
	// What the panel shows now against a whole drawing of it, but for the playhead's column in
	// the channel area.
	void ExpectAsDrawnAfresh()
	{
		TimelineWnd* timeline = Timeline();
		ASSERT_EQ(fMain->GetPixelScale(), 1);
		const std::vector<uint32_t> shown = TimelinePixels();
		timeline->Draw();
		const std::vector<uint32_t> fresh = TimelinePixels();
		const VD_Rect area = timeline->ChannelAreaRect();
		const int32_t playhead = timeline->FrameX(Document()->CurFrame());
		int32_t differing = 0;
		VD_Point first(-1, -1);
		for (int32_t y = 0; y < timeline->Height(); y++) {
			for (int32_t x = 0; x < timeline->Width(); x++) {
				if (x == playhead && y >= area.top && y <= area.bottom)
					continue;
				const size_t at = size_t(y) * size_t(timeline->Width()) + size_t(x);
				if (shown[at] == fresh[at])
					continue;
				if (differing++ == 0)
					first = VD_Point(x, y);
			}
		}
		EXPECT_EQ(differing, 0) << "first at " << first.x << ", " << first.y << " (playhead at "
		                        << playhead << ", frame " << Document()->CurFrame() << ")";
	}
};

} // namespace

TEST_F(TimelinePlaybackTest, WhatThePanelShowsWhilePlayingIsWhatItDrawsAfresh)
{
	// Rig's bones are keyed at frames 1, 36 and 72; the Arm inside it has no keys.
	ClickRow("Rig");
	ClickPlay();
	ASSERT_TRUE(fMain->GetMainLayer()->IsPlaying());
	{
		SCOPED_TRACE("steps forwards");
		for (int32_t i = 0; i < 3; i++)
			PlayToNextFrame();
		ExpectAsDrawnAfresh();
	}
	{
		// The playhead stands on Rig's keys when the Arm's rows are drawn in their place: the
		// next step takes the line away from a column without keys.
		SCOPED_TRACE("a step after the rows changed");
		while (Document()->CurFrame() < 36)
			PlayToNextFrame();
		ASSERT_EQ(Document()->CurFrame(), 36);
		ClickRow("Arm");
		ASSERT_EQ(Document()->CurrentLayer()->Name(), std::string("Arm"));
		PlayToNextFrame();
		ExpectAsDrawnAfresh();
	}
	{
		SCOPED_TRACE("the loop back to the first frame");
		ClickRow("Rig");
		int32_t previous = Document()->CurFrame();
		for (int32_t i = 0; i < 200; i++) {
			PlayToNextFrame();
			if (Document()->CurFrame() < previous)
				break;
			previous = Document()->CurFrame();
		}
		ASSERT_LT(Document()->CurFrame(), previous);
		ExpectAsDrawnAfresh();
		PlayToNextFrame();
		ExpectAsDrawnAfresh();
	}
	ClickPlay();
	EXPECT_FALSE(fMain->GetMainLayer()->IsPlaying());
}

// A bone keyed 0 degrees at frame 0, 23.6 at frame 1 and -27.9 at frame 24, all smooth, as a
// person keys it: played in the window, the bone stands between its keys' angles at every frame
// the view shows (it once swung up to 90 degrees at frame 6).
TEST_F(TimelinePlaybackTest, APlayedSmoothBoneStaysBetweenItsKeys)
{
	std::unique_ptr<KovoDoc> swing = BuildSampleScene();
	auto* rigLayer = static_cast<BoneLayer*>(swing->Layer(0));
	K_Bone* upper = rigLayer->Skeleton()->Bone(0);
	upper->fAnimAngle.DeleteKey(36);
	upper->fAnimAngle.DeleteKey(72);
	const float first = static_cast<float>(23.6 * M_PI / 180.0);
	const float last = static_cast<float>(-27.9 * M_PI / 180.0);
	upper->fAnimAngle.SetValue(1, first);
	upper->fAnimAngle.SetValue(24, last);
	for (int32_t frame : {0, 1, 24})
		upper->fAnimAngle.SetKeyInterp(frame, INTERP_SMOOTH, 0.1f, 0.5f);
	const std::string path = fFolder.Folder("swing") + "/swing.kovoproj";
	ASSERT_EQ(swing->SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
	Command(3111, path);
	ASSERT_NE(Document(), nullptr);
	auto* rig = dynamic_cast<BoneLayer*>(Document()->LayerByName("Rig"));
	ASSERT_NE(rig, nullptr);
	ClickRow("Rig");
	ClickPlay();
	ASSERT_TRUE(fMain->GetMainLayer()->IsPlaying());
	int32_t shown = 0;
	const float slack = 1e-4f;
	while (Document()->CurFrame() < 24) {
		PlayToNextFrame();
		const int32_t frame = Document()->CurFrame();
		if (frame < 1 || frame > 24)
			break;
		const float angle = rig->Skeleton()->Bone(0)->fAngle;
		EXPECT_GE(angle, last - slack) << "frame " << frame;
		EXPECT_LE(angle, first + slack) << "frame " << frame;
		shown++;
	}
	EXPECT_GE(shown, 12);
	ClickPlay();
	EXPECT_FALSE(fMain->GetMainLayer()->IsPlaying());
}
