-- Poses a bone: a drag along the bone turns it about its base, a drag at its base moves it and
-- Ctrl+drag scales it. At frame 0 this changes the rest pose; at any other frame the bone is
-- keyed there.
ScriptName = "VD_TransformBone"
VD_TransformBone = {}

local T = VD_TransformBone
local H = ToolHelpers

H.Describe(T, ScriptName, "Transform Bone",
  "Drag a bone to turn it, drag its base to move it, Ctrl+drag to scale it")

-- Presses this near the base (as a part of the bone's length) move the bone.
local BASE_PART = 0.2

H.WorksOn(T, H.IsBone, { beginner = true })

function T:OnMouseDown(si, event)
  self.drag = nil
  local skeleton = H.Skeleton(si)
  if skeleton == nil then
    return
  end
  local v = event.vec
  local id, along = H.PressedBone(si, skeleton, v, event.shiftKey)
  local bone = skeleton:Bone(id)
  if bone == nil then
    return
  end
  local mode = "rotate"
  if event.ctrlKey then
    mode = "scale"
  elseif along < BASE_PART then
    mode = "move"
  end
  H.BeginEdit(si, si.layer)
  local base = H.BoneEnds(bone)
  self.drag = {
    id = id, mode = mode, sx = v.x, sy = v.y, bx = base.x, by = base.y,
    angle = bone.fAngle, px = bone.fPos.x, py = bone.fPos.y, scale = bone.fScale,
  }
end

-- The pointer in the coordinates the bone's position is kept in: its parent's, else the layer's.
local function InParent(skeleton, bone, v)
  local parent = skeleton:Bone(bone.fParent)
  if parent == nil then
    return H.Copy(v)
  end
  return H.Transformed(H.Inverse(parent.fMovedMatrix), v)
end

function T:OnMouseMoved(si, event)
  local drag, skeleton = self.drag, H.Skeleton(si)
  if drag == nil or skeleton == nil then
    return
  end
  local bone = skeleton:Bone(drag.id)
  if bone == nil then
    return
  end
  local frame = si.layerFrame
  local v = event.vec
  local start = H.Vec(drag.sx, drag.sy)
  local base = H.Vec(drag.bx, drag.by)
  if drag.mode == "rotate" then
    local turn = H.AngleDelta(H.Angle(base, start), H.Angle(base, v)) * bone:ParentalFlipFactor()
    bone.fAngle = drag.angle + turn
    bone.fAnimAngle:SetValue(frame, bone.fAngle)
  elseif drag.mode == "scale" then
    local from = H.Dist(base, start)
    if from > 0 then
      bone.fScale = drag.scale * H.Dist(base, v) / from
      bone.fAnimScale:SetValue(frame, bone.fScale)
    end
  else
    local a = InParent(skeleton, bone, H.Snapped(si, start))
    local b = InParent(skeleton, bone, H.Snapped(si, v))
    local position = H.Vec(drag.px + b.x - a.x, drag.py + b.y - a.y)
    bone.fPos = position
    bone.fAnimPos:SetValue(frame, position)
  end
  skeleton:UpdateBoneMatrix(-1)
  H.Redraw(si, event.view)
end

-- The timeline channels of the bone's angle, translation and scale.
local KEY_CHANNELS = { rotate = 10053, move = 10066, scale = 10079 }

H.EndDragOnRelease(T, function(drag)
  return KEY_CHANNELS[drag.mode]
end)

function T:DrawMe(si, view)
  local skeleton = H.Skeleton(si)
  if self.drag == nil or skeleton == nil or self.drag.mode ~= "rotate" then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    graphics:FrameCircle(H.Vec(self.drag.bx, self.drag.by), H.HitRadius(si))
  end)
end
