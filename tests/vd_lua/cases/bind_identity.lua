-- One script object per native address and class family.
local a = test.shared()
local b = test.shared()
expect(rawequal(a, b), "a second push gives the same object")

-- The first member lives at its owner's address but is an object of its own class.
local part = a.fPart
expect(not rawequal(part, a), "the member is a distinct object")
expect_eq(tolua.type(part), "BindPart")
expect_eq(part.fTag, 7)
expect(rawequal(part, a.fPart), "the member keeps its identity too")

-- Pushing as the base and then as the derived type keeps one object, upgraded.
test.destroyShared()
local base = test.sharedAsBase()
expect_eq(tolua.type(base), "BindBase")
expect_error(function() return base:Extra() end)
local derived = test.shared()
expect(rawequal(base, derived), "the derived push reuses the object")
expect_eq(tolua.type(base), "BindDerived")
expect_eq(base:Extra(), 42)
-- A later push as the base does not downgrade it.
expect(rawequal(test.sharedAsBase(), derived))
expect_eq(tolua.type(derived), "BindDerived")

-- Lookup walks the chain: base functions and variables on the derived object.
derived:SetValue(5)
expect_eq(derived:Value(), 5)
expect_eq(derived.fValue, 5)
expect_eq(derived:Kind(), "derived")
expect_eq(test.BindDerived.Value, test.BindBase.Value, "base functions reachable on the class")
expect_eq(test.ANSWER, 42)

-- Fields a script stores on an object stay with it.
derived.note = "mine"
expect_eq(derived.note, "mine")
