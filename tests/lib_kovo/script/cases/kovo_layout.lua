-- The layout of the package: classes, the global names and the constants.
expect(type(KOVO) == "table")
expect(type(KOVO.AnimVal) == "table", "KOVO.AnimVal exists")
expect(type(InsertTextParams) == "table", "InsertTextParams is global")
expect_eq(KOVO.InsertTextParams, nil, "InsertTextParams is not in KOVO")
expect_eq(LAYER_COMP_ACTIVATE, 0)
expect_eq(LAYER_COMP_DEACTIVATE, 1)
expect_eq(LAYER_COMP_SET, 2)
expect_eq(KOVO.LAYER_COMP_SET, nil, "the layer composition constants are global only")
expect_eq(KOVO.INTERP_BEZIER, 9)
expect_eq(KOVO.CHANNEL_VEC3, 6)

-- SMOOTH is the single-precision 0.3.
expect(KOVO.SMOOTH ~= 0.3, "SMOOTH is not the double 0.3")
expect_eq(KOVO.SMOOTH, 0.30000001192092896)
local rec = KOVO.InterpSetting:new()
rec.val1 = 0.3
expect_eq(KOVO.SMOOTH, rec.val1, "SMOOTH equals 0.3 read back from a single-precision field")
rec:delete()
expect_eq(KOVO.PEAKED, 0)

-- The shading run skips 3; no quality bit is 1.
expect_eq(KOVO.SHADING_EXTRUDED_EDGE, 4)
for name, value in pairs(KOVO) do
  if type(value) == "number" and name:find("^SHADING_") then
    expect(value ~= 3, name .. " is not 3")
  end
  if type(value) == "number" and name:find("^LDQ_") then
    expect(value ~= 1, name .. " is not 1")
  end
end
expect_eq(KOVO.LDQ_GRAY_UNSELECTED, 4096)
expect_eq(KOVO.BRVX_VIEW_DIRECTOR, 1)
expect_eq(KOVO.FLEXI_BINDING, 1)
expect_eq(KOVO.RS_LAYER_CUTOUT, 2)

-- Every channel class answers its kind.
expect_eq(kovotest.channel("vec3"):ChannelType(), KOVO.CHANNEL_VEC3)
expect_eq(kovotest.channel("val"):ChannelType(), KOVO.CHANNEL_VAL)
expect_eq(kovotest.channel("vec2"):ChannelType(), KOVO.CHANNEL_VEC2)
expect_eq(kovotest.channel("color"):ChannelType(), KOVO.CHANNEL_COLOR)
expect_eq(kovotest.channel("bool"):ChannelType(), KOVO.CHANNEL_BOOL)
expect_eq(kovotest.channel("string"):ChannelType(), KOVO.CHANNEL_STRING)

-- Derived classes reach their base's functions, and tolua knows the hierarchy.
local ch = kovotest.channel("vec2")
expect_eq(tolua.type(ch), "AnimVec2")
expect(rawequal(tolua.cast(ch, "AnimChannel"), ch), "a cast up gives the same object")
expect_eq(tolua.cast(ch, "AnimVal"), nil, "a cast to a sibling class gives nil")
expect_eq(type(ch.CountKeys), "function")
