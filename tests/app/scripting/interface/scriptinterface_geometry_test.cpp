#include "scripting/interface/scriptinterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/styles/k_style.h"
#include "lib_kovo/vector/meshlayer.h"
#include "scripting/scripting_test_util.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_installedfonts.h"
#include "vd_platform/fonts/vdp_fonts.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_base/foundation/rgb_color.h"
#include "vd_base/foundation/vd_vector2.h"

namespace {

// The shared document and interface, with the mesh of its vector layer.
class GeometryInterfaceTest : public VectorDocumentScriptTest {
protected:
	K_Mesh& Mesh() { return *layer->Mesh(); }
	// A curve through the points, every point selected.
	void AddCurve(std::initializer_list<VD_Vector2> points, bool closed)
	{
		K_Mesh& mesh = Mesh();
		bool first = true;
		for (const VD_Vector2& p : points) {
			if (first)
				mesh.AddLonePoint(p, 0);
			else
				mesh.AppendPoint(p, 0);
			first = false;
		}
		mesh.Curve(mesh.CountCurves() - 1)->fClosed = closed;
		for (int32_t i = 0; i < mesh.CountPoints(); i++)
			mesh.Point(i)->fSelected = true;
	}
	std::string Eval(const std::string& expression)
	{
		const std::string error = bed.Run(("result = " + expression).c_str());
		return error.empty() ? bed.Global("result") : error;
	}
};

TEST_F(GeometryInterfaceTest, CountersKeepTheirCountUntilARecount)
{
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1)}, true);
	Interface();
	EXPECT_EQ(Eval("si:CountSelectedPoints()"), "3");
	EXPECT_EQ(Eval("si:CountPoints()"), "3");
	ASSERT_EQ(bed.Run("si:Mesh():Point(0).fSelected = false"), "");
	EXPECT_EQ(Eval("si:CountSelectedPoints()"), "3") << "cached";
	EXPECT_EQ(Eval("si:CountSelectedPoints(true)"), "2");
	EXPECT_EQ(si->cachedSelectedPointCount, 2);
	EXPECT_EQ(Eval("si:CountSelectedEdges()"), "1");
	EXPECT_EQ(Eval("si:CountSelectedCurves()"), "0");
	Mesh().Point(1)->fSelected = false;
	EXPECT_EQ(Eval("si:CountSelectedEdges()"), "1") << "cached";
	EXPECT_EQ(Eval("si:CountSelectedEdges(true)"), "0");
	// The plain counters have no recount: a new interface counts again.
	Mesh().AppendPoint(VD_Vector2(2, 2), 0);
	EXPECT_EQ(Eval("si:CountPoints()"), "3");
	Interface();
	EXPECT_EQ(Eval("si:CountPoints()"), "4");
}

TEST_F(GeometryInterfaceTest, EdgesOfClosedAndOpenCurves)
{
	struct Case {
		bool closed;
		const char* edges;
	};
	for (const Case c : {Case {true, "3"}, Case {false, "2"}}) {
		Mesh().Clear();
		AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1)}, c.closed);
		Interface();
		EXPECT_EQ(Eval("si:CountEdges()"), c.edges) << c.closed;
		EXPECT_EQ(Eval("si:CountSelectedEdges()"), c.edges) << c.closed;
		EXPECT_EQ(Eval("si:CountCurves()"), "1");
		EXPECT_EQ(Eval("si:CountSelectedCurves()"), "1");
	}
	// Two selected neighbours among four open points: one selected edge.
	Mesh().Clear();
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(2, 0), VD_Vector2(3, 0)}, false);
	Mesh().Point(0)->fSelected = false;
	Mesh().Point(3)->fSelected = false;
	Interface();
	EXPECT_EQ(Eval("si:CountSelectedEdges()"), "1");
	EXPECT_EQ(Eval("si:CountShapes()"), "0");
	EXPECT_EQ(Eval("si:CountFilledShapes()"), "0");
}

