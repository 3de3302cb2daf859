-- The layer base as scripts see it, on layers the script makes itself.
local layer = KOVO.KovoLayer:new()
expect_eq(layer:LayerType(), KOVO.LT_UNKNOWN)
expect_eq(layer:Parent(), nil)
expect(not layer:IsGroupType())
expect(not layer:IsBoneType())
expect(not layer:IsAudioType())
collectgarbage()
expect_eq(layer:LayerType(), 0, "a made layer is not collected")

-- Construction curves: bit 2 only.
layer:SetQualityFlags(0)
layer:ShowConstructionCurves(true)
expect_eq(layer:QualityFlags(), 2)
layer:ShowConstructionCurves(false)
expect_eq(layer:QualityFlags(), 0)
layer:SetQualityFlags(KOVO.LDQ_FILLS + KOVO.LDQ_LABELS)
layer:ShowConstructionCurves(true)
expect_eq(layer:QualityFlags(), 4 + 2048 + 2)
layer:ShowConstructionCurves(false)
expect_eq(layer:QualityFlags(), 4 + 2048, "the other bits stay")

-- Facing the camera.
local faceCases = {
  {{true, n = 1}, true, 2},
  {{true, 0, n = 2}, false, 2},
  {{false, 5, n = 2}, false, 2},
  {{true, 7, n = 2}, true, 7},
}
for i, case in ipairs(faceCases) do
  layer:SetFaceCamera(table.unpack(case[1], 1, case[1].n))
  expect_eq(layer:DoesFaceCamera(), case[2], "face camera flag, case " .. i)
  expect_eq(layer:FaceCameraMode(), case[3], "face camera mode, case " .. i)
end

-- The time offset does not apply while an action is current.
layer:SetTimingOffset(12)
expect_eq(layer:TimingOffset(), 12)
layer:ActivateAction("Walk")
expect_eq(layer:CurrentAction(), "Walk")
expect_eq(layer:TimingOffset(), 0)
layer:ActivateAction(nil)
expect_eq(layer:CurrentAction(), "")
expect_eq(layer:TimingOffset(), 12)
expect_eq(layer:ActionName(-1), nil)
expect_eq(layer:ActionName(layer:CountActions()), nil)
expect_eq(layer:GetLayerKeyWhen(-1), -1)

-- Origin gives a copy; SetOrigin moves nothing else.
local moved = layer.fTranslation:GetValue(0)
moved.x = 0.25
layer.fTranslation:SetValue(0, moved)
local origin = layer:Origin()
origin.x = 5
expect_eq(layer:Origin().x, 0, "the copy changed, not the layer")
layer:SetOrigin(origin)
expect_eq(layer:Origin().x, 5)
expect_eq(layer.fTranslation:GetValue(0).x, 0.25, "SetOrigin keeps the translation")

-- Flexi-bone subsets.
layer:ClearFlexiBoneSubset()
expect(not layer:IsIncludedInFlexiBoneSubset(3))
layer:AddToFlexiBoneSubset(3)
expect(layer:IsIncludedInFlexiBoneSubset(3))
expect(not layer:IsIncludedInFlexiBoneSubset(4))
layer:MarkFlexiBoneSubsetAsElbow(true)
layer:MarkFlexiBoneSubsetAsElbow(false)
layer:ClearFlexiBoneSubset()
expect(not layer:IsIncludedInFlexiBoneSubset(3))

-- Tags lose the blanks at both ends; a missing text leaves them empty.
layer:SetUserTags("  arm, left  ")
expect_eq(layer:UserTags(), "arm, left")
layer:SetUserTags()
expect_eq(layer:UserTags(), "")
expect_eq(layer:Metadata(), layer:Metadata(), "the same message each time")

-- Channel variables: a copy of another layer's channel, nothing for the channel itself.
local other = KOVO.KovoLayer:new()
other.fRotationZ:SetValue(10, 1.5)
layer.fRotationZ = layer.fRotationZ
expect_eq(layer.fRotationZ:CountKeys(), 1, "assigning a channel to itself changes nothing")
layer.fRotationZ = other.fRotationZ
expect(layer.fRotationZ:HasKey(10), "the other layer's keys were copied")
expect_eq(layer.fRotationZ:GetValue(10), 1.5)

-- Files and the cached image.
local path, access = layer:HsvImage()
expect_eq(path, "")
expect_eq(access, nil)
layer:SetLayerScript("/nonexistent/layer.lua")
expect_eq(layer:LayerScript(), "/nonexistent/layer.lua")
layer:FreeCachedImage()

-- References and physics.
expect(not layer:IsReferencedLayer())
expect(not layer:IsReferenceExternal())
local ref = KOVO.KovoLayerRef:new()
layer:GetLayerRefInfo(ref)
expect_eq(ref.fSameDoc, false)
expect_eq(ref.fLayerUUID:Buffer(), "")
ref:delete()
expect_eq(layer:PhysicsOptions(), layer:PhysicsOptions(), "the layer's own record")
layer:PhysicsOptions().fDensity = 2.5
expect_eq(layer:PhysicsOptions().fDensity, 2.5)
layer:SetDistortionMeshLayer(layer)
expect_eq(layer:GetDistortionMeshLayer(), nil, "a layer cannot distort itself")

other:delete()
layer:delete()
expect_error(function() layer:LayerType() end)

-- Bounds(frame) answers the bounds at that frame, not at the current one: a vector layer whose
-- point moves, and a group whose child moves.
do
  local vec = kovotest.vec
  local near = kovotest.near
  local moving, movingMesh = kovotest.vectorLayer()
  movingMesh:AddLonePoint(vec(0, 0), 0)
  movingMesh:AppendPoint(vec(0.2, 0), 0)
  movingMesh:Point(1).fAnimPos:SetValue(12, vec(0.8, 0))
  expect(near(moving:Bounds(0).fMax.x, 0.2), "frame 0: " .. moving:Bounds(0).fMax.x)
  expect(near(moving:Bounds(12).fMax.x, 0.8), "frame 12: " .. moving:Bounds(12).fMax.x)
  local group = kovotest.layerOfKind(KOVO.LT_GROUP, "GroupLayer")
  kovotest.adopt(group, moving)
  local lifted = moving.fTranslation:GetValue(0)
  lifted.y = 1
  moving.fTranslation:SetValue(12, lifted)
  expect(near(group:Bounds(0).fMax.y, 0), "group at frame 0: " .. group:Bounds(0).fMax.y)
  expect(near(group:Bounds(12).fMax.y, 1), "group at frame 12: " .. group:Bounds(12).fMax.y)
  expect(near(group:Bounds(12).fMax.x, 0.8), "the child's own frame 12 too")
end
