LayerScript = 5
print(type(os), type(io), type(require), type(load))
