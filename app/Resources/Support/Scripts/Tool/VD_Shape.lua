-- Draws a rectangle, an oval or a triangle (chosen on the options bar) across the drag, as a
-- closed curve with a filled shape. Shift keeps the sides equal.
ScriptName = "VD_Shape"
VD_Shape = {}

local T = VD_Shape
local H = ToolHelpers

H.Describe(T, ScriptName, "Draw Shape",
  "Drag to draw a filled rectangle, oval or triangle; Shift keeps the sides equal")
H.InstallOptions(T, ScriptName, { Mode = 0, Fill = true })

T.RECTANGLE = 0
T.OVAL = 1
T.TRIANGLE = 2

H.WorksOn(T, H.IsVector, { beginner = true, drawing = true })

-- The corners of the drag's box: the start corner stays, Shift makes it square.
function T:Box(si, event)
  local a = H.Snapped(si, H.Vec(self.drag[1], self.drag[2]))
  local b = H.Snapped(si, event.drawingVec)
  if event.shiftKey then
    local side = math.max(math.abs(b.x - a.x), math.abs(b.y - a.y))
    b = H.Vec(a.x + (b.x >= a.x and side or -side), a.y + (b.y >= a.y and side or -side))
  end
  return a, b
end

-- A quarter ellipse's Bezier handle as a share of its half axis: a circle within 0.02%.
local QUARTER_HANDLE = 0.5519150244935105

-- The outline's points, in order, whether its corners are sharp, and for an oval each point's
-- curvature: a point's handle is its curvature times the distance to its neighbour, so the
-- handle along a half axis comes out as the quarter-ellipse handle of the other half axis.
function T:Outline(a, b)
  local x0, x1 = math.min(a.x, b.x), math.max(a.x, b.x)
  local y0, y1 = math.min(a.y, b.y), math.max(a.y, b.y)
  local mode = math.floor(self.options.Mode + 0.5)
  if mode == T.OVAL then
    local cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    local rx, ry = (x1 - x0) / 2, (y1 - y0) / 2
    local reach = math.sqrt(rx * rx + ry * ry)
    local across = reach > 0 and QUARTER_HANDLE * rx / reach or 0
    local along = reach > 0 and QUARTER_HANDLE * ry / reach or 0
    return { { x1, cy }, { cx, y1 }, { x0, cy }, { cx, y0 } }, false, { along, across, along, across }
  elseif mode == T.TRIANGLE then
    return { { (x0 + x1) / 2, y1 }, { x0, y0 }, { x1, y0 } }, true
  end
  return { { x0, y0 }, { x1, y0 }, { x1, y1 }, { x0, y1 } }, true
end

function T:OnMouseDown(si, event)
  self.drag = nil
  if H.Mesh(si) ~= nil then
    local v = event.drawingVec
    self.drag = { v.x, v.y, v.x, v.y }
  end
end

function T:OnMouseMoved(si, event)
  if self.drag == nil then
    return
  end
  self.drag[3], self.drag[4] = event.drawingVec.x, event.drawingVec.y
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
  local mesh = H.Mesh(si)
  if self.drag == nil or mesh == nil then
    self.drag = nil
    return
  end
  local a, b = self:Box(si, event)
  self.drag = nil
  -- A click without a drag draws nothing.
  if math.abs(b.x - a.x) < 1e-6 or math.abs(b.y - a.y) < 1e-6 then
    return
  end
  local frame = si.drawingLayerFrame
  local outline, sharp, curvatures = self:Outline(a, b)
  outline[#outline + 1] = outline[1]
  H.BeginEdit(si, si.drawingLayer)
  local first = H.AddCurve(mesh, outline, frame)
  local _ = H.CloseLastCurve(mesh, first, frame)
  for i = first, mesh:CountPoints() - 1 do
    local curvature = sharp and KOVO.PEAKED or KOVO.SMOOTH
    if curvatures ~= nil then
      curvature = curvatures[i - first + 1] or curvature
    end
    mesh:Point(i):SetCurvature(curvature, frame)
  end
  H.SelectFrom(mesh, first)
  si:CreateShape(self.options.Fill)
  H.EndEdit(si)
  H.Redraw(si, event.view)
end

function T:DrawMe(si, view)
  if self.drag == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    local outline = self:Outline(H.Vec(self.drag[1], self.drag[2]), H.Vec(self.drag[3], self.drag[4]))
    for i = 1, #outline do
      local p, q = outline[i], outline[i % #outline + 1]
      graphics:DrawLine(p[1], p[2], q[1], q[2])
    end
  end)
end

H.InstallOptionsBar(T, {
  { name = "Mode", kind = "choice", choices = { "Rectangle", "Oval", "Triangle" } },
  { name = "Fill", kind = "check", label = "Fill" },
})
