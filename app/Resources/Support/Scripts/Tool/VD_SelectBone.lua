-- Selects the bone under the pointer (Shift adds it or takes it out); a click on nothing
-- deselects every bone.
ScriptName = "VD_SelectBone"
VD_SelectBone = {}

local T = VD_SelectBone
local H = ToolHelpers

H.Describe(T, ScriptName, "Select Bone", "Click a bone to select it (Shift adds or removes it)")

H.WorksOn(T, H.IsBone, { beginner = true })

function T:OnMouseDown(si, event)
  local skeleton = H.Skeleton(si)
  if skeleton == nil then
    return
  end
  local id = H.PickBone(skeleton, event.vec, H.HitRadius(si))
  if id < 0 then
    if not event.shiftKey then
      skeleton:SelectNone()
    end
  elseif event.shiftKey then
    local bone = skeleton:Bone(id)
    bone.fSelected = not bone.fSelected
  else
    H.SelectBone(skeleton, id, false)
  end
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
end

H.InstallHover(T,
  function(si, event)
    return H.BoneHover(si, H.Skeleton(si), event.vec)
  end,
  function(si, graphics, hover)
    local bone = H.Skeleton(si) and H.Skeleton(si):Bone(hover.bone)
    if bone ~= nil then
      H.DrawBone(graphics, bone)
    end
  end)
