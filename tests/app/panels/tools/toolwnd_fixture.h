#pragma once

// Stub tool scripts for the Tools panel's tests, written into a Scripts folder of the test's
// own: each tool logs its runs, answers IsEnabled and IsRelevant from the script tables
// TW_Enabled and TW_Relevant (true unless set false there), and may be a button script, a
// beginner tool, carry an icon or a long description.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "scripting/scripting_test_util.h"
#include "scripting/toolscript.h"

struct StubTool {
	std::string name;
	// The group's name in the tool list; empty: the tool is left out of the list and lands in
	// the default group "Other" after every listed one.
	std::string group;
	bool button = false;
	bool beginner = false;
	bool icon = false;
	std::string description = "Describes the tool";
	// A spacer entry in its group (name unused).
	bool spacer = false;
	// Script text appended to the tool's file (its definitions replace the stub's).
	std::string lua;
};

// Writes the tools and their list under folder/Tool.
inline void WriteStubTools(const TempFolder& folder, const std::vector<StubTool>& tools)
{
	const std::string toolFolder = folder.Path() + "/Tool";
	std::filesystem::create_directories(toolFolder);
	std::string list = "/* zelto_version 1 */\n";
	std::string group;
	for (const StubTool& tool : tools) {
		if (tool.group.empty()) {
			if (tool.spacer)
				continue;
		} else {
			if (tool.group != group) {
				list += "\ngroup \"/Tools/Group/" + tool.group + "=" + tool.group + "\"\n";
				group = tool.group;
			}
			if (tool.spacer) {
				list += "spacer\n";
				continue;
			}
			list += std::string(tool.button ? "button" : "tool") + "\t" + tool.name + "\t...\n";
		}
		const std::string& n = tool.name;
		std::string text = "TW_Enabled = TW_Enabled or {}\nTW_Relevant = TW_Relevant or {}\n"
		                   "TW_Runs = TW_Runs or {}\n";
		text += "ScriptName = \"" + n + "\"\n" + n + " = {}\n";
		text += "function " + n + ":Name() return \"" + n + "\" end\n";
		text += "function " + n + ":UILabel() return \"Label " + n + "\" end\n";
		text += "function " + n + ":Description() return \"" + tool.description + "\" end\n";
		text += "function " + n + ":BeginnerDisabledDescription() return \"Not here\" end\n";
		text += "function " + n + ":IsEnabled(si) return TW_Enabled[\"" + n + "\"] ~= false end\n";
		text
		    += "function " + n + ":IsRelevant(si) return TW_Relevant[\"" + n + "\"] ~= false end\n";
		if (tool.beginner)
			text += "function " + n + ":IsBeginnerScript() return true end\n";
		if (tool.button)
			text += "function " + n + ":Run(si) table.insert(TW_Runs, \"" + n + "\") end\n";
		else
			text += "function " + n + ":OnMouseDown(si, event) end\n";
		text += tool.lua;
		folder.Write("Tool/" + n + ".lua", text);
		if (tool.icon) {
			std::filesystem::copy_file(std::string(KOVO_SHIPPED_RESOURCES)
			        + "/../../tests/app/mainlayer/toolpath_scripts/Tool/TP_Icon.png",
			    toolFolder + "/" + n + ".png", std::filesystem::copy_options::overwrite_existing);
		}
	}
	folder.Write("Tool/_tool_list.txt", list);
}

// n plain tools T0 .. T(n-1) in the group.
inline std::vector<StubTool> StubGroup(const std::string& group, int32_t n, int32_t first = 0)
{
	std::vector<StubTool> tools;
	for (int32_t i = 0; i < n; i++) {
		StubTool tool;
		tool.name = "T" + std::to_string(first + i);
		tool.group = group;
		tools.push_back(tool);
	}
	return tools;
}

// A script engine on a fake host whose Scripts folder is the test's own.
class StubToolScripts {
public:
	void Load(const std::vector<StubTool>& tools)
	{
		fFolder = std::make_unique<TempFolder>();
		WriteStubTools(*fFolder, tools);
		bed.host.applicationScripts = fFolder->Path();
		// Drops the tools of an earlier load.
		bed.manager->LoadScripts();
	}
	ToolScript* Tool(const std::string& name) const
	{
		for (const auto& tool : bed.manager->ToolScripts()) {
			if (!tool->isSpacer && tool->name.Equals(name.c_str()))
				return tool.get();
		}
		ADD_FAILURE() << "no stub tool " << name;
		return nullptr;
	}
	void SetEnabled(const std::string& name, bool enabled)
	{
		EXPECT_EQ(
		    bed.Run(("TW_Enabled[\"" + name + "\"] = " + (enabled ? "true" : "false")).c_str()),
		    "");
	}
	void SetRelevant(const std::string& name, bool relevant)
	{
		EXPECT_EQ(
		    bed.Run(("TW_Relevant[\"" + name + "\"] = " + (relevant ? "true" : "false")).c_str()),
		    "");
	}
	std::string Runs()
	{
		EXPECT_EQ(bed.Run("TW_RunText = table.concat(TW_Runs or {}, ' ')"), "");
		return bed.Global("TW_RunText");
	}

	ScriptingTestBed bed;

private:
	std::unique_ptr<TempFolder> fFolder;
};
