local memo = setmetatable({}, {__mode = "k"})
function LayerScript(si)
  local s = string.format("%d:%s", si.frame, tostring(si.layer))
  memo[si.layer] = (memo[si.layer] or 0) + #s
  local parts = {}
  for w in s:gmatch("[^:]+") do parts[#parts + 1] = w:upper() end
  table.sort(parts)
  print(table.concat(parts, ","), math.floor(memo[si.layer] / 3))
end
