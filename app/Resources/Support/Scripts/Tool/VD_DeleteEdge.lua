-- Deletes the edge under the pointer; the edge about to go is shown as the pointer passes.
ScriptName = "VD_DeleteEdge"
VD_DeleteEdge = {}

local T = VD_DeleteEdge
local H = ToolHelpers

H.Describe(T, ScriptName, "Delete Edge", "Click an edge to delete it")

H.WorksOn(T, H.IsVector, { drawing = true })

H.InstallHover(T,
  function(si, event)
    local mesh = H.Mesh(si)
    if mesh == nil then
      return nil
    end
    local c, s = H.PickEdge(mesh, event.drawingVec, H.HitRadius(si))
    if c < 0 then
      return nil
    end
    return { key = c .. " " .. s, edge = { c, s } }
  end,
  function(si, graphics, hover)
    local mesh = H.Mesh(si)
    if mesh ~= nil then
      H.DrawEdges(graphics, mesh, { hover.edge })
    end
  end)

function T:OnMouseDown(si, event)
  self.hover = nil
end

function T:OnMouseUp(si, event)
  local mesh = H.Mesh(si)
  self.hover = nil
  if mesh == nil then
    return
  end
  local c, s = H.PickEdge(mesh, event.drawingVec, H.HitRadius(si))
  if c < 0 then
    return
  end
  H.BeginEdit(si, si.drawingLayer)
  mesh:DeleteEdge(c, s, si.drawingLayerFrame)
  H.EndEdit(si)
  H.Redraw(si, event.view)
end
