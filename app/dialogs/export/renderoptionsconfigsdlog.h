#pragma once

#include <cstdint>

#include "lib_kovo/render/renderoptions.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class ExportPresetMenu;
class VD_Button;
class VD_CheckBox;
class VD_Menu;
class VD_PopupMenu;
class VD_String;
class VD_TextControl;
class VD_Wnd;

// The Render Options Configurations dialog: creates, renames, edits and deletes the named
// render-option configurations in the content folder's "Render Options"; every change goes to
// disk at once. In default mode the configuration left selected becomes the batch exporter's
// default, recorded in the "renderoptions.settings" preferences file.
class RenderOptionsConfigsDlog : public VD_Dialog {
public:
	static constexpr int32_t kSelect = 30200;
	static constexpr int32_t kMakeNew = 30201;
	static constexpr int32_t kDelete = 30202;
	static constexpr int32_t kOptionChanged = 30203;
	static constexpr int32_t kNameChanged = 30204;
	static constexpr int32_t kPresetToggled = 30205;
	static constexpr int32_t kFirstPresetCode = 30400;
	static constexpr int32_t kCheckBoxCount = 14;

	// Asks for a name under the prompt; true with the text when OK was pressed.
	using NamePrompt = bool (*)(VD_Wnd* owner, const char* title, const char* prompt,
	    VD_String& text);
	// The system's text-entry alert unless replaced (tests give their own); null restores it.
	static void SetNamePrompt(NamePrompt prompt);
	// Where "renderoptions.settings" lives; empty takes the user preferences folder.
	static void SetPrefsFolderForTesting(const char* folder);

	RenderOptionsConfigsDlog(VD_Wnd* parent, bool defaultMode);
	~RenderOptionsConfigsDlog() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;

	void LoadConfigurations();
	void BuildConfigurationMenu();
	void SelectConfiguration(int32_t index);
	void EnableControls(bool on);
	void MakeNewConfiguration();
	void DeleteConfiguration();
	bool RenameConfiguration();
	void SaveSelection(bool saveConfigurationFile);
	void Relayout();

	// The file names are cleaned of the characters no file name may hold, and trimmed.
	static VD_String CleanName(const char* name);

	int32_t SelectedIndex() const { return fSelected; }
	const VD_ArrayList& Configurations() const { return fConfigurations; }
	RenderOptions* ConfigurationAt(int32_t index) const;
	const RenderOptions& Working() const { return fWorking; }
	VD_Menu* ConfigurationMenu() const;
	VD_TextControl* NameField() const { return fNameField; }
	VD_CheckBox* CheckBoxAt(int32_t index) const { return fCheckBoxes[index]; }
	VD_CheckBox* PresetBox() const { return fPresetBox; }
	ExportPresetMenu* PresetMenu() const { return fPresetMenu; }
	VD_PopupMenu* PresetPopup() const { return fPresetPopup; }
	VD_Button* DeleteButton() const { return fDeleteButton; }

private:
	static VD_Path _Folder();
	void _OnOK();
	void _SelectItem(int32_t position);
	void _WarnAlert(const char* message, const char* informative);

	bool fDefaultMode;
	// Owned RenderOptions, sorted by name.
	VD_ArrayList fConfigurations;
	RenderOptions fWorking;
	int32_t fSelected = -1;
	VD_String fLastEntry;

	VD_PopupMenu* fConfigurationPopup = nullptr;
	VD_Button* fDeleteButton = nullptr;
	VD_TextControl* fNameField = nullptr;
	VD_CheckBox* fCheckBoxes[kCheckBoxCount] = {};
	VD_CheckBox* fPresetBox = nullptr;
	VD_PopupMenu* fPresetPopup = nullptr;
	ExportPresetMenu* fPresetMenu = nullptr;
};
