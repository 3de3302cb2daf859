-- Makes a shape of the selected points: filled, with their outline. A button: it acts at once.
ScriptName = "VD_CreateShape"
VD_CreateShape = {}

local T = VD_CreateShape
local H = ToolHelpers

H.Describe(T, ScriptName, "Create Shape", "Makes a filled shape of the selected points")

function T:IsRelevant(si)
  return H.IsVector(si)
end

function T:IsEnabled(si)
  return H.IsVector(si) and si:CountSelectedPoints(true) > 1
end

function T:Run(si)
  local mesh = H.Mesh(si)
  if mesh == nil or si:CountSelectedPoints(true) < 2 then
    return
  end
  H.BeginEdit(si, si.drawingLayer)
  if si:CreateShape(true) >= 0 then
    H.EndEdit(si)
  end
end
