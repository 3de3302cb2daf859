-- Moves the workspace view: drag to pan, Ctrl+drag to zoom, Alt+drag to rotate the view. The
-- document itself does not change.
ScriptName = "VD_PanW"
VD_PanW = {}

local T = VD_PanW
local H = ToolHelpers

H.Describe(T, ScriptName, "Pan Workspace",
  "Drag to pan the view; Ctrl+drag zooms and Alt+drag rotates it")

function T:IsBeginnerScript()
  return true
end

function T:OnMouseDown(si, event)
  self.mode = nil
  local view = event.view
  if view == nil then
    return
  end
  if event.ctrlKey then
    self.mode = "zoom"
    view:ZoomDown(event.pt)
  elseif event.altKey then
    self.mode = "rotate"
    view:RotateDown(event.pt)
  else
    self.mode = "pan"
    view:PanDown(event.pt)
  end
end

function T:OnMouseMoved(si, event)
  local view = event.view
  if self.mode == nil or view == nil then
    return
  end
  if self.mode == "zoom" then
    view:ZoomMoved(event.pt)
  elseif self.mode == "rotate" then
    view:RotateMoved(event.pt)
  else
    view:PanMoved(event.pt)
  end
  H.Redraw(si, view)
end

function T:OnMouseUp(si, event)
  local view = event.view
  if self.mode == "zoom" and view ~= nil then
    view:ZoomUp(event.pt)
  end
  self.mode = nil
end
