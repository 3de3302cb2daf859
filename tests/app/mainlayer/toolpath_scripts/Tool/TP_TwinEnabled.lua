-- The second tool named "TP_Twin": enabled, so it shows whether the name search went past the
-- first.
ScriptName = "TP_TwinEnabled"
TP_TwinEnabled = {}
function TP_TwinEnabled:Name() return "TP_Twin" end
function TP_TwinEnabled:OnMouseDown(si, e) end
