#include "lib_kovo/document/kovodoc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/styles/k_style.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_thread.h"

namespace {

class FrameChangeCounter : public VD_Handler {
public:
	FrameChangeCounter() { VD_NotificationCenter::Get()->AddObserver(this, -100996); }
	~FrameChangeCounter() override { VD_NotificationCenter::Get()->RemoveObserver(this); }

	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat != -100996)
			return;
		fCount++;
		VD_String text;
		message->FindString("KovoDoc", text);
		fDocument = text.Buffer();
	}

	int fCount = 0;
	std::string fDocument;
};

// Records the document frames it is brought to.
class FrameLayer : public KovoLayer {
public:
	void SetCurFrame(int32_t docFrame, bool recordOnly, bool renderMuted) override
	{
		KovoLayer::SetCurFrame(docFrame, recordOnly, renderMuted);
		fLastFrame = docFrame;
	}
	int32_t fLastFrame = -1;
};

KovoLayer* AddAt(KovoDoc& document, const char* name, float z, bool immune = false)
{
	auto layer = std::make_unique<KovoLayer>();
	layer->SetName(name);
	layer->fTranslation.SetValue(0, VD_Vector3(0.0f, 0.0f, z));
	layer->SetImmuneToCamera(immune);
	KovoLayer* raw = layer.get();
	document.AddLayer(std::move(layer));
	return raw;
}

std::string DrawingOrder(const KovoDoc& document)
{
	std::string names;
	for (int32_t i = 0; i < document.CountLayersByDepth(); i++)
		names += document.LayerByDepth(i)->Name();
	return names;
}

} // namespace

TEST(KovoDocTimeTest, FramesToTimecode)
{
	KovoDoc document;
	const std::pair<int32_t, const char*> cases[] = {
	    {0, "00:00:00:00"},
	    {23, "00:00:00:23"},
	    {24, "00:00:01:00"},
	    {36, "00:00:01:12"},
	    {24 * 61 + 5, "00:01:01:05"},
	    {86400, "01:00:00:00"},
	    {86400 + 24 * 3661, "02:01:01:00"},
	};
	for (const auto& [frame, text] : cases) {
		EXPECT_STREQ(document.FrameToTimecode(frame).Buffer(), text) << frame;
		EXPECT_EQ(document.TimecodeToFrame(text), frame) << text;
	}
}

TEST(KovoDocTimeTest, TimecodeTextToFrames)
{
	KovoDoc document;
	const std::pair<const char*, int32_t> cases[] = {
	    {"00:00:01:12", 36},
	    {"1:12", 36},
	    {"12", 12},
	    {"1:0:12", 24 * 60 + 12},
	    {"abc", -1},
	    {"", -1},
	    {"1:2x", -1},
	    {"1:2:3:4:5", -1},
	    {" 0:2:00 ", 48},
	    {"00:00:01:-3", -3},
	};
	for (const auto& [text, frame] : cases)
		EXPECT_EQ(document.TimecodeToFrame(text), frame) << text;
	EXPECT_EQ(document.TimecodeToFrame(nullptr), -1);

	document.SetFps(29.97f);
	// 10 seconds at 29.97 fps is 299.7 frames, rounded.
	EXPECT_EQ(document.TimecodeToFrame("10:00"), 300);
}

TEST(KovoDocTimeTest, DurationAndEffectiveEndFrame)
{
	KovoDoc document;
	EXPECT_EQ(document.AnimDuration(), 0);
	EXPECT_EQ(document.EffectiveEndFrame(), 240);

	document.SetEndFrame(0);
	EXPECT_EQ(document.EffectiveEndFrame(), 0);
	document.fCameraZoom.SetValue(48, 3.0f);
	EXPECT_EQ(document.EffectiveEndFrame(), 48);
	KovoLayer* layer = AddAt(document, "a", 0.0f);
	layer->fRotationZ.SetValue(72, 1.0f);
	EXPECT_EQ(document.AnimDuration(), 72);
	EXPECT_EQ(document.EndFrame(), 72);
	// Markers do not lengthen the animation.
	document.fTimelineMarkers.SetValue(500, "end");
	EXPECT_EQ(document.AnimDuration(), 72);
}

