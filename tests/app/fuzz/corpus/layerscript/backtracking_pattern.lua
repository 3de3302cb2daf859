function LayerScript(si)
  print(pcall(string.find, string.rep('a', 40), string.rep('a*', 40) .. 'b'))
  print(("key = value"):match("^(%w+)%s*=%s*(%w+)$"), ("a,b,,c"):gsub(",", ";"))
end
