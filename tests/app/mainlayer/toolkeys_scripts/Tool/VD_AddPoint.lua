-- Stands in for the point tool, for which the space bar commits in classic point editing: logs
-- its keys.
ScriptName = "VD_AddPoint"
VD_AddPoint = {}

function VD_AddPoint:Name() return "VD_AddPoint" end
function VD_AddPoint:Description() return "Adds points" end
function VD_AddPoint:UILabel() return "Add Point" end
function VD_AddPoint:OnMouseDown(si, e) end

function VD_AddPoint:OnKeyDown(si, e)
	table.insert(KT_Log, string.format("VD_AddPoint %d %d", e.keyCode, string.byte(e.key)))
end
