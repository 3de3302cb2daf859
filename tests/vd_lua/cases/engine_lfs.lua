-- LuaFileSystem works with the engine's error handling: a missing folder is a catchable error.
expect(type(lfs) == "table", "lfs is opened")
expect_error(function() for _ in lfs.dir("/no/such/folder/anywhere") do end end, "/no/such/folder")
local ok = pcall(lfs.dir, "/no/such/folder/anywhere")
expect_eq(ok, false, "pcall reports the failure")
local count = 0
for name in lfs.dir(".") do count = count + 1 end
expect(count >= 2, "a real folder lists at least . and ..")
expect_eq(lfs.attributes(".", "mode"), "directory")
expect_eq(lfs.attributes("/no/such/file"), nil)
