-- The interpolation record and the channel classes.
local rec = KOVO.InterpSetting:new()
expect_eq(rec.interpMode, 1)
expect_eq(rec.val1, 0.10000000149011612)
expect_eq(rec.val2, 0.5)
expect_eq(rec.hold, 0)
expect_eq(rec.stagger, false)
expect_eq(rec.tags, 0)
expect_eq(rec.interval, 1, "the default key interval")
-- Outside Bezier mode the getters answer fixed values.
expect_eq(rec:BezierInPercentage(0), 0.25)
expect_eq(rec:BezierOutAngle(2), 0)
rec:SetBezierOutAngle(-1, 3)
rec.interpMode = KOVO.INTERP_BEZIER
expect_eq(rec:BezierOutAngle(0), 0, "a mode-1 record ignored the setter")
rec:SetBezierOutAngle(-1, 3)
for d = 0, 2 do
  expect_eq(rec:BezierOutAngle(d), 1.5707963705062866, "angles are clamped to half of pi")
end
rec:SetBezierInAngle(1, -7)
expect_eq(rec:BezierInAngle(1), -1.5707963705062866)
rec:SetBezierInPercentage(0, -0.4)
expect_eq(rec:BezierInPercentage(0), 0.4000000059604645, "the sign is dropped")
rec:SetBezierInPercentage(1, 7)
expect_eq(rec:BezierInPercentage(1), 1)
expect_eq(rec:BezierOutPercentage(2), 0.25)
rec:Reset()
expect_eq(rec.interpMode, 1)
expect_eq(rec:BezierOutAngle(0), 0)
rec.interpMode = 9
expect_eq(rec:BezierOutAngle(0), 0, "Reset cleared the angles")
expect_eq(rec:BezierInPercentage(0), 0.25)
-- The additive cycle marker.
rec.interpMode = KOVO.INTERP_CYCLE
rec.val2 = 0
expect(not rec:IsAdditiveCycle())
rec:SetAdditiveCycle()
expect_eq(rec.val1, -1000000)
expect(rec:IsAdditiveCycle())
rec.val1 = 0
rec.val2 = -3
rec:SetAdditiveCycle()
expect_eq(rec.val2, -1000000)
expect(rec:IsAdditiveCycle())
rec:Reset()
rec.interpMode = 9
rec:SetAdditiveCycle()
expect_eq(rec.val1, 0.10000000149011612)
expect(not rec:IsAdditiveCycle())

-- Key interpolation in both forms.
local ch = kovotest.channel("val")
ch:SetValue(10, 5)
ch:SetKeyInterp(10, KOVO.INTERP_STEP, 0.2, 0.3)
local mode, v1, v2 = ch:GetKeyInterp(10, 0, 0, 0)
expect_eq(mode, KOVO.INTERP_STEP)
expect_eq(v1, 0.20000000298023224)
expect_eq(v2, 0.30000001192092896)
mode, v1, v2 = ch:GetKeyInterp(7, 0, 0, 0)
expect_eq(mode, 1, "no key: the default mode")
expect_eq(v1, 0.10000000149011612)
expect_eq(v2, 0.5)
local filled = KOVO.InterpSetting:new()
expect_eq(select("#", ch:GetKeyInterp(10, filled)), 0, "the record form gives nothing")
expect_eq(filled.interpMode, KOVO.INTERP_STEP)
mode, v1, v2 = ch:GetKeyInterpByID(9, 0, 0, 0)
expect_console("AnimChannel:GetKeyInterpByID - out of range")
expect_eq(mode, 1)
expect_eq(v1, 0.10000000149011612)
expect_eq(v2, 0.5)
expect_eq(ch:GetKeyInterpModeByID(1), KOVO.INTERP_STEP)
expect_eq(ch:CountKeys(), 2)
expect_eq(ch:GetClosestKeyID(12), 1)
expect_eq(ch:Duration(), 10)

-- An id out of range is reported once and changes nothing.
expect_eq(ch:GetValueByID(5), 0)
expect_console("AnimVal:GetValueByID - out of range")
ch:SetValueByID(5, 3)
expect_console("AnimVal:SetValueByID - out of range")
expect_eq(ch:CountKeys(), 2)
expect_eq(ch:GetValue(10), 5)
expect_eq(ch:GetKeyWhen(4), 0)
expect_console("AnimChannel:GetKeyWhen - out of range")

