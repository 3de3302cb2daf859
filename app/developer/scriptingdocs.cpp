#include "developer/scriptingdocs.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_path.h"

namespace {

// The longest line a structure file may hold; a longer one ends the reading there.
constexpr size_t kMaxLineLength = 1022;

enum class Block { kNone, kClass, kFunction, kVariable, kArgument, kDefine };

std::string Lower(std::string text)
{
	for (char& c : text)
		c = char(std::tolower(static_cast<unsigned char>(c)));
	return text;
}

// Only bytes below 128 count as white space, as the C test sees them in the "C" locale.
bool IsTrimmable(char c)
{
	const auto byte = static_cast<unsigned char>(c);
	return byte < 128 && std::isspace(byte) != 0;
}

std::string Trimmed(const std::string& line)
{
	size_t start = 0;
	size_t end = line.size();
	while (start < end && IsTrimmable(line[start]))
		start++;
	while (end > start && IsTrimmable(line[end - 1]))
		end--;
	return line.substr(start, end - start);
}

// The class name becomes a file name: nothing that could leave the structure file's folder.
bool IsSafePageName(const std::string& name)
{
	if (name.empty() || name.find("..") != std::string::npos)
		return false;
	for (char c : name) {
		const auto byte = static_cast<unsigned char>(c);
		if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
			return false;
	}
	return true;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
	for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
		text.replace(at, from.size(), to);
}

// One page being written; after a failed write the rest of the page is skipped.
class Page {
public:
	~Page() { Close(); }

	bool IsOpen() const { return fFile != nullptr; }
	void Open(const std::string& path)
	{
		Close();
		fFile = std::fopen(path.c_str(), "wb");
	}
	void Close()
	{
		if (fFile != nullptr)
			(void)std::fclose(fFile);
		fFile = nullptr;
		fFailed = false;
	}
	void Line(const std::string& text = std::string())
	{
		if (fFile == nullptr || fFailed)
			return;
		if (std::fputs(text.c_str(), fFile) < 0 || std::fputc('\n', fFile) == EOF)
			fFailed = true;
	}
	void EmptyLines(int count)
	{
		for (int i = 0; i < count; i++)
			Line();
	}

private:
	std::FILE* fFile = nullptr;
	bool fFailed = false;
};

class DocsWriter {
public:
	explicit DocsWriter(std::string folder)
	    : fFolder(std::move(folder))
	{
	}

	void HandleLine(const std::string& raw)
	{
		const std::string line = Trimmed(raw);
		if (line.empty())
			return;
		if (line == "Class{") {
			_WritePageEnd();
			fFunctionCount = 0;
			fVariableCount = 0;
			fClassName.clear();
			fBaseName.clear();
			fBlock = Block::kClass;
		} else if (line == "Function{") {
			if (fFunctionCount++ == 0) {
				fPage.Line();
				fPage.Line("<h2>Member Functions</h2>");
			}
			fFunctionName.clear();
			fReturnType = "void";
			fBlock = Block::kFunction;
		} else if (line == "Variable{") {
			if (fVariableCount++ == 0) {
				fPage.Line();
				fPage.Line("<h2>Member Variables</h2>");
			}
			fVariableName.clear();
			fVariableType = "void";
			fBlock = Block::kVariable;
		} else if (line == "Declaration{") {
			fArgumentName.clear();
			fArgumentType = "void";
			fBlock = Block::kArgument;
		} else if (line == "Define{") {
			fBlock = Block::kDefine;
		} else {
			_HandleField(line);
		}
	}

