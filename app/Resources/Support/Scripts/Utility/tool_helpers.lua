-- What the bundled tools share: vectors, the layer kinds a tool works on, hit tests on points,
-- edges, regions and bones, box selection, grid snapping, freehand strokes, one undo step per
-- drag and the tools' saved options. A tool keeps nothing of the program's between callbacks:
-- interfaces, events, layers and vectors are read afresh in each call, and positions a drag
-- needs later are copied into plain numbers.

ToolHelpers = {}
local H = ToolHelpers

-- How near the pointer must be, in pixels at the document's own scale, to hit something.
H.HIT_PIXELS = 8
-- Samples per curve segment when a region or a stroke is tested against the pointer.
H.SEGMENT_STEPS = 12

-- #pragma mark - Vectors

function H.Vec(x, y)
  local v = VD.Vector2:new_local()
  tolua.takeownership(v)
  v:Set(x, y)
  return v
end

function H.Copy(v)
  return H.Vec(v.x, v.y)
end

function H.Dist(a, b)
  local dx, dy = a.x - b.x, a.y - b.y
  return math.sqrt(dx * dx + dy * dy)
end

function H.Angle(from, to)
  return math.atan2(to.y - from.y, to.x - from.x)
end

-- The angle b - a brought into -pi .. pi, so a drag across the back of a turn does not jump.
function H.AngleDelta(a, b)
  local d = b - a
  while d > math.pi do d = d - 2 * math.pi end
  while d < -math.pi do d = d + 2 * math.pi end
  return d
end

function H.Transformed(matrix, v)
  local out = H.Copy(v)
  matrix:Transform(out)
  return out
end

function H.Inverse(matrix)
  local inverse = VD.Matrix:new_local()
  tolua.takeownership(inverse)
  inverse:Set(matrix)
  inverse:Invert()
  return inverse
end

-- #pragma mark - Where a tool works

-- The mesh drawing goes to, when the tool may edit it: a vector drawing layer of a document.
function H.Mesh(si)
  if si == nil or si.document == nil then
    return nil
  end
  return si:DrawingMesh()
end

function H.Skeleton(si)
  if si == nil or si.document == nil then
    return nil
  end
  return si:Skeleton()
end

function H.IsVector(si)
  return H.Mesh(si) ~= nil
end

function H.IsBone(si)
  return H.Skeleton(si) ~= nil
end

-- A current layer of a document, which layer tools work on.
function H.HasLayer(si)
  return si ~= nil and si.document ~= nil and si.layer ~= nil
end

-- A layer inside a bone layer, which binding tools work on.
function H.IsBoneChild(si)
  return si ~= nil and si.document ~= nil and si.layer ~= nil and si:ParentSkeleton() ~= nil
end

-- The hit radius in layer units.
function H.HitRadius(si)
  if si == nil or si.document == nil or si.document:Height() < 1 then
    return 0.03
  end
  return si:PixelToDoc(2 * H.HIT_PIXELS)
end

-- A copy of the position, on the grid when snapping is on.
function H.Snapped(si, v)
  local out = H.Copy(v)
  if si.gridOn then
    si:SnapToGrid(out)
  end
  return out
end

-- #pragma mark - Undo and redraw

-- One undo step for the drag that starts now; every edit of the drag joins it.
function H.BeginEdit(si, layer)
  si.document:PrepUndo(layer or si.layer)
end

function H.EndEdit(si)
  si.document:SetDirty()
end

function H.Redraw(si, view)
  -- Layers bound to what the tool moved (bones above all) follow only once the document is
  -- brought to its frame again.
  if si.document ~= nil then
    si.document:Refresh()
  end
  view = view or si.view
  if view ~= nil then
    view:DrawMe()
  end
end

-- #pragma mark - Points, edges and regions

-- The visible point nearest v within the radius, -1 for none; skip leaves one point out and
-- endsOnly keeps to curve ends.
function H.PickPoint(mesh, v, radius, skip, endsOnly)
  local best, bestDistance = -1, radius
  for i = 0, mesh:CountPoints() - 1 do
    local point = mesh:Point(i)
    if i ~= skip and not point.fHidden and (not endsOnly or point:IsEndpoint()) then
      local d = H.Dist(point.fPos, v)
      if d <= bestDistance then
        best, bestDistance = i, d
      end
    end
  end
  return best
