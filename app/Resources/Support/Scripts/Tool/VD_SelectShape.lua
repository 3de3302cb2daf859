-- Selects the shape under the pointer (Shift adds it to the selection); a click on nothing
-- clears the shape selection.
ScriptName = "VD_SelectShape"
VD_SelectShape = {}

local T = VD_SelectShape
local H = ToolHelpers

H.Describe(T, ScriptName, "Select Shape", "Click a shape to select it (Shift adds it)")

H.WorksOn(T, H.IsVector)

function T:OnMouseDown(si, event)
  local mesh = H.Mesh(si)
  if mesh == nil then
    return
  end
  local hit = H.PickShape(mesh, event.drawingVec, H.HitRadius(si))
  if not event.shiftKey then
    si:DeselectShapes()
  end
  if hit >= 0 then
    local shape = mesh:Shape(hit)
    shape.fSelected = not (event.shiftKey and shape.fSelected)
  end
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
end

function T:DrawMe(si, view)
  local mesh = H.Mesh(si)
  if mesh == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    for i = 0, mesh:CountShapes() - 1 do
      local shape = mesh:Shape(i)
      if shape.fSelected then
        local low, high = H.Vec(0, 0), H.Vec(0, 0)
        shape:ShapeBounds(low, high)
        H.DrawBox(graphics, low, high)
      end
    end
  end)
end