TEST(KovoDocTimeTest, RelativeOnionFramesMoveWithTheFrame)
{
	KovoDoc document;
	document.fOnionFrames[0] = 5;
	document.Refresh(10, false, false);
	EXPECT_EQ(document.fOnionFrames[0], 15);
	EXPECT_EQ(document.fOnionFrames[1], KovoDoc::kEmptyOnionFrame);
	document.Refresh(12, false, false);
	EXPECT_EQ(document.fOnionFrames[0], 17);

	document.fOnionsRelative = false;
	document.Refresh(20, false, false);
	EXPECT_EQ(document.fOnionFrames[0], 17);
}

TEST(KovoDocTimeTest, RefreshNotifiesOnlyWhenTheFrameChanges)
{
	RecordMainThread();
	FrameChangeCounter counter;
	KovoDoc document;
	document.Refresh(0, true, false);
	EXPECT_EQ(counter.fCount, 0);
	document.Refresh(5, false, false);
	EXPECT_EQ(counter.fCount, 0);
	document.Refresh(5, true, false);
	EXPECT_EQ(counter.fCount, 0);
	document.Refresh(6, true, false);
	EXPECT_EQ(counter.fCount, 1);
	EXPECT_EQ(counter.fDocument,
	    std::to_string(static_cast<long long>(reinterpret_cast<intptr_t>(&document))));
	EXPECT_EQ(document.CurFrame(), 6);
}

TEST(KovoDocTimeTest, RefreshSkipsHiddenLayersUnlessSelectedOrCurrent)
{
	KovoDoc document;
	auto make = [&document](bool visible, bool renderOnly) {
		auto owned = std::make_unique<FrameLayer>();
		owned->SetVisible(visible);
		owned->SetRenderOnly(renderOnly);
		FrameLayer* raw = owned.get();
		document.AddLayer(std::move(owned));
		return raw;
	};
	FrameLayer* shown = make(true, false);
	FrameLayer* hidden = make(false, false);
	FrameLayer* renderOnly = make(true, true);
	FrameLayer* selected = make(false, false);
	selected->SetSecondarySelection(true);
	FrameLayer* current = make(false, false);
	document.SetCurrentLayer(current);

	document.Refresh(9, false, false);
	EXPECT_EQ(shown->fLastFrame, 9);
	EXPECT_NE(hidden->fLastFrame, 9);
	EXPECT_NE(renderOnly->fLastFrame, 9);
	EXPECT_EQ(selected->fLastFrame, 9);
	EXPECT_EQ(current->fLastFrame, 9);
}

// A new document's last-export setting plays muted channels, yet in the editor every muted
// channel holds at its frame-0 value, the layers', the camera's and the styles' alike, forced
// or not; only while the document renders muted channels (a render lends it its setting) do
// they play.
TEST(KovoDocTimeTest, MutedChannelsHoldUnlessTheDocumentRendersThem)
{
	KovoDoc document;
	ASSERT_TRUE(document.ExportEntry().settings.renderMutedChannels);
	KovoLayer* layer = AddAt(document, "moving", 0.0f);
	layer->fTranslation.SetValue(10, VD_Vector3(1.0f, 0.0f, 0.0f));
	layer->fTranslation.Mute(true);
	const VD_Vector3 rest = document.fCameraTrack.GetValue(0);
	document.fCameraTrack.SetValue(10, VD_Vector3(rest.x + 1.0f, rest.y, rest.z));
	document.fCameraTrack.Mute(true);
	auto owned = std::make_unique<K_Style>();
	K_Style* style = owned.get();
	document.AddStyle(std::move(owned));
	style->fFillCol.SetValue(0, rgb_color {0, 0, 0, 255});
	style->fFillCol.SetValue(10, rgb_color {255, 255, 255, 255});
	style->fFillCol.Mute(true);

	struct Case {
		bool renderMuted;
		bool force;
	};
	for (const Case c : {Case {false, false}, Case {false, true}, Case {true, false},
	         Case {true, true}, Case {false, false}}) {
		SCOPED_TRACE(std::string(c.renderMuted ? "render muted" : "editor")
		    + (c.force ? ", forced" : ""));
		document.SetRenderMutedChannels(c.renderMuted);
		document.Refresh(10, true, c.force);
		const float moved = c.renderMuted ? 1.0f : 0.0f;
		EXPECT_NEAR(layer->fTranslation.CurValue().x, moved, 1e-4f);
		EXPECT_NEAR(document.fCameraTrack.CurValue().x, rest.x + moved, 1e-4f);
		EXPECT_NEAR(style->fFillCol.CurValue().r, moved, 1e-2f);
		document.Refresh(0, true, c.force);
	}
	// The switch is the document's own: the export settings keep theirs.
	EXPECT_TRUE(document.ExportEntry().settings.renderMutedChannels);
}

