-- Moves the selected points of a vector layer; with Alt held the drag turns them about the
-- selection's centre, with Ctrl it scales them about it. A click on an unselected point
-- selects it first (Shift adds it). The points are keyed at the current frame.
ScriptName = "VD_TransformPoints"
VD_TransformPoints = {}

local T = VD_TransformPoints
local H = ToolHelpers

H.Describe(T, ScriptName, "Transform Points",
  "Drag to move the selected points; Alt+drag rotates and Ctrl+drag scales them about their centre")

H.WorksOn(T, H.IsVector, { beginner = true })

function T:OnMouseDown(si, event)
  self.drag = nil
  local mesh = H.Mesh(si)
  if mesh == nil then
    return
  end
  local v = event.drawingVec
  local hit = H.PickPoint(mesh, v, H.HitRadius(si))
  if hit >= 0 and not mesh:Point(hit).fSelected then
    if not event.shiftKey then
      H.SelectNone(mesh)
    end
    mesh:Point(hit).fSelected = true
  end
  if si:CountSelectedPoints(true) == 0 then
    return
  end
  H.BeginEdit(si, si.drawingLayer)
  mesh:PrepMovePoints()
  local center = mesh:SelectedCenter()
  local mode = "move"
  if event.altKey then
    mode = "rotate"
  elseif event.ctrlKey then
    mode = "scale"
  end
  self.drag = { mode = mode, sx = v.x, sy = v.y, cx = center.x, cy = center.y }
end

function T:OnMouseMoved(si, event)
  local drag, mesh = self.drag, H.Mesh(si)
  if drag == nil or mesh == nil then
    return
  end
  local start = H.Vec(drag.sx, drag.sy)
  local center = H.Vec(drag.cx, drag.cy)
  local v = event.drawingVec
  if drag.mode == "rotate" then
    mesh:RotatePoints(H.AngleDelta(H.Angle(center, start), H.Angle(center, v)), center)
  elseif drag.mode == "scale" then
    local from = H.Dist(center, start)
    local factor = 1
    if from > 0 then
      factor = H.Dist(center, v) / from
    end
    mesh:ScalePoints(factor, factor, center, false)
  else
    local a = H.Snapped(si, start)
    local b = H.Snapped(si, v)
    mesh:TranslatePoints(H.Vec(b.x - a.x, b.y - a.y))
  end
  si:AddPointKeyframe(si.frame)
  H.Redraw(si, event.view)
end

-- The timeline channel of the points' motion: the timeline shows the keys just made.
local POINT_MOTION_CHANNEL = 10030

H.EndDragOnRelease(T, function()
  return POINT_MOTION_CHANNEL
end)
H.InstallPointKeys(T)

function T:DrawMe(si, view)
  local mesh = H.Mesh(si)
  if self.drag == nil or self.drag.mode == "move" or mesh == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    local r = H.HitRadius(si)
    graphics:DrawLine(self.drag.cx - r, self.drag.cy, self.drag.cx + r, self.drag.cy)
    graphics:DrawLine(self.drag.cx, self.drag.cy - r, self.drag.cx, self.drag.cy + r)
  end)
end
