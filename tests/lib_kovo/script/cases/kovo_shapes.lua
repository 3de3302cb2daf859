-- Shapes and styles.
local function near(a, b) return kovotest.near(a, b, 1e-5) end
local vec = kovotest.vec

local document, layer, mesh, docStyle = kovotest.vectorDocument()
mesh:AddLonePoint(vec(0, 0), 0)
mesh:AppendPoint(vec(1, 0), 0)
mesh:AppendPoint(vec(1, 1), 0)
-- Peaked points: straight segments, so bounds are the points' own.
for i = 0, 2 do mesh:Point(i):SetCurvature(0, 0) end
mesh:SelectNone()
local shape = kovotest.addShape(mesh, "first")

-- Names: SetName drops double quotes, the variable keeps them.
shape:SetName('say "hi"')
expect_eq(shape:Name(), "say hi")
shape.fName:Set('"raw"')
expect_eq(shape:Name(), '"raw"')

-- Edges.
expect(shape:AllPointsSelected(), "no edges: every point counts as selected")
shape:AddEdge(0, 0)
shape:AddEdge(0, 1)
expect_eq(shape:CountEdges(), 2)
expect(shape:ContainsEdge(0, 1))
expect(not shape:ContainsEdge(1, 0))
local curve, segment = shape:GetEdge(1)
expect_eq(curve, 0)
expect_eq(segment, 1)
expect_console("K_Shape::GetEdge - out of range")
curve, segment = shape:GetEdge(99, 4, 5)
expect_eq(curve, 4, "a bad edge gives back the arguments")
expect_eq(segment, 5)
expect_console("K_Shape::GetEdge - out of range")
curve, segment = shape:GetEdge(-1)
expect_eq(curve, 0)
expect_eq(segment, 0)
expect(shape:ContainsPoint(2))
expect(not shape:AllPointsSelected())
mesh:SelectAll()
expect(shape:AllPointsSelected())

-- Bounds: the two-vector form reads current positions, the frame form a frame; a numeric
-- string still picks the frame form and an extra argument sends the call to the first form.
mesh:Point(2).fAnimPos:SetValue(10, vec(4, 1))
local low, high = vec(0, 0), vec(0, 0)
shape:ShapeBounds(low, high)
expect(near(high.x, 1), "current positions")
shape:ShapeBounds(low, high, 10)
expect(near(high.x, 4), "at frame 10")
high:Set(0, 0)
shape:ShapeBounds(low, high, "10")
expect(near(high.x, 4), "a numeric string is a frame")
shape:ShapeBounds(low, high, 10, 1)
expect(near(high.x, 1), "an extra argument: the two-vector form")
local centre = shape:ShapeCenter()
expect(near(centre.x, 0.5), "the centre at frame 0")

-- Inherited styles: only a style of the shape's own document is kept.
shape.fInheritedStyleName:Set("Doc style")
shape.fInheritedStyle = docStyle
expect(shape.fInheritedStyle == docStyle, "a style of the document")
local otherDoc, otherLayer, otherMesh, otherStyle = kovotest.vectorDocument()
shape.fInheritedStyle2 = otherStyle
expect_eq(shape.fInheritedStyle2, nil, "another document's style would dangle once it closes")
local loose = kovotest.shape()
shape.fInheritedStyle2 = loose.fMyStyle
expect_eq(shape.fInheritedStyle2, nil, "a shape's own style is no document style")
local _, freeMesh = kovotest.vectorLayer()
local free = kovotest.addShape(freeMesh, "free")
free.fInheritedStyle = docStyle
expect_eq(free.fInheritedStyle, nil, "a shape in no document takes no style")
shape.fInheritedStyle = nil
expect_eq(shape.fInheritedStyle, nil)
expect_eq(shape.fInheritedStyleName:Buffer(), "Doc style", "clearing keeps the name")

-- MakePlain keeps colours, widths and define flags.
local red = VD.rgb_color:new()
red.r, red.g, red.b, red.a = 255, 0, 0, 255
tolua.takeownership(red)
local style = shape.fMyStyle
style.fFillCol:SetValue(0, red)
style.fLineWidth = 0.25
style.fDefineLineCol = false
style.fBrushName:Set("chalk")
style:SetShadow(0.5, 0.1, 0.2, red)
style:SetStrokeHalo(0.1, 0.2, red)
shape.fInheritedStyle = docStyle
shape:MakePlain()
expect_eq(style.fFillCol:GetValue(0).r, 1)
expect_eq(style.fLineWidth, 0.25)
expect(not style.fDefineLineCol)
expect_eq(style.fBrushName:Buffer(), "")
expect_eq(shape.fInheritedStyle, nil, "MakePlain removes the inherited styles")
expect(not shape:HasPositionDependentStyles())

-- Style comparison and copies.
local second = kovotest.addShape(mesh, "second")
second:CopyStyleProperties(shape)
expect(second:ArePropertiesEqual(shape))
expect(second.fMyStyle:ArePropertiesEqual(shape.fMyStyle))
second.fMyStyle.fLineWidth = 0.5
expect(not second:ArePropertiesEqual(shape))
second.fMyStyle = shape.fMyStyle
expect_eq(second.fMyStyle.fLineWidth, 0.25, "writing the style copies it")
second.fHasFill = false
expect(not second.fHasFill)
