#pragma once

struct lua_State;

// Wraps the standard library's functions whose work grows with their input so that the running
// script's budget is charged by the elements each call visits: one call is one instruction to the
// count hook, however many elements, pieces, arguments or bytes it walks without making anything.
// A wrapper hands the call on to Lua's own function, whose answers and errors stand; argument
// errors name the function the script called, as Lua's do. table.insert and table.remove are
// Lua's own written again, so that a __len of the script's runs once and the elements they move
// are counted as they go; collectgarbage, whose work is the whole state's, is charged by its
// processor time.
void OpenBudgetedWalkers(lua_State* L);
