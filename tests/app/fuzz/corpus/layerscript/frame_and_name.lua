function LayerScript(si)
  print(si.frame, si.layer:Name(), si.layer:LayerType(), si.layer:IsVisible())
end
