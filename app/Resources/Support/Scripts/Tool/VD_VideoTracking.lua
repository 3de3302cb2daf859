-- Places tracking points on a movie layer: a click away from every point adds one at the
-- current frame, a drag on a point moves it there (keyed at that frame). Delete or Backspace
-- removes the selected points.
ScriptName = "VD_VideoTracking"
VD_VideoTracking = {}

local T = VD_VideoTracking
local H = ToolHelpers

H.Describe(T, ScriptName, "Video Tracking",
  "Click a movie to add a tracking point; drag a point to move it at this frame")

local function MovieLayer(si)
  if si == nil or si.document == nil or si.layer == nil then
    return nil
  end
  local image = si:LayerAsImage(si.layer)
  if image == nil or not image:IsMovieLayer() then
    return nil
  end
  return image
end

H.WorksOn(T, function(si)
  return MovieLayer(si) ~= nil
end)

local function PickTrackingPoint(image, v, radius)
  local best, bestDistance = -1, radius
  for i = 0, image:CountTrackingPoints() - 1 do
    local d = H.Dist(image:GetTrackingPoint(i).fAnimPos.value, v)
    if d <= bestDistance then
      best, bestDistance = i, d
    end
  end
  return best
end

function T:OnMouseDown(si, event)
  self.drag = nil
  local image = MovieLayer(si)
  if image == nil then
    return
  end
  local v = event.vec
  H.BeginEdit(si, image)
  local hit = PickTrackingPoint(image, v, H.HitRadius(si))
  for i = 0, image:CountTrackingPoints() - 1 do
    image:GetTrackingPoint(i).fSelected = false
  end
  if hit < 0 then
    image:AddTrackingPoint(v, si.layerFrame)
    hit = image:CountTrackingPoints() - 1
  end
  image:GetTrackingPoint(hit).fSelected = true
  self.drag = { index = hit }
  H.Redraw(si, event.view)
end

function T:OnMouseMoved(si, event)
  local image = MovieLayer(si)
  if self.drag == nil or image == nil then
    return
  end
  local point = image:GetTrackingPoint(self.drag.index)
  if point ~= nil then
    point.fAnimPos:SetValue(si.layerFrame, event.vec)
  end
  H.Redraw(si, event.view)
end

H.EndDragOnRelease(T)

function T:OnKeyDown(si, event)
  local image = MovieLayer(si)
  if image ~= nil and (event.keyCode == 127 or event.keyCode == 8) then
    H.BeginEdit(si, image)
    image:DeleteSelectedTrackingPoints()
    H.EndEdit(si)
  end
end

function T:DrawMe(si, view)
  local image = MovieLayer(si)
  if image == nil then
    return
  end
  H.DrawInLayer(si, view, function(graphics)
    local r = H.HitRadius(si)
    for i = 0, image:CountTrackingPoints() - 1 do
      local point = image:GetTrackingPoint(i)
      graphics:FrameCircle(point.fAnimPos:GetValue(si.layerFrame), point.fSelected and 2 * r or r)
    end
  end)
end
