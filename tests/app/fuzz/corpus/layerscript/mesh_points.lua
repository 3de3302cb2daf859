function LayerScript(si)
  local mesh = si:Mesh()
  if mesh == nil then return end
  for i = 0, mesh:CountPoints() - 1 do
    local p = mesh:Point(i)
    p.fPos.x = p.fPos.x + 0.01
  end
  print(mesh:CountShapes(), si:CountPoints())
end
