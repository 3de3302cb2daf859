function LayerScript(si)
  while true do local x = string.rep('x', 1048576) end
end
