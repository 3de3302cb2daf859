-- Binds the selected points of a vector layer to a bone: click the bone (a click on no bone
-- uses the selected bone). Alt+click gives the selected points back to the layer's own
-- binding.
ScriptName = "VD_BindPoints"
VD_BindPoints = {}

local T = VD_BindPoints
local H = ToolHelpers

H.Describe(T, ScriptName, "Bind Points",
  "Click a bone to bind the selected points to it; Alt+click unbinds them")

local function Relevant(si)
  return H.IsVector(si) and H.IsBoneChild(si)
end

H.WorksOn(T, Relevant)

H.InstallParentBoneHover(T, Relevant)

function T:OnMouseDown(si, event)
  self.hover = nil
end

function T:OnMouseUp(si, event)
  if not Relevant(si) then
    return
  end
  local mesh = H.Mesh(si)
  if H.CountSelected(mesh) == 0 then
    return
  end
  local skeleton = si:ParentSkeleton()
  -- -2 leaves a point to the layer's own binding.
  local id = -2
  if not event.altKey then
    local v = H.InBoneLayer(si, si.drawingLayer, event.drawingVec)
    id = v ~= nil and H.PickBone(skeleton, v, H.HitRadius(si)) or -1
    if id < 0 then
      id = skeleton:SelectedBoneID()
    end
    if id < 0 then
      return
    end
  end
  H.BeginEdit(si, si.drawingLayer)
  for i = 0, mesh:CountPoints() - 1 do
    local point = mesh:Point(i)
    if point.fSelected then
      point.fParent = id
    end
  end
  if id >= 0 then
    H.SelectBone(skeleton, id, false)
  end
  H.EndEdit(si)
  H.Redraw(si, event.view)
end
