-- Gives a curve a profile: press on the curve to shape, release on the curve whose form it
-- takes. Shift+click on a curve takes its profile away.
ScriptName = "VD_CurveProfile"
VD_CurveProfile = {}

local T = VD_CurveProfile
local H = ToolHelpers

H.Describe(T, ScriptName, "Curve Profile",
  "Drag from a curve to another to give the first the second's profile; Shift+click clears a profile")

H.WorksOn(T, H.IsVector)

function T:OnMouseDown(si, event)
  self.drag = nil
  local mesh = H.Mesh(si)
  if mesh == nil then
    return
  end
  local v = event.drawingVec
  local c = H.PickEdge(mesh, v, H.HitRadius(si))
  if c >= 0 then
    self.drag = { curve = c, shift = event.shiftKey, sx = v.x, sy = v.y, x = v.x, y = v.y }
  end
end

function T:OnMouseMoved(si, event)
  if self.drag ~= nil then
    self.drag.x, self.drag.y = event.drawingVec.x, event.drawingVec.y
    H.Redraw(si, event.view)
  end
end

function T:OnMouseUp(si, event)
  local drag = self.drag
  self.drag = nil
  local mesh = H.Mesh(si)
  if drag == nil or mesh == nil or drag.curve >= mesh:CountCurves() then
    return
  end
  local target = mesh:Curve(drag.curve)
  if drag.shift then
    H.BeginEdit(si, si.drawingLayer)
    target:SetProfileCurve(nil, nil)
    H.EndEdit(si)
    return
  end
  local profile = H.PickEdge(mesh, event.drawingVec, H.HitRadius(si))
  if profile < 0 or profile == drag.curve then
    return
  end
  H.BeginEdit(si, si.drawingLayer)
  target:SetProfileCurve(nil, mesh:Curve(profile))
  H.EndEdit(si)
  H.Redraw(si, event.view)
end

function T:DrawMe(si, view)
  if self.drag == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    graphics:DrawLine(self.drag.sx, self.drag.sy, self.drag.x, self.drag.y)
  end)
end
