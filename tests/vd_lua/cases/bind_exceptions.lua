-- A C++ exception inside a bound member becomes a script error that a script can catch.
local p = test.probe()
local ok, err = pcall(p.Throw, p, "bad thing")
expect_eq(ok, false)
expect(tostring(err):find("bad thing", 1, true), "the message is kept")
-- The engine goes on working.
expect_eq(p:Integer(5), 5)
