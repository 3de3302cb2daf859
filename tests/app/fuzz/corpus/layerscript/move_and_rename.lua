n = 0
function LayerScript(si)
  n = n + 1
  local layer = si.layer
  layer:SetName(layer:Name() .. n)
  local v = layer.fTranslation:GetValue(si.frame)
  v.x = v.x + 0.1 * si.frame
  layer.fTranslation:SetValue(si.frame, v)
  layer.fRotationZ:SetValue(si.frame, si.frame * 0.5)
  layer:SetVisible(n % 2 == 0)
end
