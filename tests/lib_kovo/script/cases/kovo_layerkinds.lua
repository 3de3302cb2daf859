-- The vector, image, audio, note, group, bone, switch and particle layers as scripts see them.
local function own(object) tolua.takeownership(object) return object end
local function near(a, b) return math.abs(a - b) < 1e-6 end

-- Image layers: the picture is not loaded outside a document.
local image = kovotest.layerOfKind(KOVO.LT_IMAGE, "ImageLayer")
expect_eq(image:PixelWidth(), -1, "no picture loaded")
expect_eq(image:PixelHeight(), -1)
expect_eq(image:IsPSDImage(), false, "the empty path")
expect_eq(image:AddTrackingPoint(own(VD.Vector2:new()), 0), nil, "no picture, no point")
image:SetSourceImage("/tmp/none/picture.psd")
expect_console("Could not read the media file /tmp/none/picture.psd: there is no such file")
expect_eq(image:IsPSDImage(), true, "the Photoshop type")
local path, access = image:SourceImage()
expect_eq(path, "/tmp/none/picture.psd")
expect_eq(access, nil)
image:SetSourceImage("/tmp/none/picture.png")
expect_console("Could not read the media file /tmp/none/picture.png: there is no such file")
expect_eq(image:IsPSDImage(), false)

local box = image:CroppingBounds()
expect_eq(box.fEmpty, true, "an uncropped layer gives the empty-flagged unit box")
expect_eq(box.fMin.x, 0) expect_eq(box.fMin.y, 0) expect_eq(box.fMin.z, 0)
expect_eq(box.fMax.x, 1) expect_eq(box.fMax.y, 1) expect_eq(box.fMax.z, 0)
local crop = own(VD.BBox:new())
crop.fEmpty = true
crop.fMin.x, crop.fMin.y = 0.75, 0.5
crop.fMax.x, crop.fMax.y = 0.25, 0.125
image:SetCroppingBounds(crop)
box = image:CroppingBounds()
expect_eq(box.fEmpty, false, "a set box is normalised")
expect_eq(box.fMin.x, 0.25) expect_eq(box.fMax.x, 0.75)
expect_eq(box.fMin.y, 0.125) expect_eq(box.fMax.y, 0.5)
image:ClearCroppingBounds()
expect_eq(image:CroppingBounds().fEmpty, true, "cleared: the default again")
expect_eq(image:CroppingBounds().fMax.x, 1)

expect_console("ImageLayer:GetTrackingPoint - out of range")
expect_eq(image:GetTrackingPoint(-1), nil)
expect_eq(image:CountTrackingPoints(), 0)

