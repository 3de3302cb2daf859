-- Class-level variables stand for program-wide values and read no object.
local S = test.BindSettings
S.Count = 7.9
expect_eq(S.Count, 7, "integers are truncated")
expect_eq(S.Twice, 14)
S.Count = nil
expect_eq(S.Count, 0, "no value stores 0")
local part = S.Part
part.fTag = 11
expect_eq(S.Part.fTag, 11, "a reference to the value itself")
expect(rawequal(S.Part, S.Part))
expect_error(function() S.Part = nil end, "missing")
expect_error(function() S.Part = 5 end)
expect_error(function() S.Part = test.probe() end, "is not a BindPart")
S.Part = S.Part
expect_eq(S.Part.fTag, 11)
part.fTag = 7

-- Opaque fields: references that only copy into a field of the same type.
local a = test.BindOther:new_local()
local b = test.BindOther:new_local()
b:SetByte(200)
expect_eq(tolua.type(a.fByte), "bindbyte")
a.fByte = b.fByte
expect_eq(a:Byte(), 200, "the byte is copied")
b:SetByte(5)
expect_eq(a:Byte(), 200, "a copy, not a link")
expect_error(function() a.fByte = 1 end, "not an object")
expect_error(function() a.fByte = b end, "is not a bindbyte")
local byte = a.fByte
a:delete()
expect(tolua.isnull(byte), "deleting the owner invalidates the reference into it")
expect_error(function() b.fByte = byte end, "deleted")

-- delete refuses an object of another class and leaves it alone.
local v = VD.Vector2:new()
expect_error(function() test.BindOther.delete(v) end, "is not a BindOther")
v.x = 2
expect_eq(v.x, 2)
v:delete()
b:delete()

-- An object argument of another class is a script error, not a reinterpreted pointer.
local other = test.BindOther:new_local()
local w = VD.Vector2:new()
expect_error(function() return w:Dot(other) end, "is not a VD_Vector2")
w:delete()
other:delete()
