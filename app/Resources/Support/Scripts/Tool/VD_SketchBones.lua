-- Sketches a chain of bones along the drag: a new bone each time the drag has gone the segment
-- length of the options bar. A press near a bone's tip hangs the chain from that bone.
ScriptName = "VD_SketchBones"
VD_SketchBones = {}

local T = VD_SketchBones
local H = ToolHelpers

H.Describe(T, ScriptName, "Sketch Bones", "Drag to sketch a chain of bones")
H.InstallOptions(T, ScriptName, { Segment = 40 })

H.WorksOn(T, H.IsBone)

function T:SegmentLength(si)
  return si:PixelToDoc(2 * math.max(self.options.Segment, 4))
end

function T:OnMouseDown(si, event)
  self.chain = nil
  local skeleton = H.Skeleton(si)
  if skeleton == nil then
    return
  end
  local v = H.Snapped(si, event.vec)
  local parent = -1
  local id, along = H.PickBone(skeleton, v, H.HitRadius(si))
  if id >= 0 and along > 0.8 then
    parent = id
    local _, tip = H.BoneEnds(skeleton:Bone(id))
    v = tip
  end
  self.chain = { x = v.x, y = v.y, parent = parent, added = 0, cx = v.x, cy = v.y }
end

-- Adds a bone from the chain's last point to v when it is long enough.
function T:Extend(si, skeleton, v, minimum)
  local chain = self.chain
  local from = H.Vec(chain.x, chain.y)
  if H.Dist(from, v) < minimum then
    return
  end
  -- The drag's one undo step starts with its first bone.
  if chain.added == 0 then
    H.BeginEdit(si, si.layer)
  end
  chain.parent = H.AddBone(skeleton, from, v, chain.parent)
  chain.x, chain.y = v.x, v.y
  chain.added = chain.added + 1
end

function T:OnMouseMoved(si, event)
  local skeleton = H.Skeleton(si)
  if self.chain == nil or skeleton == nil then
    return
  end
  local v = H.Snapped(si, event.vec)
  self.chain.cx, self.chain.cy = v.x, v.y
  self:Extend(si, skeleton, v, self:SegmentLength(si))
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
  local skeleton = H.Skeleton(si)
  if self.chain == nil or skeleton == nil then
    self.chain = nil
    return
  end
  self:Extend(si, skeleton, H.Snapped(si, event.vec), self:SegmentLength(si) / 4)
  if self.chain.added > 0 then
    H.EndEdit(si)
  end
  self.chain = nil
  H.Redraw(si, event.view)
end

function T:DrawMe(si, view)
  if self.chain == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    graphics:DrawLine(self.chain.x, self.chain.y, self.chain.cx, self.chain.cy)
  end)
end

H.InstallOptionsBar(T, { { name = "Segment", kind = "number", label = "Bone length", minimum = 4 } })
