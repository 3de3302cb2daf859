-- A tool without keys of its own, chosen by its shortcut.
ScriptName = "KT_Other"
KT_Other = {}

function KT_Other:Name() return "KT_Other" end
function KT_Other:Description() return "Another tool" end
function KT_Other:UILabel() return "Other" end
function KT_Other:OnMouseDown(si, e) end
