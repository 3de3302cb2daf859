-- Binds the current layer to a bone of the bone layer it lies in: click the bone. Alt+click
-- frees the layer from its bone.
ScriptName = "VD_BindLayer"
VD_BindLayer = {}

local T = VD_BindLayer
local H = ToolHelpers

H.Describe(T, ScriptName, "Bind Layer",
  "Click a bone to make the current layer move with it; Alt+click unbinds the layer")

H.WorksOn(T, H.IsBoneChild)

H.InstallParentBoneHover(T, H.IsBoneChild)

function T:OnMouseDown(si, event)
  self.hover = nil
end

function T:OnMouseUp(si, event)
  if not H.IsBoneChild(si) then
    return
  end
  local layer = si.layer
  if event.altKey then
    H.BeginEdit(si, layer)
    layer:SetLayerParentBone(-1)
    H.EndEdit(si)
    return
  end
  local skeleton = si:ParentSkeleton()
  local v = H.InBoneLayer(si, layer, event.vec)
  local id = v ~= nil and H.PickBone(skeleton, v, H.HitRadius(si)) or -1
  if id < 0 then
    return
  end
  H.BeginEdit(si, layer)
  layer:SetLayerParentBone(id)
  H.SelectBone(skeleton, id, false)
  H.EndEdit(si)
  H.Redraw(si, event.view)
end
