-- A vector mesh: counts, lookups, moving selected points, shape order and groups.
local vec = kovotest.vec
local near = kovotest.near

local layer, mesh = kovotest.vectorLayer()
-- The lone point is pending until the next AppendPoint.
mesh:AddLonePoint(vec(0, 0), 0)
expect_eq(mesh:CountPoints(), 0, "a lone point alone adds nothing")
mesh:AppendPoint(vec(1, 0), 0)
expect_eq(mesh:CountPoints(), 2)
expect_eq(mesh:CountCurves(), 1)
mesh:AppendPoint(vec(1, 1), 0)
mesh:AddLonePoint(vec(5, 5), 0)
mesh:AppendPoint(vec(6, 5), 0)
expect_eq(mesh:CountPoints(), 5)
expect_eq(mesh:CountCurves(), 2)

-- Lookups compare addresses; results are numbers, so -1 counts as true.
local c0 = mesh:Curve(0)
expect_eq(mesh:IsCurveValid(c0), 0)
expect_eq(mesh:CurveID(mesh:Curve(1)), 1)
local other, otherMesh = kovotest.vectorLayer()
local foreign = kovotest.emptyCurve(otherMesh)
expect_eq(mesh:IsCurveValid(foreign), -1)
expect_eq(mesh:CurveID(nil), -1)
expect_eq(mesh:PointID(mesh:Point(3)), 3)

-- Visible points skip hidden ones.
mesh:Point(0).fHidden = true
mesh:Point(1).fHidden = true
expect_eq(mesh:CountVisiblePoints(), 3)
expect_eq(mesh:PointID(mesh:VisiblePoint(0)), 2)
expect_eq(mesh:VisiblePoint(3), nil)

-- The nearest point: hidden points, the skipped one and far ones are left out.
expect_eq(mesh:ClosestPoint(vec(0, 0)), 2, "hidden points never answer")
mesh:Point(0).fHidden = false
mesh:Point(1).fHidden = false
expect_eq(mesh:ClosestPoint(vec(0.1, 0)), 0)
expect_eq(mesh:ClosestPoint(vec(0.1, 0), 0), 1, "the skipped point")
expect_eq(mesh:ClosestPoint(vec(6, 5), -1, 0), 0, "last = 0: only the first point")
expect_eq(mesh:ClosestPoint(vec(6, 5), -1, 4), 4, "last past the list: every point")
expect_eq(mesh:ClosestPoint(vec(6, 5), -1, 99), 4)
expect_eq(mesh:ClosestPoint(vec(-1000, 0)), -1, "1000 units away is too far")
expect_eq(mesh:ClosestPoint(vec(-999, 0)), 0)
expect_eq(mesh:ClosestPoint(vec(1, 0.1), -1, -1, true), 2, "ends only: the middle point is no end")

-- Moving selected points from their saved positions.
mesh:SelectAll()
mesh:Point(4).fSelected = false
mesh:PrepMovePoints()
mesh:TranslatePoints(vec(2, 3))
expect_eq(mesh:Point(0).fPos.x, 2)
expect_eq(mesh:Point(2).fPos.y, 4)
expect_eq(mesh:Point(4).fPos.x, 6, "an unselected point stays")
mesh:TranslatePoints(vec(0, 0))
local back = true
for i = 0, 4 do
  local p = mesh:Point(i)
  back = back and p.fPos.x == p.fTempPos.x and p.fPos.y == p.fTempPos.y
end
expect(back, "a zero translation puts every point back")
mesh:RotatePoints(math.pi / 2, vec(1, 0))
expect(near(mesh:Point(0).fPos.x, 1) and near(mesh:Point(0).fPos.y, -1))
mesh:TransformPoints(vec(1, 0), 2, 1, 0, vec(0, 0))
expect(near(mesh:Point(1).fPos.x, 3), "scaled about the centre, then offset")
expect(near(mesh:Point(2).fPos.y, 1))
expect_eq(mesh:Point(0).fAnimPos:GetValue(0).x, 0, "moves key nothing")

