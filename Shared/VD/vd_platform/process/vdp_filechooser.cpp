#include "vd_platform/process/vdp_filechooser.h"

#include <mutex>

#include "vd_platform/process/vdp_process.h"

namespace vdp {

namespace {

std::mutex sChooserLock;
Chooser sChooser;

Chooser _CurrentChooser()
{
	std::lock_guard<std::mutex> lock(sChooserLock);
	return sChooser;
}

// zenity reads "Name | pattern pattern"; a "|" inside the name would split it.
std::string _FilterArgument(const ChooserFilter& filter)
{
	std::string name;
	for (char c : filter.name)
		name.push_back(c == '|' ? '/' : c);
	std::string argument = "--file-filter=" + name + " |";
	for (const std::string& pattern : filter.patterns)
		argument += " " + (pattern == "*.*" ? std::string("*") : pattern);
	return argument;
}

} // namespace

std::vector<std::string> ZenityChooserArguments(const ChooserRequest& request)
{
	std::vector<std::string> argv = {"zenity", "--file-selection", "--title=" + request.title};
	switch (request.kind) {
	case ChooserKind::kOpen:
		break;
	case ChooserKind::kOpenMultiple:
		argv.push_back("--multiple");
		argv.push_back("--separator=\n");
		break;
	case ChooserKind::kSave:
		argv.push_back("--save");
		argv.push_back("--confirm-overwrite");
		break;
	case ChooserKind::kFolder:
		argv.push_back("--directory");
		break;
	}
	// zenity takes the starting folder as a file name ending in "/".
	std::string start = request.folder;
	if (!start.empty() && start.back() != '/')
		start.push_back('/');
	if (request.kind == ChooserKind::kSave)
		start += request.fileName;
	if (!start.empty())
		argv.push_back("--filename=" + start);
	if (request.kind != ChooserKind::kFolder) {
		for (const ChooserFilter& filter : request.filters)
			argv.push_back(_FilterArgument(filter));
	}
	return argv;
}

std::optional<ChooserAnswer> ParseZenityAnswer(const ChooserRequest& request, std::string output)
{
	while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
		output.pop_back();
	if (output.empty())
		return std::nullopt;
	ChooserAnswer answer;
	if (request.kind != ChooserKind::kOpenMultiple) {
		answer.paths.push_back(output);
		return answer;
	}
	size_t start = 0;
	while (start <= output.size()) {
		size_t end = output.find('\n', start);
		if (end == std::string::npos)
			end = output.size();
		if (end > start)
			answer.paths.push_back(output.substr(start, end - start));
		start = end + 1;
	}
	if (answer.paths.empty())
		return std::nullopt;
	return answer;
}

std::optional<ChooserAnswer> RunChooser(const ChooserRequest& request)
{
	if (Chooser chooser = _CurrentChooser()) {
		std::optional<ChooserAnswer> answer = chooser(request);
		if (answer.has_value() && answer->paths.empty())
			return std::nullopt;
		return answer;
	}
	std::string output;
	// zenity answers 0 with the choice; 1 is a cancel, anything else a failure to show.
	if (RunProgramWithOutput(ZenityChooserArguments(request), output) != 0)
		return std::nullopt;
	return ParseZenityAnswer(request, std::move(output));
}

void SetChooser(Chooser chooser)
{
	std::lock_guard<std::mutex> lock(sChooserLock);
	sChooser = std::move(chooser);
}

} // namespace vdp
