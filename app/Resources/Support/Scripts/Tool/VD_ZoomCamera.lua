-- Zooms the document camera: drag up to zoom in, down to zoom out. The camera is keyed at the
-- current frame.
ScriptName = "VD_ZoomCamera"
VD_ZoomCamera = {}

local T = VD_ZoomCamera
local H = ToolHelpers

H.Describe(T, "Zoom Camera", "Zoom Camera", "Drag up to zoom the camera in, down to zoom it out")

-- The zoom doubles for every this many pixels of drag.
local PIXELS_PER_DOUBLING = 200

function T:IsEnabled(si)
  return si ~= nil and si.document ~= nil
end

function T:OnMouseDown(si, event)
  self.drag = nil
  local p = H.ViewPoint(event)
  if si.document ~= nil and p ~= nil then
    self.drag = { zoom = si.document.fCameraZoom:GetValue(si.frame), py = p.y }
  end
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
  local factor = 2 ^ (H.UnitsToPixels(si, p.y - drag.py) / PIXELS_PER_DOUBLING)
  si.document.fCameraZoom:SetValue(si.frame, drag.zoom * factor)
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
