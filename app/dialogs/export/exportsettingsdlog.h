#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_widgets/dialogs/vd_dialog.h"

class AnimGIFPopup;
class ExportDestinationMenu;
class ExportFormat;
class ExportFormatMenu;
class ExportPresetMenu;
class ExportSettings;
class ExportSettingsStore;
class KovoDoc;
class VD_Button;
class VD_CheckBox;
class VD_DynamicText;
class VD_Handler;
class VD_Menu;
class VD_PopupMenu;
class VD_ShortButton;
class VD_TextControl;
class VD_Wnd;

// The modal Export Settings dialog over one document (single mode) or several exporter entries
// (multi mode): frame range, format and preset, render options, Animated GIF options,
// destination with recent folders and file name, named render-option configurations and Save As
// Defaults. It edits its own copy of the caller's settings and copies it back on OK.
class ExportSettingsDlog : public VD_Dialog {
public:
	static constexpr int32_t kApplyConfiguration = 6401;
	static constexpr int32_t kEditConfigurations = 6402;
	static constexpr int32_t kFolderPicked = 6405;
	static constexpr int32_t kEntireAnimation = 6406;
	static constexpr int32_t kSaveAsDefaults = 6407;
	static constexpr int32_t kFirstFormatCode = 6500;
	static constexpr int32_t kFirstPresetCode = 6700;
	static constexpr int32_t kFirstLayerCompCode = 7000;
	static constexpr int32_t kLastLayerCompCode = 7063;
	static constexpr int32_t kMaxFrame = 1000000;
	static constexpr int32_t kAllLayerComps = 20000;

	// The folder chooser, opening in startFolder (empty: its own choice): answers kFolderPicked
	// with "path" to the handler before it returns.
	using FolderChooser = void (*)(VD_Wnd* owner, const char* title, VD_Handler* reply,
	    int32_t replyCode, const char* startFolder);
	// The system chooser unless replaced (tests give a fake one); null restores it.
	static void SetFolderChooser(FolderChooser chooser);
	// The processor count the multi-threading box follows; 0 asks the system (tests give one).
	static void SetProcessorCountForTesting(int32_t count);

	// The documents are not owned; at least one. The settings and the store stay the caller's.
	ExportSettingsDlog(const std::vector<KovoDoc*>& documents, ExportSettings* settings,
	    ExportSettingsStore* store, VD_Wnd* parent, bool legacyQuickTimeAllowed);
	~ExportSettingsDlog() override;

	void HandleMessage(VD_Message* message) override;
	void UpdateValues(bool store) override;
	bool OnValidate() override;
	void Ended(int32_t result) override;

	void DisableOKWhileRendering();

	void LoadConfigurations();
	void FillConfigurationMenu();
	void SaveRenderOptionPrefs();
	void UpdateForFormat();
	void UpdateNameExtension();
	void UpdateFrameFields();

	bool IsMultiMode() const { return fDocuments.size() > 1; }
	const ExportSettings& Settings() const { return *fSettings; }
	ExportSettings& MutableSettings() { return *fSettings; }
	const VD_ArrayList& Configurations() const { return fConfigurations; }
	// The format of the checked preset; null when none.
	const ExportFormat* CheckedFormat() const;

	// Widgets, for the window's tests.
	VD_DynamicText* PathText() const { return fPathText; }
	VD_TextControl* StartField() const { return fStartField; }
	VD_TextControl* EndField() const { return fEndField; }
	VD_TextControl* NameField() const { return fNameField; }
	VD_CheckBox* EntireAnimationBox() const { return fEntireAnimationBox; }
	VD_ShortButton* EntireAnimationButton() const { return fEntireAnimationButton; }
	ExportFormatMenu* FormatMenu() const { return fFormatMenu; }
	ExportPresetMenu* PresetMenu() const { return fPresetMenu; }
	VD_CheckBox* HalfSizeBox() const { return fHalfSize; }
	VD_CheckBox* MultiThreadingBox() const { return fMultiThreading; }
	VD_CheckBox* LayerCompBox() const { return fLayerCompBox; }
	VD_Menu* LayerCompMenu() const;
	ExportDestinationMenu* DestinationMenu() const { return fDestinationMenu; }
	VD_Menu* ConfigurationMenu() const;
	AnimGIFPopup* GIFOptions() const { return fGIFPopup; }
	VD_View* GIFOptionsControl() const { return fGIFControl; }

private:
	KovoDoc* _FirstDocument() const;
	VD_View* _BuildProjectBox();
	VD_View* _BuildOutputBox();
	VD_View* _BuildRenderOptionsBox();
	VD_View* _BuildDestinationBox();
	void _ChooseInitialDestination();
	void _SelectFormatInMenus(const ExportFormat& format);
	void _TakeCheckedFormat();
	VD_Path _DestinationFolder() const;
	void _ApplyConfiguration(int32_t position);
	void _EntireAnimation();
	void _SaveAsDefaults();
	void _DestinationItem(int32_t code);
	void _ChooseFolder();
	void _OpenFolderChooser();
	void _FolderPicked(VD_Message* message);
	void _RemoveRecentFolder(int32_t code);
	void _EditConfigurations();
	// The document's start and end, the end being its duration when it has none.
	void _DocumentRange(int32_t& start, int32_t& end) const;

	std::vector<KovoDoc*> fDocuments;
	ExportSettings* fCallerSettings;
	std::unique_ptr<ExportSettings> fSettings;
	ExportSettingsStore* fStore;
	bool fLegacyAllowed;
	// Owned RenderOptions, sorted by name.
	VD_ArrayList fConfigurations;
	bool fFolderChoicePending = false;
	// All compositions were asked for and the composition choice still shows what was loaded.
	bool fLoadedAllLayerComps = false;
	int32_t fLoadedLayerCompCode = -1;

	VD_DynamicText* fPathText = nullptr;
	VD_CheckBox* fEntireAnimationBox = nullptr;
	VD_ShortButton* fEntireAnimationButton = nullptr;
	VD_TextControl* fStartField = nullptr;
	VD_TextControl* fEndField = nullptr;
	VD_PopupMenu* fFormatPopup = nullptr;
	VD_PopupMenu* fPresetPopup = nullptr;
	ExportFormatMenu* fFormatMenu = nullptr;
	ExportPresetMenu* fPresetMenu = nullptr;
	VD_CheckBox* fMultiThreading = nullptr;
	VD_CheckBox* fHalfSize = nullptr;
	VD_CheckBox* fHalfFps = nullptr;
	VD_CheckBox* fShapeEffects = nullptr;
	VD_CheckBox* fLayerEffects = nullptr;
	VD_CheckBox* fReducedParticles = nullptr;
	VD_CheckBox* fLayerCompBox = nullptr;
	VD_PopupMenu* fLayerCompPopup = nullptr;
	VD_CheckBox* fAntialiasing = nullptr;
	VD_CheckBox* fExtraSmooth = nullptr;
	VD_CheckBox* fNoPremultiply = nullptr;
	VD_CheckBox* fNTSCSafe = nullptr;
	VD_CheckBox* fMutedChannels = nullptr;
	VD_View* fGIFControl = nullptr;
	AnimGIFPopup* fGIFPopup = nullptr;
	VD_CheckBox* fOverwrite = nullptr;
	VD_PopupMenu* fDestinationPopup = nullptr;
	ExportDestinationMenu* fDestinationMenu = nullptr;
	VD_TextControl* fNameField = nullptr;
	VD_PopupMenu* fConfigurationPopup = nullptr;
	VD_Button* fOKButton = nullptr;
};
