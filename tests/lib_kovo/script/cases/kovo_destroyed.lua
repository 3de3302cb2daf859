-- Objects the model destroys while a script holds them: every later use is a script error,
-- whichever owner took them with it.

-- A 3D layer takes its settings, its mesh and the mesh's faces and materials with it.
local layer, options, mesh, face, material = kovotest.model()
local parts = {
  {"Mesh3DOptions", options},
  {"K_Mesh3D", mesh},
  {"K_Face3D", face},
  {"K_Material3D", material},
}
for _, part in ipairs(parts) do
  expect(pcall(kovotest.use, part[2], part[1]), part[1] .. " is usable while the layer lives")
end
expect(kovotest.destroy(layer))
expect(tolua.isnull(layer), "the layer's script object is gone")
for _, part in ipairs(parts) do
  expect(tolua.isnull(part[2]), part[1] .. "'s script object is gone")
  expect_error(function() kovotest.use(part[2], part[1]) end, "deleted")
end

-- An image layer takes its tracking points with it.
local image, point = kovotest.tracked()
expect(pcall(kovotest.use, point, "TrackingPoint"), "the point is usable while the layer lives")
expect(kovotest.destroy(image))
expect(tolua.isnull(point), "the tracking point's script object is gone")
expect_error(function() kovotest.use(point, "TrackingPoint") end, "deleted")
