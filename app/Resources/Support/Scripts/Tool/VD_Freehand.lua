-- Draws a freehand stroke that becomes a curve of few points: the stroke is simplified to the
-- tolerance of the options bar and given an outline. With "Close and fill" a stroke that ends
-- near its start closes into a filled shape.
ScriptName = "VD_Freehand"
VD_Freehand = {}

local T = VD_Freehand
local H = ToolHelpers

H.Describe(T, "Freehand", "Freehand", "Drag to draw a curve; it is simplified when you release")
H.InstallOptions(T, ScriptName, { Tolerance = 2, CloseAndFill = false })

local MSG_TOLERANCE = KOVO.MSG_BASE
local MSG_CLOSE = KOVO.MSG_BASE + 1

function T:IsRelevant(si)
  return H.IsVector(si)
end

function T:IsEnabled(si)
  return H.IsVector(si) and not si:DisableDrawingTools()
end

function T:IsBeginnerScript()
  return true
end

-- Adds the stroke to the mesh as a curve with an outline (filled when closed); the index of
-- the new shape or -1.
function T:FinishStroke(si, mesh, filled)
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
  return si:CreateShape(filled or close)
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
  self:FinishStroke(si, mesh, false)
  H.EndEdit(si)
  H.Redraw(si, event.view)
end

function T:DrawMe(si, view)
  if self.stroke == nil then
    return
  end
  local graphics = H.BeginLayerDrawing(si, view)
  if graphics ~= nil then
    H.DrawStroke(graphics, self.stroke)
  end
  H.EndLayerDrawing(graphics)
end

function T:DoLayout(si, layout)
  layout:AddChild(VD.GUI.StaticText("Tolerance"))
  self.toleranceField = VD.GUI.TextControl(0, tostring(self.options.Tolerance), MSG_TOLERANCE,
    VD.GUI.FIELD_UFLOAT, "")
  layout:AddChild(self.toleranceField)
  self.closeBox = VD.GUI.CheckBox("Close and fill", MSG_CLOSE)
  layout:AddChild(self.closeBox)
end

function T:UpdateWidgets(si)
  if self.toleranceField ~= nil and not tolua.isnull(self.toleranceField) then
    self.toleranceField:SetValue(self.options.Tolerance)
  end
  if self.closeBox ~= nil and not tolua.isnull(self.closeBox) then
    self.closeBox:SetValue(self.options.CloseAndFill)
  end
end

function T:HandleMessage(si, view, message)
  if message == MSG_TOLERANCE and self.toleranceField ~= nil
      and not tolua.isnull(self.toleranceField) then
    self.options.Tolerance = math.max(self.toleranceField:FloatValue(), 0)
  elseif message == MSG_CLOSE and self.closeBox ~= nil and not tolua.isnull(self.closeBox) then
    self.options.CloseAndFill = self.closeBox:Value()
  end
end
