-- Sets how strongly a bone pulls on the points near it: drag right on a bone to strengthen it,
-- left to weaken it. The strength is shown as a ring about the bone's middle.
ScriptName = "VD_BoneStrength"
VD_BoneStrength = {}

local T = VD_BoneStrength
local H = ToolHelpers

H.Describe(T, ScriptName, "Bone Strength",
  "Drag right on a bone to make it stronger, left to make it weaker")

-- The strength doubles for every this many pixels of drag.
local PIXELS_PER_DOUBLING = 100

H.WorksOn(T, H.IsBone)

function T:OnMouseDown(si, event)
  self.drag = nil
  local skeleton = H.Skeleton(si)
  if skeleton == nil then
    return
  end
  local id = H.PressedBone(si, skeleton, event.vec, false)
  local bone = skeleton:Bone(id)
  if bone == nil then
    return
  end
  H.BeginEdit(si, si.layer)
  self.drag = { id = id, strength = bone.fStrength, x = event.vec.x }
end

function T:OnMouseMoved(si, event)
  local drag, skeleton = self.drag, H.Skeleton(si)
  if drag == nil or skeleton == nil or skeleton:Bone(drag.id) == nil then
    return
  end
  local factor = 2 ^ (H.UnitsToPixels(si, event.vec.x - drag.x) / PIXELS_PER_DOUBLING)
  -- A bone at strength 0 would stay there: it starts again from a small strength.
  skeleton:Bone(drag.id).fStrength = math.max(drag.strength, 0.01) * factor
  H.Redraw(si, event.view)
end

H.EndDragOnRelease(T)

function T:DrawMe(si, view)
  local skeleton = H.Skeleton(si)
  if skeleton == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    for id = 0, skeleton:CountBones() - 1 do
      local bone = skeleton:Bone(id)
      if bone ~= nil and bone.fSelected then
        local base, tip = H.BoneEnds(bone)
        local middle = H.Vec((base.x + tip.x) / 2, (base.y + tip.y) / 2)
        graphics:FrameCircle(middle, bone.fStrength * bone.fLength / 2)
      end
    end
  end)
end