TEST_F(GeometryInterfaceTest, BonesAreCountedForTheLayerAndItsBoneParent)
{
	auto rigOwned = std::make_unique<BoneLayer>();
	BoneLayer* rig = rigOwned.get();
	(void)document.AddLayer(std::move(rigOwned));
	rig->Skeleton()->AddBone(0);
	rig->Skeleton()->AddBone(0);
	rig->Skeleton()->Bone(1)->fSelected = true;
	document.SetCurrentLayer(rig);
	Interface();
	EXPECT_EQ(Eval("si:CountBones()"), "2");
	EXPECT_EQ(Eval("si:CountSelectedBones()"), "1");
	EXPECT_EQ(Eval("si:CountPoints()"), "0") << "a bone layer has no mesh";
	EXPECT_EQ(Eval("si:Skeleton() ~= nil"), "true");
	EXPECT_EQ(Eval("si:ParentSkeleton()"), "nil");
	EXPECT_EQ(Eval("si:LayerAsGroup(si.layer) ~= nil"), "true");
	EXPECT_EQ(Eval("si:LayerAsBone(si.layer) ~= nil"), "true");
	EXPECT_EQ(Eval("si:LayerAsSwitch(si.layer)"), "nil");
	EXPECT_EQ(Eval("si:LayerAsVector(si.layer)"), "nil");

	auto armOwned = std::make_unique<MeshLayer>();
	MeshLayer* arm = armOwned.get();
	(void)rig->AddLayer(std::move(armOwned), true);
	document.SetCurrentLayer(arm);
	Interface();
	EXPECT_EQ(Eval("si:CountBones()"), "2") << "the controlling bone layer's bones";
	EXPECT_EQ(Eval("si:Skeleton()"), "nil");
	EXPECT_EQ(Eval("si:ParentSkeleton() ~= nil"), "true");
	EXPECT_EQ(Eval("si:Mesh() == si:DrawingMesh()"), "true");
}

TEST_F(GeometryInterfaceTest, TypeViewsAnswerTheirKindOnly)
{
	auto switchOwned = std::make_unique<SwitchLayer>();
	(void)document.AddLayer(std::move(switchOwned));
	auto imageOwned = std::make_unique<ImageLayer>();
	(void)document.AddLayer(std::move(imageOwned));
	Interface();
	ASSERT_EQ(bed.Run("doc = si.document; vector = si.layer"), "");
	EXPECT_EQ(Eval("si:LayerAsVector(vector) == vector"), "true");
	EXPECT_EQ(Eval("si:LayerAsImage(vector)"), "nil");
	EXPECT_EQ(Eval("si:LayerAsAudio(vector)"), "nil");
	EXPECT_EQ(Eval("si:LayerAsNote(vector)"), "nil");
	EXPECT_EQ(Eval("si:LayerAs3D(vector)"), "nil");
	EXPECT_EQ(Eval("si:LayerAsParticle(vector)"), "nil");
	EXPECT_EQ(Eval("si:CountAudioLayers()"), "0");
	EXPECT_EQ(Eval("si:GetAudioLayer(0)"), "nil");
	// Channels by their value kind.
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0)}, false);
	ASSERT_EQ(bed.Run("point = si:Mesh():Point(0)"), "");
	EXPECT_EQ(Eval("si:ChannelAsAnimVec2(point.fAnimPos) == point.fAnimPos"), "true");
	EXPECT_EQ(Eval("si:ChannelAsAnimVal(point.fAnimPos)"), "nil");
	EXPECT_EQ(Eval("si:ChannelAsAnimVal(point.fWidth) == point.fWidth"), "true");
	EXPECT_EQ(Eval("si:ChannelAsAnimColor(point.fColor) ~= nil"), "true");
	EXPECT_EQ(Eval("si:ChannelAsAnimBool(point.fColor)"), "nil");
	EXPECT_EQ(Eval("si:ChannelAsAnimString(point.fColor)"), "nil");
	EXPECT_EQ(Eval("si:ChannelAsAnimVec3(point.fAnimPos)"), "nil");
}

