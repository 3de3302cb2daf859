-- The widget classes of VD.GUI from a script: each made by its factory and driven through its
-- methods, left-out arguments taking their defaults. Everything made here is deleted.
local G = VD.GUI
local made = {}
local function keep(view)
  made[#made + 1] = view
  return view
end

-- Buttons: SetLabel resizes unless told false; SetImage with no image sizes to the label.
local b = keep(G.Button("Go", 7))
b:SetLabel("Stop")
local short = b:Width()
b:SetLabel("A much longer label", false)
expect_eq(b:Width(), short, "SetLabel(text, false) keeps the size")
b:SetLabel("A much longer label")
local long = b:Width()
expect(long > short, "SetLabel resizes")
b:SetImage(nil, 0, 0, true)
expect_eq(b:Width(), long, "no image: the label's size")
b:SetValue(true)
expect_eq(b:Value(), true)
b:SetAlternateMessage(8)
b:SetContinuousMessages(0.5)
expect(keep(G.ImageButton("no/such/image", "tip", true, 9)) ~= nil)
keep(G.ShortButton("Short", 3)):SetLabel("Other")

local toggles = {
  { "CheckBox", G.CheckBox("Flag", 4) },
  { "RadioButton", G.RadioButton("One", 5) },
}
for _, t in ipairs(toggles) do
  local w = keep(t[2])
  w:SetLabel("Label")
  w:SetValue(true)
  expect_eq(w:Value(), true, t[1])
  w:SetValue(false)
  expect_eq(w:Value(), false, t[1])
end

-- Static and dynamic texts.
keep(G.StaticText("Static"))
keep(G.Divider(true))
local dt = keep(G.DynamicText("x", 40))
local texts = { { "word", "word" }, { 3, "3" }, { 2.5, "2.50" }, { -7, "-7" } }
for _, t in ipairs(texts) do
  dt:SetValue(t[1])
  expect_eq(dt:Value(), t[2], "DynamicText " .. tostring(t[1]))
end

-- Text fields: the fifth factory argument is a label drawn left of the field.
local plain = keep(G.TextControl(60, "5", 0, G.FIELD_INT))
local labelled = keep(G.TextControl(60, "5", 0, G.FIELD_INT, "Count"))
expect(labelled:Width() > plain:Width(), "the label widens the field")
expect_eq(labelled:IntValue(), 5)
local float = keep(G.TextControl(60, "", 0, G.FIELD_FLOAT))
float:SetValue(2.25)
expect_eq(float:FloatValue(), 2.25)
expect_eq(float:Value(), "2.25")
labelled:SetValue("12")
expect_eq(labelled:Value(), "12")
labelled:SetWheelInc(2)
labelled:SetWheelInteger(true)
labelled:SetConstantMessages(true)

-- Sliders: range, value and ticks; the follow flags may be left out.
local s = keep(G.Slider(100, false, true, 3))
s:SetRange(0, 10)
s:SetValue(20)
expect_eq(s:Value(), 10, "the value is clamped to the range")
local ticks = {
  { "SetShowTicks", "GetShowTicks", false },
  { "SetShowTicks", "GetShowTicks", true },
  { "SetSnapToTicks", "GetSnapToTicks", true },
  { "SetNumTicks", "GetNumTicks", 5 },
}
for _, t in ipairs(ticks) do
  s[t[1]](s, t[3])
  expect_eq(s[t[2]](s), t[3], t[2])
end
s:SetFatSlider(true)
s:SetConstantMessages(false)
keep(G.Slider(80, true, false, 3, G.FOLLOW_LEFT + G.FOLLOW_TOP))

-- Scroll bars: vertical ones are as tall as their length.
local bars = { { true, "Height", "Width" }, { false, "Width", "Height" } }
for _, t in ipairs(bars) do
  local bar = keep(G.ScrollBar(90, t[1], 4))
  expect_eq(bar[t[2]](bar), 90)
  expect(bar[t[3]](bar) < 90)
  bar:SetValue(50)
  bar:SetValue(500, false, false)
  bar:SetValueWithMessage(10)
end

local angle = keep(G.AngleWidget(6, true))
angle:SetValue(1)
expect(math.abs(angle:Value() - 1) < 1e-3)

local popup = keep(G.PopupMenu(80))
expect_eq(popup:Menu(), nil)
keep(G.ImagePopupMenu("no/such/image"))
keep(G.PopupDialog("More"))
local swatch = keep(G.ShortColorSwatch(true, 7))
local c = swatch:Value()
c.r = 12
swatch:SetValue(c)
expect_eq(swatch:Value().r, 12)

-- Lists select by index or by label: a number reaches the index form.
local lists = { G.ImageTextList(100, 80, 5), G.TextList(100, 80, 6) }
for _, l in ipairs(lists) do
  keep(l)
  l:AddItem("a")
  l:AddItem("b")
  l:AddItem("c")
  l:SetSelItem(1)
  expect_eq(l:SelItem(), 1, tolua.type(l) .. " by index")
  expect_eq(l:SetSelItem("c"), true)
  expect_eq(l:SelItem(), 2, tolua.type(l) .. " by label")
  expect_eq(l:SetSelItem("zz"), false)
  expect_eq(l:SelItem(), 2)
end
local il = lists[1]
il:SetAllowsMultipleSelection(true)
il:SetSelItem(0, true, true)
expect_eq(il:NumSelectedItems(), 2, "extend adds to the selection")
il:InsertItem("first", 0)
expect_eq(il:GetItem(0), "first")

-- Layouts: padding, indent, rows and columns with their defaults.
local dialog = G.SimpleDialog("Layout", {})
local layout = dialog:GetLayout()
layout:AddPadding()
layout:Indent()
layout:PushH()
layout:AddChild(G.StaticText("row"))
layout:Pop()
layout:PushH(G.ALIGN_LEFT)
layout:Pop()
layout:Unindent()
layout:PushV(G.ALIGN_LEFT, 4)
layout:AddChild(G.StaticText("column"), G.ALIGN_RIGHT)
layout:Pop()
dialog:delete()

for _, view in ipairs(made) do view:delete() end
