function LayerScript(si)
  local doc = si.document
  if doc == nil then return end
  for i = 0, doc:CountLayers() - 1 do
    local layer = doc:Layer(i)
    print(i, layer:Name())
  end
end
