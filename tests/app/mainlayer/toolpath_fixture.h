#pragma once

// The tool path's test bed: a main layer in a window of its own on the fake window system, a
// script engine on a fake host that loaded the test tools of toolpath_scripts, and a document
// whose current layer is a vector layer.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/kovoview_binding.h"
#include "mainlayer/kovoview_scripting.h"
#include "mainlayer/mainlayer.h"
#include "scripting/interface/tracingview.h"
#include "scripting/scripting_test_util.h"
#include "scripting/toolscript.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/support/widget_fixture.h"

// A curve through the points (straight segments); its index.
inline int32_t AddCurveThrough(K_Mesh& mesh, std::initializer_list<VD_Vector2> points, bool closed)
{
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& p : points) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(p, 0);
		point->fPos = p;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	curve->fClosed = closed;
	const int32_t index = mesh.CountCurves();
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	return index;
}

inline int32_t AddOpenCurve(K_Mesh& mesh, std::initializer_list<VD_Vector2> points)
{
	return AddCurveThrough(mesh, points, false);
}

// A closed, filled rectangle in the mesh (layer coordinates).
inline K_Shape* AddRectShape(K_Mesh& mesh, float x0, float y0, float x1, float y1, rgb_color fill)
{
	const int32_t curveIndex = AddCurveThrough(mesh, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < 4; s++)
		shape->AddEdge(curveIndex, s);
	shape->fHasFill = true;
	shape->fMyStyle.fFillCol.SetValue(0, fill);
	return shape;
}

// A main layer that keeps the codes that reach it.
class RecordingMainLayer : public MainLayer {
public:
	using MainLayer::MainLayer;
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr)
			codes.push_back(message->fWhat);
		MainLayer::HandleMessage(message);
	}
	bool Saw(int32_t code) const
	{
		for (const int32_t c : codes) {
			if (c == code)
				return true;
		}
		return false;
	}
	std::vector<int32_t> codes;
};

class ToolPathTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		RegisterKovoViewBinding();
		RegisterKovoViewScripting();
		bed = std::make_unique<ScriptingTestBed>();
		// The test tools' Scripts folder, beside this file in the sources.
		bed->host.applicationScripts
		    = std::string(KOVO_SHIPPED_RESOURCES) + "/../../tests/app/mainlayer/toolpath_scripts";
		bed->manager->LoadToolScripts();
		KovoModelState& state = KovoModelState::Instance();
		state.topStatusBar = false;
		state.showPlayControlsAndViewSettings = true;
		state.zoomBox = false;
		state.markZero = false;
		document = std::make_unique<KovoDoc>();
		document->SetDimensions(640, 480);
		document->SetBackCol(rgb_color {255, 255, 255, 255});
		auto owned = std::make_unique<MeshLayer>();
		layer = owned.get();
		layer->SetName("Drawing");
		(void)document->AddLayer(std::move(owned));
		document->SetCurrentLayer(layer);
		mainWindow = new VD_Wnd("Main", VD_Rect(50, 50, 1049, 749), false, 4, nullptr);
		main = new RecordingMainLayer(VD_Rect(0, 0, 999, 699));
		main->SetScriptManager(bed->manager.get());
		mainWindow->AddLayer(main, false, false, false);
		mainWindow->Show();
		Pump();
		main->SetDocument(document.get());
		Pump();
	}
	void TearDown() override
	{
		PenPressure = 0.0f;
		mainWindow->Close();
		Pump();
		document.reset();
		bed.reset();
		SetTracingViewHook(nullptr);
		WidgetFixture::TearDown();
	}

	ToolScript* Tool(const char* table)
	{
		for (const auto& tool : bed->manager->ToolScripts()) {
			if (tool->tableName == table)
				return tool.get();
		}
		ADD_FAILURE() << "no test tool " << table;
		return nullptr;
	}
	KovoView* View() { return main->CurrentView(); }
	// A view point in the main window's client coordinates.
	VD_Point InWindow(VD_Point point) { return View()->ViewToWindow(point); }
	void PressAt(VD_Point viewPoint, int32_t button = 1)
	{
		const VD_Point p = InWindow(viewPoint);
		fFake->InjectMouseDown(mainWindow->GetHWND(), button, p.x, p.y);
		Pump();
	}
	void MoveAt(VD_Point viewPoint)
	{
		const VD_Point p = InWindow(viewPoint);
		fFake->InjectMouseMove(mainWindow->GetHWND(), p.x, p.y);
		Pump();
	}
	void ReleaseAt(VD_Point viewPoint, int32_t button = 1)
	{
		const VD_Point p = InWindow(viewPoint);
		fFake->InjectMouseUp(mainWindow->GetHWND(), button, p.x, p.y);
		Pump();
	}
	// The test tools' log, one call a line.
	std::vector<std::string> Log()
	{
		std::vector<std::string> lines;
		std::istringstream text(bed->Global("TP_LogText"));
		for (std::string line; std::getline(text, line);) {
			if (!line.empty())
				lines.push_back(line);
		}
		return lines;
	}
	void ClearLog() { EXPECT_EQ(bed->Run("TP_Log = {}"), ""); }
	std::vector<std::string> LogLines()
	{
		EXPECT_EQ(bed->Run("TP_LogText = table.concat(TP_Log or {}, '\\n')"), "");
		return Log();
	}
	VD_Vector2 World(VD_Point viewPoint)
	{
		VD_Vector2 world;
		View()->Graphics().ScreenToWorld(viewPoint, world);
		return world;
	}

	std::unique_ptr<ScriptingTestBed> bed;
	std::unique_ptr<KovoDoc> document;
	MeshLayer* layer = nullptr;
	VD_Wnd* mainWindow = nullptr;
	RecordingMainLayer* main = nullptr;
};

// One logged call: kind, vec, pressure, double click.
struct LoggedCall {
	std::string kind;
	float x = 0.0f;
	float y = 0.0f;
	float pressure = 0.0f;
	std::string doubleClick;
};

inline LoggedCall ParseCall(const std::string& line)
{
	LoggedCall call;
	std::istringstream in(line);
	in >> call.kind >> call.x >> call.y >> call.pressure >> call.doubleClick;
	return call;
}
