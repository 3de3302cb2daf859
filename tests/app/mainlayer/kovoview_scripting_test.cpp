// The document view's operations as tool scripts call them, and tracing through a drawn view.
#include "mainlayer/kovoview_scripting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/kovoview_binding.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/interface/tracingview.h"
#include "scripting/scripting_test_util.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_base/foundation/vd_vector3.h"

namespace {

// A 400 x 300 view on its own (it draws into its own buffer) of a 400 x 300 document whose
// current layer is a vector layer; scripts reach the view as `view` and the interface as `si`.
class ViewScriptingTest : public VectorDocumentScriptTest {
protected:
	ViewScriptingTest()
	{
		RegisterKovoViewBinding();
		RegisterKovoViewScripting();
		// The engine opened before the registrations: a fresh one sees them.
		bed.manager = std::make_unique<ScriptManager>();
		KovoModelState& state = KovoModelState::Instance();
		state.zoomBox = false;
		state.markZero = false;
		document.SetDimensions(400, 300);
		document.SetBackCol(rgb_color {255, 255, 255, 255});
		view = std::make_unique<KovoView>(VD_Rect(0, 0, 399, 299), &document, 15, false);
		view->ResetView(2);
		Interface(view.get());
		VD_ScriptLock lock;
		bed.manager->PushObject(view.get(), "KovoView");
		lua_setglobal(bed.manager->State(), "view");
	}
	~ViewScriptingTest() override
	{
		Forget();
		{
			VD_ScriptLock lock;
			lua_pushnil(bed.manager->State());
			lua_setglobal(bed.manager->State(), "view");
		}
		view.reset();
		SetTracingViewHook(nullptr);
	}

	// Scripts get points only from the program (an event's point): one as the global name.
	void Point(const char* name, int32_t x, int32_t y)
	{
		points.push_back(std::make_unique<VD_Point>(x, y));
		VD_ScriptLock lock;
		bed.manager->PushObject(points.back().get(), "VD_Point");
		lua_setglobal(bed.manager->State(), name);
	}

	std::unique_ptr<KovoView> view;
	std::vector<std::unique_ptr<VD_Point>> points;
};

TEST_F(ViewScriptingTest, SampledColoursAreOpaqueAndWhiteOutsideTheImage)
{
	view->DrawDocument();
	Point("l", -1, 0);
	Point("r", 400, 0);
	Point("i", 200, 150);
	Ok("local function sample(p)"
	   "  local c = view:SampleColor(p)"
	   "  return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a end"
	   " left = sample(l) right = sample(r) inside = sample(i)");
	EXPECT_EQ(bed.Global("left"), "255 255 255 255");
	EXPECT_EQ(bed.Global("right"), "255 255 255 255");
	const std::string inside = bed.Global("inside");
	EXPECT_EQ(inside.substr(inside.size() - 4), " 255") << inside;
}

TEST_F(ViewScriptingTest, OrbitingKeepsPitchAndRadiusInRange)
{
	Point("a", 200, 150);
	Point("b", 200, 10150);
	const char* orbit = "view:OrbitDown(a) view:OrbitMoved(b) view:OrbitUp(b)";
	for (const int32_t modifiers : {0, 4}) {
		SCOPED_TRACE(modifiers);
		view->SetModifiers(modifiers);
		Ok(orbit);
		float pitch = 0.0f, yaw = 0.0f, radius = 0.0f;
		VD_Vector3 target;
		ASSERT_TRUE(document.GetOutsideView(pitch, yaw, radius, target, view.get()));
		EXPECT_LE(std::fabs(pitch), 1.5607964f);
		EXPECT_GE(radius, 0.01f);
		if (modifiers == 4) {
			EXPECT_FLOAT_EQ(radius, 0.01f);
		}
	}
	// ResetView without a kind leaves the outside view and fits the frame.
	Ok("view:ResetView()");
	EXPECT_TRUE(view->FramedOnDocument());
}

TEST_F(ViewScriptingTest, StereoNeedsASeparation)
{
	document.SetStereoSeparation(0.0f);
	Ok("view:TurnStereoOn(true) enabled = view:IsStereoEnabled() on = view:IsStereoOn()");
	EXPECT_EQ(bed.Global("enabled"), "false");
	EXPECT_EQ(bed.Global("on"), "false");
	document.SetStereoSeparation(0.1f);
	Ok("view:TurnStereoOn(true) on = view:IsStereoOn() view:TurnStereoOn() off = "
	   "view:IsStereoOn()");
	EXPECT_EQ(bed.Global("on"), "true");
	EXPECT_EQ(bed.Global("off"), "false");
}

TEST_F(ViewScriptingTest, TheUpCallsOfPanAndRotateChangeNothing)
{
	Point("a", 10, 10);
	Point("b", 90, 70);
	Point("p", 300, 5);
	const VD_Vector2 start = view->ViewOffset();
	Ok("view:PanDown(a) view:PanMoved(b)");
	const VD_Vector2 offset = view->ViewOffset();
	EXPECT_NE(offset.x, start.x);
	const float rotation = view->ViewRotation();
	Ok("view:PanUp(p) view:RotateUp(p) view:OrbitUp(p)");
	EXPECT_EQ(view->ViewOffset().x, offset.x);
	EXPECT_EQ(view->ViewOffset().y, offset.y);
	EXPECT_EQ(view->ViewRotation(), rotation);
}

TEST_F(ViewScriptingTest, QualityAndGraphicsReachTheView)
{
	Ok("view:SetQualityFlags(20) q = view:QualityFlags() g = view:Graphics() ~= nil"
	   " same = view:Graphics() == view:Graphics()");
	EXPECT_EQ(bed.Global("q"), "20");
	EXPECT_EQ(bed.Global("g"), "true");
	EXPECT_EQ(view->QualityFlags(), 20u);
}

// Everything an empty document's view draws is light: it traces into one shape whose points
// lie on the view's edges, taken into the layer's coordinates by the view.
TEST_F(ViewScriptingTest, TracingReadsTheDrawnView)
{
	view->DrawDocument();
	Ok("si:SaveTracingImage() first = si:TraceWhitePixels(0) restored = si:RestoreTracingImage()"
	   " si:PurgeTracingImage() again = si:RestoreTracingImage()");
	EXPECT_EQ(bed.Global("first"), "0");
	EXPECT_EQ(bed.Global("restored"), "true");
	EXPECT_EQ(bed.Global("again"), "false");
	K_Mesh& mesh = *layer->Mesh();
	ASSERT_EQ(mesh.CountShapes(), 1);
	const float left = view->Point2Vec(VD_Point(0, 150), nullptr).x;
	const float right = view->Point2Vec(VD_Point(400, 150), nullptr).x;
	const float top = view->Point2Vec(VD_Point(200, 0), nullptr).y;
	const float bottom = view->Point2Vec(VD_Point(200, 300), nullptr).y;
	ASSERT_LT(left, right);
	ASSERT_GT(top, bottom);
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		SCOPED_TRACE(i);
		const VD_Vector2& p = mesh.Point(i)->fPos;
		const float toEdge = std::fmin(std::fmin(std::fabs(p.x - left), std::fabs(p.x - right)),
		    std::fmin(std::fabs(p.y - top), std::fabs(p.y - bottom)));
		EXPECT_LT(toEdge, 0.02f) << p.x << ", " << p.y;
		EXPECT_TRUE(mesh.Point(i)->fSelected);
	}
}

} // namespace
