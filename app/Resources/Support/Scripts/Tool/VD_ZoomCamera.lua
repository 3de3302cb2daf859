-- Zooms the document camera: drag up to zoom in, down to zoom out. The camera is keyed at the
-- current frame.
ScriptName = "VD_ZoomCamera"
VD_ZoomCamera = {}

local T = VD_ZoomCamera
local H = ToolHelpers

H.Describe(T, ScriptName, "Zoom Camera", "Drag up to zoom the camera in, down to zoom it out")

-- The zoom doubles for every this many pixels of drag.
local PIXELS_PER_DOUBLING = 200

H.InstallCameraDrag(T,
  function(si)
    return { zoom = si.document.fCameraZoom:GetValue(si.frame) }
  end,
  function(si, drag, dx, dy)
    local factor = 2 ^ (H.UnitsToPixels(si, dy) / PIXELS_PER_DOUBLING)
    si.document.fCameraZoom:SetValue(si.frame, drag.zoom * factor)
  end, 10132)
