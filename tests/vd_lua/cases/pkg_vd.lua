-- The module VD and its value classes.
for _, name in ipairs({ "Vector2", "Vector3", "Point", "Rect", "ColorVector", "rgb_color", "String", "BBox", "Matrix" }) do
  expect(type(VD[name]) == "table", "VD." .. name .. " exists")
end
expect(type(VD.GUI) == "table", "VD.GUI nests in VD")

local v = VD.Vector2:new_local()
v:Set(3, 4)
expect_eq(tolua.type(v), "VD_Vector2")
expect_eq(v:Mag(), 5)
local n = v:Norm()
expect_eq(tolua.type(n), "VD_Vector2")
expect(math.abs(n.x - 0.6) < 1e-6)
local w = VD.Vector2:new_local()
w:Set(v)
expect_eq(w.y, 4, "Set overloads: a vector or two numbers")
expect_eq(v:Dot(w), 25)
local cross = v:Cross(w)
expect_eq(tolua.type(cross), "VD_Vector3")

local c = VD.ColorVector:new_local()
c:Set(0.5, 0.25, 1)
expect_eq(c.a, 1)
local rgb = c:AsColorStruct()
expect_eq(tolua.type(rgb), "rgb_color")
expect_eq(rgb.r, 128)
expect_eq(rgb.b, 255)
rgb.g = 300
expect_eq(rgb.g, 255, "byte fields saturate")

local s = VD.String:new_local()
s:Set("walk")
s:Append(" cycle")
expect_eq(s:Buffer(), "walk cycle")
expect_eq(s:Length(), 10)
expect(s:Contains("cyc"))

local box = VD.BBox:new_local()
expect(box:IsEmpty())
local p3 = VD.Vector3:new_local()
p3:Set(1, 2, 3)
box:AccumulatePoint(p3)
p3:Set(-1, 0, 1)
box:AccumulatePoint(p3)
expect_eq(box.fMax.x, 1, "a box corner is a reference into the box")
box.fMax.x = 5
expect_eq(box.fMax.x, 5)
expect_eq(box:MaxAxis(), 0)

local m = VD.Matrix:new_local()
m:Identity()
m:Translate(2, 3, 0)
local pt = VD.Vector2:new_local()
pt:Set(1, 1)
m:Transform(pt)
expect_eq(pt.x, 3)
expect_eq(pt.y, 4)

-- Integer points and rectangles, as views and mouse events hand them to scripts.
local a = VD.Point:new_local()
a:Set(7, -2)
local b = VD.Point:new_local()
b:Set(a)
b.x = 10
expect_eq(b.y, -2, "Set overloads: a point or two numbers")
local sum = a + b
expect_eq(tolua.type(sum), "VD_Point")
expect_eq(sum.x, 17)
expect_eq(sum.y, -4)
local diff = b - a
expect_eq(diff.x, 3)
expect_eq(diff.y, 0)
local ok = pcall(function() return a + 1 end)
expect(not ok, "a point plus a number is a script error, not a crash")

local r = VD.Rect:new_local()
r:Set(10, 20, 0, 5)
r:Normalize()
expect_eq(r.left, 0)
expect_eq(r.bottom, 20)
expect(r:Contains(a) == false)
a:Set(10, 20)
expect(r:Contains(a), "edges are inclusive")
local inner = VD.Rect:new_local()
inner:Set(1, 6, 9, 19)
expect(r:Contains(inner))

for _, o in ipairs({ v, w, c, s, box, p3, m, pt, a, b, r, inner }) do o:delete() end
