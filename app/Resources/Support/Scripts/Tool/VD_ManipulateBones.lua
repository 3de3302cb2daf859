-- Poses the skeleton by dragging a bone's end: the bone's chain turns to follow the pointer.
-- At any frame but 0 the turned bones are keyed there; at frame 0 the pose is only tried out
-- and springs back on release.
ScriptName = "VD_ManipulateBones"
VD_ManipulateBones = {}

local T = VD_ManipulateBones
local H = ToolHelpers

H.Describe(T, ScriptName, "Manipulate Bones",
  "Drag a bone's end to pose its chain; at frame 0 the pose springs back when you release")

-- Rounds of the solver for each pointer move.
local SOLVER_ROUNDS = 8

H.WorksOn(T, H.IsBone, { beginner = true })

function T:OnMouseDown(si, event)
  self.drag = nil
  local skeleton = H.Skeleton(si)
  if skeleton == nil then
    return
  end
  local id = H.PickBone(skeleton, event.vec, H.HitRadius(si))
  if id < 0 then
    return
  end
  H.SelectBone(skeleton, id, false)
  -- The angles before the drag: bones whose angle moves away from them are keyed.
  local angles = {}
  for b = 0, skeleton:CountBones() - 1 do
    local bone = skeleton:Bone(b)
    angles[b] = bone ~= nil and bone.fAngle or 0
  end
  local keyed = si.layerFrame ~= 0
  if keyed then
    H.BeginEdit(si, si.layer)
  end
  self.drag = { id = id, angles = angles, keyed = keyed, changed = {} }
end

function T:OnMouseMoved(si, event)
  local drag, skeleton = self.drag, H.Skeleton(si)
  if drag == nil or skeleton == nil or skeleton:Bone(drag.id) == nil then
    return
  end
  skeleton:IKAngleSolver(drag.id, H.Copy(event.vec), SOLVER_ROUNDS, true, false)
  for b = 0, skeleton:CountBones() - 1 do
    local bone = skeleton:Bone(b)
    if bone ~= nil and drag.angles[b] ~= nil and math.abs(bone.fAngle - drag.angles[b]) > 1e-6 then
      drag.changed[b] = true
    end
  end
  if drag.keyed then
    for b in pairs(drag.changed) do
      H.KeyBoneAngle(skeleton:Bone(b), si.layerFrame)
    end
  end
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
  local drag, skeleton = self.drag, H.Skeleton(si)
  if drag == nil or skeleton == nil then
    self.drag = nil
    return
  end
  self:OnMouseMoved(si, event)
  self.drag = nil
  if drag.keyed then
    H.EndEdit(si)
    return
  end
  for b, angle in pairs(drag.angles) do
    local bone = skeleton:Bone(b)
    if bone ~= nil then
      bone.fAngle = angle
    end
  end
  skeleton:UpdateBoneMatrix(-1)
  H.Redraw(si, event.view)
end

function T:DrawMe(si, view)
  local skeleton = H.Skeleton(si)
  if self.drag == nil or skeleton == nil or skeleton:Bone(self.drag.id) == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    local _, tip = H.BoneEnds(skeleton:Bone(self.drag.id))
    graphics:FrameCircle(tip, H.HitRadius(si))
  end)
end
