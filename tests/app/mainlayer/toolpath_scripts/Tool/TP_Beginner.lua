-- Not a beginner's tool (no IsBeginnerScript).
ScriptName = "TP_Beginner"
TP_Beginner = {}
function TP_Beginner:Name() return "TP_Beginner" end
function TP_Beginner:Description() return "Not for beginners" end
function TP_Beginner:OnMouseDown(si, e) end
