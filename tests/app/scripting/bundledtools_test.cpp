// The tools shipped in the program's Scripts folder, loaded the way the program loads them and
// driven through their callbacks on small fixture documents.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/animcolor.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/vector/meshlayer.h"
#include "commandline/commandlinerenderer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/jsonclipboard.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/kovoview_binding.h"
#include "mainlayer/kovoview_scripting.h"
#include "mainlayer/mainlayer.h"
#include "scripting/mouseevent.h"
#include "scripting/interface/tracingview.h"
#include "scripting/interface/scriptinterface.h"
#include "scripting/scriptprefs.h"
#include "scripting/toollistfile.h"
#include "scripting/toolscript.h"
#include "app_test_util.h"
#include "scripting_test_util.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/xgraphics.h"
#include "vd_base/foundation/vd_vector2.h"
#include "vd_lua/bind/vd_luabind.h"
#include "vd_guibase/shell/vd_cursor.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"

namespace {

// Every tool the program selects or tests by name, and the ones a person needs besides.
constexpr const char* kBundledTools[] = {"VD_SelectPoints", "VD_TransformPoints", "VD_AddPoint",
    "VD_Freehand", "VD_Brush", "VD_Shape", "VD_CreateShape", "VD_DeleteEdge", "VD_PaintBucket",
    "VD_SelectShape", "VD_Eyedropper", "VD_CurveProfile", "VD_TransformLayer", "VD_FollowCurve",
    "VD_VideoTracking", "VD_PanW", "VD_SelectBone", "VD_TransformBone", "VD_SketchBones",
    "VD_ManipulateBones", "VD_OffsetBone", "VD_BoneStrength", "VD_BindLayer", "VD_BindPoints",
    "VD_AddBone", "VD_TrackCamera", "VD_ZoomCamera", "VD_RollCamera"};

std::string BundledScriptsFolder()
{
	return std::string(KOVO_SHIPPED_RESOURCES) + "/Support/Scripts";
}

// The program's own Scripts tree loaded into a script manager, no user content folder.
class BundledTools : public ::testing::Test {
protected:
	BundledTools()
	{
		bed.host.applicationScripts = BundledScriptsFolder();
		bed.manager->LoadScripts();
	}

	ToolScript& Tool(const char* name)
	{
		ToolScript* tool = bed.manager->FindToolScript(name);
		EXPECT_NE(tool, nullptr) << name;
		if (tool == nullptr)
			throw std::runtime_error(name);
		return *tool;
	}

	ScriptingTestBed bed;
};

TEST_F(BundledTools, LoadSilentlyAndAreFoundByName)
{
	for (const std::string& line : bed.console.Texts())
		ADD_FAILURE() << line;
	for (const char* name : kBundledTools) {
		ToolScript* tool = bed.manager->FindToolScript(name);
		ASSERT_NE(tool, nullptr) << name;
		EXPECT_STREQ(tool->tableName.Buffer(), name);
		EXPECT_STREQ(tool->name.Buffer(), name) << "the program selects tools by this name";
		EXPECT_STRNE(tool->label.Buffer(), "<No Label>") << name;
		EXPECT_STRNE(tool->description.Buffer(), "???") << name;
		EXPECT_EQ(tool->icon.Width(), 24) << name << " has no icon";
	}
	// The drawing tools carry a cursor whose hot spot is the arrow's tip.
	for (const char* name : {"VD_AddPoint", "VD_Freehand", "VD_Brush", "VD_Shape", "VD_PaintBucket",
	         "VD_Eyedropper"}) {
		const ToolScript& tool = Tool(name);
		ASSERT_NE(tool.cursor, nullptr) << name;
		ASSERT_NE(tool.cursor->Handle(), nullptr) << name;
		EXPECT_EQ(tool.cursor->Handle()->hotX, 1) << name;
	}
	EXPECT_EQ(Tool("VD_SelectPoints").cursor, nullptr);
	// Only the shape maker is a button.
	EXPECT_TRUE(Tool("VD_CreateShape").noMouseHandler);
	EXPECT_FALSE(Tool("VD_Shape").noMouseHandler);
	EXPECT_TRUE(Tool("VD_DeleteEdge").nonDragMouseMove);
}

TEST_F(BundledTools, TheListReadsBackWithItsVersionAndGroups)
{
	ToolListFile list((BundledScriptsFolder() + "/Tool/_tool_list.txt").c_str());
	ASSERT_TRUE(list.Read());
	EXPECT_EQ(list.version, 2);
	int listed = 0;
	for (int32_t i = 0; i < list.CountEntries(); i++) {
		const ToolListEntry& entry = *list.EntryAt(i);
		if (entry.kind == ToolListEntry::kTool || entry.kind == ToolListEntry::kButton) {
			listed++;
			EXPECT_NE(bed.manager->FindToolScript(entry.name.Buffer()), nullptr) << entry.name.Buffer();
		}
	}
	EXPECT_EQ(listed, int(std::size(kBundledTools)));
	struct Row {
		const char* tool;
		const char* groupKey;
	};
	const Row rows[] = {
	    {"VD_Shape", "/Tools/Group/Draw=Draw"},
	    {"VD_CreateShape", "/Tools/Group/Draw=Draw"},
	    {"VD_PaintBucket", "/Tools/Group/Fill=Fill"},
	    {"VD_TransformBone", "/Tools/Group/Bone=Bone"},
	    {"VD_TransformLayer", "/Tools/Group/Layer=Layer"},
	    {"VD_ZoomCamera", "/Tools/Group/Camera=Camera"},
	    {"VD_PanW", "/Tools/Group/Workspace=Workspace"},
	};
	for (const Row& row : rows)
		EXPECT_STREQ(Tool(row.tool).groupKey.Buffer(), row.groupKey) << row.tool;
	// Every tool is listed: none lands in the default group.
	for (const auto& tool : bed.manager->ToolScripts()) {
		if (!tool->isSpacer) {
			EXPECT_FALSE(tool->groupKey.IsEmpty()) << tool->tableName.Buffer();
		}
	}
}

// The shipped key bindings give every bundled tool a key of its own.
TEST_F(BundledTools, TheShippedBindingsGiveEachToolItsOwnKey)
{
	const std::string file = std::string(KOVO_SHIPPED_RESOURCES) + "/Text/KeyBindings.json";
	ASSERT_TRUE(VD_KeyBindings::Create(file.c_str(), ReadKeyBindingsFileVersion(file.c_str())));
	bed.manager->RegisterToolShortcuts(VD_KeyBindings::Instance());
	std::set<std::pair<int32_t, int32_t>> keys;
	for (const char* name : kBundledTools) {
		const ToolScript& tool = Tool(name);
		EXPECT_NE(tool.keyCode, 0) << name;
		EXPECT_TRUE(keys.insert({tool.keyCode, tool.keyModifiers}).second) << name << " shares its key";
	}
	EXPECT_EQ(Tool("VD_Shape").keyCode, 'r');
	EXPECT_EQ(Tool("VD_Shape").keyModifiers, 0);
	EXPECT_EQ(Tool("VD_TransformBone").keyCode, 'z');
	EXPECT_NE(Tool("VD_ZoomCamera").keyModifiers, 0);
	VD_KeyBindings::Destroy();
}

// The icons kept with the scripts are the generator's drawings as they stand: drawn again into a
// fresh folder, every file comes out byte for byte the same, and no icon is left over.
TEST(BundledToolIcons, AreTheGeneratorsOutput)
{
	TempFolder folder;
	const std::string command = ShellQuoted(KOVO_TOOL_ICONGEN) + " " + ShellQuoted(folder.Path())
	    + " && echo drawn";
	ASSERT_EQ(ToolOutput(command), "drawn\n");
	int32_t drawn = 0;
	for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
		const std::string name = entry.path().filename().string();
		EXPECT_EQ(FileText(entry.path().string()),
		    FileText(BundledScriptsFolder() + "/Tool/" + name))
		    << name << " is out of date: build kovo_tool_icons";
		drawn++;
	}
	int32_t kept = 0;
	for (const auto& entry : std::filesystem::directory_iterator(BundledScriptsFolder() + "/Tool"))
		kept += entry.path().extension() == ".png" ? 1 : 0;
	EXPECT_EQ(kept, drawn);
	// Every bundled tool has its icon.
	for (const char* name : kBundledTools)
		EXPECT_TRUE(std::filesystem::exists(folder.File(std::string(name) + ".png"))) << name;
}

