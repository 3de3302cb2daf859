-- Rolls the document camera about its view axis: drag sideways, a degree per pixel. The camera
-- is keyed at the current frame.
ScriptName = "VD_RollCamera"
VD_RollCamera = {}

local T = VD_RollCamera
local H = ToolHelpers

H.Describe(T, "Roll Camera", "Roll Camera", "Drag sideways to roll the camera")

function T:IsEnabled(si)
  return si ~= nil and si.document ~= nil
end

function T:OnMouseDown(si, event)
  self.drag = nil
  local p = H.ViewPoint(event)
  if si.document ~= nil and p ~= nil then
    self.drag = { roll = si.document.fCameraRoll:GetValue(si.frame), px = p.x }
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
  local roll = drag.roll + math.rad(H.UnitsToPixels(si, p.x - drag.px))
  if event.shiftKey then
    -- Shift turns in steps of 15 degrees.
    local step = math.rad(15)
    roll = math.floor(roll / step + 0.5) * step
  end
  si.document.fCameraRoll:SetValue(si.frame, roll)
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
