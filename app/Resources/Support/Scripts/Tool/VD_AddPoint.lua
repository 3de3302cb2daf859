-- Adds points: a press near a curve's end continues that curve, elsewhere it starts a new curve
-- of two points; the drag places the new point and releasing it over another point welds the
-- two.
ScriptName = "VD_AddPoint"
VD_AddPoint = {}

local T = VD_AddPoint
local H = ToolHelpers

H.Describe(T, ScriptName, "Add Point",
  "Press near a curve's end to continue it, elsewhere to start a curve; drag to place the point, release over a point to weld")

H.WorksOn(T, H.IsVector, { beginner = true, drawing = true })

function T:OnMouseDown(si, event)
  self.drag = nil
  local mesh = H.Mesh(si)
  if mesh == nil then
    return
  end
  H.BeginEdit(si, si.drawingLayer)
  local frame = si.drawingLayerFrame
  local attach = H.PickPoint(mesh, event.drawingVec, H.HitRadius(si), -1, true)
  mesh:AddPoint(H.Snapped(si, event.drawingVec), attach, frame)
  local added = mesh:CountPoints() - 1
  H.SelectNone(mesh)
  mesh:Point(added).fSelected = true
  self.drag = { point = added, attach = attach }
  H.Redraw(si, event.view)
end

function T:OnMouseMoved(si, event)
  local mesh = H.Mesh(si)
  if self.drag == nil or mesh == nil then
    return
  end
  local point = mesh:Point(self.drag.point)
  if point ~= nil then
    point:SetPos(H.Snapped(si, event.drawingVec), si.drawingLayerFrame)
  end
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
  local drag = self.drag
  local mesh = H.Mesh(si)
  if drag == nil or mesh == nil then
    return
  end
  self:OnMouseMoved(si, event)
  self.drag = nil
  local target = H.PickPoint(mesh, event.drawingVec, H.HitRadius(si), drag.point)
  if target >= 0 and target ~= drag.attach and drag.point < mesh:CountPoints() then
    if mesh:WeldPoints(drag.point, target, si.drawingLayerFrame) then
      H.SelectNone(mesh)
      mesh:Point(math.min(target, mesh:CountPoints() - 1)).fSelected = true
    end
  end
  H.EndEdit(si)
  H.Redraw(si, event.view)
end

function T:DrawMe(si, view)
  local mesh = H.Mesh(si)
  if self.drag == nil or mesh == nil then
    return
  end
  local point = mesh:Point(self.drag.point)
  if point ~= nil then
    H.DrawInLayer(si, view, function(graphics)
      graphics:FrameCircle(point.fPos, H.HitRadius(si))
    end)
  end
end
