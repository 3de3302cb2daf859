-- Draws a freehand stroke that becomes a curve of few points: the stroke is simplified to the
-- tolerance of the options bar and given an outline. With "Close and fill" a stroke that ends
-- near its start closes into a filled shape.
ScriptName = "VD_Freehand"
VD_Freehand = {}

local T = VD_Freehand
local H = ToolHelpers

H.Describe(T, ScriptName, "Freehand", "Drag to draw a curve; it is simplified when you release")
H.InstallOptions(T, ScriptName, { Tolerance = 2, CloseAndFill = false })

H.WorksOn(T, H.IsVector, { beginner = true, drawing = true })

-- Adds the stroke to the mesh as a curve with an outline (filled when it closes); the index of
-- the new shape or -1.
function T:FinishStroke(si, mesh)
  local frame = si.drawingLayerFrame
  local start = self.stroke and self.stroke[1]
  local tolerance = si:PixelToDoc(2 * math.max(self.options.Tolerance, 0))
  local first = H.StrokeFinish(self, mesh, tolerance, frame)
  if first < 0 then
    return -1
  end
  local close = self.options.CloseAndFill and mesh:CountPoints() - first > 2
  if close then
    local last = mesh:Point(mesh:CountPoints() - 1).fPos
    close = H.Dist(last, H.Vec(start[1], start[2])) <= 2 * H.HitRadius(si)
  end
  if close then
    local _ = H.CloseLastCurve(mesh, first, frame)
  end
  H.SelectFrom(mesh, first)
  return si:CreateShape(close)
end

H.InstallStroke(T, function()
  return 1
end)
H.InstallOptionsBar(T, {
  { name = "Tolerance", kind = "number", label = "Tolerance" },
  { name = "CloseAndFill", kind = "check", label = "Close and fill" },
})

function T:OnMouseUp(si, event)
  local mesh = H.StrokeReleased(self, si, event)
  if mesh == nil then
    return
  end
  H.BeginEdit(si, si.drawingLayer)
  self:FinishStroke(si, mesh)
  H.EndEdit(si)
  H.Redraw(si, event.view)
end