TEST(KovoDocTimeTest, DefaultCameraSpansWorldYMinusOneToOne)
{
	KovoDoc document;
	VD_Matrix camera;
	document.GetCameraMatrix(0, camera);
	for (float y : {1.0f, -1.0f, 0.5f}) {
		VD_Vector3 point(0.0f, y, 0.0f);
		camera.Transform(point);
		EXPECT_NEAR(std::fabs(point.y), std::fabs(y), 1e-4f) << y;
	}
	VD_Vector3 corner(1.0f, 0.0f, 0.0f);
	camera.Transform(corner);
	EXPECT_NEAR(std::fabs(corner.x), 1.0f, 1e-4f);
	// Up stays up.
	VD_Vector3 top(0.0f, 1.0f, 0.0f);
	camera.Transform(top);
	VD_Vector3 bottom(0.0f, -1.0f, 0.0f);
	camera.Transform(bottom);
	EXPECT_NE(top.y > 0.0f, bottom.y > 0.0f);
}

TEST(KovoDocTimeTest, ZoomIsClampedThroughTheFieldOfView)
{
	const std::pair<float, float> cases[] = {
	    {0.1f, 2.792527f},
	    {10000.0f, 0.004363323f},
	    {0.0f, 2.792527f},
	    {2.0f, 1.0471976f / 2.0f},
	};
	for (const auto& [zoom, fieldOfView] : cases) {
		KovoDoc document;
		document.fCameraZoom.SetValue(0, zoom);
		VD_Matrix actual;
		document.GetCameraMatrix(0, actual);
		VD_Matrix expected;
		expected.Perspective(fieldOfView, 0.1f, 10000.0f, 1.0f);
		expected.Translate(0.0f, 0.0f, -KovoDoc::kDefaultCameraZ);
		VD_Vector3 a(0.3f, 0.7f, 0.0f);
		VD_Vector3 b = a;
		actual.Transform(a);
		expected.Transform(b);
		EXPECT_NEAR(a.x, b.x, 1e-3f) << zoom;
		EXPECT_NEAR(a.y, b.y, 1e-3f) << zoom;
	}
}

TEST(KovoDocTimeTest, CameraDirectionFollowsPanAndTilt)
{
	KovoDoc document;
	VD_Vector3 forward = document.GetCameraDirection();
	EXPECT_NEAR(forward.x, 0.0f, 1e-6f);
	EXPECT_NEAR(forward.y, 0.0f, 1e-6f);
	EXPECT_NEAR(forward.z, -1.0f, 1e-6f);

	document.fCameraPanTilt.SetValue(0, VD_Vector2(0.0f, static_cast<float>(M_PI / 2)));
	document.Refresh(0, false, true);
	const VD_Vector3 turned = document.GetCameraDirection();
	EXPECT_NEAR(turned.x, -1.0f, 1e-5f);
	EXPECT_NEAR(turned.z, 0.0f, 1e-5f);
}

TEST(KovoDocTimeTest, DepthSortPutsTheFarthestFirstAndKeepsTies)
{
	KovoDoc document;
	AddAt(document, "a", 0.0f);
	AddAt(document, "b", -2.0f);
	AddAt(document, "c", 0.0f);
	AddAt(document, "d", 1.0f);
	EXPECT_EQ(DrawingOrder(document), "abcd");
	document.SetDepthSortOn(true);
	EXPECT_EQ(DrawingOrder(document), "bacd");

	document.SetDistanceSortOn(true);
	document.DepthSort();
	EXPECT_EQ(DrawingOrder(document), "bacd");

	document.SetDepthSortOn(false);
	EXPECT_EQ(DrawingOrder(document), "abcd");
}

TEST(KovoDocTimeTest, CameraImmuneLayersKeepTheirPlace)
{
	KovoDoc document;
	AddAt(document, "a", 1.0f);
	AddAt(document, "i", 5.0f, true);
	AddAt(document, "b", -1.0f);
	AddAt(document, "c", -3.0f);
	document.SetDepthSortOn(true);
	EXPECT_EQ(DrawingOrder(document), "ciba");
}

