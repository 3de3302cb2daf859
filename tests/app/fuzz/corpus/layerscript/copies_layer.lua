function LayerScript(si)
  for i = 1, 3 do print(pcall(si.document.DuplicateLayer, si.document, si.layer)) end
  print(si.document:CountLayers())
end
