-- Makes the current layer follow a curve: click a curve of another vector layer and the layer
-- rides along it from its start. Alt+click lets the layer go its own way again.
ScriptName = "VD_FollowCurve"
VD_FollowCurve = {}

local T = VD_FollowCurve
local H = ToolHelpers

H.Describe(T, ScriptName, "Follow Curve",
  "Click a curve of another layer to make the current layer follow it; Alt+click stops following")

H.WorksOn(T, H.HasLayer)

-- Calls visit for every layer of the group and the groups within it.
local function EachLayer(si, group, visit)
  for i = 0, group:CountLayers() - 1 do
    local layer = group:Layer(i)
    visit(layer)
    local inner = si:LayerAsGroup(layer)
    if inner ~= nil then
      EachLayer(si, inner, visit)
    end
  end
end

-- The vector layer (other than the current one) with a curve under the pointer, and that curve.
local function CurveUnderPointer(si, event)
  local world = H.ToDocument(si, si.layer, event.vec)
  local radius = H.HitRadius(si)
  local foundLayer, foundCurve = nil, -1
  local function visit(layer)
    if foundLayer ~= nil or layer == si.layer or layer:LayerType() ~= KOVO.LT_VECTOR then
      return
    end
    local vector = si:LayerAsVector(layer)
    local v = H.FromDocument(si, layer, world)
    local c = H.PickEdge(vector:Mesh(), v, radius)
    if c >= 0 then
      foundLayer, foundCurve = layer, c
    end
  end
  for i = 0, si.document:CountLayers() - 1 do
    local layer = si.document:Layer(i)
    visit(layer)
    local group = si:LayerAsGroup(layer)
    if group ~= nil then
      EachLayer(si, group, visit)
    end
  end
  return foundLayer, foundCurve
end

function T:OnMouseDown(si, event)
end

function T:OnMouseUp(si, event)
  if si.document == nil or si.layer == nil then
    return
  end
  if event.altKey then
    H.BeginEdit(si, si.layer)
    si.layer:SetFollowingCurve(nil, nil, 0, false)
    H.EndEdit(si)
    return
  end
  local layer, c = CurveUnderPointer(si, event)
  if layer == nil then
    return
  end
  H.BeginEdit(si, si.layer)
  si.layer:SetFollowingCurve(layer, si:LayerAsVector(layer):Mesh():Curve(c), 0, false)
  H.EndEdit(si)
  H.Redraw(si, event.view)
end