TEST(KovoDocTimeTest, ViewSlotsFillAndAFifthViewEmptiesThem)
{
	KovoDoc document;
	// Only the addresses matter.
	int storage[5] = {};
	VD_View* views[5];
	for (int32_t i = 0; i < 5; i++)
		views[i] = reinterpret_cast<VD_View*>(&storage[i]);
	for (int32_t i = 0; i < 4; i++) {
		document.SetCurrentView(views[i]);
		EXPECT_EQ(document.CurrentViewport(), i);
	}
	document.SetCurrentView(views[1]);
	EXPECT_EQ(document.CurrentViewport(), 1);
	document.SetOutsideViewEnabled(true);
	EXPECT_TRUE(document.IsOutsideViewEnabled());

	document.SetCurrentView(views[4]);
	EXPECT_EQ(document.CurrentViewport(), 0);
	EXPECT_EQ(document.CurrentView(), views[4]);
	// The old slot 1 is free again and its outside view is off once a view takes it.
	document.SetCurrentView(views[1]);
	EXPECT_EQ(document.CurrentViewport(), 1);
	EXPECT_FALSE(document.IsOutsideViewEnabled());
}

TEST(KovoDocTimeTest, OutsideViewFitsTheScene)
{
	KovoDoc document;
	AddAt(document, "far", -10.0f);
	document.SetOutsideViewEnabled(true);
	float pitch = 0.0f;
	float yaw = 0.0f;
	float radius = 0.0f;
	VD_Vector3 target;
	ASSERT_TRUE(document.GetOutsideView(pitch, yaw, radius, target, nullptr));
	EXPECT_NEAR(pitch, -0.7853982f, 1e-6f);
	EXPECT_NEAR(yaw, 0.7853982f, 1e-6f);
	// The box spans z from -10 to the camera's 3.73 and its mirror -3.73.
	EXPECT_NEAR(target.z, (-10.0f + KovoDoc::kDefaultCameraZ) / 2.0f, 1e-4f);
	EXPECT_NEAR(radius, 10.0f + KovoDoc::kDefaultCameraZ + 2.0f, 1e-4f);

	VD_Matrix matrix;
	document.GetOutsideViewMatrix(matrix);
	VD_Matrix identity;
	EXPECT_NE(std::memcmp(&matrix, &identity, sizeof(VD_Matrix)), 0);

	document.SetOutsideViewEnabled(false);
	document.GetOutsideViewMatrix(matrix);
	EXPECT_EQ(std::memcmp(&matrix, &identity, sizeof(VD_Matrix)), 0);
}

TEST(KovoDocTimeTest, DocumentWideKeyCommandsReachTheCamera)
{
	KovoDoc document;
	KovoLayer* layer = AddAt(document, "a", 0.0f);
	layer->fRotationZ.SetValue(10, 1.0f);
	document.fCameraZoom.SetValue(10, 3.0f);
	document.fCameraZoom.SetValue(20, 4.0f);

	document.DeleteKeysAtFrame(10);
	EXPECT_FALSE(document.fCameraZoom.HasKey(10));
	EXPECT_FALSE(layer->fRotationZ.HasKey(10));
	document.ClearAnimation(15, false);
	EXPECT_FALSE(document.fCameraZoom.HasKey(20));
	EXPECT_TRUE(document.fCameraZoom.HasKey(0));

	// A channel with one key keeps it.
	document.DeleteKeysAtFrame(0);
	EXPECT_TRUE(document.fCameraRoll.HasKey(0));

	document.fCameraZoom.Mute(true);
	document.UnmuteAllChannels();
	EXPECT_FALSE(document.fCameraZoom.IsMuted());
}

TEST(KovoDocTimeTest, RebuildDepthOrderTakesTheTreesOrderThenSortsByDepth)
{
	KovoDoc document;
	AddAt(document, "a", 0.0f);
	KovoLayer* b = AddAt(document, "b", -2.0f);
	AddAt(document, "c", 1.0f);
	EXPECT_EQ(DrawingOrder(document), "abc");

	// A move that skips the rebuild leaves the drawing order behind the tree.
	std::unique_ptr<KovoLayer> moved = document.RemoveLayer(b, false);
	document.InsertLayer(std::move(moved), document.Layer(1), true, false);
	EXPECT_EQ(DrawingOrder(document), "ac");
	document.RebuildDepthOrder();
	EXPECT_EQ(DrawingOrder(document), "acb");

	document.SetDepthSortOn(true);
	document.RebuildDepthOrder();
	EXPECT_EQ(DrawingOrder(document), "bac");
}
