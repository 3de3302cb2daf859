-- File references the model hands out beside paths: the model's own objects, which scripts
-- count users of but never own, and which turn into script errors once their holder lets go.

local folder = "/tmp/kovo-fileaccess-missing/"

-- The document's own file.
local doc = kovotest.document(folder .. "scene.kovoproj")
local path, access = doc:Path()
expect_eq(path, folder .. "scene.kovoproj")
expect(access ~= nil, "a document with a path has a file reference")
expect_eq(tolua.type(access), "VD_SecureAccess")
local _, same = doc:Path()
expect(rawequal(same, access), "the same reference each time")

-- A fresh reference: no uses; without an in-memory copy AddUser changes nothing.
access:RemoveUser()
expect_eq(kovotest.uses(access), 0, "RemoveUser on a fresh reference leaves no uses")
expect_eq(access:AddUser(), false)
local uses, copyLength = kovotest.uses(access)
expect_eq(uses, 0, "no in-memory copy: no use counted")
expect_eq(copyLength, 0)
expect_error(function() access.AddUser() end, "self")
expect_error(function() access.RemoveUser(nil) end, "self")
expect_error(function() access.AddUser(doc) end, "is not a VD_SecureAccess")

-- Scripts never own one: taking ownership does nothing, collecting frees nothing.
expect_eq(tolua.takeownership(access), false)
access = nil
same = nil
collectgarbage()
collectgarbage()
_, access = doc:Path()
expect_eq(access:AddUser(), false, "still the document's reference after a collection")

-- A new path replaces the reference: the old one is gone for the script too.
kovotest.setPath(doc, folder .. "other.kovoproj")
expect(tolua.isnull(access), "the replaced reference's script object is gone")
expect_error(function() access:AddUser() end, "deleted")
expect_error(function() access:RemoveUser() end, "deleted")
local otherPath, fresh = doc:Path()
expect_eq(otherPath, folder .. "other.kovoproj")
expect(fresh ~= nil and not rawequal(fresh, access), "a new reference for the new path")

-- No path, no reference.
kovotest.setPath(doc, "")
local empty, none = doc:Path()
expect_eq(empty, "")
expect_eq(none, nil)
expect(tolua.isnull(fresh))

-- The document destroyed takes its reference with it.
kovotest.setPath(doc, folder .. "last.kovoproj")
local _, last = doc:Path()
expect(kovotest.destroy(doc))
expect(tolua.isnull(last))
expect_error(function() last:AddUser() end, "deleted")

-- A material keeps its own copy of a reference handed in with a path.
local layer, options, mesh, face, material = kovotest.model()
local given = kovotest.access(folder .. "wood.png")
material:SetTexturePath(folder .. "wood.png", given)
local texture, textureAccess = material:GetTexturePath()
expect(texture ~= nil)
expect(textureAccess ~= nil, "the material holds a reference")
expect(not rawequal(textureAccess, given), "the material's own copy, not the script's")
expect_eq(textureAccess:AddUser(), false)
expect_eq(select("#", material:GetTexturePath()), 2)
-- The same path again changes nothing, the reference included.
material:SetTexturePath(folder .. "wood.png")
local _, still = material:GetTexturePath()
expect(rawequal(still, textureAccess))
-- Another path without a reference lets the old one go.
material:SetTexturePath(folder .. "stone.png")
local _, gone = material:GetTexturePath()
expect_eq(gone, nil)
expect(tolua.isnull(textureAccess))
expect_error(function() textureAccess:RemoveUser() end, "deleted")
-- A reference that is gone is no reference; an object of another class is a script error.
material:SetTexturePath(folder .. "brick.png", textureAccess)
expect_eq(select(2, material:GetTexturePath()), nil)
expect_error(function() material:SetTexturePath(folder .. "tile.png", material) end,
  "is not a VD_SecureAccess")
material:SetOpacityPath(folder .. "mask.png", given)
local _, opacityAccess = material:GetOpacityPath()
expect(opacityAccess ~= nil and not rawequal(opacityAccess, given))
-- The layer destroyed takes its materials' references with it.
expect(kovotest.destroy(layer))
expect(tolua.isnull(opacityAccess))
expect_error(function() opacityAccess:AddUser() end, "deleted")
expect_eq(given:AddUser(), false, "the script's own record is untouched")

-- Layers hand out the references they hold beside their paths.
local image = kovotest.layerOfKind(KOVO.LT_IMAGE, "ImageLayer")
local picture, none2 = image:SourceImage()
expect_eq(none2, nil, "no reference before the layer holds one")
kovotest.referTo(image, folder .. "first.png")
expect_console("Could not read the media file " .. folder .. "first.png: there is no such file")
local first, firstAccess = image:SourceImage()
expect_eq(first, folder .. "first.png")
expect(firstAccess ~= nil)
kovotest.referTo(image, folder .. "second.png", true)
local _, secondAccess = image:SourceImage()
expect(secondAccess ~= nil and not rawequal(secondAccess, firstAccess),
  "the second reference when the layer holds one")
image:SetSourceImage(folder .. "third.png")
expect_console("Could not read the media file " .. folder .. "third.png: there is no such file")
expect(tolua.isnull(firstAccess) and tolua.isnull(secondAccess),
  "a new source lets both references go")
expect_eq(select(2, image:SourceImage()), nil)

local audio = kovotest.layerOfKind(KOVO.LT_AUDIO, "AudioLayer")
kovotest.referTo(audio, folder .. "voice.wav")
local sound, soundAccess = audio:AudioFile()
expect_eq(sound, folder .. "voice.wav")
expect(soundAccess ~= nil)
expect(kovotest.destroy(audio))
expect(tolua.isnull(soundAccess), "a destroyed layer takes its reference with it")

local model = kovotest.layerOfKind(KOVO.LT_3D, "Mesh3DLayer")
kovotest.referTo(model, folder .. "scene.qf3")
local source, sourceAccess = model:SourceMesh()
expect_eq(source, folder .. "scene.qf3")
expect(sourceAccess ~= nil)
