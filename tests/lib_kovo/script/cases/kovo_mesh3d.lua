-- 3D layers, their options, and 3D meshes with faces and materials.
local function own(object) tolua.takeownership(object) return object end
local function vec3(x, y, z)
  local v = own(VD.Vector3:new())
  v.x, v.y, v.z = x, y, z
  return v
end

-- A new layer's options and edge offset.
local layer = kovotest.layerOfKind(KOVO.LT_3D, "Mesh3DLayer")
local options = layer.f3DOptions
expect_eq(options.fShadingMode, 1)
expect_eq(options.fShadingDensity, 50)
expect_eq(options.fShadingColor.r, 64) expect_eq(options.fShadingColor.g, 64)
expect_eq(options.fShadingColor.b, 64) expect_eq(options.fShadingColor.a, 255)
expect_eq(options.fSilhouetteEdges, true)
expect_eq(options.fMaterialEdges, true)
expect_eq(options.fCreaseEdges, true)
expect_eq(options.fCreaseAngle, 0.5235987901687622)
expect_eq(options.fEdgeExtension, 0)
expect_eq(options.fBackfaceRemoval, true)
expect_eq(options.fResetZ, false)
expect_eq(layer:EdgeOffset(), 0.05000000074505806)
local source, access = layer:SourceMesh()
expect_eq(source, "") expect_eq(access, nil)
options.fShadingMode = 3
expect_eq(layer.f3DOptions.fShadingMode, 3, "stored unchecked, in the layer itself")

-- Assigning options copies all ten fields; the copy stays apart.
local other = kovotest.layerOfKind(KOVO.LT_3D, "Mesh3DLayer")
local o = other.f3DOptions
o.fShadingMode = 2 o.fShadingDensity = 7 o.fShadingColor.r = 1 o.fSilhouetteEdges = false
o.fMaterialEdges = false o.fCreaseEdges = false o.fCreaseAngle = 0.25 o.fEdgeExtension = 0.5
o.fBackfaceRemoval = false o.fResetZ = true
layer.f3DOptions = other.f3DOptions
local c = layer.f3DOptions
expect_eq(c.fShadingMode, 2) expect_eq(c.fShadingDensity, 7) expect_eq(c.fShadingColor.r, 1)
expect_eq(c.fSilhouetteEdges, false) expect_eq(c.fMaterialEdges, false)
expect_eq(c.fCreaseEdges, false) expect_eq(c.fCreaseAngle, 0.25) expect_eq(c.fEdgeExtension, 0.5)
expect_eq(c.fBackfaceRemoval, false) expect_eq(c.fResetZ, true)
o.fShadingDensity = 99
expect_eq(layer.f3DOptions.fShadingDensity, 7, "a copy, not a share")
local vector = kovotest.layerOfKind(KOVO.LT_VECTOR, "MeshLayer")
vector.f3DOptions = other.f3DOptions
expect_eq(vector.f3DOptions.fShadingDensity, 99, "the vector layer's options take a copy too")

-- Faces: clamped corners.
local model, _, mesh = kovotest.model()
mesh:Clear()
expect_eq(mesh:CountPoints(), 0)
expect_eq(mesh:CountMaterials(), 1)
expect_eq(mesh:CountFaces(), 0)
mesh:AddFace(0, 1, 2)
mesh:AddFace(0, 1, 2, 3)
mesh:AddFaceWithTexture(0, 1, 2)
expect_eq(mesh:CountFaces(), 0, "no points, no faces")
for i = 0, 9 do mesh:AddPoint(vec3(i, 0, 0)) end
mesh:AddFace(2, 12, -3)
local face = mesh:Face(0)
expect_eq(face.numP, 3)
expect_eq(face.p1, 2) expect_eq(face.p2, 9) expect_eq(face.p3, 0) expect_eq(face.p4, -1)
expect_eq(face.t1, -1) expect_eq(face.n1, -1)
expect_eq(face.matID, -1, "no current material yet")
mesh:AddFaceWithTexture(2, 12, -3)
face = mesh:Face(1)
expect_eq(face.t1, 2) expect_eq(face.t2, 9) expect_eq(face.t3, 0) expect_eq(face.t4, -1)
mesh:AddFace(1, 2, 3, 4, 5)
expect_eq(mesh:Face(2).numP, 3, "a fifth argument runs the three-corner form")
mesh:AddFace(1, 2, 3, 4)
expect_eq(mesh:Face(3).numP, 4)
expect_eq(mesh:Face(3).p4, 4)

