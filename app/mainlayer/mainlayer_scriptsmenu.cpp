// The Scripts menu, built from the script manager's menu scripts grouped by category, and the
// reload of every script with what depends on them.
#include "mainlayer/mainlayer.h"

#include <array>
#include <memory>

#include "application/brushlibrary.h"
#include "application/kovo.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/menubartable.h"
#include "mainwindow/kovownd.h"
#include "mainwindow/mainpanel.h"
#include "scripting/menuscript.h"
#include "scripting/scriptmanager.h"
#include "scripting/toolscript.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_wnd.h"
#include "vd_guibase/views/vd_dockingview.h"
#include "vd_lua/lua/vd_luaconsole.h"
#include "vd_widgets/menus/vd_menu.h"

namespace {

constexpr int32_t kFirstMenuScript = 3400;
constexpr int32_t kLastMenuScript = 3596;
constexpr int32_t kToggleToolsPanel = 3684;
// Brushes and shape effects are left out of drawing while the scripts reload.
constexpr uint32_t kBrushes = 0x200;
constexpr uint32_t kShapeEffects = 0x400;

// The submenu of that label among the menu's items; a plain item of the same label is not one.
VD_Menu* ChildSubmenu(VD_Menu* menu, const char* label)
{
	for (int32_t i = 0; i < menu->CountItems(); i++) {
		VD_Menu* submenu = menu->ItemSubmenu(i);
		if (submenu != nullptr && menu->ItemLabelAt(i).Equals(label))
			return submenu;
	}
	return nullptr;
}

} // namespace

void MainLayer::BuildScriptsMenu(VD_Menu* menu)
{
	if (menu == nullptr)
		return;
	if (ScriptManager* scripts = ToolScriptManager()) {
		const auto& menuScripts = scripts->MenuScripts();
		for (size_t i = 0; i < menuScripts.size(); i++) {
			const int32_t message = kFirstMenuScript + int32_t(i);
			if (message > kLastMenuScript)
				break;
			const MenuScript& script = *menuScripts[i];
			VD_Menu* target = menu;
			if (!script.category.IsEmpty()) {
				std::unique_ptr<VD_StringList> parts(script.category.Split("\\"));
				for (int32_t p = 0; parts != nullptr && p < parts->Count(); p++) {
					const char* part = parts->StringAt(p);
					VD_Menu* child = ChildSubmenu(target, part);
					if (child == nullptr) {
						child = new VD_Menu(part);
						target->AddSubmenuAlphabetically(part, child);
						// A menu that could not take the submenu deleted it.
						child = ChildSubmenu(target, part);
						if (child == nullptr)
							break;
					}
					target = child;
				}
			}
			target->AddItemAlphabetically(script.label.Buffer(), 0, message);
		}
	}
	// The fixed end, from the menu bar's table.
	for (const MenuRow& row : menubar::MainMenus()[menubar::kScriptsMenu].rows) {
		// The separator parts the menu scripts from the fixed end; without them it would be an
		// empty first row.
		if (row.kind == MenuRowKind::kSeparator && menu->CountItems() > 0)
			menu->AddSeparator();
		else if (row.kind == MenuRowKind::kItem)
			menu->AddItem(Localize(row.label), row.key, row.id, row.modifiers,
			    menubar::BindingName(row, true).Buffer());
	}
}

void MainLayer::ReloadScripts()
{
	ScriptManager* scripts = ToolScriptManager();
	const VD_String toolName(CurrentToolName());
	fPreviousToolName.Set("");

	KovoModelState& state = KovoModelState::Instance();
	const uint32_t savedGlobal = state.displayQualityFlags;
	std::array<uint32_t, 4> savedViews {};
	state.displayQualityFlags &= ~(kBrushes | kShapeEffects);
	for (size_t i = 0; i < fViewports.size(); i++) {
		if (fViewports[i] != nullptr) {
			savedViews[i] = fViewports[i]->QualityFlags();
			(void)fViewports[i]->SetQualityFlags(savedViews[i] & ~kBrushes);
		}
	}

	SetCurrentTool(nullptr);
	// Nothing may return to a tool of the scripts that are about to go.
	fPreviousToolName.Set("");
	VD_LuaConsole::CloseConsole();
	if (scripts != nullptr)
		scripts->LoadScripts();
	if (VD_Menu* menu = MenuAt(menubar::kScriptsMenu)) {
		menu->RemoveAllItems();
		BuildScriptsMenu(menu);
	}
	auto* kovo = dynamic_cast<Kovo*>(VD_App::Instance());
	if (kovo != nullptr) {
		ClearBrushList();
		LoadBrushLibrary(*kovo);
		// No style keeps drawing with a brush of the old list.
		if (auto* window = dynamic_cast<KovoWnd*>(Window())) {
			for (int32_t i = 0; i < window->CountDocuments(); i++)
				window->DocumentAt(i)->ForgetBrushes();
		}
	}
	// The Style panel finds its brush again by name in the new list.
	if (VD_DockingView* style = WindowPanel(mainpanel::kStyle))
		style->SendMessage(1006);
	// The Tools panel shows the new tool list: off and on again.
	if (VD_Wnd* window = Window()) {
		VD_Message toggle(kToggleToolsPanel);
		window->HandleMessage(&toggle);
		UpdateRelevantTools();
		window->HandleMessage(&toggle);
	}
	if (kovo != nullptr)
		kovo->LoadUserShortcuts();

	state.displayQualityFlags = savedGlobal;
	for (size_t i = 0; i < fViewports.size(); i++) {
		if (fViewports[i] != nullptr)
			(void)fViewports[i]->SetQualityFlags(savedViews[i]);
	}
	// A single view's flags are the process-wide ones.
	state.displayQualityFlags = savedGlobal;
	if (!toolName.IsEmpty())
		SelectToolByName(toolName.Buffer());
	RedrawViewports();
}

void MainLayer::_ReloadScriptsCommand(int32_t, const CommandContext&)
{
	ReloadScripts();
}