// #pragma mark - Driving

// A press at from, moves toward to and a release there, each callback with a fresh interface
// as the document view gives them. Positions are in the document's top-level coordinates; the
// events carry them in the current layer's coordinates, as the view computes them.
struct ToolDrag {
	VD_Vector2 from;
	VD_Vector2 to;
	int32_t moves = 8;
	bool shift = false;
	bool alt = false;
	bool ctrl = false;
};

// A top-level point in the layer's coordinates through each layer's placement (translation,
// origin, turn, scale), as the document view's projection gives it with the camera at rest.
VD_Vector2 ToolInCurrentLayer(KovoDoc& document, const VD_Vector2& point)
{
	std::vector<KovoLayer*> chain;
	for (KovoLayer* layer = document.CurrentLayer(); layer != nullptr; layer = layer->Parent())
		chain.push_back(layer);
	VD_Vector2 out = point;
	for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
		KovoLayer& layer = **it;
		const int32_t frame = layer.DocToLayerFrame(document.CurFrame());
		const VD_Vector3 t = layer.fTranslation.GetValue(frame);
		const VD_Vector3 s = layer.fScale.GetValue(frame);
		const float r = -layer.fRotationZ.GetValue(frame);
		const VD_Vector2 o(layer.Origin().x, layer.Origin().y);
		const float x = out.x - t.x - o.x;
		const float y = out.y - t.y - o.y;
		out = VD_Vector2((x * std::cos(r) - y * std::sin(r)) / s.x + o.x,
		    (x * std::sin(r) + y * std::cos(r)) / s.y + o.y);
	}
	return out;
}

// Mouse calls made: down, the moves, up.
// A press at the first point, moves through the others and a release at the last.
void DrivePath(ToolScript& tool, KovoDoc* document, const std::vector<VD_Vector2>& path,
    const ToolDrag& keys = {})
{
	MouseEvent event;
	event.shiftKey = keys.shift;
	event.altKey = keys.alt;
	event.ctrlKey = keys.ctrl;
	for (size_t i = 0; i < path.size(); i++) {
		const VD_Vector2& at = path[i];
		// 640 x 480: the document is two units high.
		event.pt.Set(int32_t(std::lround(320.0f + at.x * 240.0f)),
		    int32_t(std::lround(240.0f - at.y * 240.0f)));
		event.vec = document != nullptr ? ToolInCurrentLayer(*document, at) : at;
		event.drawingVec = event.vec;
		if (i == 0) {
			event.startPt = event.pt;
			event.startVec = event.vec;
			event.drawingStartVec = event.vec;
		}
		ScriptInterface si(document, nullptr);
		if (i == 0)
			tool.OnMouseDown(si, event);
		else if (i + 1 < path.size())
			tool.OnMouseMoved(si, event);
		else
			tool.OnMouseUp(si, event);
	}
}

// The drag's straight path; the mouse calls made.
int32_t DriveDrag(ToolScript& tool, KovoDoc* document, const ToolDrag& drag)
{
	std::vector<VD_Vector2> path;
	const int32_t steps = drag.moves + 1;
	for (int32_t i = 0; i <= steps; i++) {
		const float t = float(i) / float(steps);
		path.emplace_back(drag.from.x + (drag.to.x - drag.from.x) * t,
		    drag.from.y + (drag.to.y - drag.from.y) * t);
	}
	DrivePath(tool, document, path, drag);
	return steps + 1;
}

// #pragma mark - Fixtures

struct ToolFixture {
	std::unique_ptr<KovoDoc> document;
	MeshLayer* vector = nullptr;
	BoneLayer* bones = nullptr;
};

MeshLayer* AddToolVectorLayer(KovoDoc& document)
{
	auto owned = std::make_unique<MeshLayer>();
	MeshLayer* layer = owned.get();
	(void)document.AddLayer(std::move(owned));
	return layer;
}

ToolFixture ToolEmptyVector()
{
	ToolFixture f;
	f.document = std::make_unique<KovoDoc>();
	f.document->SetDimensions(640, 480);
	f.vector = AddToolVectorLayer(*f.document);
	f.document->SetCurrentLayer(f.vector);
	f.document->Refresh(0, false, true);
	return f;
}

// An open curve through the points, all selected.
void AddToolOpenCurve(K_Mesh& mesh, std::initializer_list<VD_Vector2> points)
{
	bool first = true;
	for (const VD_Vector2& point : points) {
		if (first)
			mesh.AddLonePoint(point, 0);
		else
			mesh.AppendPoint(point, 0);
		first = false;
	}
	mesh.SelectAll();
}

// A closed square from (-0.4, -0.4) to (0.4, 0.4) without a shape.
void AddToolClosedSquare(K_Mesh& mesh)
{
	AddToolOpenCurve(mesh, {{-0.4f, -0.4f}, {0.4f, -0.4f}, {0.4f, 0.4f}, {-0.4f, 0.4f}, {-0.4f, -0.4f}});
	ASSERT_TRUE(mesh.WeldPoints(4, 0, 0));
	// Sharp corners keep the edges on the square's sides.
	for (int32_t i = 0; i < mesh.CountPoints(); i++)
		mesh.Point(i)->SetCurvature(0.0f, 0);
	mesh.SelectNone();
}

ToolFixture ToolBones(int32_t frame)
{
	ToolFixture f;
	f.document = std::make_unique<KovoDoc>();
	f.document->SetDimensions(640, 480);
	auto owned = std::make_unique<BoneLayer>();
	f.bones = owned.get();
	(void)f.document->AddLayer(std::move(owned));
	f.document->SetCurrentLayer(f.bones);
	f.document->SetCurFrame(frame);
	f.document->Refresh(frame, false, true);
	return f;
}

// One bone from the origin along x, half a unit long.
K_Bone* AddToolBone(BoneLayer& layer)
{
	K_Skeleton& skeleton = *layer.Skeleton();
	K_Bone* bone = skeleton.AddBone(0);
	bone->fAnimPos.SetValue(0, VD_Vector2(0.0f, 0.0f));
	bone->fAnimAngle.SetValue(0, 0.0f);
	bone->fPos = VD_Vector2(0.0f, 0.0f);
	bone->fAngle = 0.0f;
	bone->fLength = 0.5f;
	skeleton.UpdateBoneMatrix(-1);
	return bone;
}

// #pragma mark - The case table

// Positions in the case table come through the view's pixels: a pixel or so either way.
constexpr float kNear = 0.01f;

struct ToolCase {
	const char* tool;
	std::function<ToolFixture()> fixture;
	ToolDrag drag;
	// A text of what the tool changes; equal before the drag and after its undo.
	std::function<std::string(ToolFixture&)> state;
	// The result the drag must leave.
	std::function<void(ToolFixture&, int32_t events)> check;
	// Script text run before the drag (a tool's options); null for none.
	const char* setup = nullptr;
};

