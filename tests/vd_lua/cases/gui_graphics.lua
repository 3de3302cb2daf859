-- VD_Graphics from a script on a black 32 by 32 canvas: state round trips, then each drawing
-- call into a cleared canvas, checked at a point it paints and a point it leaves alone.
local g = test.canvas(32, 32)
local made = {}
local function vec(x, y)
  local v = VD.Vector2:new_local()
  v:Set(x, y)
  made[#made + 1] = v
  return v
end
local function red(x, y)
  return g:SampleColor(x, y, true).r
end
-- Some red within one pixel of (x, y): strokes may land on either side of a pixel edge.
local function painted(x, y)
  for dy = -1, 1 do
    for dx = -1, 1 do
      if red(x + dx, y + dy) > 0 then return true end
    end
  end
  return false
end

expect_eq(g:Width(), 32)
expect_eq(g:Height(), 32)
g:SetPenWidth(3)
expect_eq(g:PenWidth(), 3)
g:SetPenWidth(1)
g:SetSmoothing(false)
expect_eq(g:Smoothing(), false)
g:SetBezierTolerance(0.5)
expect_eq(g:BezierTolerance(), 0.5)
g:SetColor(10, 20, 30, 255)
local color = g:GetColor()
expect_eq(tolua.type(color), "rgb_color")
expect_eq(color.g, 20)
color.b = 40
g:SetColor(color)
expect_eq(g:GetColor().b, 40, "the colour form of SetColor")
g:MoveTo(3, 4)
expect_eq(g:CurrentPoint().x, 3)
g:Push()
g:Translate(5, 0)
expect_eq(tolua.type(g:CurrentTransform()), "VD_Matrix")
g:Pop()
g:SetMaskMode(1)
expect_eq(g:MaskMode(), 1)
g:SetMaskMode(0)
-- Without a font the text calls draw and measure nothing.
g:DrawText("x", 0, 0)
g:DrawTextWithHalo(2, 128, "x", 0, 0)
expect_eq(g:TextWidth("abc"), 0)

local function box()
  g:BeginShape()
  g:AddLine(vec(4, 4), vec(28, 4))
  g:AddLine(vec(28, 4), vec(28, 28))
  g:AddLine(vec(28, 28), vec(4, 28))
  g:AddLine(vec(4, 28), vec(4, 4))
  return g:EndShape()
end
local draws = {
  { "FillCircle", function() g:FillCircle(vec(16, 16), 6) end, { 16, 16 }, { 2, 2 } },
  { "FillCirclePixelRadius", function() g:FillCirclePixelRadius(vec(16, 16), 6) end, { 16, 16 }, { 2, 2 } },
  { "FillDisc", function() g:FillDisc(vec(16, 16), 12) end, { 16, 16 }, { 2, 2 } },
  { "AddLine shape", box, { 16, 16 }, { 1, 1 } },
  { "AddCircle shape", function() g:BeginShape() g:AddCircle(vec(16, 16), 8) g:EndShape() end, { 16, 16 }, { 2, 2 } },
  { "DrawLine", function() g:DrawLine(2, 16, 30, 16) end, { 16, 16 }, { 16, 4 } },
  { "DrawSmoothLine", function() g:DrawSmoothLine(2, 16, 30, 16) end, { 16, 16 }, { 16, 4 } },
  { "DrawHorizontalLine", function() g:DrawHorizontalLine(2, 30, 16) end, { 16, 16 }, { 16, 4 } },
  { "DrawVerticalLine", function() g:DrawVerticalLine(2, 30, 16) end, { 16, 16 }, { 4, 16 } },
  { "DrawFatLine", function() g:DrawFatLine(6, 2, 16, 30, 16) end, { 16, 16 }, { 16, 4 } },
  { "DrawFatLine2", function() g:DrawFatLine2(2, 8, 2, 16, 30, 16) end, { 20, 16 }, { 16, 4 } },
  { "MoveTo, LineTo", function() g:MoveTo(2, 16) g:LineTo(30, 16) end, { 16, 16 }, { 16, 4 } },
  { "MoveToPixel, LineToPixel", function() g:MoveToPixel(2, 16) g:LineToPixel(30, 16) end, { 16, 16 }, { 16, 4 } },
  { "FillSpan", function() g:FillSpan(2, 30, 16) end, { 16, 16 }, { 16, 4 } },
  { "FillVerticalSpan", function() g:FillVerticalSpan(2, 30, 16) end, { 16, 16 }, { 4, 16 } },
  { "FillSquare", function() g:FillSquare(16, 16, 4) end, { 16, 16 }, { 2, 2 } },
  { "FrameCircle", function() g:FrameCircle(vec(16, 16), 8) end, { 24, 16 }, { 16, 16 } },
  { "FrameCirclePixelRadius", function() g:FrameCirclePixelRadius(vec(16, 16), 8) end, { 24, 16 }, { 16, 16 } },
  { "DrawDiamondMarker", function() g:DrawDiamondMarker(16, 16, 4) end, { 16, 12 }, { 2, 2 } },
  { "DrawDiamondMarker 3D", function() g:DrawDiamondMarker(16, 16, 0, 4) end, { 16, 12 }, { 2, 2 } },
  { "FillMarker3D", function() g:FillMarker3D(16, 16, 0, 3) end, { 16, 16 }, { 2, 2 } },
  { "DrawFatMarker", function() g:DrawFatMarker(16, 16, 3) end, { 16, 16 }, { 2, 2 } },
  { "Translate", function() g:Push() g:Translate(10, 0) g:FillCircle(vec(6, 16), 4) g:Pop() end, { 16, 16 }, { 6, 16 } },
  { "Scale", function() g:Push() g:Scale(2, 2) g:FillCircle(vec(8, 8), 3) g:Pop() end, { 16, 16 }, { 8, 8 } },
  { "LoadIdentity", function() g:Push() g:Translate(10, 0) g:LoadIdentity() g:FillCircle(vec(6, 16), 4) g:Pop() end, { 6, 16 }, { 16, 16 } },
  { "FloodFill", function()
      g:FillSpan(0, 31, 20)
      expect_eq(g:FloodFill(16, 4), false, "a fill that reaches the edge is not enclosed")
    end, { 16, 4 }, { 16, 26 } },
  { "FloodFill enclosed", function()
      g:FrameCircle(vec(16, 16), 8)
      expect_eq(g:FloodFill(16, 16), true, "a fill inside a frame is enclosed")
    end, { 16, 16 }, { 2, 2 } },
  { "Clear", function() local c = g:GetColor() g:Clear(c) end, { 0, 0 }, nil },
}
for _, d in ipairs(draws) do
  g:Clear(0, 0, 0, 255)
  g:SetColor(255, 0, 0, 255)
  d[2]()
  expect(painted(d[3][1], d[3][2]), d[1] .. " paints")
  if d[4] then
    expect_eq(red(d[4][1], d[4][2]), 0, d[1] .. " leaves the rest")
  end
end
-- Outside the target SampleColor reads the first pixel.
g:Clear(0, 0, 0, 255)
g:SetColor(255, 0, 0, 255)
g:FillSpan(0, 0, 0)
expect_eq(red(500, 500), 255)

-- The canvas is a plain renderer: a cast down to the OpenGL class is refused.
expect_eq(tolua.cast(g, "VD_Graphics_OpenGL_Fixed"), nil)
expect(rawequal(tolua.cast(g, "VD_Graphics"), g))
for _, v in ipairs(made) do v:delete() end