-- Removing a point renumbers every face.
local f = mesh:Face(0)
f.p1, f.p2, f.p3, f.p4 = 1, 3, 5, -1
mesh:RemovePoint(3)
expect_eq(f.p1, 1) expect_eq(f.p2, -1) expect_eq(f.p3, 4) expect_eq(f.p4, -1)
mesh:RemovePoint(99)
expect_eq(mesh:CountPoints(), 9)

-- Normals: set as given, added at unit length.
mesh:AddNormal(vec3(0, 2, 0))
expect_eq(mesh:Normal(0).y, 1, "added normals are made unit length")
mesh:SetNormal(0, vec3(0, 2, 0))
expect_eq(mesh:Normal(0).y, 2, "set normals stay as given")
expect_console("K_Mesh3D::SetNormal - out of range")
mesh:SetNormal(5, vec3(1, 0, 0))
expect_eq(mesh:Normal(-1).x, 0, "silently zero")
expect_eq(mesh:TexturePoint(-1).x, 0)
expect_console("K_Mesh3D::Point - out of range")
expect_eq(mesh:Point(-1).x, 0)

-- Materials: the current one stays inside the list.
local made = mesh:CreateNewMaterial("extra")
expect_eq(made.name:Buffer(), "extra")
expect_eq(mesh:CountMaterials(), 2)
mesh:AddFace(0, 1, 2)
expect_eq(mesh:Face(mesh:CountFaces() - 1).matID, 1, "the new material is current")
mesh:RemoveMaterial(1)
mesh:AddFace(0, 1, 2)
expect_eq(mesh:Face(mesh:CountFaces() - 1).matID, 0, "the current material was clamped")
mesh:SetCurMaterial(mesh:CountMaterials())
mesh:AddFace(0, 1, 2)
expect_eq(mesh:Face(mesh:CountFaces() - 1).matID, 0, "an index past the list is not taken")
-- A material of another mesh is copied, not shared.
local _, _, otherMesh = kovotest.model()
local foreign = otherMesh:CreateNewMaterial("foreign")
mesh:AddMaterial(foreign)
expect_eq(mesh:CountMaterials(), 2)
local adopted = mesh:Material(1)
expect(adopted ~= foreign, "a copy of its own")
expect_eq(adopted.name:Buffer(), "foreign")
mesh:AddMaterial(nil)
expect_eq(mesh:CountMaterials(), 2)
local tpath, taccess = adopted:GetTexturePath()
expect(tpath ~= nil, "the material's own path") expect_eq(taccess, nil)
expect_eq(select("#", adopted:GetOpacityPath(1)), 2)
expect_console("K_Mesh3D::Material - out of range")
expect_eq(mesh:Material(2), nil)
mesh:Clear()
expect_eq(mesh:CountMaterials(), 1)
mesh:AddPoint(vec3(0, 0, 0))
mesh:AddFace(0, 0, 0)
expect_eq(mesh:Face(0).matID, 0, "after Clear the current material is the one left")

-- Picking faces by ID.
for i = 1, 3 do mesh:AddFace(0, 0, 0) end
expect_eq(mesh:CountFaces(), 4)
expect_eq(model:PickedFaceByID(4), nil, "silently nil")
expect_eq(model:PickedFaceByID(3), mesh:Face(3))
expect_console("K_Mesh3D::Face - out of range")
expect_eq(model:PickedFaceByID(-1), nil)