end

-- The edge nearest v within the radius: its curve and segment, or -1, -1.
function H.PickEdge(mesh, v, radius)
  local bestCurve, bestSegment, bestDistance = -1, -1, radius
  for c = 0, mesh:CountCurves() - 1 do
    local curve = mesh:Curve(c)
    for s = 0, curve:CountSegments() - 1 do
      local d = H.Dist(curve:ClosestPointOnSegment(s, v), v)
      if d <= bestDistance then
        bestCurve, bestSegment, bestDistance = c, s, d
      end
    end
  end
  return bestCurve, bestSegment
end

function H.ShapeEdges(shape)
  local edges = {}
  for e = 0, shape:CountEdges() - 1 do
    local c, s = shape:GetEdge(e)
    edges[#edges + 1] = { c, s }
  end
  return edges
end

function H.CurveEdges(mesh, c)
  local edges = {}
  for s = 0, mesh:Curve(c):CountSegments() - 1 do
    edges[#edges + 1] = { c, s }
  end
  return edges
end

-- Whether v lies inside the region the edges bound, by the even-odd rule over sampled edges.
-- The edges need not be in order, so a shape's edges serve as they are stored.
function H.InsideEdges(mesh, edges, v)
  local inside = false
  for _, edge in ipairs(edges) do
    local curve = mesh:Curve(edge[1])
    if curve ~= nil and edge[2] >= 0 and edge[2] < curve:CountSegments() then
      local p = curve:PointOnSegment(edge[2], 0)
      local px, py = p.x, p.y
      for i = 1, H.SEGMENT_STEPS do
        local q = curve:PointOnSegment(edge[2], i / H.SEGMENT_STEPS)
        local x, y = q.x, q.y
        if (py > v.y) ~= (y > v.y) then
          local crossing = px + (v.y - py) * (x - px) / (y - py)
          if crossing > v.x then
            inside = not inside
          end
        end
        px, py = x, y
      end
    end
  end
  return inside
end

-- The area a closed curve bounds, from its points (the sign is dropped).
function H.CurveArea(mesh, c)
  local curve = mesh:Curve(c)
  local area = 0
  local n = curve:CountPoints()
  for q = 0, n - 1 do
    local a = curve:Point(q).fPos
    local b = curve:Point((q + 1) % n).fPos
    area = area + a.x * b.y - b.x * a.y
  end
  return math.abs(area) / 2
end

-- The topmost shape whose region holds v (or whose outline passes within the radius), -1 for
-- none.
function H.PickShape(mesh, v, radius)
  for i = mesh:CountShapes() - 1, 0, -1 do
    local shape = mesh:Shape(i)
    if not shape.fHidden then
      local edges = H.ShapeEdges(shape)
      if shape.fHasFill and H.InsideEdges(mesh, edges, v) then
        return i
      end
      for _, edge in ipairs(edges) do
        local curve = mesh:Curve(edge[1])
        if curve ~= nil and H.Dist(curve:ClosestPointOnSegment(edge[2], v), v) <= radius then
          return i
        end
      end
    end
  end
  return -1
end

function H.SelectNone(mesh)
  mesh:DeselectPoints()
end

function H.CountSelected(mesh)
  local count = 0
  for i = 0, mesh:CountPoints() - 1 do
    if mesh:Point(i).fSelected then
      count = count + 1
    end
  end
  return count
end

-- Key codes the main layer hands tools.
H.KEY_ESCAPE = -2
H.KEY_BACKSPACE = -4
H.KEY_DELETE = -5

-- The keys of the point tools: Ctrl+A selects every point, Escape none, Delete and Backspace
-- delete the selected points as one undo step (Edit > Cut and Clear come this way too).
function H.InstallPointKeys(tool)
  function tool:OnKeyDown(si, event)
    local mesh = H.Mesh(si)
    if mesh == nil then
      return
    end
    if event.ctrlKey and (event.key == "a" or event.key == "A") then
      mesh:SelectAll()
    elseif event.keyCode == H.KEY_ESCAPE then
      H.SelectNone(mesh)
    elseif event.keyCode == H.KEY_DELETE or event.keyCode == H.KEY_BACKSPACE then
      if H.CountSelected(mesh) == 0 then
        return
      end
      H.BeginEdit(si, si.layer)
      mesh:DeleteSelectedPoints()
      H.EndEdit(si)
    else
      return
    end
    H.Redraw(si, si.view)
  end
end

-- Selects the visible points inside the box from a to b; without add every other point is
-- deselected.
function H.SelectInBox(mesh, a, b, add)
  local x0, x1 = math.min(a.x, b.x), math.max(a.x, b.x)
  local y0, y1 = math.min(a.y, b.y), math.max(a.y, b.y)
  for i = 0, mesh:CountPoints() - 1 do
    local point = mesh:Point(i)
    local p = point.fPos
    if not point.fHidden and p.x >= x0 and p.x <= x1 and p.y >= y0 and p.y <= y1 then
      point.fSelected = true
    elseif not add then
      point.fSelected = false
    end
  end
end

-- A new curve through the positions (a list of {x, y}); the index of its first point, or -1
-- when there are fewer than two.
function H.AddCurve(mesh, positions, frame)
  if #positions < 2 then
    return -1
  end
  local first = mesh:CountPoints()
  mesh:AddLonePoint(H.Vec(positions[1][1], positions[1][2]), frame)
  for i = 2, #positions do
    mesh:AppendPoint(H.Vec(positions[i][1], positions[i][2]), frame)
  end
  return first
end

-- Closes the last curve by welding its end point onto its first point.
function H.CloseLastCurve(mesh, first, frame)
  local last = mesh:CountPoints() - 1
  if last > first then
    return mesh:WeldPoints(last, first, frame)
  end
  return false
end

-- Selects exactly the points from first to the end of the mesh.
function H.SelectFrom(mesh, first)
  for i = 0, mesh:CountPoints() - 1 do
    mesh:Point(i).fSelected = i >= first
  end
end

-- #pragma mark - Strokes

-- Douglas-Peucker over a list of {x, y}: the points that keep the stroke within tolerance.
function H.Simplify(points, tolerance)
  local n = #points
  if n < 3 then
    return points
  end
  local keep = { [1] = true, [n] = true }
  local stack = { { 1, n } }
  while #stack > 0 do
    local range = table.remove(stack)
    local a, b = points[range[1]], points[range[2]]
    local dx, dy = b[1] - a[1], b[2] - a[2]
    local length = math.sqrt(dx * dx + dy * dy)
    local worst, worstIndex = -1, nil
    for i = range[1] + 1, range[2] - 1 do
      local p = points[i]
      local d
      if length > 0 then
        d = math.abs(dy * (p[1] - a[1]) - dx * (p[2] - a[2])) / length
      else
        d = math.sqrt((p[1] - a[1]) ^ 2 + (p[2] - a[2]) ^ 2)
      end
      if d > worst then
        worst, worstIndex = d, i
      end
    end
    if worstIndex ~= nil and worst > tolerance then
      keep[worstIndex] = true
      stack[#stack + 1] = { range[1], worstIndex }
      stack[#stack + 1] = { worstIndex, range[2] }
    end
  end
  local out = {}
  for i = 1, n do
    if keep[i] then
      out[#out + 1] = points[i]
    end
  end
  return out
end

-- Collects a stroke's positions in a tool's own table; positions closer than the minimum step
-- to the last one are dropped.
function H.StrokeBegin(state, v)
  state.stroke = { { v.x, v.y } }
end

function H.StrokeAdd(state, v, minimumStep)
  local stroke = state.stroke
  if stroke == nil then
    return
  end
  local last = stroke[#stroke]
  if math.sqrt((v.x - last[1]) ^ 2 + (v.y - last[2]) ^ 2) >= minimumStep then
    stroke[#stroke + 1] = { v.x, v.y }
  end
end

-- Adds the simplified stroke as a curve of the mesh; the index of its first point, or -1.
function H.StrokeFinish(state, mesh, tolerance, frame)
  local stroke = state.stroke
  state.stroke = nil
  if stroke == nil then
    return -1
  end
  return H.AddCurve(mesh, H.Simplify(stroke, tolerance), frame)
end

function H.DrawStroke(graphics, stroke)
  if stroke == nil then
    return
  end
  for i = 2, #stroke do
    graphics:DrawLine(stroke[i - 1][1], stroke[i - 1][2], stroke[i][1], stroke[i][2])
  end
end

-- #pragma mark - Bones

-- A bone's base and tip in the bone layer's coordinates, as the current frame poses it.
function H.BoneEnds(bone)
  local base = H.Vec(0, 0)
  local tip = H.Vec(bone.fLength, 0)
  bone.fMovedMatrix:Transform(base)
  bone.fMovedMatrix:Transform(tip)
  return base, tip
end

function H.DistanceToSegment(v, a, b)
  local dx, dy = b.x - a.x, b.y - a.y
  local lengthSquared = dx * dx + dy * dy
  local t = 0
  if lengthSquared > 0 then
    t = math.max(0, math.min(1, ((v.x - a.x) * dx + (v.y - a.y) * dy) / lengthSquared))
  end
  local px, py = a.x + t * dx, a.y + t * dy
  return math.sqrt((v.x - px) ^ 2 + (v.y - py) ^ 2), t
end

-- The visible bone nearest v within the radius: its ID and where along it (0 base, 1 tip); -1
-- for none.
function H.PickBone(skeleton, v, radius)
  skeleton:UpdateBoneMatrix(-1)
  local best, bestDistance, bestT = -1, radius, 0
  for id = 0, skeleton:CountBones() - 1 do
    local bone = skeleton:Bone(id)
    if bone ~= nil and not bone.fHidden then
      local base, tip = H.BoneEnds(bone)
      local d, t = H.DistanceToSegment(v, base, tip)
      if d <= bestDistance then
        best, bestDistance, bestT = id, d, t
      end
    end
  end
  return best, bestT
end

function H.SelectBone(skeleton, id, add)
  if not add then
    skeleton:SelectNone()
  end
  local bone = skeleton:Bone(id)
  if bone ~= nil then
    bone.fSelected = true
  end
end

-- A new bone from base to tip (bone layer coordinates, as the current frame poses the parent),
-- under the parent when one is given. The bone is keyed at frame 0 and selected alone.
function H.AddBone(skeleton, base, tip, parentID)
  local parent = skeleton:Bone(parentID or -1)
  local bone = skeleton:AddBone(0)
  local id = skeleton:BoneID(bone)
  local localBase, localTip = H.Copy(base), H.Copy(tip)
  if parent ~= nil then
    local inverse = H.Inverse(parent.fMovedMatrix)
    inverse:Transform(localBase)
    inverse:Transform(localTip)
    bone.fParent = skeleton:BoneID(parent)
    -- The parent channel is what a new frame reads the parent from.
    bone.fAnimParent:SetValue(0, bone.fParent)
  end
  local angle = H.Angle(localBase, localTip)
  bone.fLength = H.Dist(base, tip)
  bone.fPos = localBase
  bone.fAngle = angle
  bone.fAnimPos:SetValue(0, localBase)
  bone.fAnimAngle:SetValue(0, angle)
  skeleton:UpdateBoneMatrix(-1)
  H.SelectBone(skeleton, id, false)
  return id
end

-- Keys a bone's current angle at the frame.
function H.KeyBoneAngle(bone, frame)
  bone.fAnimAngle:SetValue(frame, bone.fAngle)
end

-- #pragma mark - The common forms of a tool

-- The layers a tool works on: it is relevant and enabled where works(si) answers true. With
-- drawing set it is also off where drawing is turned off at the frame; with beginner set it
-- is one of the beginner's tools.
function H.WorksOn(tool, works, options)
  options = options or {}
  function tool:IsRelevant(si)
    return works(si)
  end
  function tool:IsEnabled(si)
    return works(si) and not (options.drawing and si:DisableDrawingTools())
  end
  if options.beginner then
    function tool:IsBeginnerScript()
      return true
    end
  end
end

-- A drag that edits as it goes (self.drag holds it): the release is its last move and ends
-- its undo step. keyChannel(drag), when given, answers the timeline channel the drag keys, so
-- that the timeline shows a key made away from frame 0 at once.
function H.EndDragOnRelease(tool, keyChannel)
  function tool:OnMouseUp(si, event)
    local drag = self.drag
    if drag == nil then
      return
    end
    self:OnMouseMoved(si, event)
    self.drag = nil
    H.EndEdit(si)
    local channel = keyChannel ~= nil and keyChannel(drag) or nil
    if channel ~= nil then
      si:NewKeyframe(channel)
    end
  end
end

-- Freehand input for a tool on a vector layer: the press starts a stroke, moves add to it and
-- DrawMe shows it at the pen width the tool answers. The tool's OnMouseUp takes the stroke with
-- H.StrokeReleased.
function H.InstallStroke(tool, penWidth)
  function tool:OnMouseDown(si, event)
    self.stroke = nil
    if H.Mesh(si) ~= nil then
      H.StrokeBegin(self, event.drawingVec)
    end
  end
  function tool:OnMouseMoved(si, event)
    if self.stroke == nil then
      return
    end
    H.StrokeAdd(self, event.drawingVec, H.HitRadius(si) / 8)
    H.Redraw(si, event.view)
  end
  function tool:DrawMe(si, view)
    if self.stroke == nil then
      return
    end
    H.DrawInLayer(si, view, function(graphics)
      graphics:SetPenWidth(penWidth(self))
      H.DrawStroke(graphics, self.stroke)
    end)
  end
end

-- The mesh a released stroke goes into, with the release added to the stroke; nil (the stroke
-- dropped) when there is no mesh or the stroke is a single point.
function H.StrokeReleased(tool, si, event)
  local mesh = H.Mesh(si)
  if tool.stroke == nil or mesh == nil then
    tool.stroke = nil
    return nil
  end
  H.StrokeAdd(tool, event.drawingVec, H.HitRadius(si) / 8)
  if #tool.stroke < 2 then
    tool.stroke = nil
    return nil
  end
  return mesh
end

-- A tool that moves the document camera: begin(si) answers the camera's values at the press
-- (a table that becomes self.drag), apply(si, drag, dx, dy, event) sets the camera from the
-- drag's offset in the view's own coordinates. The camera is keyed at the current frame, in
-- the timeline channel given.
function H.InstallCameraDrag(tool, begin, apply, channel)
  function tool:IsEnabled(si)
    return si ~= nil and si.document ~= nil
  end
  function tool:OnMouseDown(si, event)
    self.drag = nil
    local p = H.ViewPoint(event)
    if si.document == nil or p == nil then
      return
    end
    self.drag = begin(si)
    self.drag.px, self.drag.py = p.x, p.y
    -- The camera belongs to no layer: the step holds the whole document, camera included.
    si.document:PrepUndo(nil)
  end
  function tool:OnMouseMoved(si, event)
    local p = H.ViewPoint(event)
    if self.drag == nil or si.document == nil or p == nil then
      return
    end
    apply(si, self.drag, p.x - self.drag.px, p.y - self.drag.py, event)
    H.Redraw(si, event.view)
  end
  H.EndDragOnRelease(tool, function()
    return channel
  end)
end

-- The bone a press acts on: the one under the pointer, else the selected one, which becomes the
-- selection (added to it with add). Its ID and where along it the press was (1 for the
-- selected bone); -1 for none.
function H.PressedBone(si, skeleton, v, add)
  local id, along = H.PickBone(skeleton, v, H.HitRadius(si))
  if id < 0 then
    id, along = skeleton:SelectedBoneID(), 1
  end
  if skeleton:Bone(id) == nil then
    return -1, 0
  end
  H.SelectBone(skeleton, id, add)
  return id, along
end

-- Shows what a click would act on as the pointer passes: find(si, event) answers a plain table
-- describing it (its key field tells one target from another) or nil, draw(si, graphics,
-- hover) draws it in the layer's coordinates. The view is redrawn only when the target changes.
function H.InstallHover(tool, find, draw)
  function tool:NonDragMouseMove()
    return true
  end
  function tool:OnMouseMoved(si, event)
    local hover = find(si, event)
    local before = self.hover and self.hover.key
    self.hover = hover
    if (hover and hover.key) ~= before then
      H.Redraw(si, event.view)
    end
  end
  function tool:DrawMe(si, view)
    local hover = self.hover
    if hover ~= nil then
      H.DrawInLayer(si, view, function(graphics)
        graphics:SetPenWidth(3)
        draw(si, graphics, hover)
      end)
    end
  end
end

-- The edges ({curve, segment} pairs) of the mesh as sampled lines.
function H.DrawEdges(graphics, mesh, edges)
  for _, edge in ipairs(edges) do
    local curve = mesh:Curve(edge[1])
    if curve ~= nil and edge[2] >= 0 and edge[2] < curve:CountSegments() then
      local p = curve:PointOnSegment(edge[2], 0)
      for i = 1, H.SEGMENT_STEPS do
        local q = curve:PointOnSegment(edge[2], i / H.SEGMENT_STEPS)
        graphics:DrawLine(p.x, p.y, q.x, q.y)
        p = q
      end
    end
  end
end

-- The bone's line as the current frame poses it.
function H.DrawBone(graphics, bone)
  local base, tip = H.BoneEnds(bone)
  graphics:DrawLine(base.x, base.y, tip.x, tip.y)
end

-- A hover target for the bone under the pointer of the skeleton at v (layer coordinates of the
-- bone layer); nil for none.
function H.BoneHover(si, skeleton, v)
  if skeleton == nil or v == nil then
    return nil
  end
  local id = H.PickBone(skeleton, v, H.HitRadius(si))
  if id < 0 then
    return nil
  end
  return { key = "bone " .. id, bone = id }
end

-- An options bar over tool.options. Each field is { name =, kind =, label = }: kind "number"
-- (a field for a number not below minimum), "text", "check" or "choice" (radio buttons, one for
-- each of choices, the option being the chosen one's place from 0). A text field may have
-- shown = function(tool, si): the text it shows while its option is empty, which stays empty
-- when that text comes back unchanged.
local FIELD_MESSAGES = 16

function H.InstallOptionsBar(tool, fields)
  local function Shown(tool, si, field)
    local value = tool.options[field.name]
    if field.shown ~= nil and value == "" then
      return field.shown(tool, si)
    end
    return value
  end
  function tool:DoLayout(si, layout)
    self.widgets = {}
    for i, field in ipairs(fields) do
      local message = KOVO.MSG_BASE + FIELD_MESSAGES * (i - 1)
      local widgets = {}
      if field.kind == "check" then
        widgets[1] = VD.GUI.CheckBox(field.label, message)
      elseif field.kind == "choice" then
        for c, label in ipairs(field.choices) do
          widgets[c] = VD.GUI.RadioButton(label, message + c - 1)
        end
      else
        local kind = field.kind == "text" and VD.GUI.FIELD_TEXT or VD.GUI.FIELD_UFLOAT
        widgets[1] = VD.GUI.TextControl(field.width or 0, tostring(Shown(self, si, field)),
          message, kind, field.label)
      end
      for _, widget in ipairs(widgets) do
        layout:AddChild(widget)
      end
      self.widgets[i] = widgets
    end
  end
  function tool:UpdateWidgets(si)
    for i, field in ipairs(fields) do
      local value = Shown(self, si, field)
      for c, widget in ipairs(self.widgets and self.widgets[i] or {}) do
        if not tolua.isnull(widget) then
          if field.kind == "choice" then
            widget:SetValue(c - 1 == math.floor(value + 0.5))
          else
            widget:SetValue(value)
          end
        end
      end
    end
  end
  function tool:HandleMessage(si, view, message)
    local i = math.floor((message - KOVO.MSG_BASE) / FIELD_MESSAGES) + 1
    local field = fields[i]
    if field == nil or self.widgets == nil or self.widgets[i] == nil then
      return
    end
    local offset = message - KOVO.MSG_BASE - FIELD_MESSAGES * (i - 1)
    local widget = self.widgets[i][1]
    if field.kind == "choice" then
      if offset < #field.choices then
        self.options[field.name] = offset
      end
    elseif offset ~= 0 or widget == nil or tolua.isnull(widget) then
      return
    elseif field.kind == "number" then
      self.options[field.name] = math.max(widget:FloatValue(), field.minimum or 0)
    elseif field.shown ~= nil and self.options[field.name] == ""
        and widget:Value() == field.shown(self, si) then
      return
    else
      self.options[field.name] = widget:Value()
    end
  end
end

-- #pragma mark - Options and drawing

-- A tool's saved options: defaults is a table of name = value (booleans, numbers, texts); the
-- values live in tool.options, saved as "<ScriptName>.<name>".
function H.InstallOptions(tool, scriptName, defaults)
  tool.options = {}
  for name, value in pairs(defaults) do
    tool.options[name] = value
  end
  function tool:ResetPrefs()
    for name, value in pairs(defaults) do
      self.options[name] = value
    end
  end
  function tool:LoadPrefs(prefs)
    for name, value in pairs(defaults) do
      local key = scriptName .. "." .. name
      if type(value) == "boolean" then
        self.options[name] = prefs:GetBool(key, value)
      elseif type(value) == "number" then
        self.options[name] = prefs:GetFloat(key, value)
      else
        self.options[name] = prefs:GetString(key, value)
      end
    end
  end
  function tool:SavePrefs(prefs)
    for name, value in pairs(defaults) do
      local key = scriptName .. "." .. name
      if type(value) == "boolean" then
        prefs:SetBool(key, self.options[name])
      elseif type(value) == "number" then
        prefs:SetFloat(key, self.options[name])
      else
        prefs:SetString(key, self.options[name])
      end
    end
  end
end

-- The information functions every tool answers. Its name is the script's name, which the
-- program selects tools by; the label is what a person reads.
function H.Describe(tool, name, label, description)
  function tool:Name() return name end
  function tool:Version() return "1.0" end
  function tool:Description() return description end
  function tool:Creator() return "Kovo" end
  function tool:UILabel() return label end
end

-- Calls draw(graphics) with the view's graphics in the coordinates of the interface's layer
-- (the view's own transform below it), in the selection colour, and puts the graphics'
-- transform, pen width and colour back afterwards. Nothing is drawn without a document, a layer or a view.
function H.DrawInLayer(si, view, draw)
  if si.document == nil or si.layer == nil or view == nil then
    return
  end
  local graphics = view:Graphics()
  local penWidth, color = graphics:PenWidth(), graphics:GetColor()
  graphics:Push()
  local matrix = VD.Matrix:new_local()
  tolua.takeownership(matrix)
  si.layer:GetFullTransform(si.frame, matrix, si.document)
  graphics:ApplyMatrix(matrix)
  graphics:SetSmoothing(true)
  graphics:SetColor(KOVO.KovoGlobals.SelCol)
  local ok, message = pcall(draw, graphics)
  graphics:Pop()
  graphics:SetPenWidth(penWidth)
  graphics:SetColor(color)
  if not ok then
    error(message, 0)
  end
end

function H.DrawBox(graphics, a, b)
  graphics:DrawLine(a.x, a.y, b.x, a.y)
  graphics:DrawLine(b.x, a.y, b.x, b.y)
  graphics:DrawLine(b.x, b.y, a.x, b.y)
  graphics:DrawLine(a.x, b.y, a.x, a.y)
end


-- A layer's own placement at the interface's frame: translation, origin, turn and scale (flips
-- as negative scale). The camera, which the program puts into a top-level layer's transform,
-- is not part of it; shear and turns out of the picture plane are left out.
local function Placement(si, layer)
  local frame = layer:DocToLayerFrame(si.frame)
  local t = layer.fTranslation:GetValue(frame)
  local s = layer.fScale:GetValue(frame)
  local sx, sy = s.x, s.y
  if layer.fFlipH:GetValue(frame) then
    sx = -sx
  end
  if layer.fFlipV:GetValue(frame) then
    sy = -sy
  end
  return t, layer:Origin(), layer.fRotationZ:GetValue(frame), sx, sy
end

-- The layer's point v in its parent's coordinates, and back.
function H.LocalToParent(si, layer, v)
  local t, o, r, sx, sy = Placement(si, layer)
  local x, y = (v.x - o.x) * sx, (v.y - o.y) * sy
  local c, s = math.cos(r), math.sin(r)
  return H.Vec(t.x + o.x + x * c - y * s, t.y + o.y + x * s + y * c)
end

function H.ParentToLocal(si, layer, p)
  local t, o, r, sx, sy = Placement(si, layer)
  local x, y = p.x - t.x - o.x, p.y - t.y - o.y
  local c, s = math.cos(-r), math.sin(-r)
  local u, w = x * c - y * s, x * s + y * c
  if math.abs(sx) > 1e-9 then
    u = u / sx
  end
  if math.abs(sy) > 1e-9 then
    w = w / sy
  end
  return H.Vec(u + o.x, w + o.y)
end

-- The layers from the layer up to the top level, or up to (not including) the layer whose
-- uuid is given.
local function LayerChain(layer, stopUUID)
  local chain = {}
  while layer ~= nil and #chain < 64 and (stopUUID == nil or layer:UUID() ~= stopUUID) do
    chain[#chain + 1] = layer
    layer = layer:Parent()
  end
  return chain
end

-- The layer's point v in the document's top-level coordinates, and back.
function H.ToDocument(si, layer, v)
  local out = H.Copy(v)
  for _, step in ipairs(LayerChain(layer)) do
    out = H.LocalToParent(si, step, out)
  end
  return out
end

function H.FromDocument(si, layer, v)
  local out = H.Copy(v)
  local chain = LayerChain(layer)
  for i = #chain, 1, -1 do
    out = H.ParentToLocal(si, chain[i], out)
  end
  return out
end

-- The layer's point v in the coordinates of the bone layer that controls it, walking up through
-- the layers between; nil without such a bone layer.
function H.InBoneLayer(si, layer, v)
  local bones = layer ~= nil and layer:ControllingBoneLayer() or nil
  if bones == nil then
    return nil
  end
  local out = H.Copy(v)
  for _, step in ipairs(LayerChain(layer, bones:UUID())) do
    out = H.LocalToParent(si, step, out)
  end
  return out
end

-- Where the pointer is in the view's own coordinates (document units, the view's pan and zoom
-- taken out but not the document camera): the place camera tools measure their drags in, as
-- they move the camera the layers are seen through. Nil without a view.
function H.ViewPoint(event)
  local view = event.view
  if view == nil then
    return nil
  end
  local identity = VD.Matrix:new_local()
  tolua.takeownership(identity)
  identity:Identity()
  return view:Point2Vec(event.pt, identity)
end

-- Document units as pixels at the document's own scale (it is two units high).
function H.UnitsToPixels(si, units)
  return si:DocToPixel(units) / 2
end

-- A point of the controlling bone layer in the layer's coordinates: InBoneLayer backwards.
function H.FromBoneLayer(si, layer, v)
  local bones = layer ~= nil and layer:ControllingBoneLayer() or nil
  if bones == nil then
    return nil
  end
  local out = H.Copy(v)
  local chain = LayerChain(layer, bones:UUID())
  for i = #chain, 1, -1 do
    out = H.ParentToLocal(si, chain[i], out)
  end
  return out
end

-- Hovering over the bones of the skeleton that controls the drawing layer, for the binding
-- tools: the bone under the pointer is drawn in the drawing layer's coordinates.
function H.InstallParentBoneHover(tool, works)
  H.InstallHover(tool,
    function(si, event)
      if not works(si) then
        return nil
      end
      return H.BoneHover(si, si:ParentSkeleton(), H.InBoneLayer(si, si.drawingLayer, event.drawingVec))
    end,
    function(si, graphics, hover)
      local skeleton = works(si) and si:ParentSkeleton() or nil
      local bone = skeleton and skeleton:Bone(hover.bone)
      if bone == nil then
        return
      end
      local base, tip = H.BoneEnds(bone)
      base = H.FromBoneLayer(si, si.drawingLayer, base)
      tip = H.FromBoneLayer(si, si.drawingLayer, tip)
      graphics:DrawLine(base.x, base.y, tip.x, tip.y)
    end)
end
