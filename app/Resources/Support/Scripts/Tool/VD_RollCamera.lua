-- Rolls the document camera about its view axis: drag sideways, a degree per pixel (Shift turns
-- in steps of 15 degrees). The camera is keyed at the current frame.
ScriptName = "VD_RollCamera"
VD_RollCamera = {}

local T = VD_RollCamera
local H = ToolHelpers

H.Describe(T, ScriptName, "Roll Camera", "Drag sideways to roll the camera")

local STEP = math.rad(15)

H.InstallCameraDrag(T,
  function(si)
    return { roll = si.document.fCameraRoll:GetValue(si.frame) }
  end,
  function(si, drag, dx, dy, event)
    local roll = drag.roll + math.rad(H.UnitsToPixels(si, dx))
    if event.shiftKey then
      roll = math.floor(roll / STEP + 0.5) * STEP
    end
    si.document.fCameraRoll:SetValue(si.frame, roll)
  end, 10133)
