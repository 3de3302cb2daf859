-- BlendActions reads its arrays from tables and writes them back.
local layer = KOVO.KovoLayer:new()
layer.fRotationZ:SetValue(0, 0)
layer:ActivateAction("A")
layer.fRotationZ:SetValue(0, 1)
layer:ActivateAction("B")
layer.fRotationZ:SetValue(0, 2)
layer:ActivateAction(nil)

local names = {"A", "B"}
local weights = {0.5, 0.25}
layer:BlendActions(0, false, 2, names, weights)
expect_eq(tolua.type(names[1]), "VD_String", "the names come back as string objects")
expect_eq(names[2]:Buffer(), "B")
expect_eq(weights[2], 0.25)

-- A count of 0 leaves the tables alone.
local untouched = {"A"}
local untouchedWeights = {1}
layer:BlendActions(0, true, 0, untouched, untouchedWeights)
expect_eq(untouched[1], "A")

-- A seventh table runs the form with integers, which writes them back as numbers.
local ints = {"3", "4"}
layer:BlendActions(0, 0, 2, {"A", "B"}, {1, 0}, ints)
expect_eq(type(ints[1]), "number")
expect_eq(ints[2], 4)
-- Without it the flag form runs: its third argument is a boolean.
local flagNames = {"A"}
layer:BlendActions(0, 0, 1, flagNames, {1})
expect_eq(tolua.type(flagNames[1]), "VD_String")

-- A count the tables cannot hold is refused before anything is read.
expect_error(function() layer:BlendActions(0, true, -1, {}, {}) end, "negative")
expect_error(function() layer:BlendActions(0, true, 3, {"A"}, {1, 1, 1}) end, "name table")
expect_error(function() layer:BlendActions(0, 1, 2000000000, {"A"}, {1}, {1}) end, "name table")
layer:delete()
