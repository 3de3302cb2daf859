-- Logs every key it is handed: its code and the Shift, Ctrl and Alt flags.
ScriptName = "KT_Keys"
KT_Keys = {}
KT_Log = {}

function KT_Keys:Name() return "KT_Keys" end
function KT_Keys:Description() return "Logs its keys" end
function KT_Keys:UILabel() return "Keys" end
function KT_Keys:OnMouseDown(si, e) end

function KT_Keys:OnKeyDown(si, e)
	table.insert(KT_Log, string.format("KT_Keys %d %s %s %s", e.keyCode, tostring(e.shiftKey),
		tostring(e.ctrlKey), tostring(e.altKey)))
end
