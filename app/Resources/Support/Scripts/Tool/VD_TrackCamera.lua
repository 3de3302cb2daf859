-- Moves the document camera across the scene: the scene follows the pointer (Shift moves the
-- camera nearer or farther instead). The camera is keyed at the current frame.
ScriptName = "VD_TrackCamera"
VD_TrackCamera = {}

local T = VD_TrackCamera
local H = ToolHelpers

H.Describe(T, "Track Camera", "Track Camera",
  "Drag to move the camera; Shift+drag moves it nearer or farther")

function T:IsEnabled(si)
  return si ~= nil and si.document ~= nil
end

function T:OnMouseDown(si, event)
  self.drag = nil
  if si.document == nil then
    return
  end
  local p = H.ViewPoint(event)
  if p == nil then
    return
  end
  local track = si.document.fCameraTrack:GetValue(si.frame)
  self.drag = { x = track.x, y = track.y, z = track.z, px = p.x, py = p.y }
end

function T:OnMouseMoved(si, event)
  local drag = self.drag
  if drag == nil or si.document == nil then
    return
  end
  local p = H.ViewPoint(event)
  if p == nil then
    return
  end
  local dx, dy = p.x - drag.px, p.y - drag.py
  local track = VD.Vector3:new_local()
  if event.shiftKey then
    track:Set(drag.x, drag.y, drag.z - dy)
  else
    track:Set(drag.x - dx, drag.y - dy, drag.z)
  end
  si.document.fCameraTrack:SetValue(si.frame, track)
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
  if self.drag == nil then
    return
  end
  self:OnMouseMoved(si, event)
  self.drag = nil
  H.EndEdit(si)
end
