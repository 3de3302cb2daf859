#include "developer/scriptingdocs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_test_util.h"

namespace {

// Two classes as the bindings describe them: a point with a base, a function taking an
// argument, a "const char*" result, the constructor and destructor entries and a variable; and
// a class without a base.
const char* const kStructure[] = {
    "Class{",
    "  lname = 'VD_Point'",
    "  btype = 'VD_Object'",
    "  Function{",
    "    type = 'const char*'",
    "    lname = 'Describe'",
    "    lname = 'Explain'",
    "    Declaration{",
    "      type = 'int'",
    "      name = 'precision'",
    "    }",
    "  }",
    "  Function{",
    "    lname = 'new'",
    "  }",
    "  Function{",
    "    lname = 'delete'",
    "  }",
    "  Function{",
    "    lname = 'new_local'",
    "  }",
    "  Variable{",
    "    type = 'int'",
    "    name = 'x'",
    "  }",
    "  Define{",
    "    name = 'IGNORED'",
    "  }",
    "}",
    "Class{",
    "  lname = 'Bare'",
    "  btype = ''",
    "  Variable{",
    "    type = 'float'",
    "    name = 'weight'",
    "  }",
    "}",
    "Class{",
    "  lname = 'NoBase'",
    "  Function{",
    "    lname = 'Lost'",
    "  }",
    "}",
};

// The pages written by hand from the layout the generator follows. The lines every page opens
// with, down to its masthead's heading:
std::string PageOpening(const std::string& name)
{
	return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n"
	       "<html>\n"
	       "\n"
	       "<head>\n"
	       "\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
	       "\t<title>Kovo Scripting</title>\n"
	       "\t<link rel=stylesheet type=\"text/css\" href=\"../scripting.css\">\n"
	       "</head>\n"
	       "\n"
	       "<body>\n"
	       "\n"
	       "<div id=masthead>\n"
	       "<h1>Class: "
	    + name + "</h1>\n";
}

std::string VariableBlock(const std::string& name, const std::string& type)
{
	return "\n\n\n\n\n"
	       "<hr>\n"
	       "<span class=variable>"
	    + name + " (" + type + ")</span>\n\n<p class=indented>\n***variable description\n</p>\n";
}

const std::string kPointPage = PageOpening("VD_Point")
    + "<span class=subtitle>Parent class: <a href=\"vd_object.html\">VD_Object</a></span>\n"
      "</div>\n"
      "\n"
      "<p class=indented>\n"
      "The VD_Point class...***\n"
      "</p>\n"
      "\n"
      "\n"
      "<h2>Member Functions</h2>\n"
      "\n\n\n\n\n"
      "<hr>\n"
      "<span class=function>string Describe()</span>\n"
      "\n"
      "<p class=indented>\n"
      "***function description\n"
      "</p>\n"
      "\n"
      "<span class=argument>Return value (string): ***description</span>\n"
      "<span class=argument>precision (int): ***argument description</span>\n"
      "\n\n\n\n\n"
      "<hr>\n"
      "<span class=function>void new_local()</span>\n"
      "\n"
      "<p class=indented>\n"
      "***function description\n"
      "</p>\n"
      "\n"
      "<span class=argument>Return value: none</span>\n"
      "\n"
      "<h2>Member Variables</h2>\n"
      + VariableBlock("x", "int") +
      "\n"
      "</body>\n"
      "\n"
      "</html>\n";

const std::string kBarePage = PageOpening("Bare")
    + "</div>\n"
      "\n"
      "<p class=indented>\n"
      "The Bare class...***\n"
      "</p>\n"
      "\n"
      "\n"
      "<h2>Member Variables</h2>\n"
      + VariableBlock("weight", "float") +
      "\n"
      "</body>\n"
      "\n"
      "</html>\n";

std::string StructureText(const char* lineEnd)
{
	std::string text;
	for (const char* line : kStructure)
		text += std::string(line) + lineEnd;
	return text;
}

std::vector<std::string> DocsFolderNames(const std::string& folder)
{
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator(folder))
		names.push_back(entry.path().filename().string());
	std::sort(names.begin(), names.end());
	return names;
}

} // namespace

TEST(ScriptingDocs, PagesMatchTheHandWrittenOnesWithEitherLineEnd)
{
	for (const char* lineEnd : {"\n", "\r\n"}) {
		SCOPED_TRACE(lineEnd[0] == '\r' ? "CR LF" : "LF");
		TempFolder folder;
		const std::string structure = folder.Write("structure.txt", StructureText(lineEnd));
		BuildScriptingDocs(structure.c_str());
		EXPECT_EQ(FileText(folder.File("vd_point.html")), kPointPage);
		EXPECT_EQ(FileText(folder.File("bare.html")), kBarePage);
		// The class without a base line gets no page.
		EXPECT_EQ(DocsFolderNames(folder.Path()),
		    (std::vector<std::string> {"bare.html", "structure.txt", "vd_point.html"}));
	}
}

TEST(ScriptingDocs, ClassNamesThatLeaveTheFolderWriteNothing)
{
	for (const char* name : {"../x", "sub/x", "sub\\x", "..", "tab\tname"}) {
		SCOPED_TRACE(name);
		TempFolder outer;
		const std::string inner = outer.File("docs");
		std::filesystem::create_directory(inner);
		const std::string text
		    = std::string("Class{\nlname = '") + name + "'\nbtype = ''\nVariable{\ntype = 'int'\n"
		      "name = 'x'\n}\n}\n";
		const std::string structure = inner + "/structure.txt";
		std::ofstream(structure, std::ios::binary) << text;
		BuildScriptingDocs(structure.c_str());
		EXPECT_EQ(DocsFolderNames(outer.Path()), std::vector<std::string> {"docs"});
		EXPECT_EQ(DocsFolderNames(inner), std::vector<std::string> {"structure.txt"});
	}
}

TEST(ScriptingDocs, AnOverlongLineEndsTheInputThere)
{
	TempFolder folder;
	const std::string text = "Class{\nlname = 'Kept'\nbtype = ''\nVariable{\ntype = 'int'\n"
	                         + std::string(1023, 'a') + "\nname = 'lost'\n}\n";
	const std::string structure = folder.Write("structure.txt", text);
	BuildScriptingDocs(structure.c_str());
	const std::string page = FileText(folder.File("kept.html"));
	EXPECT_NE(page.find("<h2>Member Variables</h2>"), std::string::npos) << page;
	EXPECT_EQ(page.find("lost"), std::string::npos) << page;
	EXPECT_TRUE(page.ends_with("</body>\n\n</html>\n")) << page;

	// A missing structure file writes nothing.
	BuildScriptingDocs(folder.File("absent.txt").c_str());
	EXPECT_EQ(DocsFolderNames(folder.Path()), (std::vector<std::string> {"kept.html", "structure.txt"}));
}
