-- Draws the shape being built: TP_PreviewArgs holds DrawPreviewShape's arguments (nil: none).
ScriptName = "TP_Preview"
TP_Preview = {}
function TP_Preview:Name() return "TP_Preview" end
function TP_Preview:OnMouseDown(si, e) end
function TP_Preview:DrawMe(si, view)
	if TP_PreviewArgs == nil then
		view:DrawPreviewShape()
	else
		view:DrawPreviewShape(TP_PreviewArgs[1], TP_PreviewArgs[2])
	end
end
