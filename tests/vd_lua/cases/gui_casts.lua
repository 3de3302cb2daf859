-- tolua.cast on the GUI classes tests the real class before a cast down.
local cases = {
  { "button", "VD_Button", true },
  { "button", "VD_BaseWidget", true },
  { "button", "VD_CheckBox", false },
  { "button", "VD_LayoutView", false },
  { "view", "VD_Button", false },
  { "view", "VD_BaseWidget", false },
  { "view", "VD_View", true },
  { "view", "VD_Menu", false },
}
for i, c in ipairs(cases) do
  local view = test.viewOf(c[1])
  local cast = tolua.cast(view, c[2])
  expect_eq(cast ~= nil, c[3], "case " .. i .. ": " .. c[1] .. " as " .. c[2])
  if cast ~= nil then
    expect_eq(tolua.type(cast), c[2] == "VD_View" and "VD_View" or c[2])
  end
  view:delete()
end