-- Selection helpers.
mesh:SelectInverse()
expect(mesh:Point(4).fSelected)
expect(not mesh:Point(0).fSelected)
mesh:DeselectPoints()
expect(not mesh:Point(4).fSelected)
for i = 0, 4 do mesh:Point(i).fHidden = true end
expect_eq(mesh:CountVisiblePoints(), 0)
mesh:SelectAll()
expect(mesh:Point(3).fSelected, "SelectAll takes hidden points too")
for i = 0, 4 do mesh:Point(i).fHidden = false end
mesh:SelectNone()

-- Groups: selecting a group adds its points to the selection.
mesh:Point(1).fSelected = true
mesh:Point(3).fSelected = true
mesh:AddGroup("pair")
mesh:SelectNone()
mesh:Point(0).fSelected = true
mesh:SelectGroup("nothing")
expect(not mesh:Point(1).fSelected, "an unknown name changes nothing")
mesh:SelectGroup("pair")
expect(mesh:Point(0).fSelected and mesh:Point(1).fSelected and mesh:Point(3).fSelected)
expect(not mesh:Point(2).fSelected)
expect_eq(mesh:GroupID(mesh:Group(0)), 0)
mesh:DeleteGroup("pair")
expect_eq(mesh:CountGroups(), 0)

-- Handle stores: PrepFixedHandles keeps every handle in its channels.
mesh:PrepFixedHandles()

-- Shape order: A, B, C.
local A = kovotest.addShape(mesh, "A")
local B = kovotest.addShape(mesh, "B")
local C = kovotest.addShape(mesh, "C")
local function order()
  local names = {}
  for i = 0, mesh:CountShapes() - 1 do names[#names + 1] = mesh:Shape(i):Name() end
  return table.concat(names)
end
expect_eq(order(), "ABC")
mesh:PlaceShapeAbove(0, 2)
expect_eq(order(), "BCA")
mesh:PlaceShapeAbove(2, 0)
mesh:PlaceShapeAbove(0, 1)
expect_eq(order(), "ABC")
mesh:PlaceShapeBehind(2, 0)
expect_eq(order(), "CAB")
mesh:PlaceShapeBehind(1, 1)
expect_eq(order(), "CAB", "behind itself: no change")
mesh:PlaceShapeAbove(0, 0)
expect_eq(order(), "ACB", "above itself: one place toward the front")
mesh:PlaceShapeAbove(2, 2)
expect_eq(order(), "ACB", "the frontmost above itself stays")
expect_console("K_Mesh:PlaceShapeAbove - out of range")
mesh:PlaceShapeAbove(3, 0)
expect_console("K_Mesh:PlaceShapeBehind - out of range")
mesh:PlaceShapeBehind(0, -1)
expect_eq(order(), "ACB")
expect_eq(mesh:IsShapeValid(C), 1)
expect_eq(mesh:ShapeID(B), 2)
expect_eq(mesh:ShapeByID(B:ShapeID()):Name(), "B")
expect_eq(mesh:ShapeByID(-77), nil)
expect_eq(mesh:ShapeByName("C"):Name(), "C")

-- The curve interpretation is stored as given.
mesh:SetCurveInterpretation(7)
expect_eq(mesh:CurveInterpretation(), 7)
expect(not mesh:ContinuousTriangulation())
mesh:SetAnimatedShapeOrder(true)
expect(mesh:AnimatedShapeOrder())

-- The segment form of AddPoint needs curve, segment and frame; fewer go to the point form.
local before = mesh:CountPoints()
mesh:AddPoint(vec(0.5, 0), 0, 0, 0)
expect_eq(mesh:CountPoints(), before + 1)
expect_eq(mesh:Curve(0):CountPoints(), 4, "inserted into the curve")
mesh:AddPoint(vec(9, 9), -1, 0)
expect(mesh:CountPoints() > before + 1, "the point form adds a point")
