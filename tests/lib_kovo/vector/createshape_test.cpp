#include "lib_kovo/vector/createshape.h"

#include <gtest/gtest.h>

#include <memory>

#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/layers/kovomodelstate.h"

namespace {

// A closed triangle, or an open two-point curve, every point selected.
void Triangle(K_Mesh& mesh)
{
	ShapeBuilder builder(&mesh, 0, 1.0f);
	builder.MoveTo(VD_Vector2(0, 0));
	builder.LineTo(VD_Vector2(1, 0), true);
	builder.LineTo(VD_Vector2(1, 1), true);
	(void)builder.CloseContour(-1.0f);
}

void OpenLine(K_Mesh& mesh)
{
	ShapeBuilder builder(&mesh, 0, 1.0f);
	builder.MoveTo(VD_Vector2(0, 0));
	builder.LineTo(VD_Vector2(1, 0), true);
	(void)builder.EndOpenContour();
}

TEST(CreateShapeFromSelection, FillsAClosedSelectionOnceAndRestylesItAfterwards)
{
	K_Mesh mesh;
	Triangle(mesh);
	const int32_t index = CreateShapeFromSelection(true, nullptr, &mesh, false, 0, 480, 0, false, false, false);
	ASSERT_EQ(index, 0);
	const K_Shape* shape = mesh.Shape(0);
	EXPECT_EQ(shape->CountEdges(), 3);
	for (int32_t e = 0; e < 3; e++)
		EXPECT_EQ(shape->EdgeFlag(e), 0);
	EXPECT_TRUE(shape->fFillAllowed);
	EXPECT_TRUE(shape->fHasFill);
	EXPECT_FLOAT_EQ(shape->fMyStyle.fLineWidth, 1.0f / 480.0f);
	const rgb_color fill = KovoModelState::Instance().fillCol;
	EXPECT_FLOAT_EQ(shape->fMyStyle.fFillCol.GetValue(0).r, fill.r / 255.0f);
	// The same edges again: the shape is matched, not repeated.
	EXPECT_EQ(CreateShapeFromSelection(true, nullptr, &mesh, false, 0, 480, 0, false, false, false), 0);
	EXPECT_EQ(mesh.CountShapes(), 1);
	EXPECT_TRUE(mesh.Shape(0)->fSelected);
}

TEST(CreateShapeFromSelection, AnOpenCurveIsOutlinedButNeverFilled)
{
	K_Mesh mesh;
	OpenLine(mesh);
	EXPECT_EQ(CreateShapeFromSelection(true, nullptr, &mesh, false, 0, 480, 0, false, false, false), -1);
	EXPECT_EQ(mesh.CountShapes(), 0);
	const int32_t index = CreateShapeFromSelection(false, nullptr, &mesh, false, 0, 480, 0, false, false, false);
	ASSERT_EQ(index, 0);
	ASSERT_EQ(mesh.Shape(0)->CountEdges(), 1);
	EXPECT_EQ(mesh.Shape(0)->EdgeFlag(0) & K_Shape::kEdgeOpenEnd, K_Shape::kEdgeOpenEnd);
	EXPECT_FALSE(mesh.Shape(0)->fHasFill);
}

TEST(CreateShapeFromSelection, NothingSelectedMakesNothing)
{
	K_Mesh mesh;
	Triangle(mesh);
	mesh.SelectNone();
	EXPECT_EQ(CreateShapeFromSelection(false, nullptr, &mesh, false, 0, 480, 0, false, false, false), -1);
	EXPECT_EQ(mesh.CountShapes(), 0);
}

TEST(CreateShapeFromSelection, ALaterKeyFrameHidesTheShapeUntilThen)
{
	K_Mesh mesh;
	Triangle(mesh);
	ASSERT_EQ(CreateShapeFromSelection(true, nullptr, &mesh, false, 24, 480, 0, false, false, false), 0);
	const AnimColor& fill = mesh.Shape(0)->fMyStyle.fFillCol;
	ASSERT_EQ(fill.CountKeys(), 2);
	EXPECT_EQ(fill.GetKeyWhen(0), 0);
	EXPECT_EQ(fill.GetKeyWhen(1), 24);
	EXPECT_FLOAT_EQ(fill.GetValue(0).a, 0.0f);
	EXPECT_FLOAT_EQ(fill.GetValue(24).a, 1.0f);
	InterpSetting interp;
	fill.GetKeyInterp(0, interp);
	EXPECT_EQ(interp.interpMode, INTERP_STEP);

	K_Mesh atZero;
	Triangle(atZero);
	ASSERT_EQ(CreateShapeFromSelection(true, nullptr, &atZero, false, 0, 480, 0, false, false, false), 0);
	EXPECT_EQ(atZero.Shape(0)->fMyStyle.fFillCol.CountKeys(), 1);
}

TEST(CreateShapeFromSelection, AnOpenOutlineSeenByTheRendererOnlyRestylesTheFirstShape)
{
	// Nothing to match: a filled shape is refused, an outline still made.
	K_Mesh mesh;
	Triangle(mesh);
	EXPECT_EQ(CreateShapeFromSelection(true, nullptr, &mesh, false, 0, 480, 0, false, false, false, true), -1);
	EXPECT_EQ(mesh.CountShapes(), 0);
	EXPECT_EQ(CreateShapeFromSelection(false, nullptr, &mesh, false, 0, 480, 0, false, false, false, true), 0);

	// The first shape matches; a later one never does.
	K_Mesh two;
	Triangle(two);
	ASSERT_EQ(CreateShapeFromSelection(true, nullptr, &two, false, 0, 480, 0, false, false, false), 0);
	EXPECT_EQ(CreateShapeFromSelection(true, nullptr, &two, false, 0, 480, 0, false, false, false, true), 0);
	Triangle(two);
	two.Point(0)->fSelected = false;
	two.Point(1)->fSelected = false;
	two.Point(2)->fSelected = false;
	ASSERT_EQ(CreateShapeFromSelection(true, nullptr, &two, false, 0, 480, 0, false, false, false), 1);
	EXPECT_EQ(CreateShapeFromSelection(true, nullptr, &two, false, 0, 480, 0, false, false, false, true), -1);
	EXPECT_EQ(two.CountShapes(), 2);
}

// The shape last edited in the style panel lends its style to a new shape of its own mesh; a
// shape of another mesh (or of one that is gone) is never read, and the new-shape properties
// stand in.
TEST(CreateShapeLastEdited, OnlyAShapeOfTheMeshLendsItsStyle)
{
	KovoModelState& state = KovoModelState::Instance();
	K_Shape* const savedProperties = state.newShapeProperties;
	K_Shape properties;
	properties.fMyStyle.fLineWidth = 0.01f;
	state.newShapeProperties = &properties;

	K_Mesh mesh;
	Triangle(mesh);
	auto own = std::make_unique<K_Shape>();
	own->fMyStyle.fLineWidth = 0.05f;
	K_Shape* edited = mesh.AddShape(std::move(own));
	K_Mesh other;

	SetLastEditedShape(edited);
	EXPECT_EQ(LastEditedShapeIn(&mesh), edited);
	EXPECT_EQ(LastEditedShapeIn(&other), &properties);
	EXPECT_EQ(LastEditedShapeIn(nullptr), &properties);
	K_Shape made;
	StyleNewShape(made, 0, 480, false, false, &mesh);
	EXPECT_FLOAT_EQ(made.fMyStyle.fLineWidth, 0.05f);
	K_Shape elsewhere;
	StyleNewShape(elsewhere, 0, 480, false, false, &other);
	EXPECT_FLOAT_EQ(elsewhere.fMyStyle.fLineWidth, 0.01f);

	SetLastEditedShape(nullptr);
	state.newShapeProperties = savedProperties;
}

} // namespace
