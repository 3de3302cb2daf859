-- Logs every mouse call; at release adds a lone point at the press and a second point at the
-- release, which makes one curve, as one undo step. A release with Shift steps to the next
-- frame instead.
ScriptName = "TP_AddCurve"
TP_AddCurve = {}
TP_Log = {}

function TP_AddCurve:Name() return "TP_AddCurve" end
function TP_AddCurve:Description() return "Adds two points joined by a curve" end
function TP_AddCurve:UILabel() return "Add Curve" end

local function Log(kind, e)
	table.insert(TP_Log, string.format("%s %.6f %.6f %.2f %s", kind, e.vec.x, e.vec.y,
		e.penPressure, tostring(e.doubleClick)))
end

function TP_AddCurve:OnMouseDown(si, e) Log("down", e) end
function TP_AddCurve:OnMouseMoved(si, e) Log("moved", e) end

function TP_AddCurve:OnMouseUp(si, e)
	Log("up", e)
	if e.shiftKey then
		si:SetCurFrame(si.frame + 1, false)
		return
	end
	local mesh = si:Mesh()
	if mesh == nil then return end
	si.document:PrepUndo(si.layer)
	mesh:AddLonePoint(e.startVec, si.frame)
	mesh:AppendPoint(e.vec, si.frame)
	si.document:SetDirty()
end
