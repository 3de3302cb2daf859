-- Paints a freehand stroke with a brush: the stroke becomes an outline drawn with the brush
-- named in the options bar (or the new-shape style's brush when none is named) at the width
-- given there.
ScriptName = "VD_Brush"
VD_Brush = {}

local T = VD_Brush
local H = ToolHelpers

H.Describe(T, ScriptName, "Brush", "Drag to paint a stroke with the current brush")
H.InstallOptions(T, ScriptName, { Brush = "", Width = 6, Tolerance = 1 })

H.WorksOn(T, H.IsVector, { drawing = true })

-- The brush a stroke takes: the one named in the options bar, else the edited style's.
local function CurrentBrush(tool, si)
  local brush = tool.options.Brush
  if brush == "" then
    local style = si:CurrentEditStyle()
    if style ~= nil then
      brush = style.fBrushName:Buffer()
    end
  end
  return brush
end

-- What the Brush field shows while no name is typed there: the current brush, or "None" for a
-- plain stroke.
local function ShownBrush(tool, si)
  local brush = CurrentBrush(tool, si)
  return brush ~= "" and brush or "None"
end

H.InstallStroke(T, function(tool)
  return math.max(tool.options.Width, 1)
end)
H.InstallOptionsBar(T, {
  { name = "Brush", kind = "text", label = "Brush", width = 120, shown = ShownBrush },
  { name = "Width", kind = "number", label = "Width", minimum = 0.5 },
})

function T:OnMouseUp(si, event)
  local mesh = H.StrokeReleased(self, si, event)
  if mesh == nil then
    return
  end
  H.BeginEdit(si, si.drawingLayer)
  local tolerance = si:PixelToDoc(2 * math.max(self.options.Tolerance, 0))
  local first = H.StrokeFinish(self, mesh, tolerance, si.drawingLayerFrame)
  if first >= 0 then
    H.SelectFrom(mesh, first)
    local index = si:CreateShape(false)
    local shape = mesh:Shape(index)
    if shape ~= nil then
      shape.fHasOutline = true
      shape.fMyStyle.fLineWidth = si:PixelToDoc(2 * math.max(self.options.Width, 0.5))
      local brush = CurrentBrush(self, si)
      if brush ~= "" then
        shape.fMyStyle.fBrushName:Set(brush)
      end
    end
  end
  H.EndEdit(si)
  H.Redraw(si, event.view)
end
