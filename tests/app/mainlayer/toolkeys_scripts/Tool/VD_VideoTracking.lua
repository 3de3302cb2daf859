-- Stands in for the motion-tracking tool, which deletes tracking keys at any frame: logs its keys.
ScriptName = "VD_VideoTracking"
VD_VideoTracking = {}

function VD_VideoTracking:Name() return "VD_VideoTracking" end
function VD_VideoTracking:Description() return "Tracks" end
function VD_VideoTracking:UILabel() return "Tracking" end
function VD_VideoTracking:OnMouseDown(si, e) end

function VD_VideoTracking:OnKeyDown(si, e)
	table.insert(KT_Log, string.format("VD_VideoTracking %d", e.keyCode))
end
