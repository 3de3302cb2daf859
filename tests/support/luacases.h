#pragma once

#include <string>
#include <vector>

class LuaTestConsole;
class VD_LuaEngine;

// The harness of the Lua case files: each *.lua file of a folder is one test, run in an engine
// the test program prepares. A case gets the helpers expect, expect_eq, expect_error and
// expect_console; it fails on a failed expectation, an error, and any console line it did not
// announce with expect_console.

// The case names (file names without ".lua") of a folder, sorted; none when it cannot be read.
std::vector<std::string> LuaCaseNames(const char* folder);

// Runs folder/name.lua in the engine and reports every failure of the case to GoogleTest;
// console is the capturing console the engine prints to.
void RunLuaCase(
    VD_LuaEngine& engine, const LuaTestConsole& console, const char* folder, const std::string& name);
