-- Paints a freehand stroke with a brush: the stroke becomes an outline drawn with the brush
-- named in the options bar (or the new-shape style's brush when none is named) at the width
-- given there.
ScriptName = "VD_Brush"
VD_Brush = {}

local T = VD_Brush
local H = ToolHelpers

H.Describe(T, "Brush", "Brush", "Drag to paint a stroke with the current brush")
H.InstallOptions(T, ScriptName, { Brush = "", Width = 6, Tolerance = 1 })

local MSG_BRUSH = KOVO.MSG_BASE
local MSG_WIDTH = KOVO.MSG_BASE + 1

function T:IsRelevant(si)
  return H.IsVector(si)
end

function T:IsEnabled(si)
  return H.IsVector(si) and not si:DisableDrawingTools()
end

function T:OnMouseDown(si, event)
  self.stroke = nil
  if H.Mesh(si) ~= nil then
    H.StrokeBegin(self, event.drawingVec)
  end
end

function T:OnMouseMoved(si, event)
  if self.stroke == nil then
    return
  end
  H.StrokeAdd(self, event.drawingVec, H.HitRadius(si) / 8)
  H.Redraw(si, event.view)
end

function T:OnMouseUp(si, event)
  local mesh = H.Mesh(si)
  if self.stroke == nil or mesh == nil then
    self.stroke = nil
    return
  end
  H.StrokeAdd(self, event.drawingVec, H.HitRadius(si) / 8)
  if #self.stroke < 2 then
    self.stroke = nil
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
      local brush = self.options.Brush
      if brush == "" then
        local style = si:CurrentEditStyle()
        if style ~= nil then
          brush = style.fBrushName:Buffer()
        end
      end
      if brush ~= "" then
        shape.fMyStyle.fBrushName:Set(brush)
      end
    end
  end
  H.EndEdit(si)
  H.Redraw(si, event.view)
end

function T:DrawMe(si, view)
  if self.stroke == nil then
    return
  end
  local graphics = H.BeginLayerDrawing(si, view)
  if graphics ~= nil then
    graphics:SetPenWidth(math.max(self.options.Width, 1))
    H.DrawStroke(graphics, self.stroke)
  end
  H.EndLayerDrawing(graphics)
end

function T:DoLayout(si, layout)
  self.brushField = VD.GUI.TextControl(120, self.options.Brush, MSG_BRUSH, VD.GUI.FIELD_TEXT,
    "Brush")
  layout:AddChild(self.brushField)
  self.widthField = VD.GUI.TextControl(0, tostring(self.options.Width), MSG_WIDTH,
    VD.GUI.FIELD_UFLOAT, "Width")
  layout:AddChild(self.widthField)
end

function T:UpdateWidgets(si)
  if self.brushField ~= nil and not tolua.isnull(self.brushField) then
    self.brushField:SetValue(self.options.Brush)
  end
  if self.widthField ~= nil and not tolua.isnull(self.widthField) then
    self.widthField:SetValue(self.options.Width)
  end
end

function T:HandleMessage(si, view, message)
  if message == MSG_BRUSH and self.brushField ~= nil and not tolua.isnull(self.brushField) then
    self.options.Brush = self.brushField:Value()
  elseif message == MSG_WIDTH and self.widthField ~= nil and not tolua.isnull(self.widthField) then
    self.options.Width = math.max(self.widthField:FloatValue(), 0.5)
  end
end