	void Finish() { _WritePageEnd(); }

private:
	void _HandleField(const std::string& line)
	{
		const size_t blank = line.find(' ');
		if (blank == std::string::npos)
			return;
		const std::string key = line.substr(0, blank);
		std::string value;
		const size_t first = line.find('\'');
		const size_t last = line.rfind('\'');
		if (first != std::string::npos && last > first)
			value = line.substr(first + 1, last - first - 1);

		if (key == "btype") {
			if (fBlock != Block::kClass)
				return;
			fBaseName = value;
			if (!fPage.IsOpen() && IsSafePageName(fClassName)) {
				fPage.Open(fFolder + Lower(fClassName + ".html"));
				_WritePageHead();
			}
			return;
		}
		if (value.empty())
			return;
		if (key == "type") {
			ReplaceAll(value, "const char*", "string");
			if (fBlock == Block::kFunction)
				fReturnType = value;
			else if (fBlock == Block::kVariable)
				fVariableType = value;
			else if (fBlock == Block::kArgument)
				fArgumentType = value;
		} else if (key == "name") {
			if (fBlock == Block::kVariable) {
				fVariableName = value;
				_WriteVariable();
			} else if (fBlock == Block::kArgument) {
				fArgumentName = value;
				fPage.Line("<span class=argument>" + fArgumentName + " (" + fArgumentType
				    + "): ***argument description</span>");
			}
		} else if (key == "lname") {
			if (fBlock == Block::kClass) {
				fClassName = value;
			} else if (fBlock == Block::kFunction && fFunctionName.empty()) {
				fFunctionName = value;
				if (value != "new" && value != "delete")
					_WriteFunction();
			}
		}
	}

	void _WritePageHead()
	{
		fPage.Line("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
		fPage.Line("<html>");
		fPage.Line();
		fPage.Line("<head>");
		fPage.Line("\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">");
		fPage.Line("\t<title>Kovo Scripting</title>");
		fPage.Line("\t<link rel=stylesheet type=\"text/css\" href=\"../scripting.css\">");
		fPage.Line("</head>");
		fPage.Line();
		fPage.Line("<body>");
		fPage.Line();
		fPage.Line("<div id=masthead>");
		fPage.Line("<h1>Class: " + fClassName + "</h1>");
		if (!fBaseName.empty()) {
			fPage.Line("<span class=subtitle>Parent class: <a href=\"" + Lower(fBaseName + ".html")
			    + "\">" + fBaseName + "</a></span>");
		}
		fPage.Line("</div>");
		fPage.Line();
		fPage.Line("<p class=indented>");
		fPage.Line("The " + fClassName + " class...***");
		fPage.Line("</p>");
		fPage.Line();
	}

	void _WriteFunction()
	{
		fPage.EmptyLines(5);
		fPage.Line("<hr>");
		fPage.Line("<span class=function>" + fReturnType + " " + fFunctionName + "()</span>");
		fPage.Line();
		fPage.Line("<p class=indented>");
		fPage.Line("***function description");
		fPage.Line("</p>");
		fPage.Line();
		if (fReturnType == "void")
			fPage.Line("<span class=argument>Return value: none</span>");
		else
			fPage.Line("<span class=argument>Return value (" + fReturnType + "): ***description</span>");
	}

	void _WriteVariable()
	{
		fPage.EmptyLines(5);
		fPage.Line("<hr>");
		fPage.Line("<span class=variable>" + fVariableName + " (" + fVariableType + ")</span>");
		fPage.Line();
		fPage.Line("<p class=indented>");
		fPage.Line("***variable description");
		fPage.Line("</p>");
	}

	void _WritePageEnd()
	{
		fPage.Line();
		fPage.Line("</body>");
		fPage.Line();
		fPage.Line("</html>");
		fPage.Close();
	}

	std::string fFolder;
	Page fPage;
	Block fBlock = Block::kNone;
	std::string fClassName;
	std::string fBaseName;
	std::string fFunctionName;
	std::string fReturnType;
	std::string fVariableName;
	std::string fVariableType;
	std::string fArgumentName;
	std::string fArgumentType;
	int32_t fFunctionCount = 0;
	int32_t fVariableCount = 0;
};

} // namespace

void BuildScriptingDocs(const char* path)
{
	if (path == nullptr || path[0] == '\0')
		return;
	std::FILE* file = OpenRegularFileForReading(path);
	if (file == nullptr)
		return;
	std::string folder = VD_Path(path).ParentFolder().Buffer();
	if (!folder.empty() && folder.back() != '/')
		folder += '/';
	DocsWriter writer(folder);
	std::string line;
	for (int c = std::fgetc(file);; c = std::fgetc(file)) {
		if (c == EOF || c == '\r' || c == '\n') {
			writer.HandleLine(line);
			line.clear();
			if (c == EOF)
				break;
			continue;
		}
		if (line.size() == kMaxLineLength)
			break;
		line.push_back(char(c));
	}
	(void)std::fclose(file);
	writer.Finish();
}
