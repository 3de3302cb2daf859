function LayerScript(si)
  print(pcall(function() return si.layer.nothing.here end))
  print(pcall(error, {code = 1}))
  print(pcall(string.rep, "x", -1))
  print(select('#', pcall(tostring, nil)))
  error("frame " .. tostring(si.frame))
end
