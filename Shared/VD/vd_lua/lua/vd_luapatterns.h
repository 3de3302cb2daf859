#pragma once

struct lua_State;

// Replaces the string library's pattern functions (find, match, gmatch, gsub) with ones that give
// the same results and errors but count each matching step against the running script's budget:
// the library's own matcher is one C call, so a pattern that backtracks without end would never
// reach the count hook. A function of C's that gsub asks for each match (the replacement, or a
// table's __index) is charged by the processor time it takes, which no count sees either, also
// when it ends in an error.
void OpenBudgetedStrings(lua_State* L);
