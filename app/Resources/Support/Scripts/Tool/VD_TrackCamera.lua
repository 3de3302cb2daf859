-- Moves the document camera across the scene: the scene follows the pointer (Shift moves the
-- camera nearer or farther instead). The camera is keyed at the current frame.
ScriptName = "VD_TrackCamera"
VD_TrackCamera = {}

local T = VD_TrackCamera
local H = ToolHelpers

H.Describe(T, ScriptName, "Track Camera",
  "Drag to move the camera; Shift+drag moves it nearer or farther")

H.InstallCameraDrag(T,
  function(si)
    local track = si.document.fCameraTrack:GetValue(si.frame)
    return { x = track.x, y = track.y, z = track.z }
  end,
  function(si, drag, dx, dy, event)
    local track = VD.Vector3:new_local()
    tolua.takeownership(track)
    if event.shiftKey then
      track:Set(drag.x, drag.y, drag.z - dy)
    else
      track:Set(drag.x - dx, drag.y - dy, drag.z)
    end
    si.document.fCameraTrack:SetValue(si.frame, track)
  end, 10131)