TEST_F(GeometryInterfaceTest, AMovieWithSoundIsAnAudioLayer)
{
	InitImageFiles();
	(void)RecordMainThread();
	TempFolder folder;
	const std::string movie = folder.File("voice.mp4");
	const std::string still = folder.File("still.mp4");
	const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=32x24:rate=25:duration=1 ";
	ASSERT_EQ(ToolOutput(make + "-f lavfi -i sine=frequency=440:duration=1 -c:v mpeg4 -c:a aac "
	              + ShellQuoted(movie) + "; echo $?"),
	    "0\n");
	ASSERT_EQ(ToolOutput(make + "-c:v mpeg4 " + ShellQuoted(still) + "; echo $?"), "0\n");
	auto withSoundOwned = std::make_unique<ImageLayer>();
	ImageLayer* withSound = withSoundOwned.get();
	(void)document.AddLayer(std::move(withSoundOwned));
	withSound->SetSourceImage(movie.c_str());
	auto silentOwned = std::make_unique<ImageLayer>();
	ImageLayer* silent = silentOwned.get();
	(void)document.AddLayer(std::move(silentOwned));
	silent->SetSourceImage(still.c_str());
	ASSERT_TRUE(withSound->HasMovieSoundTrack());
	EXPECT_EQ(ScriptInterface::LayerAsAudio(withSound), withSound);
	EXPECT_EQ(ScriptInterface::LayerAsAudio(silent), nullptr);
	EXPECT_EQ(ScriptInterface::LayerAsImage(silent), silent);
	Interface();
	EXPECT_EQ(Eval("si:GetAudioLayer(0)"), "nil") << "the list fills on counting";
	EXPECT_EQ(Eval("si:CountAudioLayers()"), "1");
	EXPECT_EQ(Eval("si:GetAudioLayer(0) ~= nil"), "true");
	EXPECT_EQ(Eval("si:GetAudioLayer(1)"), "nil");
}

TEST_F(GeometryInterfaceTest, SnapToGridFollowsTheDocumentsGridStyle)
{
	struct Case {
		int32_t style;
		float x, y;
		float wantX, wantY;
	};
	const float h = 0.1f / std::cos(30.0f * 3.14159265358979f / 180.0f);
	const Case cases[] = {
	    {0, 0.26f, -0.24f, 0.3f, -0.2f},
	    {0, -0.26f, 0.16f, -0.3f, 0.2f},
	    {1, 0.0f, 0.26f, 0.0f, 0.3f},
	    {1, 0.0f, 0.0f, 0.0f, 0.0f},
	    {1, 0.3f, 0.02f, 0.3f, 0.0f},
	    {2, 0.12f, 0.3f, 0.1f, std::round((0.3f - h / 2) / h) * h + h / 2},
	    {2, 0.21f, 0.3f, 0.2f, std::round(0.3f / h) * h},
	    {7, 0.26f, -0.24f, 0.26f, -0.24f},
	};
	for (const Case& c : cases) {
		document.fGridStyle = c.style;
		ScriptInterface& face = Interface();
		face.gridSize = 0.1f;
		VD_Vector2 point(c.x, c.y);
		face.SnapToGrid(point);
		EXPECT_NEAR(point.x, c.wantX, 1e-5f) << c.style << " " << c.x;
		EXPECT_NEAR(point.y, c.wantY, 1e-5f) << c.style << " " << c.y;
	}
	// Through the script, in place.
	document.fGridStyle = 0;
	Interface().gridSize = 0.1f;
	ASSERT_EQ(bed.Run("v = VD.Vector2:new(); v:Set(0.26, -0.24); si:SnapToGrid(v); "
	                  "x = v.x; v:delete()"),
	    "");
	EXPECT_EQ(bed.Global("x").substr(0, 5), "0.300");
}

TEST_F(GeometryInterfaceTest, NoGridSpacingLeavesThePointAlone)
{
	KovoModelState::Instance().gridSize = 0;
	for (int32_t style = 0; style < 3; style++) {
		document.fGridStyle = style;
		ScriptInterface& face = Interface();
		VD_Vector2 point(0.26f, -0.24f);
		face.SnapToGrid(point);
		EXPECT_FLOAT_EQ(point.x, 0.26f) << style;
		EXPECT_FLOAT_EQ(point.y, -0.24f) << style;
	}
	// A document under two pixels high has no grid either.
	KovoModelState::Instance().gridSize = 20;
	document.SetDimensions(1, 1);
	ScriptInterface& flat = Interface();
	VD_Vector2 point(0.26f, -0.24f);
	flat.SnapToGrid(point);
	EXPECT_FLOAT_EQ(point.x, 0.26f);
	EXPECT_FLOAT_EQ(point.y, -0.24f);
}

TEST_F(GeometryInterfaceTest, PixelsAndNoise)
{
	Interface();
	EXPECT_EQ(Eval("si:DocToPixel(0.5)"), "240");
	EXPECT_EQ(Eval("si:PixelToDoc(240)"), "0.5");
	ASSERT_EQ(bed.Run("p = VD.Vector3:new(); n = si:NoiseVector(p); x, y, z = n.x, n.y, n.z; "
	                  "p:delete()"),
	    "");
	EXPECT_EQ(bed.Global("x") + bed.Global("y") + bed.Global("z"), "000");
	document.SetCurFrame(0);
	Interface();
	EXPECT_EQ(Eval("si:DisableDrawingTools()"), "false");
}

