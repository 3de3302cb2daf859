#pragma once

// A small shortcuts file in the writer's layout: a window group, a menu group, a tool group
// and a group for another platform.
inline constexpr const char* kSampleKeyBindings = R"({
	"Version": "7",
	"group_platform": "",
	"nodeTypeBranch": true,
	"groupNameKey": "/Root",
	"Bindings": [
		{
			"group_platform": "win",
			"nodeTypeBranch": true,
			"groupNameKey": "/Windows/Main",
			"Bindings": [
				{
					"modifiers": "cmd-ctrl",
					"actionDescriptionKey": "/Windows/Main/Save",
					"boundKey": "s",
					"platform": "",
					"readonly": false,
					"nodeTypeBranch": false
				},
				{
					"modifiers": "shift cmd-ctrl",
					"actionDescriptionKey": "/Windows/Main/SaveAs",
					"boundKey": "s",
					"platform": "All",
					"readonly": true,
					"nodeTypeBranch": false
				},
				{
					"modifiers": "",
					"actionDescriptionKey": "/Windows/Style/IncreaseLineWidth",
					"boundKey": "]",
					"platform": "win",
					"readonly": false,
					"nodeTypeBranch": false
				},
				{
					"modifiers": "",
					"actionDescriptionKey": "/Windows/Main/NoKey",
					"boundKey": "",
					"platform": "",
					"readonly": false,
					"nodeTypeBranch": false
				},
				{
					"modifiers": "alt",
					"actionDescriptionKey": "/Windows/Main/Quote",
					"boundKey": "\u0022",
					"modifiers_DE": "shift",
					"boundKey_DE": "q",
					"platform": "",
					"readonly": false,
					"nodeTypeBranch": false
				}
			]
		},
		{
			"group_platform": "",
			"nodeTypeBranch": true,
			"groupNameKey": "/Menus/File",
			"Bindings": [
				{
					"modifiers": "cmd-ctrl",
					"actionDescriptionKey": "/Menus/File/Open",
					"boundKey": "o",
					"platform": "",
					"readonly": false,
					"nodeTypeBranch": false
				}
			]
		},
		{
			"group_platform": "",
			"nodeTypeBranch": true,
			"groupNameKey": "[TOOLGROUP]Draw",
			"Bindings": [
				{
					"modifiers": "",
					"actionDescriptionKey": "[TOOL]Pen",
					"boundKey": "p",
					"platform": "",
					"readonly": false,
					"nodeTypeBranch": false
				}
			]
		},
		{
			"group_platform": "win32",
			"nodeTypeBranch": true,
			"groupNameKey": "/Windows/Old",
			"Bindings": [
				{
					"modifiers": "cmd-ctrl",
					"actionDescriptionKey": "/Windows/Old/Thing",
					"boundKey": "t",
					"platform": "",
					"readonly": false,
					"nodeTypeBranch": false
				}
			]
		}
	]
})";
