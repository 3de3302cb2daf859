-- An object whose native object is destroyed is invalidated: using it is a script error.
local d = test.shared()
local part = d.fPart
test.destroyShared()
expect_eq(tolua.isnull(d), true)
expect_error(function() return d:Value() end, "deleted")
expect_error(function() return d.fValue end, "deleted")
expect_error(function() d.fValue = 3 end, "deleted")
expect_error(function() return part.fTag end, "deleted")
-- A nil or wrong self is a script error too.
expect_error(function() return test.BindBase.Value(nil) end, "nil")
expect_error(function() return test.BindBase.Value(3) end, "not an object")
local other = test.BindOther:new_local()
expect_error(function() return test.BindBase.Value(other) end, "is not a BindBase")
other:delete()
-- A missing object where a reference is needed is a script error.
local v = VD.Vector2:new_local()
expect_error(function() return v:Dot(nil) end, "missing")
v:delete()
-- After a new push of that address the object is fresh.
local fresh = test.shared()
expect(not rawequal(fresh, d))
expect_eq(fresh:Value(), 0)
