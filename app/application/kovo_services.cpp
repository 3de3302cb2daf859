// Small services of the application object that other parts of the program call.
#include "application/kovo.h"

#include <memory>
#include <string>

#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_stringtable.h"
#include "vd_guibase/shell/vd_wnd.h"

namespace {

// The message code of a full redraw.
constexpr int32_t kRedrawEverything = 1001;

} // namespace

Kovo* Kovo::Instance()
{
	return dynamic_cast<Kovo*>(VD_App::Instance());
}

std::unique_ptr<VD_StringList> Kovo::GeneralTagList(KovoDoc* document)
{
	auto tags = std::make_unique<VD_StringList>();
	if (document != nullptr)
		document->CollectUserTags(*tags);
	const VD_String general = GetPrefs().GetString("AppGeneralTags");
	if (!general.IsEmpty()) {
		std::unique_ptr<VD_StringList> pieces(general.Split(","));
		if (pieces != nullptr)
			tags->AppendList(*pieces);
	}
	tags->SortUnique();
	return tags;
}

void Kovo::SavePreferences()
{
	WritePrefs(GetPrefs());
	(void)SaveUserPrefs();
}

namespace {

// "<key path>=<default>": the default becomes the table's text for the path unless the table
// has one (a translation wins); a text without a default gives nothing.
void AddDefaultText(Kovo& app, const std::string& keyAndDefault)
{
	const size_t equals = keyAndDefault.find('=');
	if (equals == std::string::npos)
		return;
	const std::string key = keyAndDefault.substr(0, equals);
	const std::string text = keyAndDefault.substr(equals + 1);
	if (key.empty() || app.LookupString(key.c_str()) != key || text.empty())
		return;
	app.StringTable().SetEntry(key.c_str(), text.c_str());
}

} // namespace

void RegisterToolNameStrings(Kovo& app)
{
	ScriptManager* scripts = app.GetScriptManager();
	if (scripts == nullptr)
		return;
	for (const std::unique_ptr<ToolScript>& tool : scripts->ToolScripts())
		AddDefaultText(app, tool->label.Buffer());
	RegisterToolGroupNames(app);
}

void RegisterToolGroupNames(Kovo& app)
{
	ScriptManager* scripts = app.GetScriptManager();
	if (scripts == nullptr)
		return;
	for (const std::unique_ptr<ToolScript>& tool : scripts->ToolScripts())
		AddDefaultText(app, tool->groupKey.Buffer());
}

void AddToolShortcutsCallback(VD_KeyBindingNode* tree, const char* filter)
{
	Kovo* app = Kovo::Instance();
	if (app != nullptr && app->GetScriptManager() != nullptr)
		app->GetScriptManager()->AddToolShortcuts(tree, filter);
}

void RedrawMainWindow(Kovo& app)
{
	if (VD_Wnd* window = app.MainWindow())
		window->SendMessage(kRedrawEverything);
}
