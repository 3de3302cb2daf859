-- The argument and result conventions of the wrappers.
local ch = kovotest.channel("val")
local rec = KOVO.InterpSetting:new()

-- Numbers and integers.
ch:AddKey("12")
expect(ch:HasKey(12), "the string \"12\" reads as 12")
expect_eq(ch:GetKeyWhen({}), 0, "a table reads as 0: key 0")
ch:AddKey(2.9)
expect(ch:HasKey(2), "2.9 reads as 2")
rec.hold = -2.9
expect_eq(rec.hold, -2, "-2.9 reads as -2")
rec.hold = 1e12
expect_eq(rec.hold, 2147483647, "a number above the range saturates")
rec.hold = -1e12
expect_eq(rec.hold, -2147483648, "a number below the range saturates")
rec.val1 = "0.5"
expect_eq(rec.val1, 0.5)

-- Booleans: only nil and false are false.
ch:Mute(0)
expect(ch:IsMuted(), "the number 0 is true")
ch:Mute()
expect(not ch:IsMuted(), "a missing boolean is false")
ch:Mute("")
expect(ch:IsMuted(), "the empty string is true")
ch:Mute(nil)
expect(not ch:IsMuted())
rec.stagger = 0
expect_eq(rec.stagger, true)

-- Missing arguments read 0, false or nil.
expect_eq(ch:GetKeyWhen(), 0, "a missing id asks for key 0")
expect_eq(rec:BezierOutPercentage(), 0.25)
local s = kovotest.channel("string")
s:SetValue(5)
expect(s:HasKey(5))
expect_eq(s:GetValue(5), "", "a missing text keys the empty text")
expect_eq(ch:ActionName(), nil)

-- Overloads: a call with an argument too many goes to the earlier form.
local k = kovotest.channel("val")
k:SetKeyInterp(0, 7, 0.25, 0.75)
expect_eq(k:GetKeyInterpMode(0), 7)
local r2 = KOVO.InterpSetting:new()
r2.interpMode = 3
k:SetKeyInterp(0, r2)
expect_eq(k:GetKeyInterpMode(0), 3, "a record runs the record form")
k:SetKeyInterp(0, r2, 1)
local mode, v1, v2 = k:GetKeyInterp(0, 0, 0, 0)
expect_eq(mode, 0, "an object read as a number is 0")
expect_eq(v1, 1)
expect_eq(v2, 0)
expect_error(function() k:SetKeyInterp(0, nil) end)
r2:delete()

-- One script object per native object.
k:ActivateAction("walk")
k:ActivateAction("")
expect(rawequal(k:Action(0), k:Action(0)), "a second push gives the same object")
expect(rawequal(k:ActionByName("walk"), k:Action(0)))
local g = KOVO.KovoGlobals
expect(rawequal(g.InsertText, g.InsertText))
expect(rawequal(g.BackCol, g.BackCol))

-- new and new_local live until delete; value copies are freed by the collector.
collectgarbage()
collectgarbage()
local before = kovotest.liveAllocations()
local a = KOVO.InterpSetting:new()
local b = KOVO.InterpSetting:new_local()
local c = KOVO.InterpSetting.new()
collectgarbage()
collectgarbage()
expect_eq(kovotest.liveAllocations(), before + 3, "new and new_local survive a collection")
a:delete()
b:delete()
c:delete()
expect_eq(kovotest.liveAllocations(), before, "delete frees")
expect_error(function() return a.interpMode end, "deleted")
expect_error(function() a:Reset() end, "deleted")
local v2ch = kovotest.channel("vec2")
for i = 1, 300 do
  local copy = v2ch:GetValue(0)
  expect_eq(copy.x, 0)
end
collectgarbage()
collectgarbage()
expect_eq(kovotest.liveAllocations(), before, "value copies are freed by the collector")
local owned = KOVO.InterpSetting:new()
expect(tolua.takeownership(owned))
owned = nil
collectgarbage()
collectgarbage()
expect_eq(kovotest.liveAllocations(), before, "a record handed over is freed when collected")
KOVO.InterpSetting.delete(nil)
KOVO.InterpSetting:delete()
expect_eq(kovotest.liveAllocations(), before, "deleting nothing frees nothing")
local vector = VD.Vector2:new()
expect_error(function() KOVO.InterpSetting.delete(vector) end, "not a InterpSetting")
expect_eq(vector.x, 0, "an object of another class is not freed")
vector:delete()

-- A missing object or self is a script error.
expect_error(function() ch.CountKeys() end, "nil")
expect_error(function() ch.CountKeys(nil) end, "nil")
expect_error(function() ch.CountKeys(rec) end, "is not a AnimChannel")
local other = VD.Vector2:new()
ch:SetKeyInterp(0, 4, 0.5, 0.5)
ch:SetKeyInterp(0, other)
expect_eq(ch:GetKeyInterpMode(0), 0, "another class fits no record: the mode form reads it as 0")
expect_error(function() kovotest.channel("vec3"):SetValue(0, other) end, "is not a VD_Vector3")
other:delete()

-- An object the model destroys turns into a script error, with the references into it.
local doomed = kovotest.channel("vec3")
local field = doomed.value
field.x = 4
expect_eq(doomed:GetValue(0).x, 0, "the current value changes without a key")
expect_eq(doomed.value.x, 4)
expect(kovotest.destroy(doomed))
expect(tolua.isnull(doomed), "the channel's script object is gone")
expect(tolua.isnull(field), "a reference into the channel is gone")
expect_error(function() doomed:CountKeys() end, "deleted")
expect_error(function() return field.x end, "deleted")

-- The flags byte: a reference that can only be copied into another record's flags.
local r3 = KOVO.InterpSetting:new()
local r4 = KOVO.InterpSetting:new()
local sel = kovotest.channel("val")
sel:SetKeySelected(0, true)
sel:GetKeyInterp(0, r3)
expect_eq(tolua.type(r3.flags), "uint8")
r4.flags = r3.flags
sel:SetKeySelected(0, false)
sel:SetKeyInterpByID(0, r4)
expect(sel:IsKeySelected(0), "the copied flags select the key")
expect_error(function() r4.flags = 1 end)
local flags = r3.flags
r3:delete()
expect(tolua.isnull(flags), "deleting a record invalidates its flags reference")
r4:delete()
rec:delete()
