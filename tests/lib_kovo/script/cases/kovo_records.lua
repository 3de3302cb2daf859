-- The layer records and their defaults.
local physics = KOVO.KovoPhysicsOptions:new()
expect_eq(physics.fPhysicsEnabled, true)
expect_eq(physics.fStaticBody, false)
expect_eq(physics.fDensity, 1)
expect_eq(physics.fFriction, 0.30000001192092896)
expect_eq(physics.fRestitution, 0.5)
expect_eq(physics.fMotorTorque, 10000)
expect_eq(physics.fMotorSpeed:GetValue(0), 3.1415927410125732)
expect_eq(physics.fForceVector:GetValue(0).y, 1)
physics.fMotorSpeed = physics.fMotorSpeed
expect_eq(physics.fMotorSpeed:GetValue(0), 3.1415927410125732, "assigning itself changes nothing")
physics.fRespawnInterval = 7.9
expect_eq(physics.fRespawnInterval, 7)
physics:delete()

for _, make in ipairs({"new", "new_local"}) do
  local sync = KOVO.KovoLayerRefSyncOptions[make]()
  expect_eq(sync.fAddNewLayers, true, make)
  expect_eq(sync.fRemoveMissingLayers, false, make)
  expect_eq(sync.fReplaceMismatchedVectors, false, make)
  expect_eq(sync.fReplaceMismatchedBones, false, make)
  sync:delete()
end

local ref = KOVO.KovoLayerRef:new_local()
expect_eq(ref.fSameDoc, false)
expect_eq(ref.fLayerUUID:Buffer(), "")
ref:delete()

-- A new channel record holds zeros until a layer fills it.
local info = KOVO.KovoLayerChannel:new()
expect_eq(info.channelID, 0)
expect_eq(info.subChannelCount, 0)
expect_eq(info.selectionBased, false)
expect_eq(info.separableDimensions, false)
expect_eq(info.name:Buffer(), "")
info.channelID = 3.7
expect_eq(info.channelID, 3)
info:delete()

-- Render styles copy their style values only through a reference of the same kind.
local a = KOVO.KovoRenderStyle:new()
local b = KOVO.KovoRenderStyle:new()
expect_eq(tolua.type(a.fFillStyle), "KovoFillRenderStyle")
b.fFillStyle = a.fFillStyle
expect_error(function() b.fFillStyle = a.fLineStyle end)
a:delete()
b:delete()
