-- Selects points of a vector layer: a click picks the point under the pointer (Shift adds it to
-- the selection or takes it out), a drag selects the points inside its box.
ScriptName = "VD_SelectPoints"
VD_SelectPoints = {}

local T = VD_SelectPoints
local H = ToolHelpers

H.Describe(T, ScriptName, "Select Points",
  "Click a point to select it (Shift adds or removes it); drag a box around points to select them")

H.WorksOn(T, H.IsVector, { beginner = true })

function T:OnMouseDown(si, event)
  self.box = nil
  local mesh = H.Mesh(si)
  if mesh == nil then
    return
  end
  local v = event.drawingVec
  local hit = H.PickPoint(mesh, v, H.HitRadius(si))
  if hit >= 0 then
    local point = mesh:Point(hit)
    if event.shiftKey then
      point.fSelected = not point.fSelected
    else
      H.SelectNone(mesh)
      point.fSelected = true
    end
    return
  end
  self.box = { v.x, v.y, v.x, v.y, event.shiftKey }
  if not event.shiftKey then
    H.SelectNone(mesh)
  end
end

function T:OnMouseMoved(si, event)
  local mesh = H.Mesh(si)
  if self.box == nil or mesh == nil then
    return
  end
  self.box[3], self.box[4] = event.drawingVec.x, event.drawingVec.y
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
  local box = self.box
  self.box = nil
  local mesh = H.Mesh(si)
  if box == nil or mesh == nil then
    return
  end
  box[3], box[4] = event.drawingVec.x, event.drawingVec.y
  H.SelectInBox(mesh, H.Vec(box[1], box[2]), H.Vec(box[3], box[4]), box[5])
  H.Redraw(si, event.view)
end

H.InstallPointKeys(T)

function T:DrawMe(si, view)
  if self.box == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    H.DrawBox(graphics, H.Vec(self.box[1], self.box[2]), H.Vec(self.box[3], self.box[4]))
  end)
end
