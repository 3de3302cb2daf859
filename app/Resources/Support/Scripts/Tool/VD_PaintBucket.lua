-- Fills the closed region clicked: the smallest closed curve around the pointer gets a filled
-- shape (or its shape is filled when it has one), else the topmost shape under the pointer takes
-- the new-shape style and a fill.
ScriptName = "VD_PaintBucket"
VD_PaintBucket = {}

local T = VD_PaintBucket
local H = ToolHelpers

H.Describe(T, "Paint Bucket", "Paint Bucket", "Click inside a closed outline to fill it")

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

function T:OnMouseDown(si, event)
end

function T:OnMouseUp(si, event)
  local mesh = H.Mesh(si)
  if mesh == nil then
    return
  end
  local v = event.drawingVec
  local c = SmallestClosedCurve(mesh, v)
  local target = -1
  if c >= 0 then
    target = ShapeOfCurve(mesh, c)
  else
    target = H.PickShape(mesh, v, 0)
    if target < 0 then
      -- Only closed regions are filled; a click outside every one does nothing.
      for i = mesh:CountShapes() - 1, 0, -1 do
        if H.InsideEdges(mesh, H.ShapeEdges(mesh:Shape(i)), v) then
          target = i
          break
        end
      end
      if target < 0 then
        return
      end
    end
  end
  H.BeginEdit(si, si.drawingLayer)
  if target >= 0 then
    local shape = mesh:Shape(target)
    shape.fHasFill = true
    shape.fFillAllowed = true
    shape.fMyStyle.fDefineFillCol = true
    shape.fMyStyle.fFillCol:SetValue(si.drawingLayerFrame, si:NewShapeFillColor())
  else
    H.SelectNone(mesh)
    mesh:Curve(c):SelectCurvePoints()
    si:CreateShape(true)
  end
  H.EndEdit(si)
  H.Redraw(si, event.view)
end