std::string ToolMeshCounts(const ToolFixture& f)
{
	const K_Mesh& mesh = *f.vector->Mesh();
	int32_t filled = 0;
	int32_t edges = 0;
	for (int32_t i = 0; i < mesh.CountShapes(); i++)
		filled += mesh.Shape(i)->fHasFill ? 1 : 0;
	for (int32_t c = 0; c < mesh.CountCurves(); c++)
		edges += mesh.Curve(c)->CountSegments();
	return "points " + std::to_string(mesh.CountPoints()) + " curves "
	    + std::to_string(mesh.CountCurves()) + " edges " + std::to_string(edges) + " shapes "
	    + std::to_string(mesh.CountShapes()) + " filled " + std::to_string(filled);
}

std::string ToolPointPositions(const ToolFixture& f)
{
	std::string text;
	const K_Mesh& mesh = *f.vector->Mesh();
	for (int32_t i = 0; i < mesh.CountPoints(); i++) {
		const VD_Vector2 p = mesh.Point(i)->fAnimPos.GetValue(0);
		text += std::to_string(p.x) + "," + std::to_string(p.y) + " ";
	}
	return text;
}

std::vector<ToolCase> DragCases()
{
	std::vector<ToolCase> cases;
	cases.push_back({"VD_Shape", ToolEmptyVector, {{-0.5f, -0.3f}, {0.2f, 0.4f}}, ToolMeshCounts,
	    [](ToolFixture& f, int32_t) {
		    EXPECT_EQ(ToolMeshCounts(f), "points 4 curves 1 edges 4 shapes 1 filled 1");
		    EXPECT_TRUE(f.vector->Mesh()->Curve(0)->fClosed);
	    }});
	cases.push_back({"VD_TransformPoints",
	    [] {
		    ToolFixture f = ToolEmptyVector();
		    AddToolOpenCurve(*f.vector->Mesh(), {{0.0f, 0.0f}, {0.3f, 0.1f}, {0.5f, -0.2f}});
		    return f;
	    },
	    {{0.0f, 0.0f}, {0.2f, 0.1f}}, ToolPointPositions,
	    [](ToolFixture& f, int32_t) {
		    const K_Mesh& mesh = *f.vector->Mesh();
		    const VD_Vector2 wanted[] = {{0.2f, 0.1f}, {0.5f, 0.2f}, {0.7f, -0.1f}};
		    for (int32_t i = 0; i < 3; i++) {
			    const VD_Vector2 p = mesh.Point(i)->fAnimPos.GetValue(0);
			    EXPECT_NEAR(p.x, wanted[i].x, kNear) << i;
			    EXPECT_NEAR(p.y, wanted[i].y, kNear) << i;
		    }
	    }});
	cases.push_back({"VD_AddPoint",
	    [] {
		    ToolFixture f = ToolEmptyVector();
		    AddToolOpenCurve(*f.vector->Mesh(), {{-0.5f, 0.0f}, {0.0f, 0.0f}});
		    return f;
	    },
	    {{0.0f, 0.0f}, {0.4f, 0.3f}}, ToolMeshCounts,
	    [](ToolFixture& f, int32_t) {
		    const K_Mesh& mesh = *f.vector->Mesh();
		    EXPECT_EQ(mesh.CountPoints(), 3);
		    ASSERT_EQ(mesh.CountCurves(), 1);
		    EXPECT_EQ(mesh.Curve(0)->CountPoints(), 3);
		    EXPECT_NEAR(mesh.Point(2)->fPos.x, 0.4f, kNear);
		    EXPECT_NEAR(mesh.Point(2)->fPos.y, 0.3f, kNear);
	    }});
	ToolDrag stroke {{-0.6f, -0.2f}, {0.6f, -0.2f}};
	stroke.moves = 40;
	cases.push_back({"VD_Freehand", ToolEmptyVector, stroke, ToolMeshCounts, [](ToolFixture& f, int32_t events) {
		                 const K_Mesh& mesh = *f.vector->Mesh();
		                 ASSERT_EQ(mesh.CountCurves(), 1);
		                 EXPECT_GE(mesh.CountPoints(), 2);
		                 EXPECT_LT(mesh.CountPoints(), events);
		                 EXPECT_EQ(mesh.CountShapes(), 1) << "the stroke is outlined";
	                 }});
	cases.push_back({"VD_PaintBucket",
	    [] {
		    ToolFixture f = ToolEmptyVector();
		    AddToolClosedSquare(*f.vector->Mesh());
		    return f;
	    },
	    {{0.1f, 0.2f}, {0.1f, 0.2f}, 0}, ToolMeshCounts,
	    [](ToolFixture& f, int32_t) { EXPECT_EQ(ToolMeshCounts(f), "points 4 curves 1 edges 4 shapes 1 filled 1"); }});
	cases.push_back({"VD_DeleteEdge",
	    [] {
		    ToolFixture f = ToolEmptyVector();
		    AddToolClosedSquare(*f.vector->Mesh());
		    return f;
	    },
	    {{0.0f, -0.4f}, {0.0f, -0.4f}, 0}, ToolMeshCounts,
	    [](ToolFixture& f, int32_t) {
		    int32_t edges = 0;
		    for (int32_t c = 0; c < f.vector->Mesh()->CountCurves(); c++)
			    edges += f.vector->Mesh()->Curve(c)->CountSegments();
		    EXPECT_EQ(edges, 3);
	    }});
	cases.push_back({"VD_AddBone", [] { return ToolBones(0); }, {{0.0f, 0.0f}, {0.3f, 0.0f}},
	    [](ToolFixture& f) { return std::to_string(f.bones->Skeleton()->CountBones()); },
	    [](ToolFixture& f, int32_t) {
		    ASSERT_EQ(f.bones->Skeleton()->CountBones(), 1);
		    EXPECT_NEAR(f.bones->Skeleton()->Bone(0)->fLength, 0.3f, kNear);
	    }});
	cases.push_back({"VD_TransformBone",
	    [] {
		    ToolFixture f = ToolBones(12);
		    AddToolBone(*f.bones);
		    return f;
	    },
	    {{0.45f, 0.0f}, {0.0f, 0.45f}},
	    [](ToolFixture& f) {
		    const K_Bone& bone = *f.bones->Skeleton()->Bone(0);
		    return std::to_string(bone.fAnimAngle.CountKeys()) + " "
		        + std::to_string(bone.fAnimAngle.GetValue(12));
	    },
	    [](ToolFixture& f, int32_t) {
		    const K_Bone& bone = *f.bones->Skeleton()->Bone(0);
		    EXPECT_TRUE(bone.fAnimAngle.HasKey(12));
		    EXPECT_NEAR(bone.fAnimAngle.GetValue(12), float(M_PI / 2), 0.02);
		    EXPECT_FLOAT_EQ(bone.fAnimAngle.GetValue(0), 0.0f) << "frame 0 stays";
	    }});
	cases.push_back({"VD_BindPoints",
	    [] {
		    ToolFixture f = ToolBones(0);
		    AddToolBone(*f.bones);
		    auto owned = std::make_unique<MeshLayer>();
		    f.vector = owned.get();
		    (void)f.bones->AddLayer(std::move(owned), true);
		    AddToolOpenCurve(*f.vector->Mesh(), {{0.1f, 0.1f}, {0.4f, 0.1f}});
		    f.document->SetCurrentLayer(f.vector);
		    return f;
	    },
	    {{0.25f, 0.0f}, {0.25f, 0.0f}, 0},
	    [](ToolFixture& f) {
		    const K_Mesh& mesh = *f.vector->Mesh();
		    return std::to_string(mesh.Point(0)->fParent) + " " + std::to_string(mesh.Point(1)->fParent);
	    },
	    [](ToolFixture& f, int32_t) {
		    EXPECT_EQ(f.vector->Mesh()->Point(0)->fParent, 0);
		    EXPECT_EQ(f.vector->Mesh()->Point(1)->fParent, 0);
	    }});
	cases.push_back({"VD_TransformLayer",
	    [] {
		    ToolFixture f = ToolEmptyVector();
		    f.document->SetCurFrame(12);
		    f.document->Refresh(12, false, true);
		    return f;
	    },
	    {{0.1f, 0.1f}, {0.4f, -0.1f}},
	    [](ToolFixture& f) {
		    const VD_Vector3 t = f.vector->fTranslation.GetValue(12);
		    return std::to_string(t.x) + "," + std::to_string(t.y) + " keys "
		        + std::to_string(f.vector->fTranslation.CountKeys());
	    },
	    [](ToolFixture& f, int32_t) {
		    EXPECT_TRUE(f.vector->fTranslation.HasKey(12));
		    const VD_Vector3 t = f.vector->fTranslation.GetValue(12);
		    EXPECT_NEAR(t.x, 0.3f, kNear);
		    EXPECT_NEAR(t.y, -0.2f, kNear);
		    EXPECT_FLOAT_EQ(f.vector->fTranslation.GetValue(0).x, 0.0f);
	    }});
	auto threePoints = [] {
		ToolFixture f = ToolEmptyVector();
		AddToolOpenCurve(*f.vector->Mesh(), {{0.0f, 0.0f}, {0.4f, 0.0f}, {0.4f, 0.4f}});
		return f;
	};
	// Alt turns the selection about its centre, the middle of its bounds (0.2, 0.2): a quarter
	// turn.
	ToolDrag turn {{0.6f, 0.2f}, {0.2f, 0.6f}};
	turn.alt = true;
	cases.push_back({"VD_TransformPoints", threePoints, turn, ToolPointPositions, [](ToolFixture& f, int32_t) {
		                 const VD_Vector2 p = f.vector->Mesh()->Point(1)->fAnimPos.GetValue(0);
		                 EXPECT_NEAR(p.x, 0.4f, kNear);
		                 EXPECT_NEAR(p.y, 0.4f, kNear);
	                 }});
	// Ctrl scales it about its centre: twice as far from it.
	ToolDrag grow {{0.4f, 0.2f}, {0.6f, 0.2f}};
	grow.ctrl = true;
	cases.push_back({"VD_TransformPoints", threePoints, grow, ToolPointPositions, [](ToolFixture& f, int32_t) {
		                 const VD_Vector2 p = f.vector->Mesh()->Point(0)->fAnimPos.GetValue(0);
		                 EXPECT_NEAR(p.x, -0.2f, kNear);
		                 EXPECT_NEAR(p.y, -0.2f, kNear);
	                 }});
	// Released over the curve's other end, the new point welds to it and the curve closes.
	cases.push_back({"VD_AddPoint", threePoints, {{0.0f, 0.0f}, {0.4f, 0.4f}}, ToolMeshCounts,
	    [](ToolFixture& f, int32_t) {
		    const K_Mesh& mesh = *f.vector->Mesh();
		    EXPECT_EQ(mesh.CountPoints(), 3);
		    ASSERT_EQ(mesh.CountCurves(), 1);
		    EXPECT_TRUE(mesh.Curve(0)->fClosed);
	    }});
	cases.push_back({"VD_Shape", ToolEmptyVector, {{-0.5f, -0.3f}, {0.2f, 0.4f}}, ToolMeshCounts,
	    [](ToolFixture& f, int32_t) {
		    EXPECT_EQ(ToolMeshCounts(f), "points 3 curves 1 edges 3 shapes 1 filled 1");
	    },
	    "VD_Shape.options.Mode = VD_Shape.TRIANGLE"});
	cases.push_back({"VD_Shape", ToolEmptyVector, {{-0.5f, -0.3f}, {0.2f, 0.4f}}, ToolMeshCounts,
	    [](ToolFixture& f, int32_t) {
		    EXPECT_EQ(ToolMeshCounts(f), "points 4 curves 1 edges 4 shapes 1 filled 1");
		    EXPECT_GT(f.vector->Mesh()->Point(0)->fAnimPos.GetValue(0).x, 0.0f) << "an oval starts on its right";
	    },
	    "VD_Shape.options.Mode = VD_Shape.OVAL"});
	// An oval in a square is a circle: every point of its outline within 0.5% of the radius.
	cases.push_back({"VD_Shape", ToolEmptyVector, {{-0.3f, -0.3f}, {0.3f, 0.3f}}, ToolMeshCounts,
	    [](ToolFixture& f, int32_t) {
		    const K_Mesh& mesh = *f.vector->Mesh();
		    ASSERT_EQ(mesh.CountCurves(), 1);
		    const K_Curve& curve = *mesh.Curve(0);
		    ASSERT_EQ(curve.CountPoints(), 4);
		    // The drag's box as the view snapped it: its centre and half sides, near 0.3.
		    const VD_Vector2 right = curve.PointOnSegment(0, 0.0f);
		    const VD_Vector2 top = curve.PointOnSegment(1, 0.0f);
		    const VD_Vector2 left = curve.PointOnSegment(2, 0.0f);
		    const VD_Vector2 bottom = curve.PointOnSegment(3, 0.0f);
		    const float rx = (right.x - left.x) / 2.0f;
		    const float ry = (top.y - bottom.y) / 2.0f;
		    const VD_Vector2 centre((right.x + left.x) / 2.0f, (top.y + bottom.y) / 2.0f);
		    EXPECT_NEAR(rx, 0.3f, 0.01f);
		    EXPECT_NEAR(ry, 0.3f, 0.01f);
		    float worst = 0.0f;
		    for (int32_t segment = 0; segment < 4; segment++) {
			    for (int32_t step = 0; step <= 32; step++) {
				    const VD_Vector2 p = curve.PointOnSegment(segment, float(step) / 32.0f);
				    const VD_Vector2 unit((p.x - centre.x) / rx, (p.y - centre.y) / ry);
				    worst = std::max(worst, std::abs(unit.Mag() - 1.0f));
			    }
		    }
		    EXPECT_LT(worst, 0.005f);
	    },
	    "VD_Shape.options.Mode = VD_Shape.OVAL"});
	// 40 pixels a bone at 480 pixels high: a drag of 0.7 units sketches four bones and a short
	// last one, each under the one before.
	cases.push_back({"VD_SketchBones", [] { return ToolBones(0); }, {{-0.35f, 0.0f}, {0.35f, 0.0f}, 30},
	    [](ToolFixture& f) { return std::to_string(f.bones->Skeleton()->CountBones()); },
	    [](ToolFixture& f, int32_t) {
		    const K_Skeleton& skeleton = *f.bones->Skeleton();
		    ASSERT_GE(skeleton.CountBones(), 4);
		    EXPECT_EQ(skeleton.Bone(0)->fParent, -1);
		    for (int32_t i = 1; i < skeleton.CountBones(); i++)
			    EXPECT_EQ(skeleton.Bone(i)->fParent, i - 1) << i;
	    },
	    "VD_SketchBones.options.Segment = 40"});
	auto vectorInBones = [] {
		ToolFixture f = ToolBones(0);
		AddToolBone(*f.bones);
		auto owned = std::make_unique<MeshLayer>();
		f.vector = owned.get();
		(void)f.bones->AddLayer(std::move(owned), true);
		f.document->SetCurrentLayer(f.vector);
		return f;
	};
	cases.push_back({"VD_BindLayer", vectorInBones, {{0.25f, 0.0f}, {0.25f, 0.0f}, 0},
	    [](ToolFixture& f) { return std::to_string(f.vector->LayerParentBone()); },
	    [](ToolFixture& f, int32_t) { EXPECT_EQ(f.vector->LayerParentBone(), 0); }});
	// 100 pixels to the right at 480 pixels high doubles the strength.
	cases.push_back({"VD_BoneStrength",
	    [] {
		    ToolFixture f = ToolBones(0);
		    AddToolBone(*f.bones);
		    return f;
	    },
	    {{0.25f, 0.0f}, {0.25f + 100.0f / 240.0f, 0.0f}},
	    [](ToolFixture& f) { return std::to_string(f.bones->Skeleton()->Bone(0)->fStrength); },
	    [](ToolFixture& f, int32_t) { EXPECT_NEAR(f.bones->Skeleton()->Bone(0)->fStrength, 2.0f, 0.02); }});
	// Every key of the bone's position moves by the drag.
	cases.push_back({"VD_OffsetBone",
	    [] {
		    ToolFixture f = ToolBones(0);
		    K_Bone* bone = AddToolBone(*f.bones);
		    bone->fAnimPos.SetValue(12, VD_Vector2(0.0f, 0.3f));
		    return f;
	    },
	    {{0.25f, 0.0f}, {0.35f, -0.1f}},
	    [](ToolFixture& f) {
		    const K_Bone& bone = *f.bones->Skeleton()->Bone(0);
		    return std::to_string(bone.fAnimPos.GetValue(0).x) + " " + std::to_string(bone.fAnimPos.GetValue(12).y);
	    },
	    [](ToolFixture& f, int32_t) {
		    const K_Bone& bone = *f.bones->Skeleton()->Bone(0);
		    EXPECT_NEAR(bone.fAnimPos.GetValue(0).x, 0.1f, kNear);
		    EXPECT_NEAR(bone.fAnimPos.GetValue(0).y, -0.1f, kNear);
		    EXPECT_NEAR(bone.fAnimPos.GetValue(12).x, 0.1f, kNear);
		    EXPECT_NEAR(bone.fAnimPos.GetValue(12).y, 0.2f, kNear);
	    }});
	// The camera tools key the document's camera, which an undo step holds too.
	const auto camera = [](ToolFixture& f) {
		const KovoDoc& d = *f.document;
		const VD_Vector3 track = d.fCameraTrack.GetValue(0);
		return std::to_string(track.x) + "," + std::to_string(track.y) + "," + std::to_string(track.z) + " "
		    + std::to_string(d.fCameraZoom.GetValue(0)) + " " + std::to_string(d.fCameraRoll.GetValue(0));
	};
	cases.push_back({"VD_TrackCamera", ToolEmptyVector, {{0.0f, 0.0f}, {0.3f, 0.1f}}, camera,
	    [](ToolFixture& f, int32_t) { EXPECT_NE(f.document->fCameraTrack.GetValue(0).x, 0.0f); }});
	cases.push_back({"VD_ZoomCamera", ToolEmptyVector, {{0.0f, 0.0f}, {0.3f, 0.2f}}, camera,
	    [](ToolFixture& f, int32_t) { EXPECT_NE(f.document->fCameraZoom.GetValue(0), 1.0f); }});
	cases.push_back({"VD_RollCamera", ToolEmptyVector, {{0.3f, 0.0f}, {0.0f, 0.3f}}, camera,
	    [](ToolFixture& f, int32_t) { EXPECT_NE(f.document->fCameraRoll.GetValue(0), 0.0f); }});
	return cases;
}