-- Mute and actions.
ch:Mute(true)
expect(ch:IsMuted())
ch:Mute()
expect(not ch:IsMuted(), "Mute() unmutes")
ch:ActivateAction("jump")
expect_eq(ch:CurrentAction(), "jump")
ch:Action(0):Mute(true)
expect(not ch:IsMuted(), "IsMuted reads the channel's own flag")
ch:ActivateAction("")
expect_eq(ch:CurrentAction(), nil)
expect_eq(ch:CountActions(), 1)
expect_eq(ch:ActionName(0), "jump")
expect_eq(ch:Action(-1), nil)
expect_eq(ch:Action(ch:CountActions()), nil)
expect_eq(ch:ActionName(ch:CountActions()), nil)
expect_eq(tolua.type(ch:Action(0)), "AnimChannel", "actions are typed as AnimChannel")
expect_eq(tolua.type(tolua.cast(ch:Action(0), "AnimVal")), "AnimVal", "a checked cast down")
expect_eq(tolua.cast(ch:Action(0), "AnimVec2"), nil, "a cast to the wrong kind fails")
ch:ActivateAction(nil)
expect_eq(ch:CurrentAction(), nil)

-- Values: GetValue gives a copy, value a reference.
local v3 = kovotest.channel("vec3")
local copy = v3:GetValue(0)
copy.x = 9
expect_eq(v3.value.x, 0, "changing the copy leaves the channel alone")
local ref = v3.value
ref.y = 2
expect_eq(v3.value.y, 2, "the reference changes the current value")
expect_eq(v3:CountKeys(), 1, "and makes no key")
expect_eq(copy.y, 0, "a copy does not follow the channel")
local target = VD.Vector3:new()
target.z = 6
v3:SetValue(4, target)
expect_eq(v3:GetValue(4).z, 6)
v3.value = target
expect_eq(v3.value.z, 6)
target:delete()
expect_eq(v3:DimensionChannel(0), nil, "not split")
v3:SplitDimensions(true)
expect(v3:AreDimensionsSplit())
expect_eq(tolua.type(v3:DimensionChannel(2)), "AnimVal")
expect_eq(v3:DimensionChannel(3), nil)
local v2 = kovotest.channel("vec2")
v2:SplitDimensions(true)
expect_eq(v2:DimensionChannel(2), nil, "a 2D channel has no z channel")
expect_eq(v2:GetValueByID(3).x, 0)
expect_console("AnimVec2:GetValueByID - out of range")

-- Colours: the packed and the float forms.
local col = kovotest.channel("color")
local packed = VD.rgb_color:new()
packed.r, packed.g, packed.b, packed.a = 255, 0, 0, 255
col:SetValue(3, packed)
expect_eq(col:GetValue(3).r, 1, "the packed form")
local floats = VD.ColorVector:new()
floats.r, floats.g, floats.b, floats.a = 0, 0.5, 0, 1
col:SetValue(6, floats)
expect_eq(col:GetValue(6).g, 0.5, "the colour-vector form")
col:SetValueByID(0, packed)
expect_eq(col:GetValueByID(0).r, 1)
col.value = packed
expect_eq(col.value.r, 255)
expect_eq(col:GetValueByID(9).a, 1)
expect_console("AnimColor:GetValueByID - out of range")
packed:delete()
floats:delete()

-- Booleans and texts.
local b = kovotest.channel("bool")
b:SetValue(2, true)
expect_eq(b:GetValue(2), true)
b:SetValueByID(1)
expect_eq(b:GetValueByID(1), false)
b.value = 1
expect_eq(b.value, true)
local s = kovotest.channel("string")
s:SetValue(3, "hello")
expect_eq(s:GetValue(3), "hello")
expect_eq(s:GetValueByID(4), nil)
expect_console("AnimString:GetValueByID - out of range")
s.value:Set("now")
expect_eq(s.value:Buffer(), "now", "the value reference is the channel's own text")
s:DeleteKeyByID(7)
expect_console("AnimString:DeleteKeyByID - out of range")

filled:delete()
rec:delete()