// The new-shape style: own style first, then the inherited styles and the edit style.
class NewShapeStyleTest : public GeometryInterfaceTest {
protected:
	NewShapeStyleTest()
	{
		KovoModelState::Instance().newShapeProperties = &properties;
		KovoModelState::Instance().styleWndStyle = nullptr;
	}
	~NewShapeStyleTest() override
	{
		KovoModelState::Instance().newShapeProperties = nullptr;
		KovoModelState::Instance().styleWndStyle = nullptr;
	}
	static void Define(K_Style& style, rgb_color line, rgb_color fill)
	{
		style.fDefineLineCol = line.a != 0;
		style.fLineCol.SetValue(0, line);
		style.fDefineFillCol = fill.a != 0;
		style.fFillCol.SetValue(0, fill);
	}

	K_Shape properties;
	K_Style inherited;
	K_Style inherited2;
	K_Style edit;
};

TEST_F(NewShapeStyleTest, TheLineColourFollowsThePrecedence)
{
	const rgb_color none {0, 0, 0, 0};
	const rgb_color red {255, 0, 0, 255};
	const rgb_color blue {0, 0, 255, 255};
	const rgb_color green {0, 255, 0, 255};
	struct Case {
		const char* name;
		rgb_color own, first, second, editing;
		bool useEdit;
		rgb_color want;
	};
	const Case cases[] = {
	    {"the inherited style fills in", none, red, none, none, false, red},
	    {"the own style wins", blue, red, green, green, true, blue},
	    {"the second inherited style comes later", none, red, green, none, false, green},
	    {"the edit style comes last", none, red, green, blue, true, blue},
	    {"an edit style without the property", none, red, none, none, true, red},
	};
	for (const Case& c : cases) {
		Define(properties.fMyStyle, c.own, c.own);
		Define(inherited, c.first, c.first);
		Define(inherited2, c.second, c.second);
		Define(edit, c.editing, c.editing);
		properties.fInheritedStyle = &inherited;
		properties.fInheritedStyle2 = &inherited2;
		KovoModelState::Instance().styleWndStyle = c.useEdit ? &edit : nullptr;
		ScriptInterface& face = Interface();
		const rgb_color line = face.NewShapeLineColor();
		EXPECT_EQ(line.r, c.want.r) << c.name;
		EXPECT_EQ(line.g, c.want.g) << c.name;
		EXPECT_EQ(line.b, c.want.b) << c.name;
		const rgb_color fill = face.NewShapeFillColor();
		EXPECT_EQ(fill.b, c.want.b) << c.name;
	}
	EXPECT_EQ(Eval("si:NewShapeLineColor().b"), "0") << "the last case through the script";
}

TEST_F(NewShapeStyleTest, LineWidthsOfNewShapes)
{
	KovoModelState::Instance().newShapeProperties = nullptr;
	Interface();
	EXPECT_FLOAT_EQ(si->NewShapeLineWidth(), 1.0f / 480.0f);
	EXPECT_EQ(Eval("si:NewShapeLineWidth() == si:PixelToDoc(1)"), "true");
	EXPECT_EQ(Eval("si:NewShapeProperties()"), "nil");

	KovoModelState::Instance().newShapeProperties = &properties;
	properties.fMyStyle.fDefineLineWidth = false;
	properties.fMyStyle.fLineWidth = 0.01f;
	edit.fDefineLineWidth = true;
	edit.fLineWidth = 0.02f;
	KovoModelState::Instance().styleWndStyle = &edit;
	Interface();
	EXPECT_FLOAT_EQ(si->NewShapeLineWidth(), 0.02f);
	// The edit style defines its width and the own style does not: the edit style changes.
	ASSERT_EQ(bed.Run("si:SetNewShapeLineWidth(0.03)"), "");
	EXPECT_FLOAT_EQ(edit.fLineWidth, 0.03f);
	EXPECT_FLOAT_EQ(properties.fMyStyle.fLineWidth, 0.01f);
	properties.fMyStyle.fDefineLineWidth = true;
	si->SetNewShapeLineWidth(0.04f);
	EXPECT_FLOAT_EQ(properties.fMyStyle.fLineWidth, 0.04f);
	EXPECT_FLOAT_EQ(edit.fLineWidth, 0.03f);
}