// The bundled tools in a main layer of their own on the fake window system: each case's
// document is shown, its tool chosen by name and the drag made with the view's own mouse input.
class BundledToolsInMainLayer : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		RegisterKovoViewBinding();
		RegisterKovoViewScripting();
		bed = std::make_unique<ScriptingTestBed>();
		bed->host.applicationScripts = BundledScriptsFolder();
		bed->manager->LoadScripts();
		KovoModelState& state = KovoModelState::Instance();
		state.zoomBox = false;
		state.markZero = false;
		mainWindow = new VD_Wnd("Main", VD_Rect(50, 50, 1049, 749), false, 4, nullptr);
		main = new MainLayer(VD_Rect(0, 0, 999, 699));
		main->SetScriptManager(bed->manager.get());
		mainWindow->AddLayer(main, false, false, false);
		mainWindow->Show();
		Pump();
	}
	void TearDown() override
	{
		main->SetCurrentTool(nullptr);
		main->SetDocument(nullptr);
		mainWindow->Close();
		Pump();
		bed.reset();
		SetTracingViewHook(nullptr);
		WidgetFixture::TearDown();
	}

	// The drag as the view gets it: each waypoint at its nearest pixel, modifiers as the view's
	// bits (1 Shift, 2 Control, 4 Alt). The mouse calls made.
	int32_t DragInView(const ToolDrag& drag)
	{
		KovoView& view = *main->CurrentView();
		const int32_t modifiers = (drag.shift ? 1 : 0) | (drag.ctrl ? 2 : 0) | (drag.alt ? 4 : 0);
		const int32_t steps = drag.moves + 1;
		for (int32_t i = 0; i <= steps; i++) {
			const float t = float(i) / float(steps);
			const VD_Vector2 at(drag.from.x + (drag.to.x - drag.from.x) * t,
			    drag.from.y + (drag.to.y - drag.from.y) * t);
			VD_Point point;
			(void)view.Graphics().WorldToScreen(at, point);
			VD_Message event(0);
			event.Set("pressure", 0.0f);
			if (i == 0)
				view.MouseDown(point, 1, modifiers, &event);
			else if (i < steps)
				view.MouseMoved(point, modifiers, &event);
			else
				view.MouseUp(point, 1, modifiers, &event);
		}
		Pump();
		return steps + 1;
	}

	std::unique_ptr<ScriptingTestBed> bed;
	VD_Wnd* mainWindow = nullptr;
	MainLayer* main = nullptr;
};

