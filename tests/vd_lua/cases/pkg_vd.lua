-- The module VD and its value classes.
for _, name in ipairs({ "Vector2", "Vector3", "ColorVector", "rgb_color", "String", "BBox", "Matrix" }) do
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

for _, o in ipairs({ v, w, c, s, box, p3, m, pt }) do o:delete() end
