-- The later registration is entered first and hands unfitting arguments down the chain.
local p = test.probe()
local other = test.BindOther:new_local()
local cases = {
  -- Over: A (number, number, number), then B (number, string)
  { function() return p:Over(1, "x") end, "B", "fits the later one" },
  { function() return p:Over(1, 2) end, "B", "a number fits a string parameter" },
  { function() return p:Over(1, nil) end, "B", "nil fits a string parameter" },
  { function() return p:Over(1) end, "B", "a left-out string reads as nil" },
  { function() return p:Over("3", "x") end, "B", "a numeric string fits a number" },
  { function() return p:Over(1, {}) end, "A", "a table does not fit a string" },
  { function() return p:Over(1, "x", 3) end, "A", "one argument too many" },
  { function() return p:Over("x", "y") end, "A", "a text that is no number" },
  { function() return p:Over() end, "A", "a missing number does not fit" },
  -- Over2: A, B, then C (BindBase)
  { function() return p:Over2(test.shared()) end, "C", "a derived object fits its base" },
  { function() return p:Over2(nil) end, "C", "nil fits an object parameter" },
  { function() return p:Over2(1, "x") end, "B", "C hands down to B" },
  { function() return p:Over2(1, {}) end, "A", "and B to A" },
  { function() return p:Over2(other) end, "A", "an unrelated object fits nothing" },
}
for i, c in ipairs(cases) do
  expect_eq(c[1](), c[2], "case " .. i .. ": " .. c[3])
end
-- A self of the wrong class fits no overload, and the first one refuses it.
expect_error(function() return test.BindProbe.Over(other, 1, "x") end, "is not a BindProbe")
other:delete()