TEST_F(BundledToolsInMainLayer, EachDragDoesItsJobAsOneUndoStep)
{
	for (const ToolCase& c : DragCases()) {
		SCOPED_TRACE(c.tool);
		const size_t lines = bed->console.Texts().size();
		ToolFixture f = c.fixture();
		main->SetDocument(f.document.get());
		Pump();
		main->CurrentView()->ResetView(2);
		main->SelectToolByName(c.tool);
		ASSERT_NE(main->CurrentTool(), nullptr);
		EXPECT_STREQ(main->CurrentToolName(), c.tool);
		if (c.setup != nullptr) {
			ASSERT_EQ(bed->Run(c.setup), "");
		}
		const std::string before = c.state(f);
		const int32_t undoBefore = f.document->UndoPosition();
		const int32_t events = DragInView(c.drag);
		c.check(f, events);
		EXPECT_NE(c.state(f), before);
		EXPECT_TRUE(f.document->IsDirty());
		EXPECT_EQ(f.document->UndoPosition(), undoBefore + 1) << "one undo step";
		ASSERT_TRUE(f.document->IsUndoable());
		f.document->Undo();
		EXPECT_EQ(c.state(f), before) << "one undo takes the whole drag back";
		main->SetCurrentTool(nullptr);
		main->SetDocument(nullptr);
		Pump();
		const std::vector<std::string> texts = bed->console.Texts();
		for (size_t i = lines; i < texts.size(); i++)
			ADD_FAILURE() << texts[i];
	}
}

// A script's default fill colour is what the points a tool adds take, and what the shape the
// Shape tool draws is filled with.
TEST_F(BundledToolsInMainLayer, NewPointsAndShapesTakeTheDefaultFillColour)
{
	ASSERT_EQ(bed->Run("local c = KOVO.KovoGlobals.FillCol; c.r = 12; c.g = 34; c.b = 56"), "");
	for (const char* tool : {"VD_AddPoint", "VD_Shape"}) {
		SCOPED_TRACE(tool);
		ToolFixture f = ToolEmptyVector();
		main->SetDocument(f.document.get());
		Pump();
		main->CurrentView()->ResetView(2);
		main->SelectToolByName(tool);
		DragInView({{-0.3f, -0.2f}, {0.3f, 0.2f}});
		const K_Mesh& mesh = *f.vector->Mesh();
		ASSERT_GT(mesh.CountPoints(), 0);
		for (int32_t i = 0; i < mesh.CountPoints(); i++) {
			const rgb_color colour = AnimColor::ToRGB(mesh.Point(i)->fColor.GetValue(0));
			EXPECT_EQ(colour.r, 12) << i;
			EXPECT_EQ(colour.g, 34) << i;
			EXPECT_EQ(colour.b, 56) << i;
		}
		for (int32_t i = 0; i < mesh.CountShapes(); i++)
			EXPECT_EQ(AnimColor::ToRGB(mesh.Shape(i)->fMyStyle.fFillCol.GetValue(0)).g, 34) << i;
		main->SetCurrentTool(nullptr);
		main->SetDocument(nullptr);
		Pump();
	}
}

