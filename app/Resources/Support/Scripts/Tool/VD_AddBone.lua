-- Adds one bone from the press to the release, under the selected bone (Shift makes it a bone
-- of its own, without a parent). The new bone is selected.
ScriptName = "VD_AddBone"
VD_AddBone = {}

local T = VD_AddBone
local H = ToolHelpers

H.Describe(T, ScriptName, "Add Bone",
  "Drag to add a bone under the selected bone; Shift+drag adds a bone without a parent")

H.WorksOn(T, H.IsBone, { beginner = true })

function T:OnMouseDown(si, event)
  self.drag = nil
  if H.Skeleton(si) ~= nil then
    local v = H.Snapped(si, event.vec)
    self.drag = { v.x, v.y, v.x, v.y, event.shiftKey }
  end
end

function T:OnMouseMoved(si, event)
  if self.drag == nil then
    return
  end
  local v = H.Snapped(si, event.vec)
  self.drag[3], self.drag[4] = v.x, v.y
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
  local skeleton = H.Skeleton(si)
  if self.drag == nil or skeleton == nil then
    self.drag = nil
    return
  end
  self:OnMouseMoved(si, event)
  local drag = self.drag
  self.drag = nil
  local base, tip = H.Vec(drag[1], drag[2]), H.Vec(drag[3], drag[4])
  if H.Dist(base, tip) < H.HitRadius(si) / 4 then
    return
  end
  local parent = -1
  if not drag[5] then
    parent = skeleton:SelectedBoneID()
  end
  H.BeginEdit(si, si.layer)
  H.AddBone(skeleton, base, tip, parent)
  H.EndEdit(si)
  H.Redraw(si, event.view)
end

function T:DrawMe(si, view)
  if self.drag == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    graphics:DrawLine(self.drag[1], self.drag[2], self.drag[3], self.drag[4])
  end)
end
