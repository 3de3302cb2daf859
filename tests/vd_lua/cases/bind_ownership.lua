-- Collectors free value copies; new and new_local live until delete or takeownership.
collectgarbage()
local before = test.liveAllocations()
local a = VD.Vector2:new()
a.x, a.y = 1, 2
expect_eq(test.liveAllocations(), before + 1)
for i = 1, 500 do
  local copy = a:Add(a)
  expect_eq(copy.x, 2)
end
collectgarbage()
collectgarbage()
expect_eq(test.liveAllocations(), before + 1, "every copy is freed")

local b = VD.Vector2:new_local()
local c = VD.Vector2.new()
collectgarbage()
expect_eq(test.liveAllocations(), before + 3, "new and new_local survive a collection")
b:delete()
expect_eq(test.liveAllocations(), before + 2, "delete frees")
expect_error(function() return b.x end, "deleted")
expect_error(function() return b:Mag() end, "deleted")
expect(tolua.takeownership(c))
c = nil
collectgarbage()
collectgarbage()
expect_eq(test.liveAllocations(), before + 1, "a taken object is freed by its collector")
VD.Vector2.delete(nil)
VD.Vector2:delete()
expect_eq(test.liveAllocations(), before + 1, "deleting nothing frees nothing")
a:delete()
expect_eq(test.liveAllocations(), before)

-- The class collector of a family frees a derived object handed over.
collectgarbage()
local objects = test.liveObjects()
local d = test.BindDerived:new()
expect_eq(test.liveObjects(), objects + 1)
local keep = d
d = nil
collectgarbage()
expect_eq(test.liveObjects(), objects + 1, "not owned until handed over")
expect(not tolua.isnull(keep))
local e = test.BindBase:new_local()
tolua.takeownership(e)
e = nil
collectgarbage()
collectgarbage()
expect_eq(test.liveObjects(), objects + 1, "the taken one is freed")
keep:delete()
expect_eq(test.liveObjects(), objects)

-- A value copy is independent of what it was copied from.
local v = VD.Vector2:new()
v.x = 3
local zero = VD.Vector2:new_local()
local copy = v:Add(zero)
v.x = 9
expect_eq(copy.x, 3)
v:delete()
zero:delete()
