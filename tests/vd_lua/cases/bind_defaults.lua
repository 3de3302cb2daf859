-- Left-out trailing arguments take the defaults given at registration; one registration answers
-- every shorter call, and a default lets an overload fit a shorter call.
local p = test.probe()
local base = test.BindBase:new_local()
local cases = {
  { function() return p:Defaulted(1) end, "1.0:5:true:dflt:none", "all four defaults" },
  { function() return p:Defaulted(1, 2) end, "1.0:2:true:dflt:none", "a number given" },
  { function() return p:Defaulted(1, 2, false) end, "1.0:2:false:dflt:none", "a boolean given" },
  { function() return p:Defaulted(1, 2, false, "x", base) end, "1.0:2:false:x:base",
    "every argument given" },
  -- A nil that is passed is an argument read by the usual rules, not a left-out one.
  { function() return p:Defaulted(1, nil) end, "1.0:0:true:dflt:none", "nil number reads 0" },
  { function() return p:Defaulted(1, 2, nil) end, "1.0:2:false:dflt:none", "nil boolean is false" },
  { function() return p:Defaulted(1, 2, true, nil) end, "1.0:2:true:null:none", "nil text is null" },
  -- Parameters without a default read as 0 when left out.
  { function() return p:Defaulted() end, "0.0:5:true:dflt:none", "a required number left out" },
  -- Pick: A (text), then B (integer, boolean = true)
  { function() return p:Pick(3) end, "index", "the default lets B fit one argument" },
  { function() return p:Pick(3, false) end, "index", "B with both arguments" },
  { function() return p:Pick("label") end, "text", "a text does not fit B's number" },
  { function() return p:Pick() end, "text", "a required number left out does not fit B" },
  { function() return p:Pick(3, false, 1) end, "text", "one argument too many for B" },
  -- Pick2: A (number, number, number), then B (number, number = 7)
  { function() return p:Pick2(1) end, "pair", "B fits one number" },
  { function() return p:Pick2(1, 2) end, "pair", "B fits two" },
  { function() return p:Pick2(1, 2, 3) end, "A", "three go down to A" },
}
for i, c in ipairs(cases) do
  expect_eq(c[1](), c[2], "case " .. i .. ": " .. c[3])
end
expect_eq(p:Sum(2), 2.5, "a default given by a lambda")
expect_eq(p:Sum(2, 3), 5)
base:delete()
