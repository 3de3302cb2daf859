-- Follows the pointer without a button held, and hides construction curves while current.
ScriptName = "TP_Hover"
TP_Hover = {}
function TP_Hover:Name() return "TP_Hover" end
function TP_Hover:NonDragMouseMove() return true end
function TP_Hover:HideConstructionCurves(si) return true end
function TP_Hover:OnMouseDown(si, e) end
function TP_Hover:OnMouseMoved(si, e)
	TP_Log = TP_Log or {}
	table.insert(TP_Log, string.format("hover %.6f %.6f 0.00 false", e.vec.x, e.vec.y))
end
