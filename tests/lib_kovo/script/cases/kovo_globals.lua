-- The program-wide settings and the text-insertion record.
local g = KOVO.KovoGlobals
expect_eq(g.GridSize, 20)
g.GridSize = 10.9
expect_eq(g.GridSize, 10, "integers are truncated")
g.GridSize = nil
expect_eq(g.GridSize, 0, "no value stores 0")
g.ProjFPS = 29.97
expect_eq(g.ProjFPS, 29.969999313354492, "numbers are stored in single precision")
expect_eq(g.QualityFlags, 3694)
expect_eq(g.BrvxViewMode, 1)
expect_eq(g.DefaultInterp, KOVO.INTERP_SMOOTH)
g.DefaultInterp = KOVO.INTERP_LINEAR
local ch = kovotest.channel("val")
local mode = ch:GetKeyInterp(50, 0, 0, 0)
expect_eq(mode, KOVO.INTERP_LINEAR, "new keys read the default mode")
g.DefaultInterp = -1
mode = ch:GetKeyInterp(50, 0, 0, 0)
expect_eq(mode, 1, "a negative default reads as smooth")
expect_eq(g.DefaultInterp, -1, "and is stored as given")

-- Booleans: the number 0 is true, nothing is false.
g.GridOn = 0
expect_eq(g.GridOn, true)
g.GridOn = nil
expect_eq(g.GridOn, false)
g.AutoNaming = false
expect_eq(g.AutoNaming, false)
g.AutoNaming = true

-- Colours are references to the setting itself.
local back = g.BackCol
expect_eq(back.r, 241)
back.g = 0
expect_eq(g.BackCol.g, 0, "changing the object read changes the setting")
local c = VD.rgb_color:new()
c.r, c.g, c.b, c.a = 1, 2, 3, 4
g.GridCol = c
expect_eq(g.GridCol.b, 3, "writing copies the four bytes")
c.b = 99
expect_eq(g.GridCol.b, 3)
c:delete()
expect_error(function() g.GridCol = nil end, "missing")
expect_error(function() g.GridCol = 5 end)
g.ElemCol.r = 7
expect_eq(g.ElemCol.r, 7)

-- The new-shape properties: nil clears, a shape is copied into one the program keeps.
local shape = kovotest.shape()
g.NewShapeProperties = shape
local kept = g.NewShapeProperties
expect(kept ~= nil)
expect(not rawequal(kept, shape), "the program keeps its own shape")
kovotest.destroy(shape)
expect(not tolua.isnull(g.NewShapeProperties), "the kept shape outlives the given one")
g.NewShapeProperties = nil
expect_eq(g.NewShapeProperties, nil)
expect_error(function() g.NewShapeProperties = ch end, "is not a K_Shape")

-- The text-insertion record.
local t = g.InsertText
expect_eq(tolua.type(t), "InsertTextParams")
expect_eq(t.Text:Buffer(), "Text")
expect_eq(t.Justification, 1)
expect_eq(t.Fill, true)
expect_eq(t.Stroke, false)
expect_eq(t.OneFill, true)
expect_eq(t.CenterH, true)
expect_eq(t.TextSize, 60)
expect_eq(t.BalloonSize, 105)
expect_eq(t.LineWidth, 0.004115226212888956)
expect_eq(t.Font, 0)
t.Kerning = 2.7
expect_eq(t.Kerning, 2)
t.Kerning = -2.7
expect_eq(t.Kerning, -2)
t.MakeLayer = 0
expect_eq(t.MakeLayer, true, "only nil and false are false")
t.LineCol.r = 12
expect_eq(g.InsertText.LineCol.r, 12, "the colour read is the record's own")
t.FontName:Set("Serif")
expect_eq(g.InsertText.FontName:Buffer(), "Serif")
local text = VD.String:new()
text:Set("Hello")
t.Text = text
text:Set("changed")
expect_eq(t.Text:Buffer(), "Hello", "writing a text copies it")
text:delete()
g.InsertText = t
expect_eq(g.InsertText.Kerning, -2, "assigning the record to itself keeps it")
expect_error(function() g.InsertText = nil end, "missing")

-- File references.
local access = kovotest.access("/tmp/kovo-missing.png")
expect_eq(access:AddUser(), false)
access:RemoveUser()
expect_eq(access:AddUser(), false, "no grant: nothing to begin")
