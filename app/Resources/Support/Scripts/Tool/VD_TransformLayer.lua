-- Moves the current layer; Alt+drag turns it about its origin and Ctrl+drag scales it (Shift
-- keeps the proportions when scaling). The layer is keyed at the current frame.
ScriptName = "VD_TransformLayer"
VD_TransformLayer = {}

local T = VD_TransformLayer
local H = ToolHelpers

H.Describe(T, ScriptName, "Transform Layer",
  "Drag to move the layer; Alt+drag rotates it and Ctrl+drag scales it")

H.WorksOn(T, H.HasLayer, { beginner = true })

-- Where the pointer lies in the layer's parent, which the layer's moves do not change.
local function InParent(si, v)
  return H.LocalToParent(si, si.layer, v)
end

function T:OnMouseDown(si, event)
  self.drag = nil
  if si.document == nil or si.layer == nil then
    return
  end
  local layer = si.layer
  local frame = si.layerFrame
  local p = InParent(si, event.vec)
  local translation = layer.fTranslation:GetValue(frame)
  local scale = layer.fScale:GetValue(frame)
  local pivot = layer:Origin()
  local mode = "move"
  if event.altKey then
    mode = "rotate"
  elseif event.ctrlKey then
    mode = "scale"
  end
  H.BeginEdit(si, layer)
  self.drag = {
    mode = mode, px = p.x, py = p.y,
    tx = translation.x, ty = translation.y, tz = translation.z,
    ox = translation.x + pivot.x, oy = translation.y + pivot.y,
    sx = scale.x, sy = scale.y, sz = scale.z,
    angle = layer.fRotationZ:GetValue(frame),
  }
end

function T:OnMouseMoved(si, event)
  local drag = self.drag
  if drag == nil or si.document == nil or si.layer == nil then
    return
  end
  local layer = si.layer
  local frame = si.layerFrame
  local p = InParent(si, event.vec)
  -- The layer turns and scales about its origin, where it sits in its parent.
  local origin = H.Vec(drag.ox, drag.oy)
  local start = H.Vec(drag.px, drag.py)
  if drag.mode == "rotate" then
    local delta = H.AngleDelta(H.Angle(origin, start), H.Angle(origin, p))
    layer.fRotationZ:SetValue(frame, drag.angle + delta)
  elseif drag.mode == "scale" then
    local scale = VD.Vector3:new_local()
    tolua.takeownership(scale)
    local fx, fy = 1, 1
    if event.shiftKey then
      local from = H.Dist(origin, start)
      if from > 0 then
        fx = H.Dist(origin, p) / from
        fy = fx
      end
    else
      if math.abs(start.x - origin.x) > 1e-6 then
        fx = (p.x - origin.x) / (start.x - origin.x)
      end
      if math.abs(start.y - origin.y) > 1e-6 then
        fy = (p.y - origin.y) / (start.y - origin.y)
      end
    end
    scale:Set(drag.sx * fx, drag.sy * fy, drag.sz)
    layer.fScale:SetValue(frame, scale)
  else
    -- The pointer's place in the parent does not move with the layer: the offset from the
    -- press is the layer's move.
    local moved = H.Vec(drag.tx + p.x - start.x, drag.ty + p.y - start.y)
    moved = H.Snapped(si, moved)
    local translation = VD.Vector3:new_local()
    tolua.takeownership(translation)
    translation:Set(moved.x, moved.y, drag.tz)
    layer.fTranslation:SetValue(frame, translation)
  end
  H.Redraw(si, event.view)
end

-- The timeline channels of the layer's translation, scale and rotation.
local KEY_CHANNELS = { move = 10000, scale = 10001, rotate = 10002 }

H.EndDragOnRelease(T, function(drag)
  return KEY_CHANNELS[drag.mode]
end)

function T:DrawMe(si, view)
  if self.drag == nil or si.layer == nil then
    return
  end
  local origin = si.layer:Origin()
  H.DrawInLayer(si, view, function(graphics)
    local r = H.HitRadius(si)
    graphics:DrawLine(origin.x - r, origin.y, origin.x + r, origin.y)
    graphics:DrawLine(origin.x, origin.y - r, origin.x, origin.y + r)
  end)
end
