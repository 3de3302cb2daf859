#include "vd_guibase/shell/vd_filedialogs.h"

#include <clocale>
#include <memory>
#include <optional>
#include <string>
#include <strings.h>

#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_documentkinds.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_platform/fs/vdp_folders.h"
#include "vd_platform/process/vdp_filechooser.h"

namespace {

constexpr char kUntitled[] = "Untitled";
constexpr char kAllFilesName[] = "All Files";
constexpr char kAllFilesPattern[] = "*.*";
constexpr int32_t kChooserWarningAlert = 1;

std::string _Text(const char* text)
{
	return text != nullptr ? std::string(text) : std::string();
}

// The last component of a path, either separator.
std::string _LastComponent(const std::string& path)
{
	size_t slash = path.find_last_of("/\\");
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text after the last dot of the last component, as written; empty without one.
std::string _ExtensionOf(const std::string& path)
{
	std::string name = _LastComponent(path);
	size_t dot = name.rfind('.');
	return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

// Patterns separated by ";", blanks around them dropped.
std::vector<std::string> _SplitPatterns(const std::string& text)
{
	std::vector<std::string> patterns;
	size_t start = 0;
	while (start <= text.size()) {
		size_t end = text.find(';', start);
		if (end == std::string::npos)
			end = text.size();
		std::string pattern = text.substr(start, end - start);
		while (!pattern.empty() && pattern.front() == ' ')
			pattern.erase(pattern.begin());
		while (!pattern.empty() && pattern.back() == ' ')
			pattern.pop_back();
		if (!pattern.empty())
			patterns.push_back(pattern);
		start = end + 1;
	}
	return patterns;
}

vdp::ChooserFilter _AllFiles()
{
	return {kAllFilesName, {kAllFilesPattern}};
}

// The concrete extension of a "*.ext" pattern; empty for wildcards.
std::string _PatternExtension(const std::string& pattern)
{
	if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0)
		return std::string();
	std::string extension = pattern.substr(2);
	if (extension.find_first_of("*?[") != std::string::npos)
		return std::string();
	return extension;
}

// The first filter that names the path's extension (any case); -1 when none does.
int32_t _FilterOfPath(const std::vector<vdp::ChooserFilter>& filters, const std::string& path)
{
	std::string extension = _ExtensionOf(path);
	if (extension.empty())
		return -1;
	for (size_t i = 0; i < filters.size(); i++) {
		for (const std::string& pattern : filters[i].patterns) {
			std::string own = _PatternExtension(pattern);
			if (!own.empty() && strcasecmp(own.c_str(), extension.c_str()) == 0)
				return int32_t(i);
		}
	}
	return -1;
}

ChooserFolderHook sFolderHook = nullptr;
// The folder of the last choice; the interface thread's alone, as the choosers are.
std::string sLastFolder;

bool _IsFolder(const std::string& path)
{
	return !path.empty() && VD_Path(path.c_str()).IsFolder();
}

// The folder a request opens in when its caller named none.
void _FillStartFolder(vdp::ChooserRequest& request)
{
	if (!request.folder.empty())
		return;
	if (sFolderHook != nullptr) {
		const VD_String current = sFolderHook();
		if (_IsFolder(current.Buffer())) {
			request.folder = current.Buffer();
			return;
		}
	}
	request.folder = _IsFolder(sLastFolder) ? sLastFolder : vdp::DocumentsFolder();
}

// A chooser that could not be started is said so, naming the program, instead of nothing
// happening.
void _TellChooserMissing(const std::string& program)
{
	std::string message = Localize(
	    "/Strings/ChooserNotStarted=The file chooser could not be shown: the program \"%s\" "
	    "could not be started.");
	std::string informative = Localize(
	    "/Strings/ChooserInstall=Install \"%s\" and try again.");
	const std::string name = _LastComponent(program);
	for (std::string* text : {&message, &informative}) {
		const size_t at = text->find("%s");
		if (at != std::string::npos)
			text->replace(at, 2, name);
	}
	const VD_String ok(Localize("/Strings/OK=OK"));
	(void)ShowAlert(nullptr, kChooserWarningAlert, message.c_str(), informative.c_str(), "", ok.Buffer());
}

// Runs the chooser from the start folder and remembers where the choice was made.
std::optional<vdp::ChooserAnswer> _RunIn(vdp::ChooserRequest& request)
{
	// No open menu stays over the chooser.
	VD_Wnd::CloseOpenMenus();
	_FillStartFolder(request);
	std::string notStarted;
	std::optional<vdp::ChooserAnswer> answer = vdp::RunChooser(request, &notStarted);
	if (!notStarted.empty())
		_TellChooserMissing(notStarted);
	if (answer.has_value() && !answer->paths.empty() && !answer->paths.front().empty()) {
		const VD_Path chosen(answer->paths.front().c_str());
		const VD_Path folder
		    = request.kind == vdp::ChooserKind::kFolder ? chosen : chosen.ParentFolder();
		if (folder.IsFolder())
			sLastFolder = folder.Buffer();
	}
	return answer;
}

std::optional<vdp::ChooserAnswer> _Run(vdp::ChooserRequest& request)
{
	std::optional<vdp::ChooserAnswer> answer = _RunIn(request);
	// Choosers and the libraries behind them may leave another numeric locale behind.
	setlocale(LC_NUMERIC, "C");
	return answer;
}

// The chooser stays above the window that asked for it.
vdp::NativeWindow* _NativeOwner(VD_Wnd* owner)
{
	return owner != nullptr ? owner->GetHWND() : nullptr;
}

void _Reply(VD_Handler* handler, VD_Message& reply)
{
	if (handler != nullptr)
		handler->SendMessage(&reply);
}

// The save choosers' common run. The filter index answered, or derived from the chosen name;
// a name without an extension gets the chosen filter's, else the default one.
std::optional<std::pair<std::string, int32_t>> _RunSave(
    vdp::ChooserRequest& request, const std::string& defaultExtension)
{
	request.kind = vdp::ChooserKind::kSave;
	std::optional<vdp::ChooserAnswer> answer = _Run(request);
	if (!answer.has_value())
		return std::nullopt;
	std::string path = answer->paths.front();
	int32_t index = answer->filterIndex;
	if (index < 0 || index >= int32_t(request.filters.size()))
		index = _FilterOfPath(request.filters, path);
	if (index < 0)
		index = 0;
	if (_ExtensionOf(path).empty() && !_LastComponent(path).empty()) {
		std::string extension;
		if (index < int32_t(request.filters.size()) && !request.filters[index].patterns.empty())
			extension = _PatternExtension(request.filters[index].patterns.front());
		if (extension.empty())
			extension = defaultExtension;
		if (!extension.empty())
			path += "." + extension;
	}
	return std::make_pair(path, index);
}

} // namespace

void SetChooserFolderHook(ChooserFolderHook hook)
{
	sFolderHook = hook;
}

void ShowSaveFileDialog(VD_Wnd* owner, const char* title, VD_Handler* replyHandler,
    int32_t replyCode, const char* defaultPath, const char* initialFolder, int32_t documentKind,
    const std::vector<VD_DocumentFormat>* formats)
{
	vdp::ChooserRequest request;
	request.owner = _NativeOwner(owner);
	request.title = _Text(title);
	request.folder = _Text(initialFolder);
	std::string defaultExtension;
	if (defaultPath != nullptr && defaultPath[0] != '\0') {
		request.fileName = VD_Path(defaultPath).NameWithoutExtension().Buffer();
		defaultExtension = _ExtensionOf(defaultPath);
	} else {
		request.fileName = kUntitled;
	}
	const bool withFormats = formats != nullptr && !formats->empty();
	if (withFormats) {
		for (const VD_DocumentFormat& format : *formats)
			request.filters.push_back(
			    {format.name.Buffer(), {"*." + _Text(format.extension.Buffer())}});
	} else if (documentKind > 0) {
		defaultExtension = DocumentKindExtension(documentKind, false).Buffer();
		std::string pattern = DocumentKindPattern(documentKind).Buffer();
		if (!pattern.empty())
			request.filters.push_back({DocumentKindName(documentKind).Buffer(), {pattern}});
	}
	if (request.filters.empty())
		request.filters.push_back(_AllFiles());

	auto chosen = _RunSave(request, defaultExtension);
	if (!chosen.has_value())
		return;
	VD_Message reply(replyCode);
	reply.Set("path", chosen->first.c_str());
	if (withFormats)
		reply.Set("documentformat", (*formats)[size_t(chosen->second)].id);
	_Reply(replyHandler, reply);
}

void SaveFile(VD_Wnd* owner, const char* title, VD_Handler* replyHandler, int32_t replyCode,
    const char* defaultPath, const char* initialFolder)
{
	vdp::ChooserRequest request;
	request.owner = _NativeOwner(owner);
	request.title = _Text(title);
	request.folder = _Text(initialFolder);
	std::string path = _Text(defaultPath);
	// The whole default path is proposed: its folder, when it has one, is where the chooser opens.
	size_t slash = path.find_last_of('/');
	if (slash != std::string::npos) {
		request.folder = path.substr(0, slash + 1);
		request.fileName = path.substr(slash + 1);
	} else {
		request.fileName = path;
	}
	request.filters.push_back(_AllFiles());
	auto chosen = _RunSave(request, _ExtensionOf(path));
	if (!chosen.has_value())
		return;
	VD_Message reply(replyCode);
	reply.Set("path", chosen->first.c_str());
	_Reply(replyHandler, reply);
}

bool OpenFile(VD_Wnd* owner, const char* title, VD_Handler* replyHandler, int32_t replyCode,
    const char* description, const char* pattern, const char* initialFolder, bool multiple)
{
	vdp::ChooserRequest request;
	request.owner = _NativeOwner(owner);
	request.kind = multiple ? vdp::ChooserKind::kOpenMultiple : vdp::ChooserKind::kOpen;
	request.title = _Text(title);
	request.folder = _Text(initialFolder);
	vdp::ChooserFilter filter;
	filter.name = description != nullptr && description[0] != '\0' ? description : kAllFilesName;
	filter.patterns
	    = _SplitPatterns(pattern != nullptr && pattern[0] != '\0' ? pattern : kAllFilesPattern);
	if (filter.patterns.empty())
		filter.patterns.push_back(kAllFilesPattern);
	request.filters.push_back(filter);

	std::optional<vdp::ChooserAnswer> answer = _Run(request);
	if (!answer.has_value())
		return false;
	VD_Message reply(replyCode);
	if (multiple) {
		auto paths = std::make_unique<VD_Message>();
		for (const std::string& path : answer->paths)
			paths->Set(path.c_str(), "");
		reply.Set("path", std::move(paths));
	} else {
		reply.Set("path", answer->paths.front().c_str());
	}
	_Reply(replyHandler, reply);
	return true;
}

bool SelectFolder(VD_Wnd* owner, const char* title, VD_Handler* replyHandler, int32_t replyCode,
    const char* initialFolder)
{
	vdp::ChooserRequest request;
	request.owner = _NativeOwner(owner);
	request.kind = vdp::ChooserKind::kFolder;
	request.title = _Text(title);
	request.folder = _Text(initialFolder);
	std::optional<vdp::ChooserAnswer> answer = _Run(request);
	if (!answer.has_value())
		return false;
	const std::string& path = answer->paths.front();
	if (!path.empty() && VD_Path(path.c_str()).IsFolder()) {
		VD_Message reply(replyCode);
		reply.Set("path", path.c_str());
		_Reply(replyHandler, reply);
	}
	return true;
}
