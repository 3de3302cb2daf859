-- Fills the closed region clicked with the new-shape fill colour: the smallest closed curve
-- around the pointer gets a filled shape (or its shape is filled when it has one), else the
-- topmost shape around the pointer is filled. The region is shown as the pointer passes.
ScriptName = "VD_PaintBucket"
VD_PaintBucket = {}

local T = VD_PaintBucket
local H = ToolHelpers

H.Describe(T, ScriptName, "Paint Bucket", "Click inside a closed outline to fill it")

H.WorksOn(T, H.IsVector, { beginner = true })

-- The shape whose edges are exactly the curve's segments, -1 for none.
local function ShapeOfCurve(mesh, c)
  local segments = mesh:Curve(c):CountSegments()
  for i = 0, mesh:CountShapes() - 1 do
    local shape = mesh:Shape(i)
    if shape:CountEdges() == segments then
      local all = true
      for s = 0, segments - 1 do
        all = all and shape:ContainsEdge(c, s)
      end
      if all then
        return i
      end
    end
  end
  return -1
end

-- The closed curve of least area around v, -1 for none.
local function SmallestClosedCurve(mesh, v)
  local best, bestArea = -1, math.huge
  for c = 0, mesh:CountCurves() - 1 do
    local curve = mesh:Curve(c)
    if curve.fClosed and curve:CountPoints() > 2 and H.InsideEdges(mesh, H.CurveEdges(mesh, c), v) then
      local area = H.CurveArea(mesh, c)
      if area < bestArea then
        best, bestArea = c, area
      end
    end
  end
  return best
end

-- What a click at v fills: a closed curve (and its shape, -1 when it has none), or else an
-- existing shape (curve -1); nil for nothing.
local function Target(mesh, v)
  local c = SmallestClosedCurve(mesh, v)
  if c >= 0 then
    return { key = "curve " .. c, curve = c, shape = ShapeOfCurve(mesh, c) }
  end
  for i = mesh:CountShapes() - 1, 0, -1 do
    local shape = mesh:Shape(i)
    if not shape.fHidden and H.InsideEdges(mesh, H.ShapeEdges(shape), v) then
      return { key = "shape " .. i, curve = -1, shape = i }
    end
  end
  return nil
end

H.InstallHover(T,
  function(si, event)
    local mesh = H.Mesh(si)
    return mesh ~= nil and Target(mesh, event.drawingVec) or nil
  end,
  function(si, graphics, hover)
    local mesh = H.Mesh(si)
    if mesh == nil then
      return
    end
    if hover.curve >= 0 and hover.curve < mesh:CountCurves() then
      H.DrawEdges(graphics, mesh, H.CurveEdges(mesh, hover.curve))
    elseif mesh:Shape(hover.shape) ~= nil then
      H.DrawEdges(graphics, mesh, H.ShapeEdges(mesh:Shape(hover.shape)))
    end
  end)

function T:OnMouseDown(si, event)
  self.hover = nil
end

function T:OnMouseUp(si, event)
  local mesh = H.Mesh(si)
  self.hover = nil
  local target = mesh ~= nil and Target(mesh, event.drawingVec) or nil
  if target == nil then
    return
  end
  H.BeginEdit(si, si.drawingLayer)
  if target.shape >= 0 then
    local shape = mesh:Shape(target.shape)
    shape.fHasFill = true
    shape.fFillAllowed = true
    shape.fMyStyle.fDefineFillCol = true
    shape.fMyStyle.fFillCol:SetValue(si.drawingLayerFrame, si:NewShapeFillColor())
  else
    H.SelectNone(mesh)
    mesh:Curve(target.curve):SelectCurvePoints()
    si:CreateShape(true)
  end
  H.EndEdit(si)
  H.Redraw(si, event.view)
end
