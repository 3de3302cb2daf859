-- Points, curves and point groups of a vector mesh.
local vec = kovotest.vec
local near = kovotest.near

-- An open curve a-b-c, a closed triangle d-e-f and a point g on no curve.
local layer, mesh = kovotest.vectorLayer()
mesh:AddLonePoint(vec(0, 0), 0)
mesh:AppendPoint(vec(1, 0), 0)
mesh:AppendPoint(vec(2, 0), 0)
mesh:AddLonePoint(vec(0, 1), 0)
mesh:AppendPoint(vec(1, 1), 0)
mesh:AppendPoint(vec(0.5, 2), 0)
expect_eq(mesh:CountPoints(), 6)
expect_eq(mesh:CountCurves(), 2)
local open, tri = mesh:Curve(0), mesh:Curve(1)
tri.fClosed = true

-- Segments: open curves have one fewer than points; an open curve without points has -1.
expect_eq(open:CountSegments(), 2)
expect_eq(tri:CountSegments(), 3)
local empty = kovotest.emptyCurve(mesh)
expect_eq(empty:CountSegments(), -1)
expect(empty:IsSelected(), "a curve without points is selected")
expect(not empty:IsPartiallySelected())
expect(not empty:IsSegmentSelected(0), "no segment of an empty curve is selected")
local origin = empty:ClosestPointOnSegment(0, vec(0, 0))
expect_eq(origin.x, 0)
expect_eq(origin.y, 0)

-- Selection through the curve.
open:SelectCurvePoints()
expect(open:IsSelected())
expect(open:IsSegmentSelected(1))
expect(open:IsSegmentSelected(2), "the last position of an open curve tests the last and first points")
mesh:Point(0).fSelected = false
expect(not open:IsSegmentSelected(2))
mesh:Point(0).fSelected = true
expect(not open:IsSegmentSelected(3), "a segment past the curve is never selected")
expect(not open:IsSegmentSelected(-1))
open:DeselectCurvePoints()
expect(not open:IsPartiallySelected())
mesh:Point(1).fSelected = true
expect(open:IsPartiallySelected())
expect(not open:IsSelected())
open:DeselectCurvePoints()

-- Points on segments: the end past the last position counts only when the curve is closed.
expect(open:IsPointOnSegment(2, 2))
expect(not open:IsPointOnSegment(0, 2))
expect(tri:IsPointOnSegment(3, 2), "a closed curve wraps to its first point")
expect(not open:IsPointOnSegment(0, 3))

-- Control points: positions up to CountPoints - 1 work, CountPoints and -1 are reported.
local p0, p1, p2, p3 = vec(9, 9), vec(9, 9), vec(9, 9), vec(9, 9)
open:GetControlPoints(2, p0, p1, p2, p3)
expect_eq(p0.x, 2, "the last position of an open curve is accepted")
open:GetControlPoints(0, p0, p1, p2, p3)
expect_eq(p0.x, 0)
expect_eq(p3.x, 1)
p0:Set(9, 9)
expect_console("K_Curve:GetControlPoints - out of range")
open:GetControlPoints(3, p0, p1, p2, p3)
expect_console("K_Curve:GetControlPoints - out of range")
open:GetControlPoints(-1, p0, p1, p2, p3)
expect_eq(p0.x, 9, "a reported call leaves the vectors alone")

-- Weights and offsets: range reports with their fallbacks.
expect_console("K_Curve:GetWeight - out of range")
expect_eq(open:GetWeight(3, 0), 1)
expect_console("K_Curve:GetOffset - out of range")
expect_eq(open:GetOffset(-1, 0), 0)
expect_console("K_Curve:SetWeight - out of range")
open:SetWeight(5, 2, 0)
expect_console("K_Curve:SetOffset - out of range")
open:SetOffset(5, 2, 0)
expect_console("K_Curve:GetWeight - out of range")
expect_eq(empty:GetWeight(0, 0), 1, "no position of an empty curve")

