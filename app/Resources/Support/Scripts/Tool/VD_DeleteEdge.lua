-- Deletes the edge under the pointer; the edge about to go is shown as the pointer passes.
ScriptName = "VD_DeleteEdge"
VD_DeleteEdge = {}

local T = VD_DeleteEdge
local H = ToolHelpers

H.Describe(T, "Delete Edge", "Delete Edge", "Click an edge to delete it")

H.WorksOn(T, H.IsVector, { drawing = true })

function T:NonDragMouseMove()
  return true
end

function T:OnMouseDown(si, event)
  self.hover = nil
end

function T:OnMouseMoved(si, event)
  local mesh = H.Mesh(si)
  self.hover = nil
  if mesh == nil then
    return
  end
  local c, s = H.PickEdge(mesh, event.drawingVec, H.HitRadius(si))
  if c >= 0 then
    self.hover = { c, s }
  end
  H.Redraw(si, event.view)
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

function T:DrawMe(si, view)
  local mesh = H.Mesh(si)
  if self.hover == nil or mesh == nil then
    return
  end
  local curve = mesh:Curve(self.hover[1])
  if curve == nil or self.hover[2] >= curve:CountSegments() then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    graphics:SetPenWidth(3)
    local p = curve:PointOnSegment(self.hover[2], 0)
    for i = 1, H.SEGMENT_STEPS do
      local q = curve:PointOnSegment(self.hover[2], i / H.SEGMENT_STEPS)
      graphics:DrawLine(p.x, p.y, q.x, q.y)
      p = q
    end
  end)
end
