#pragma once

struct lua_State;

// Wraps the standard library's functions whose work grows with their input so that the running
// script's budget is charged by the elements each call visits: one call is one instruction to the
// count hook, however many elements, pieces, arguments or bytes it walks without making anything.
// A wrapper checks the arguments itself, so that its errors name the function as Lua's do, and
// hands the call on to Lua's own function, whose answers and other errors stand.
void OpenBudgetedWalkers(lua_State* L);
