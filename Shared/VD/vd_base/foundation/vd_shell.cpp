#include "vd_base/foundation/vd_shell.h"

#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_platform/process/vdp_desktop.h"
#include "vd_platform/process/vdp_process.h"

namespace {

std::vector<std::string> _ArgumentVector(const char* program, const VD_ArgumentList* arguments)
{
	std::vector<std::string> argv = {program};
	if (arguments == nullptr)
		return argv;
	for (int32_t i = 0; i < arguments->Count(); i++) {
		std::string argument = arguments->StringAt(i);
		if (argument.size() >= 2 && argument.front() == '"' && argument.back() == '"')
			argument = argument.substr(1, argument.size() - 2);
		argv.push_back(std::move(argument));
	}
	return argv;
}

// "scheme:" followed by "//", or a mail address: handed to the opener as it is.
bool _IsAddress(const char* text)
{
	const char* colon = std::strchr(text, ':');
	if (colon == nullptr || colon == text)
		return false;
	for (const char* c = text; c < colon; c++) {
		bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
		bool other = c > text && ((*c >= '0' && *c <= '9') || *c == '+' || *c == '-' || *c == '.');
		if (!letter && !other)
			return false;
	}
	return std::strncmp(colon, "://", 3) == 0 || std::strncmp(text, "mailto:", 7) == 0;
}

bool _IsExecutableFile(const VD_Path& path)
{
	struct stat info;
	return stat(path.Buffer(), &info) == 0 && S_ISREG(info.st_mode)
	    && access(path.Buffer(), X_OK) == 0;
}

} // namespace

bool RevealInExplorer(const char* path)
{
	if (path == nullptr || path[0] == 0)
		return false;
	VD_Path item(path);
	// Absolute, so the opener can never read the name as one of its switches.
	item.MakeAbsolute();
	if (!item.Exists())
		return false;
	VD_Path folder = item.ParentFolder();
	return vdp::OpenWithDesktop(folder.IsEmpty() ? item.Buffer() : folder.Buffer());
}

bool ShellOpen(const char* file, const VD_ArgumentList* arguments)
{
	if (file == nullptr || file[0] == 0)
		return false;
	if (_IsAddress(file))
		return vdp::OpenWithDesktop(file);
	VD_Path path(file);
	path.MakeAbsolute();
	if (!path.Exists())
		return false;
	if (_IsExecutableFile(path))
		return vdp::StartProgram(_ArgumentVector(path.Buffer(), arguments));
	return vdp::OpenWithDesktop(path.Buffer());
}

int32_t RunCommand(const char* program, const VD_ArgumentList* arguments)
{
	if (program == nullptr || program[0] == 0)
		return kCommandNotStarted;
	int result = vdp::RunProgram(_ArgumentVector(program, arguments));
	return result == vdp::kProgramNotStarted ? kCommandNotStarted : result;
}
