-- Offsets a bone: the drag moves the bone by the same amount at every frame, every key of its
-- position shifting together, so its animation keeps its form from a new place.
ScriptName = "VD_OffsetBone"
VD_OffsetBone = {}

local T = VD_OffsetBone
local H = ToolHelpers

H.Describe(T, ScriptName, "Offset Bone",
  "Drag a bone to move it by the same amount in every frame of its animation")

H.WorksOn(T, H.IsBone)

function T:OnMouseDown(si, event)
  self.drag = nil
  local skeleton = H.Skeleton(si)
  if skeleton == nil then
    return
  end
  local v = event.vec
  local id = H.PressedBone(si, skeleton, v, false)
  local bone = skeleton:Bone(id)
  if bone == nil then
    return
  end
  -- Every key of the position channel (frame 0 at least), as it was before the drag.
  local keys = { { 0, bone.fAnimPos:GetValue(0).x, bone.fAnimPos:GetValue(0).y } }
  for k = 0, bone.fAnimPos:CountKeys() - 1 do
    local when = bone.fAnimPos:GetKeyWhen(k)
    if when ~= 0 then
      local value = bone.fAnimPos:GetValue(when)
      keys[#keys + 1] = { when, value.x, value.y }
    end
  end
  H.BeginEdit(si, si.layer)
  self.drag = { id = id, sx = v.x, sy = v.y, keys = keys }
end

function T:OnMouseMoved(si, event)
  local drag, skeleton = self.drag, H.Skeleton(si)
  if drag == nil or skeleton == nil or skeleton:Bone(drag.id) == nil then
    return
  end
  local bone = skeleton:Bone(drag.id)
  local parent = skeleton:Bone(bone.fParent)
  local a, b = H.Snapped(si, H.Vec(drag.sx, drag.sy)), H.Snapped(si, event.vec)
  if parent ~= nil then
    local inverse = H.Inverse(parent.fMovedMatrix)
    inverse:Transform(a)
    inverse:Transform(b)
  end
  local dx, dy = b.x - a.x, b.y - a.y
  for _, key in ipairs(drag.keys) do
    bone.fAnimPos:SetValue(key[1], H.Vec(key[2] + dx, key[3] + dy))
  end
  bone.fPos = bone.fAnimPos:GetValue(si.layerFrame)
  skeleton:UpdateBoneMatrix(-1)
  H.Redraw(si, event.view)
end

H.EndDragOnRelease(T)