TEST_F(NewShapeStyleTest, PushAndPickStyles)
{
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1)}, true);
	ScriptInterface& face = Interface();
	ASSERT_EQ(face.CreateShape(true, false, -1000000, false), 0);
	K_Shape* a = Mesh().Shape(0);
	K_Shape* b = Mesh().AddShape(std::make_unique<K_Shape>(0));
	a->fSelected = true;
	b->fSelected = true;
	a->fMyStyle.fLineWidth = 0.125f;
	face.PickStyleProperties(a);
	EXPECT_FLOAT_EQ(properties.fMyStyle.fLineWidth, 0.125f);
	EXPECT_FLOAT_EQ(b->fMyStyle.fLineWidth, 0.125f) << "the other selected shape";

	edit.fLineWidth = 0.5f;
	KovoModelState::Instance().styleWndStyle = &edit;
	ASSERT_EQ(bed.Run("si:PushStyleProperties(si:Mesh():Shape(1))"), "");
	EXPECT_FLOAT_EQ(b->fMyStyle.fLineWidth, 0.5f);
	EXPECT_EQ(Eval("si:CurrentEditStyle() ~= nil"), "true");
	bed.host.hasWindow = false;
	EXPECT_EQ(Eval("si:CurrentEditStyle()"), "nil") << "no main window";
}

// Built away from frame 0, the shape asks the timeline for keys: 10034, then 10036.
TEST_F(GeometryInterfaceTest, CreateShapeAwayFromFrameZeroAsksTheTimelineForKeys)
{
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1)}, true);
	document.SetCurFrame(5);
	Interface();
	EXPECT_EQ(Eval("si:CreateShape(true, false, 0, false)"), "0");
	EXPECT_TRUE(bed.host.window.codes.empty());
	EXPECT_EQ(Eval("si:CreateShape(true, false, 5, false)"), "0");
	EXPECT_EQ(bed.host.window.codes, (std::vector<int32_t> {10034, 10036}));
}

TEST_F(GeometryInterfaceTest, CreateShapeFromSelectedEdges)
{
	// A closed three-point curve: three inner edges; the same edges again match the shape.
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1)}, true);
	Interface();
	EXPECT_EQ(Eval("si:CreateShape(true)"), "0");
	ASSERT_EQ(Mesh().CountShapes(), 1);
	const K_Shape* shape = Mesh().Shape(0);
	EXPECT_EQ(shape->CountEdges(), 3);
	for (int32_t e = 0; e < shape->CountEdges(); e++)
		EXPECT_EQ(shape->EdgeFlag(e), 0);
	EXPECT_TRUE(shape->fFillAllowed);
	EXPECT_EQ(Eval("si:CreateShape(true)"), "0");
	EXPECT_EQ(Mesh().CountShapes(), 1);
	EXPECT_EQ(bed.host.window.codes.size(), 2u) << "each call asks for a redraw first";
	EXPECT_EQ(Eval("si:CreateShape(true, false, -1000000, false)"), "0");
	EXPECT_EQ(bed.host.window.codes.size(), 2u);

	// Both ends of an open two-point curve: no fill, an outline whose edge touches the ends.
	Mesh().Clear();
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0)}, false);
	Interface();
	EXPECT_EQ(Eval("si:CreateShape(true)"), "-1");
	EXPECT_EQ(Eval("si:CreateShape(false)"), "0");
	ASSERT_EQ(Mesh().CountShapes(), 1);
	EXPECT_EQ(Mesh().Shape(0)->EdgeFlag(0) & K_Shape::kEdgeOpenEnd, K_Shape::kEdgeOpenEnd);
	EXPECT_FALSE(Mesh().Shape(0)->fHasFill);

	// No vector drawing layer: -1.
	document.SetCurrentLayer(nullptr);
	Interface();
	EXPECT_EQ(Eval("si:CreateShape(false)"), "-1");
}

TEST_F(GeometryInterfaceTest, ALaterFrameKeysTheFillInvisibleUntilThen)
{
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1)}, true);
	document.SetCurFrame(24);
	Interface();
	EXPECT_EQ(Eval("si:CreateShape(true)"), "0");
	const AnimColor& fill = Mesh().Shape(0)->fMyStyle.fFillCol;
	ASSERT_EQ(fill.CountKeys(), 2);
	EXPECT_EQ(fill.GetKeyWhen(0), 0);
	EXPECT_EQ(fill.GetKeyWhen(1), 24);
	EXPECT_FLOAT_EQ(fill.GetValue(0).a, 0.0f);
	EXPECT_EQ(fill.GetKeyInterpMode(0), INTERP_STEP);
	EXPECT_FLOAT_EQ(fill.GetValue(24).a, 1.0f);
	EXPECT_TRUE(Mesh().Shape(0)->fHasOutline);
}