-- The two sides are separate channels.
open:SetWeight(1, 2, 0, true)
expect_eq(open:GetWeight(1, 0, true), 2)
expect_eq(open:GetWeight(1, 0), 1)
-- SetOffset corrects the handle angle against the earlier key (a turn and a bit is the bit);
-- SetWeight stores the value as it is.
open:SetOffset(1, 6, 10)
expect(near(open:GetOffset(1, 10), 6 - 2 * math.pi), "the offset was wrapped")
open:SetWeight(1, 6, 10)
expect_eq(open:GetWeight(1, 10), 6, "weights are not corrected")
expect(near(open:GetOffset(1, 10), 6 - 2 * math.pi))

-- Handles ignore the frame argument.
local h1 = open:GetControlHandle(1, 0, true)
local h2 = open:GetControlHandle(1, 55, true)
expect_eq(h1.x, h2.x)
expect_eq(h1.y, h2.y)

-- The sampled nearest point: on the straight segment, and nothing beyond 1000 units.
local on = open:ClosestPointOnSegment(0, vec(0.25, 3))
expect(math.abs(on.x - 0.25) < 0.02 and near(on.y, 0), "the sample under the target")
local fine = open:ClosestPointOnSegment(0, vec(0.2345, 1), false, true)
expect(math.abs(fine.x - 0.2345) < 0.002)
local far = open:ClosestPointOnSegment(0, vec(1500, 0))
expect_eq(far.x, 0, "beyond 1000 units: (0, 0)")
expect_eq(far.y, 0)

-- Segment ranges: start and end as fractions of the length.
local s, e = open:GetSegmentRange(1)
expect(near(s, 0.5) and near(e, 1), "the second of two equal segments")

-- End points: the first and last of an open curve, nothing on a closed one.
local a, c = mesh:Point(0), mesh:Point(2)
expect(a:IsEndpoint())
expect(not mesh:Point(1):IsEndpoint())
local ci, seg = a:GetEndpointEdge(7, 7)
expect_eq(ci, 0)
expect_eq(seg, 0)
ci, seg = c:GetEndpointEdge()
expect_eq(ci, 0)
expect_eq(seg, 1, "the last point ends segment CountPoints - 2")
ci, seg = mesh:Point(1):GetEndpointEdge(3, 4)
expect_eq(ci, -1, "an inner point")
expect_eq(seg, -1)
ci, seg = mesh:Point(3):GetEndpointEdge()
expect_eq(ci, -1, "a point on a closed curve")

-- A point's curves.
local curve, position = c:Curve(0)
expect_eq(mesh:CurveID(curve), 0)
expect_eq(position, 2)
expect(c:IsPointOnCurve(0))
expect(c:IsPointOnCurve(0, 2))
expect(not c:IsPointOnCurve(0, 1))
expect(not c:IsPointOnCurve(1))

-- SetPos away from the channel's current frame keys without moving the point.
c:SetPos(vec(5, 5), 12)
expect_eq(c.fPos.x, 2)
expect_eq(c.fAnimPos:GetValue(12).x, 5)
c:SetPos(vec(2, 0.5), 0)
expect_eq(c.fPos.y, 0.5)

-- Channel variables: writing a channel with itself changes nothing.
local keys = c.fAnimPos:CountKeys()
c.fAnimPos = c.fAnimPos
expect_eq(c.fAnimPos:CountKeys(), keys)
open.fStartPercent:SetValue(0, 0.25)
open.fEndPercent = open.fStartPercent
expect_eq(open.fEndPercent:GetValue(0), 0.25)

-- Point groups.
mesh:SelectNone()
mesh:Point(4).fSelected = true
mesh:AddGroup('"left"')
local group = mesh:Group(0)
expect_eq(group:Name(), "left", "stored without quotes")
group:AddPointID(0)
group:AddPointID(0)
expect_eq(group:CountPoints(), 3, "an index may be added twice")
expect(group:ContainsPointID(0))
expect(not group:ContainsPointID(1))
expect_eq(mesh:PointID(group:Point(0)), 4)
mesh:SelectNone()
mesh:SelectGroup('"left"')
expect(not mesh:Point(4).fSelected, "SelectGroup compares the name as given")
mesh:SelectGroup("left")
expect(mesh:Point(4).fSelected and mesh:Point(0).fSelected)
group.fName:Set("renamed")
expect_eq(group:Name(), "renamed")