// Edit > Cut copies the selected points, then hands the Delete key to the current tool; the
// point tools delete the selection as one undo step, and Escape only deselects.
// The camera tools, which need the view's pixels, name the camera channel they keyed to the
// timeline away from frame 0, and nothing at frame 0.
TEST_F(BundledToolsInMainLayer, ACameraDragNamesItsChannelToTheTimeline)
{
	struct Row {
		const char* tool;
		ToolDrag drag;
		int32_t channel;
	};
	const Row rows[] = {
	    {"VD_TrackCamera", {{0.0f, 0.0f}, {0.3f, 0.1f}}, 10131},
	    {"VD_ZoomCamera", {{0.0f, 0.0f}, {0.3f, 0.2f}}, 10132},
	    {"VD_RollCamera", {{0.3f, 0.0f}, {0.0f, 0.3f}}, 10133},
	};
	for (const Row& row : rows) {
		for (const int32_t frame : {12, 0}) {
			SCOPED_TRACE(std::string(row.tool) + " at " + std::to_string(frame));
			ToolFixture f = ToolEmptyVector();
			f.document->SetCurFrame(frame);
			f.document->Refresh(frame, false, true);
			main->SetDocument(f.document.get());
			Pump();
			main->CurrentView()->ResetView(2);
			main->SelectToolByName(row.tool);
			bed->host.window.codes.clear();
			(void)DragInView(row.drag);
			const std::vector<int32_t>& codes = bed->host.window.codes;
			EXPECT_EQ(std::count(codes.begin(), codes.end(), row.channel), frame != 0 ? 1 : 0);
			main->SetDocument(nullptr);
			Pump();
		}
	}
}

TEST_F(BundledToolsInMainLayer, CutThroughThePointToolsDeletesTheSelectionAsOneUndoStep)
{
	for (const char* name : {"VD_SelectPoints", "VD_TransformPoints"}) {
		SCOPED_TRACE(name);
		ToolFixture f = ToolEmptyVector();
		K_Mesh& mesh = *f.vector->Mesh();
		AddToolClosedSquare(mesh);
		f.document->SetCurrentLayer(f.vector);
		main->SetDocument(f.document.get());
		Pump();
		main->SelectToolByName(name);
		ASSERT_NE(main->CurrentTool(), nullptr);
		mesh.SelectAll();
		main->KeyDown(-2, 0, 0);
		EXPECT_EQ(mesh.Point(0)->fSelected, false) << "Escape deselects";
		mesh.SelectAll();
		const int32_t points = mesh.CountPoints();
		const int32_t undoBefore = f.document->UndoPosition();
		VD_Message cut(3252);
		main->HandleMessage(&cut);
		Pump();
		EXPECT_EQ(mesh.CountPoints(), 0);
		EXPECT_TRUE(main->MeshClipboard().HasContent());
		EXPECT_EQ(f.document->UndoPosition(), undoBefore + 1);
		f.document->Undo();
		EXPECT_EQ(f.vector->Mesh()->CountPoints(), points);
		main->SetCurrentTool(nullptr);
		main->SetDocument(nullptr);
		Pump();
	}
}

// Selecting changes no content: no undo step. A box selects what it holds, Shift adds to the
// selection, and the shape button makes a filled shape of the selection.
// Vectors and matrices the tools make for a moment are the collector's once dropped: after a
// drag and a full collection the engine holds no more native objects than before it.
TEST_F(BundledTools, ATransformOrCameraDragLeavesNoNativeObjectBehind)
{
	for (const ToolCase& c : DragCases()) {
		if (std::string(c.tool) != "VD_TransformLayer" && std::string(c.tool) != "VD_TrackCamera")
			continue;
		SCOPED_TRACE(c.tool);
		ToolFixture f = c.fixture();
		ASSERT_EQ(bed.Run("collectgarbage('collect')"), "");
		const int64_t before = vdlua::LiveAllocations();
		DriveDrag(Tool(c.tool), f.document.get(), c.drag);
		ASSERT_EQ(bed.Run("collectgarbage('collect')"), "");
		EXPECT_EQ(vdlua::LiveAllocations(), before);
	}
}

// A drag away from frame 0 tells the timeline the channel it keyed, so that the new key shows at
// once; at frame 0 nothing is keyed and nothing is told.
TEST_F(BundledTools, ADragThatKeysNamesItsChannelToTheTimeline)
{
	struct Row {
		const char* tool;
		bool bones;
		ToolDrag drag;
		int32_t channel;
	};
	ToolDrag boneScale {{0.45f, 0.0f}, {0.6f, 0.0f}};
	boneScale.ctrl = true;
	ToolDrag layerTurn {{0.3f, 0.0f}, {0.0f, 0.3f}};
	layerTurn.alt = true;
	ToolDrag layerScale {{0.3f, 0.1f}, {0.4f, 0.2f}};
	layerScale.ctrl = true;
	const Row rows[] = {
	    {"VD_TransformBone", true, {{0.45f, 0.0f}, {0.0f, 0.45f}}, 10053},
	    {"VD_TransformBone", true, {{0.02f, 0.0f}, {0.1f, 0.1f}}, 10066},
	    {"VD_TransformBone", true, boneScale, 10079},
	    {"VD_TransformLayer", false, {{0.1f, 0.1f}, {0.4f, -0.1f}}, 10000},
	    {"VD_TransformLayer", false, layerScale, 10001},
	    {"VD_TransformLayer", false, layerTurn, 10002},
	};
	for (const Row& row : rows) {
		for (const int32_t frame : {12, 0}) {
			SCOPED_TRACE(std::string(row.tool) + " " + std::to_string(row.channel) + " at "
			    + std::to_string(frame));
			ToolFixture f = row.bones ? ToolBones(frame) : ToolEmptyVector();
			if (row.bones)
				AddToolBone(*f.bones);
			f.document->SetCurFrame(frame);
			f.document->Refresh(frame, false, true);
			bed.host.window.codes.clear();
			DriveDrag(Tool(row.tool), f.document.get(), row.drag);
			const std::vector<int32_t>& codes = bed.host.window.codes;
			const bool told = std::find(codes.begin(), codes.end(), row.channel) != codes.end();
			EXPECT_EQ(told, frame != 0);
		}
	}
	for (const std::string& line : bed.console.Texts())
		ADD_FAILURE() << line;
}

