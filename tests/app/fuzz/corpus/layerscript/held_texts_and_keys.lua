kept = {}
function LayerScript(si)
  local big = string.rep('x', 8 * 1048576)
  for i = 1, 12 do local text = VD.String:new() text:Set(big) kept[i] = text end
  local frame = 0
  while true do frame = frame + 1 si.layer.fRotationZ:AddKey(frame) end
end
