-- The argument rules: numbers, integers, booleans and texts.
local p = test.probe()
expect_eq(p:Number("12"), 12, "a numeric string reads as its number")
expect_eq(p:Number({}), 0, "a table reads as 0")
expect_eq(p:Number(), 0, "a missing number reads as 0")
expect_eq(p:Integer(2.9), 2)
expect_eq(p:Integer(-2.9), -2)
expect_eq(p:Integer(1e12), 2147483647, "saturates above")
expect_eq(p:Integer(-1e12), -2147483648, "saturates below")
expect_eq(p:Integer(0/0), 0, "NaN reads as 0")
expect_eq(p:Boolean(0), true, "the number 0 is true")
expect_eq(p:Boolean(""), true, "the empty string is true")
expect_eq(p:Boolean(nil), false)
expect_eq(p:Boolean(), false)
expect_eq(p:Boolean(false), false)
expect_eq(p:Text("words"), "words")
expect_eq(p:Text(12), "12", "a number reads as its text")
expect_eq(p:Text({}), nil, "a table reads as no text, given back as nil")
expect_eq(p:Text(), nil)
-- Single precision widens exactly.
expect_eq(p:Single(0.1), 0.10000000149011612)
local base = test.shared()
base.fSingle = 0.1
expect_eq(base.fSingle, 0.10000000149011612)
-- In/out numbers follow the result.
local r, count, scale = p:InOut(4, 1.5)
expect_eq(r, 100)
expect_eq(count, 5)
expect_eq(scale, 3)
-- Integer fields store as read.
base.fValue = "7"
expect_eq(base.fValue, 7)
base.fValue = 3.99
expect_eq(base.fValue, 3)
-- A lambda-bound member.
expect_eq(p:Sum(2, 3), 5)