TEST_F(BundledTools, SelectionToolsAndTheShapeButton)
{
	ToolFixture f = ToolEmptyVector();
	K_Mesh& mesh = *f.vector->Mesh();
	AddToolClosedSquare(mesh);
	ToolScript& select = Tool("VD_SelectPoints");
	DriveDrag(select, f.document.get(), {{-0.5f, -0.5f}, {0.5f, 0.0f}});
	EXPECT_TRUE(mesh.Point(0)->fSelected);
	EXPECT_TRUE(mesh.Point(1)->fSelected);
	EXPECT_FALSE(mesh.Point(2)->fSelected);
	ToolDrag add {{0.4f, 0.4f}, {0.4f, 0.4f}, 0};
	add.shift = true;
	DriveDrag(select, f.document.get(), add);
	EXPECT_TRUE(mesh.Point(0)->fSelected) << "Shift keeps the selection";
	EXPECT_TRUE(mesh.Point(2)->fSelected);
	EXPECT_FALSE(f.document->IsUndoable());

	ToolScript& button = Tool("VD_CreateShape");
	ScriptInterface none(f.document.get(), nullptr);
	EXPECT_TRUE(button.IsEnabled(none));
	mesh.SelectAll();
	button.Run(none);
	ASSERT_EQ(mesh.CountShapes(), 1);
	EXPECT_TRUE(mesh.Shape(0)->fHasFill);
	EXPECT_TRUE(f.document->IsUndoable());
	mesh.SelectNone();
	EXPECT_FALSE(button.IsEnabled(none)) << "nothing to make a shape of";
	for (const std::string& line : bed.console.Texts())
		ADD_FAILURE() << line;
}

// A click on another layer's curve makes the current layer follow it; Alt+click lets it go.
TEST_F(BundledTools, FollowCurveTiesTheLayerToTheCurveClicked)
{
	ToolFixture f = ToolEmptyVector();
	MeshLayer* path = AddToolVectorLayer(*f.document);
	AddToolOpenCurve(*path->Mesh(), {{-0.5f, -0.5f}, {0.5f, -0.5f}});
	f.document->SetCurrentLayer(f.vector);
	f.document->Refresh(0, false, true);
	ToolScript& tool = Tool("VD_FollowCurve");
	DriveDrag(tool, f.document.get(), {{0.0f, 0.3f}, {0.0f, 0.3f}, 0});
	EXPECT_EQ(f.vector->GetFollowingLayer(), nullptr) << "no curve there";
	DriveDrag(tool, f.document.get(), {{0.0f, -0.5f}, {0.0f, -0.5f}, 0});
	EXPECT_EQ(f.vector->GetFollowingLayer(), path);
	EXPECT_EQ(f.vector->GetFollowingCurve(), path->Mesh()->Curve(0));
	EXPECT_TRUE(f.document->IsDirty());
	// The tie is one undo step, and undo lets the layer go again.
	f.document->Undo();
	EXPECT_EQ(f.vector->GetFollowingLayer(), nullptr);
	f.document->Redo();
	EXPECT_EQ(f.vector->GetFollowingLayer(), path);
	ToolDrag away {{0.0f, 0.3f}, {0.0f, 0.3f}, 0};
	away.alt = true;
	DriveDrag(tool, f.document.get(), away);
	EXPECT_EQ(f.vector->GetFollowingLayer(), nullptr);
	for (const std::string& line : bed.console.Texts())
		ADD_FAILURE() << line;
}

