-- Picks the style of the shape clicked into the style the next shapes get; with Shift it gives
-- the clicked shape that style instead.
ScriptName = "VD_Eyedropper"
VD_Eyedropper = {}

local T = VD_Eyedropper
local H = ToolHelpers

H.Describe(T, ScriptName, "Eyedropper",
  "Click a shape to take its style for new shapes; Shift+click gives a shape the current style")

H.WorksOn(T, H.IsVector)

H.InstallHover(T,
  function(si, event)
    local mesh = H.Mesh(si)
    local hit = mesh ~= nil and H.PickShape(mesh, event.drawingVec, H.HitRadius(si)) or -1
    return hit >= 0 and { key = "shape " .. hit, shape = hit } or nil
  end,
  function(si, graphics, hover)
    local mesh = H.Mesh(si)
    local shape = mesh ~= nil and mesh:Shape(hover.shape) or nil
    if shape ~= nil then
      H.DrawEdges(graphics, mesh, H.ShapeEdges(shape))
    end
  end)

function T:OnMouseDown(si, event)
  self.hover = nil
end

function T:OnMouseUp(si, event)
  local mesh = H.Mesh(si)
  if mesh == nil then
    return
  end
  local hit = H.PickShape(mesh, event.drawingVec, H.HitRadius(si))
  if hit < 0 then
    return
  end
  local shape = mesh:Shape(hit)
  if event.shiftKey then
    H.BeginEdit(si, si.drawingLayer)
    si:PushStyleProperties(shape)
    H.EndEdit(si)
  else
    si:PickStyleProperties(shape)
  end
  H.Redraw(si, event.view)
end
