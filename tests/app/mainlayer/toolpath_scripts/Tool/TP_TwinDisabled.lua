-- The first of two tools named "TP_Twin": never enabled.
ScriptName = "TP_TwinDisabled"
TP_TwinDisabled = {}
function TP_TwinDisabled:Name() return "TP_Twin" end
function TP_TwinDisabled:IsEnabled(si) return false end
function TP_TwinDisabled:OnMouseDown(si, e) end