// The options bar's controls set a tool's options, the options are saved with the preferences
// and read back, and a reset brings the defaults.
TEST_F(BundledTools, OptionsComeFromTheBarAndLiveInThePreferences)
{
	ASSERT_FALSE(DejaVuSansFace().empty());
	ToolFixture f = ToolEmptyVector();
	ToolScript& shape = Tool("VD_Shape");
	ToolScript& freehand = Tool("VD_Freehand");
	{
		VD_LayoutView bar(0, 4, VD_Point(2, 2), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		ScriptInterface si(f.document.get(), nullptr);
		shape.DoLayout(si, &bar);
		shape.UpdateWidgets(si);
		// The second of the mode's radio buttons, then the Fill box unticked.
		shape.HandleMessage(si, nullptr, -40000 + 1);
		ASSERT_EQ(bed.Run("VD_Shape.widgets[2][1]:SetValue(false)"), "");
		shape.HandleMessage(si, nullptr, -40000 + 16);
		freehand.DoLayout(si, &bar);
		ASSERT_EQ(bed.Run("VD_Freehand.widgets[1][1]:SetValue(7.5)"), "");
		freehand.HandleMessage(si, nullptr, -40000);
	}
	EXPECT_EQ(bed.Run("assert(VD_Shape.options.Mode == VD_Shape.OVAL)"), "");
	EXPECT_EQ(bed.Run("assert(VD_Shape.options.Fill == false)"), "");
	EXPECT_EQ(bed.Run("assert(VD_Freehand.options.Tolerance == 7.5)"), "");

	VD_Message stored;
	ScriptPrefs prefs(&stored);
	shape.SavePrefs(prefs);
	freehand.SavePrefs(prefs);
	shape.ResetPrefs();
	freehand.ResetPrefs();
	EXPECT_EQ(bed.Run("assert(VD_Shape.options.Mode == VD_Shape.RECTANGLE and VD_Shape.options.Fill)"), "");
	shape.LoadPrefs(prefs);
	freehand.LoadPrefs(prefs);
	EXPECT_EQ(bed.Run("assert(VD_Shape.options.Mode == VD_Shape.OVAL and not VD_Shape.options.Fill)"), "");
	EXPECT_EQ(bed.Run("assert(VD_Freehand.options.Tolerance == 7.5)"), "");

	// An unfilled oval: four smooth points, an outline only.
	DriveDrag(shape, f.document.get(), {{-0.3f, -0.2f}, {0.3f, 0.2f}});
	const K_Mesh& mesh = *f.vector->Mesh();
	ASSERT_EQ(mesh.CountShapes(), 1);
	EXPECT_FALSE(mesh.Shape(0)->fHasFill);
	EXPECT_EQ(mesh.CountPoints(), 4);
	shape.ResetPrefs();
	freehand.ResetPrefs();
	for (const std::string& line : bed.console.Texts())
		ADD_FAILURE() << line;
}

// A freehand loop that ends where it began closes into a filled shape when the option asks
// for it; a brush stroke takes the brush and width of the options bar.
TEST_F(BundledTools, StrokesCloseAndTakeTheirBrush)
{
	ToolFixture f = ToolEmptyVector();
	std::vector<VD_Vector2> loop;
	for (int32_t i = 0; i <= 48; i++) {
		const float a = float(2.0 * M_PI) * float(i) / 48.0f;
		loop.emplace_back(0.3f * std::cos(a), 0.3f * std::sin(a));
	}
	ASSERT_EQ(bed.Run("VD_Freehand.options.CloseAndFill = true"), "");
	DrivePath(Tool("VD_Freehand"), f.document.get(), loop);
	const K_Mesh& mesh = *f.vector->Mesh();
	ASSERT_EQ(mesh.CountCurves(), 1);
	EXPECT_TRUE(mesh.Curve(0)->fClosed);
	ASSERT_EQ(mesh.CountShapes(), 1);
	EXPECT_TRUE(mesh.Shape(0)->fHasFill);
	Tool("VD_Freehand").ResetPrefs();

	ASSERT_EQ(bed.Run("VD_Brush.options.Brush = 'Chalk' VD_Brush.options.Width = 12"), "");
	DriveDrag(Tool("VD_Brush"), f.document.get(), {{-0.5f, -0.5f}, {0.5f, -0.4f}, 12});
	ASSERT_EQ(mesh.CountShapes(), 2);
	const K_Shape& stroke = *mesh.Shape(1);
	EXPECT_FALSE(stroke.fHasFill);
	EXPECT_TRUE(stroke.fHasOutline);
	EXPECT_STREQ(stroke.fMyStyle.fBrushName.Buffer(), "Chalk");
	EXPECT_NEAR(stroke.fMyStyle.fLineWidth, 12.0f / 240.0f, 1e-5);
	Tool("VD_Brush").ResetPrefs();
	for (const std::string& line : bed.console.Texts())
		ADD_FAILURE() << line;
}

// The Brush field shows the brush a stroke would take: the one typed there, else the brush of the
// style being edited, which the field follows until a name is typed.
TEST_F(BundledTools, TheBrushFieldShowsTheCurrentBrush)
{
	ASSERT_FALSE(DejaVuSansFace().empty());
	ToolFixture f = ToolEmptyVector();
	KovoModelState& state = KovoModelState::Instance();
	K_Shape properties;
	properties.fMyStyle.fBrushName.Set("Chalk");
	state.newShapeProperties = &properties;
	state.styleWndStyle = nullptr;
	ToolScript& brush = Tool("VD_Brush");
	{
		VD_LayoutView bar(0, 4, VD_Point(2, 2), VD_View::FOLLOW_LEFT | VD_View::FOLLOW_TOP);
		ScriptInterface si(f.document.get(), nullptr);
		brush.DoLayout(si, &bar);
		EXPECT_EQ(bed.Run("assert(VD_Brush.widgets[1][1]:Value() == 'Chalk')"), "");
		properties.fMyStyle.fBrushName.Set("Pencil");
		brush.UpdateWidgets(si);
		EXPECT_EQ(bed.Run("assert(VD_Brush.widgets[1][1]:Value() == 'Pencil')"), "");
		// The field's own text coming back leaves the option following the style.
		brush.HandleMessage(si, nullptr, -40000);
		EXPECT_EQ(bed.Run("assert(VD_Brush.options.Brush == '')"), "");
		ASSERT_EQ(bed.Run("VD_Brush.widgets[1][1]:SetValue('Ink')"), "");
		brush.HandleMessage(si, nullptr, -40000);
		EXPECT_EQ(bed.Run("assert(VD_Brush.options.Brush == 'Ink')"), "");
		properties.fMyStyle.fBrushName.Set("Chalk");
		brush.UpdateWidgets(si);
		EXPECT_EQ(bed.Run("assert(VD_Brush.widgets[1][1]:Value() == 'Ink')"), "");
		// With no brush anywhere a stroke is plain, which the field says.
		ASSERT_EQ(bed.Run("VD_Brush.options.Brush = ''"), "");
		properties.fMyStyle.fBrushName.Set("");
		brush.UpdateWidgets(si);
		EXPECT_EQ(bed.Run("assert(VD_Brush.widgets[1][1]:Value() == 'None')"), "");
		brush.HandleMessage(si, nullptr, -40000);
		EXPECT_EQ(bed.Run("assert(VD_Brush.options.Brush == '')"), "");
	}
	brush.ResetPrefs();
	state.newShapeProperties = nullptr;
	for (const std::string& line : bed.console.Texts())
		ADD_FAILURE() << line;
}

// #pragma mark - The bundled sample

// The number of pixels whose colour differs by more than a little between two images of one
// size; -1 when either cannot be read or the sizes differ.
int32_t DifferingPixels(const std::string& a, const std::string& b)
{
	InitImageFiles();
	VD_BaseImage first;
	VD_BaseImage second;
	if (LoadImageFile(a.c_str(), &first, 0, false, nullptr, false) != 0
	    || LoadImageFile(b.c_str(), &second, 0, false, nullptr, false) != 0
	    || first.Width() != second.Width() || first.Height() != second.Height()
	    || first.BytesPerPixel() != 4 || second.BytesPerPixel() != 4)
		return -1;
	int32_t count = 0;
	for (int32_t y = 0; y < first.Height(); y++) {
		for (int32_t x = 0; x < first.Width(); x++) {
			const uint8_t* p = first.PixelAddress(x, y);
			const uint8_t* q = second.PixelAddress(x, y);
			int32_t distance = 0;
			for (int32_t c = 0; c < 4; c++)
				distance += std::abs(int32_t(p[c]) - int32_t(q[c]));
			count += distance > 24 ? 1 : 0;
		}
	}
	return count;
}

// Renders frame 12 of the project with the command line into the folder; the image's path.
std::string RenderFrame12(const std::string& project, const std::string& folder)
{
	VD_StringList words;
	for (const std::string& word : {std::string("-render"), project, std::string("-format"),
	         std::string("png"), std::string("-start"), std::string("12"), std::string("-end"),
	         std::string("12"), std::string("-outfolder"), folder})
		words.Append(word.c_str());
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	int32_t result = -1;
	{
		CommandLineRenderer renderer(words, false);
		result = renderer.Run();
	}
	const std::string out = testing::internal::GetCapturedStdout();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(result, 0) << out << err;
	const std::string stem = std::filesystem::path(project).stem().string();
	return folder + "/" + stem + "_00012.png";
}

TEST_F(BundledTools, ManipulateBonesBendsTheSampleArmAndTheRenderShowsIt)
{
	std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE);
	ASSERT_FALSE(document->LoadFailed());
	KovoLayer* rig = document->LayerByName("Rig");
	auto* bones = dynamic_cast<BoneLayer*>(rig);
	ASSERT_NE(bones, nullptr);
	K_Skeleton& skeleton = *bones->Skeleton();
	K_Bone* forearm = skeleton.BoneByName("Forearm");
	ASSERT_NE(forearm, nullptr);
	TempFolder folder;
	const std::string before = folder.File("before.kovoproj");
	ASSERT_EQ(document->SaveToFile(before.c_str(), 3, "", false, nullptr, 0, false), 0);

	document->SetCurrentLayer(rig);
	document->SetCurFrame(12);
	document->Refresh(12, false, true);
	skeleton.UpdateBoneMatrix(-1);
	VD_Vector2 tip(forearm->fLength * 0.95f, 0.0f);
	forearm->fMovedMatrix.Transform(tip);
	const float angle12 = forearm->fAnimAngle.GetValue(12);
	const float angle0 = forearm->fAnimAngle.GetValue(0);
	// The drawn arm's point furthest along the forearm, as the view would draw it now.
	auto* arm = dynamic_cast<MeshLayer*>(bones->LayerByName("Arm"));
	ASSERT_NE(arm, nullptr);
	K_Mesh& armMesh = *arm->Mesh();
	std::vector<VD_Vector2> pointsBefore;
	for (int32_t i = 0; i < armMesh.CountPoints(); i++)
		pointsBefore.push_back(armMesh.Point(i)->fPos);
	// The hand is pulled down toward the base: the elbow bends.
	ToolDrag drag {tip, VD_Vector2(tip.x - 0.3f, tip.y - 0.35f)};
	DriveDrag(Tool("VD_ManipulateBones"), document.get(), drag);
	// The bound drawing follows the bones at once, not only after the next change of frame.
	float moved = 0.0f;
	for (int32_t i = 0; i < armMesh.CountPoints(); i++) {
		const VD_Vector2 now = armMesh.Point(i)->fPos;
		moved = std::max(moved,
		    std::hypot(now.x - pointsBefore[size_t(i)].x, now.y - pointsBefore[size_t(i)].y));
	}
	EXPECT_GT(moved, 0.05f);
	EXPECT_TRUE(forearm->fAnimAngle.HasKey(12));
	EXPECT_GT(std::fabs(forearm->fAnimAngle.GetValue(12) - angle12), 0.2f);
	EXPECT_FLOAT_EQ(forearm->fAnimAngle.GetValue(0), angle0) << "frame 0 stays";
	for (const std::string& line : bed.console.Texts())
		ADD_FAILURE() << line;

	const std::string after = folder.File("after.kovoproj");
	ASSERT_EQ(document->SaveToFile(after.c_str(), 3, "", false, nullptr, 0, false), 0);
	ASSERT_TRUE(std::filesystem::create_directory(folder.File("before")));
	ASSERT_TRUE(std::filesystem::create_directory(folder.File("after")));
	const std::string plain = RenderFrame12(before, folder.File("before"));
	const std::string bent = RenderFrame12(after, folder.File("after"));
	// The forearm and the hand moved: a good part of the picture changed.
	EXPECT_GT(DifferingPixels(plain, bent), 1500);
}

} // namespace