local results = {image:HasToonEffect()}
expect_eq(#results, 8, "the flag and seven settings")
expect_eq(results[1], false)
image:SetToonEffect(true, 1, 2, 3, 4, 5, 6, 7)
results = {image:HasToonEffect(0, 0, 0, 0, 0, 0, 0)}
expect_eq(results[1], true)
for i = 1, 7 do expect_eq(results[i + 1], i, "toon setting " .. i) end

expect_eq(image:MovieFps(), 0, "no movie")
image:SetMovieFps(12)
expect_eq(image:MovieFps(), 0, "no movie, nothing stored")
image:SetQualityLevel(2.9)
expect_eq(image:QualityLevel(), 2, "integers are truncated")
image:SetSamplingMode(KOVO.SM_BILINEAR)
expect_eq(image:SamplingMode(), 1)
-- A new image layer samples as the setting a script gave says, at once.
for _, mode in ipairs({KOVO.SM_NEAREST, KOVO.SM_BILINEAR, KOVO.SM_NEAREST}) do
	KOVO.KovoGlobals.ImageSamplingMode = mode
	expect_eq(kovotest.layerOfKind(KOVO.LT_IMAGE, "ImageLayer"):SamplingMode(), mode,
		"a new layer after ImageSamplingMode = " .. mode)
end
image:SetUnwrap(true)
expect_eq(image:IsUnwrapped(), true)
image:SetAviAlpha(1)
expect_eq(image:AviHasAlpha(), true)
expect_eq(image:IsImageSequenceLayer(), false)
expect_eq(image:IsMovieLayer(), false)
-- An image layer is an audio layer too.
image:SetAudioText('"x"')
expect_eq(image:AudioText(), "x")

-- Audio layers.
local audio = kovotest.layerOfKind(KOVO.LT_AUDIO, "AudioLayer")
expect_eq(audio:IsSilent(), false, "one key of full level")
audio.fAudioLevel:SetValue(0, 0)
expect_eq(audio:IsSilent(), true, "one key at 0")
audio.fAudioLevel:SetValue(10, 0)
expect_eq(audio.fAudioLevel:CountKeys(), 2)
expect_eq(audio:IsSilent(), false, "two keys, both 0")
audio:SetAudioText('say "hi" "there"')
expect_eq(audio:AudioText(), "say hi there", "double quotes go")
audio:SetAudioText(nil)
expect_eq(audio:AudioText(), "")
expect_eq(audio:GetAmplitude(0, 1), 0, "no sound")
expect_eq(audio:GetRMSAmplitude(0, 1), 0)
expect_eq(audio:GetMaxAmplitude(0, 1), 0)
expect_eq(audio:MaxAmplitude(), audio:MaxAmplitude(1, 2), "both forms")
local apath, aaccess = audio:AudioFile()
expect_eq(apath, "")
expect_eq(aaccess, nil)
audio:SetSpatialPositioning(true)
expect_eq(audio:SpatialPositioning(), true)
audio:SetSpatialPositioning()
expect_eq(audio:SpatialPositioning(), false, "the default is false")

-- Vector layers.
local vector = kovotest.layerOfKind(KOVO.LT_VECTOR, "MeshLayer")
expect(vector:Mesh() ~= nil)
local tpath, taccess = vector:FillTexture()
expect_eq(tpath, "")
expect_eq(taccess, nil)
vector:SetFillTexture("/tmp/none/fill.png")
tpath, taccess = vector:FillTexture(kovotest.access("/tmp/x"))
expect_eq(tpath, "/tmp/none/fill.png")
expect_eq(taccess, nil, "a texture set by path alone has no reference")
expect_eq(select("#", vector:FillTexture()), 2, "two results by the argument rule")
vector:SetLineTexture(nil)
expect_eq((vector:LineTexture()), "")
expect_eq(select("#", vector:LineTexture()), 2)
vector.fNoiseAmp = 0.1
expect_eq(vector.fNoiseAmp, 0.10000000149011612, "single precision")
vector.fExtraLines = -2.9
expect_eq(vector.fExtraLines, -2)
vector.f3DMode = KOVO.VECTOR3D_LATHE
expect_eq(vector.f3DMode, 2)
expect_eq(vector:IsShapeClosed(nil), false)
vector:SetContinuousTriangulation(true)
expect_eq(vector:ContinuousTriangulation(), true)

-- Note layers.
local note = kovotest.layerOfKind(KOVO.LT_NOTE, "NoteLayer")
note:SetNoteText('a "note"')
expect_eq(note:NoteText(), "a note")
note:SetNoteText(nil)
expect_eq(note:NoteText(), "", "nil stores the empty text")

-- Groups: children, names and ordering.
local group = kovotest.layerOfKind(KOVO.LT_GROUP, "GroupLayer")
local inner = kovotest.layerOfKind(KOVO.LT_GROUP, "GroupLayer", "inner")
local grandchild = kovotest.layerOfKind(KOVO.LT_NOTE, "NoteLayer", "deep")
kovotest.adopt(inner, grandchild)
kovotest.adopt(group, inner)
expect_eq(group:CountLayers(), 1)
expect_eq(group:Layer(0), inner)
expect_console("GroupLayer:Layer - out of range")
expect_eq(group:Layer(group:CountLayers()), nil)
expect_eq(group:LayerByName("inner"), inner)
expect_eq(group:LayerByName("deep"), nil, "direct children only")
expect_eq(group:LayerByName(nil), nil)
expect_eq(group:IsMyChild(grandchild), true, "at any depth")
expect_eq(group:IsLayerValid(grandchild), true)
expect_eq(group:IsLayerValid(nil), false, "nil runs the identifier form")
expect_eq(group:IsLayerValid("no such id"), false)

group:EnableLayerOrdering(true)
group:GetLayerOrdering():SetValue(0, "x")
group:GetLayerOrdering():SetValue(5, "y")
group:EnableLayerOrdering(true)
expect_eq(group:GetLayerOrdering():CountKeys(), 2, "turning on changes no keys")
group:EnableLayerOrdering(false)
expect_eq(group:IsLayerOrderingEnabled(), false)
expect(group:GetLayerOrdering():CountKeys() <= 1, "turning off clears the order channel")
group:SetPhysicsGravity(own(VD.Vector2:new()))
local gravity = group:PhysicsGravity()
gravity.x = 5
expect_eq(group:PhysicsGravity().x, 0, "a copy")
group:SetGroupMask(KOVO.GROUP_MASK_HIDE_ALL)
expect_eq(group:GetGroupMask(), 2)

-- Switch layers: visemes.
local switch = kovotest.layerOfKind(KOVO.LT_SWITCH, "SwitchLayer")
expect_eq(KOVO.SwitchLayer:PhonemeToViseme(65), "AI")
expect_eq(KOVO.SwitchLayer:PhonemeToViseme(32), "rest")
expect_eq(KOVO.SwitchLayer:PhonemeToViseme(321), "AI", "the low eight bits")
expect_eq(switch:PhonemeToViseme(string.byte("m")), "MBP")
expect_eq(KOVO.SwitchLayer:RankViseme("rest"), 10)
expect_eq(KOVO.SwitchLayer:RankViseme("AI"), 0)
expect_eq(KOVO.SwitchLayer:RankViseme("U"), 9)
expect_eq(KOVO.SwitchLayer:RankViseme(nil), 0)
-- The letter table, checked whole.
local table_of = {
  etc = "!GJNSZdjknstz", AI = "ACHI^acei", L = "DTl", E = "Ey", FV = "Fv", U = "OUo",
  O = "RWru", MBP = "bmp", WQ = "w" }
local mapped = {}
for viseme, letters in pairs(table_of) do
  for i = 1, #letters do
    local code = letters:byte(i)
    mapped[code] = true
    expect_eq(KOVO.SwitchLayer:PhonemeToViseme(code), viseme, "letter " .. letters:sub(i, i))
  end
end
for code = 0, 255 do
  if not mapped[code] then
    expect_eq(KOVO.SwitchLayer:PhonemeToViseme(code), "rest", "code " .. code)
  end
end
expect_eq(switch:ContainsVisemes(), false)
for _, name in ipairs({"rest", "etc", "FV", "L", "MBP", "O", "E", "AI", "U", "WQ"}) do
  local child = kovotest.layerOfKind(KOVO.LT_VECTOR, "MeshLayer", name)
  kovotest.adopt(switch, child)
end
expect_eq(switch:ContainsVisemes(), true)
switch:SetValue(7, "FV")
expect_eq(switch:GetValue(7), "FV")
expect_eq(switch:SwitchValues():CountKeys() >= 1, true)

-- Particle layers.
local particles = kovotest.layerOfKind(KOVO.LT_PARTICLE, "ParticleLayer")
expect_eq(select("#", particles:GetNumParticles()), 2, "two results without arguments")
particles:SetNumParticles(30, 5)
local count, preview = particles:GetNumParticles()
expect_eq(count, 30) expect_eq(preview, 5)
expect_eq(select("#", particles:GetDirection()), 2)
particles:SetVelocity(0.5, 0.25)
local velocity, spread = particles:GetVelocity(9, 9)
expect_eq(velocity, 0.5) expect_eq(spread, 0.25)
particles:SetLifetime(12.7)
expect_eq(particles:Lifetime(), 12)
local size = own(VD.Vector3:new())
size.x = 2
particles:SetSourceDimensions(size)
local dims = particles:SourceDimensions()
dims.x = 9
expect_eq(particles:SourceDimensions().x, 2, "a copy")
expect(particles:RunningTrack() ~= nil)

-- Bone layers: the wind while the layer is in no playing document.
local bones = kovotest.layerOfKind(KOVO.LT_BONE, "BoneLayer")
bones.fWindStrength.value = 0.625
bones.fWindDirection.value = 1.25
bones.fWindTurbulentAmplitude.value = 3
local where = own(VD.Vector2:new())
where.x, where.y = 4, 5
expect_eq(bones:EvaluateWindTurbulentStrength(where), 0.625, "stopped: the strength")
expect_eq(bones:EvaluateWindTurbulentAngle(where), 1.25, "stopped: the direction")
expect(bones:Skeleton() ~= nil)
bones:SetGrandpaBone(false)
expect_eq(bones:IsGrandpaBone(), false)
