-- print and _ALERT reach the console; every line a case prints must be expected.
print("hello", 3)
expect_console("hello\t3")
_ALERT("first", 2, {})
expect_console("first")
expect_console("2")
local ok = pcall(error, "caught errors print nothing")
expect_eq(ok, false)
