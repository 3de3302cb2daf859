-- A tool with a 24-high icon and one control in its options.
ScriptName = "TP_Icon"
TP_Icon = {}
TP_IconLayouts = 0
function TP_Icon:Name() return "TP_Icon" end
function TP_Icon:Description() return "A tool with an icon" end
function TP_Icon:UILabel() return "Icon Tool" end
function TP_Icon:IsBeginnerScript() return true end
function TP_Icon:DoLayout(si, layout)
	TP_IconLayouts = TP_IconLayouts + 1
	layout:AddChild(VD.GUI.StaticText("Width"))
end
function TP_Icon:OnMouseDown(si, e) end