TEST_F(GeometryInterfaceTest, BehindOutlinesGoesBelowTheLowestOutlinedShape)
{
	// Two outlined shapes over the triangle's edges, then the fill behind them.
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1)}, true);
	ScriptInterface& face = Interface();
	ASSERT_EQ(face.CreateShape(false, false, -1000000, false), 0);
	ASSERT_EQ(face.CreateShape(false, false, -1000000, false, true), 0) << "matched";
	Mesh().Shape(0)->fHasFill = false;
	Mesh().Shape(0)->fHasOutline = true;
	const int32_t firstID = Mesh().Shape(0)->ShapeID();
	EXPECT_EQ(Eval("si:CreateShape(true, true, -1000000, false)"), "0");
	ASSERT_EQ(Mesh().CountShapes(), 2);
	EXPECT_TRUE(Mesh().Shape(0)->fHasFill);
	EXPECT_FALSE(Mesh().Shape(0)->fHasOutline) << "the outline is left to the shape above";
	EXPECT_EQ(Mesh().Shape(1)->ShapeID(), firstID);
}

TEST_F(GeometryInterfaceTest, DrawShapeAndDeselectShapes)
{
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0), VD_Vector2(1, 1)}, true);
	ScriptInterface& face = Interface();
	ASSERT_EQ(face.CreateShape(true, false, -1000000, false), 0);
	EXPECT_FALSE(Mesh().Shape(0)->fSelected) << "a new shape is not selected";
	ASSERT_EQ(face.CreateShape(true, false, -1000000, false), 0);
	EXPECT_TRUE(Mesh().Shape(0)->fSelected) << "a matched one is";
	ASSERT_EQ(bed.Run("si:DeselectShapes()"), "");
	EXPECT_FALSE(Mesh().Shape(0)->fSelected);
	EXPECT_EQ(Eval("si:SelectedShape()"), "nil");
	Mesh().Shape(0)->fSelected = true;
	EXPECT_EQ(Eval("si:SelectedShape() == si:Mesh():Shape(0)"), "true");
	EXPECT_EQ(Eval("si:CountSelectedFilledShapes()"), "1");
	// Without graphics or mesh nothing is drawn.
	ScriptInterface::DrawShape(nullptr, &Mesh(), 0);
	ScriptInterface::DrawShape(nullptr, nullptr, 0);
}

TEST_F(GeometryInterfaceTest, InsertedTextLeavesOnlyItsPointsSelected)
{
	const std::string face = DejaVuSansFace();
	ASSERT_FALSE(face.empty()) << "DejaVu Sans (fonts-dejavu-core) is not installed";
	AddCurve({VD_Vector2(0, 0), VD_Vector2(1, 0)}, false);
	Interface();
	const std::string call = "si:InsertText('Hi', '" + face + "', true)";
	ASSERT_EQ(bed.Run(call.c_str()), "");
	K_Mesh& mesh = Mesh();
	ASSERT_GT(mesh.CountShapes(), 1) << "a shape per letter";
	ASSERT_GT(mesh.CountPoints(), 2);
	EXPECT_FALSE(mesh.Point(0)->fSelected);
	EXPECT_FALSE(mesh.Point(1)->fSelected);
	for (int32_t i = 2; i < mesh.CountPoints(); i++)
		EXPECT_TRUE(mesh.Point(i)->fSelected) << i;
	const rgb_color fill = KovoModelState::Instance().fillCol;
	for (int32_t s = 0; s < mesh.CountShapes(); s++) {
		EXPECT_TRUE(mesh.Shape(s)->fHasFill);
		EXPECT_FLOAT_EQ(mesh.Shape(s)->fMyStyle.fFillCol.GetValue(0).r, fill.r / 255.0f);
	}
	// Nothing without a vector drawing layer.
	document.SetCurrentLayer(nullptr);
	const int32_t points = mesh.CountPoints();
	Interface();
	ASSERT_EQ(bed.Run(call.c_str()), "");
	EXPECT_EQ(mesh.CountPoints(), points);
}

} // namespace
