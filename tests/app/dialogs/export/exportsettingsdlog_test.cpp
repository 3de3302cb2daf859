// The Export Settings dialog driven through its widgets and messages: both modes, the name's
// extension, validation and its size questions, configurations, Save As Defaults and the folder
// chooser with its permission check.
#include "dialogs/export/exportsettingsdlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/exportdestinationmenu.h"
#include "export/exportformatmenu.h"
#include "export/exportpresetmenu.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/render/exportformat.h"
#include "lib_kovo/render/exportsettings.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "lib_kovo/render/renderoptions.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_thread.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_widgets/controls/vd_checkbox.h"
#include "vd_widgets/controls/vd_dynamictext.h"
#include "vd_widgets/menus/vd_menu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/text/vd_textcontrol.h"

namespace {

int32_t sEsdTestAlerts = 0;
int32_t sEsdTestAnswer = 0;
std::string sEsdTestAlertText;
std::vector<std::string> sEsdTestPickedFolders;
int32_t sEsdTestChooserCalls = 0;
std::string sEsdTestChooserStart;

int32_t EsdTestAlert(VD_View*, int32_t, const char* message, const char*, const char*, const char*,
    const char*, const char*)
{
	sEsdTestAlerts++;
	sEsdTestAlertText = message != nullptr ? message : "";
	return sEsdTestAnswer;
}

// Answers the next folder of the list, or cancels when none is left.
void EsdTestChooser(VD_Wnd*, const char*, VD_Handler* reply, int32_t code, const char* start)
{
	sEsdTestChooserCalls++;
	sEsdTestChooserStart = start != nullptr ? start : "";
	if (sEsdTestPickedFolders.empty())
		return;
	VD_Message message(code);
	message.SetPath("path", sEsdTestPickedFolders.front().c_str());
	sEsdTestPickedFolders.erase(sEsdTestPickedFolders.begin());
	reply->SendMessage(&message);
}

class EsdTestCounter : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override
	{
		if (message->fWhat == kExporterDefaultOptionsChanged)
			count++;
	}

	int count = 0;
};

class ExportSettingsDlogTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		RecordMainThread();
		// The menus' images (the remove button's mark) come from the built image folder.
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		char folderTemplate[] = "/tmp/kovo_exportdlog_XXXXXX";
		ASSERT_NE(mkdtemp(folderTemplate), nullptr);
		fFolder = folderTemplate;
		fSavedContent = KovoModelState::Instance().editableFilesDir;
		KovoModelState::Instance().editableFilesDir = VD_Path(fFolder.c_str());
		sEsdTestAlerts = 0;
		sEsdTestAnswer = 0;
		sEsdTestChooserCalls = 0;
		sEsdTestPickedFolders.clear();
		fSavedAlert = AlertHook();
		SetAlertHook(&EsdTestAlert);
		ExportSettingsDlog::SetFolderChooser(&EsdTestChooser);
		ExportSettingsDlog::SetProcessorCountForTesting(4);
		fStore = std::make_unique<ExportSettingsStore>((fFolder + "/exporter.settings").c_str());
		fSettings.Reset();
		fDocument = MakeDocument("scene", 1280, 720);
	}

	void TearDown() override
	{
		SetAlertHook(fSavedAlert);
		ExportSettingsDlog::SetFolderChooser(nullptr);
		ExportSettingsDlog::SetProcessorCountForTesting(0);
		KovoModelState::Instance().editableFilesDir = fSavedContent;
		std::filesystem::permissions(fFolder, std::filesystem::perms::owner_all);
		std::filesystem::remove_all(fFolder);
		SetCurrentResourceImages(nullptr);
		WidgetFixture::TearDown();
	}

	std::unique_ptr<VD_ResourceImages> fImages;

	std::unique_ptr<KovoDoc> MakeDocument(const std::string& name, int32_t width, int32_t height)
	{
		auto document = std::make_unique<KovoDoc>();
		document->SetDimensions(width, height);
		document->SetStartFrame(1);
		document->SetEndFrame(48);
		const std::string path = fFolder + "/" + name + ".kovo";
		document->SetFilePath(path.c_str());
		return document;
	}

	std::unique_ptr<ExportSettingsDlog> MakeDialog(std::vector<KovoDoc*> documents)
	{
		auto dialog = std::make_unique<ExportSettingsDlog>(
		    documents, &fSettings, fStore.get(), nullptr, true);
		dialog->UpdateValues(false);
		return dialog;
	}

	std::unique_ptr<ExportSettingsDlog> MakeDialog() { return MakeDialog({fDocument.get()}); }

	static void Send(ExportSettingsDlog& dialog, int32_t code)
	{
		VD_Message message(code);
		dialog.HandleMessage(&message);
	}

	// Checks the group and the preset of the format, as the two pop-ups would.
	static void ChooseFormat(ExportSettingsDlog& dialog, const char* key)
	{
		const ExportFormat format = ExportFormat::ParseKey(key);
		ExportFormatMenu* groups = dialog.FormatMenu();
		const int32_t group = groups->GroupCodeForFormat(format.name.Buffer());
		groups->UncheckAll();
		groups->SetChecked(group, true);
		Send(dialog, group);
		ExportPresetMenu* presets = dialog.PresetMenu();
		const ExportFormat* preset = FindFormatByName(presets->Formats(), format.name.Buffer());
		ASSERT_NE(preset, nullptr) << key;
		presets->UncheckAll();
		presets->SetChecked(preset->id, true);
		Send(dialog, preset->id);
	}

	std::string fFolder;
	VD_Path fSavedContent;
	VD_AlertFunction fSavedAlert = nullptr;
	std::unique_ptr<ExportSettingsStore> fStore;
	ExportSettings fSettings;
	std::unique_ptr<KovoDoc> fDocument;
};

} // namespace

TEST_F(ExportSettingsDlogTest, SingleModeLoadsTheSettings)
{
	fSettings.startFrame = 5;
	fSettings.endFrame = 30;
	fSettings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	fSettings.halfFps = true;
	auto dialog = MakeDialog();
	EXPECT_STREQ(dialog->PathText()->Value().Buffer(), "scene.kovo");
	EXPECT_EQ(dialog->StartField()->IntValue(), 5);
	EXPECT_EQ(dialog->EndField()->IntValue(), 30);
	ASSERT_NE(dialog->CheckedFormat(), nullptr);
	EXPECT_STREQ(dialog->CheckedFormat()->name.Buffer(), "JPEG");
	EXPECT_STREQ(dialog->NameField()->Value(), "scene.jpg");
	EXPECT_EQ(dialog->EntireAnimationBox(), nullptr);
	EXPECT_NE(dialog->EntireAnimationButton(), nullptr);
	EXPECT_STREQ(dialog->HalfSizeBox()->Label().Buffer(), "Render at half dimensions (640x360)");
	EXPECT_FALSE(dialog->LayerCompBox()->IsEnabled());

	Send(*dialog, ExportSettingsDlog::kEntireAnimation);
	EXPECT_EQ(dialog->StartField()->IntValue(), 1);
	EXPECT_EQ(dialog->EndField()->IntValue(), 48);

	Send(*dialog, VD_Dialog::MSG_OK);
	EXPECT_EQ(fSettings.startFrame, 1);
	EXPECT_EQ(fSettings.endFrame, 48);
	EXPECT_TRUE(fSettings.halfFps);
	EXPECT_FALSE(fSettings.exportEntireAnimation);
	EXPECT_EQ(fSettings.exportLayerCompIndex, -1);
	EXPECT_EQ(std::string(fSettings.savePath.Buffer()), fFolder + "/scene.jpg");
}

TEST_F(ExportSettingsDlogTest, MultiModeShowsMultipleProjectsAndStoresAFolder)
{
	auto second = MakeDocument("other", 640, 480);
	auto dialog = MakeDialog({fDocument.get(), second.get()});
	EXPECT_STREQ(dialog->PathText()->Value().Buffer(), "(Multiple Projects)");
	EXPECT_EQ(dialog->NameField(), nullptr);
	ASSERT_NE(dialog->EntireAnimationBox(), nullptr);
	EXPECT_TRUE(dialog->EntireAnimationBox()->Value());
	EXPECT_FALSE(dialog->StartField()->IsEnabled());
	EXPECT_FALSE(dialog->EndField()->IsEnabled());

	dialog->EntireAnimationBox()->SetValue(false, false, false);
	Send(*dialog, ExportSettingsDlog::kEntireAnimation);
	EXPECT_TRUE(dialog->StartField()->IsEnabled());

	Send(*dialog, VD_Dialog::MSG_OK);
	EXPECT_EQ(std::string(fSettings.savePath.Buffer()), fFolder);
	EXPECT_FALSE(fSettings.exportEntireAnimation);
}

TEST_F(ExportSettingsDlogTest, FormatChangesReplaceTheNameExtension)
{
	auto dialog = MakeDialog();
	struct Case {
		const char* typed;
		const char* key;
		const char* expected;
	};
	const Case cases[] = {
	    {"a.b.c", "Image|PNG", "a.b.png"},
	    {"plain", "Image|TIFF", "plain.tif"},
	    {"shot.png", "Movie|Animated GIF", "shot.gif"},
	    {"shot.gif", "Movie|SVG", "shot.svg"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.typed);
		dialog->NameField()->SetValue(c.typed, false, false);
		ChooseFormat(*dialog, c.key);
		EXPECT_STREQ(dialog->NameField()->Value(), c.expected);
	}
	// Animated GIF Options follows the format.
	EXPECT_FALSE(dialog->GIFOptionsControl()->IsEnabled());
	ChooseFormat(*dialog, "Movie|Animated GIF");
	EXPECT_TRUE(dialog->GIFOptionsControl()->IsEnabled());
}

TEST_F(ExportSettingsDlogTest, GIFSizeQuestion)
{
	struct Case {
		int32_t width;
		int32_t height;
		bool halfSize;
		bool asks;
	};
	const Case cases[] = {{1920, 1081, false, true}, {1920, 1080, false, false},
	    {1921, 10, false, true}, {3840, 2160, true, false}};
	for (const Case& c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		fDocument->SetDimensions(c.width, c.height);
		auto dialog = MakeDialog();
		ChooseFormat(*dialog, "Movie|Animated GIF");
		dialog->HalfSizeBox()->SetValue(c.halfSize, false, false);
		sEsdTestAlerts = 0;
		sEsdTestAnswer = 0;
		EXPECT_TRUE(dialog->OnValidate());
		EXPECT_EQ(sEsdTestAlerts, c.asks ? 1 : 0);
		if (c.asks) {
			sEsdTestAnswer = 1;
			EXPECT_FALSE(dialog->OnValidate());
		}
	}
}

TEST_F(ExportSettingsDlogTest, EndBelowStartIsCorrectedAndTheDialogStays)
{
	auto dialog = MakeDialog();
	dialog->StartField()->SetValue(20, false, false);
	dialog->EndField()->SetValue(10, false, false);
	EXPECT_FALSE(dialog->OnValidate());
	EXPECT_EQ(dialog->EndField()->IntValue(), 20);
	EXPECT_TRUE(dialog->OnValidate());
}

TEST_F(ExportSettingsDlogTest, AllCompositionsStayUnlessTheChoiceChanges)
{
	fDocument->AddLayerCompWithName("Hero");
	fDocument->AddLayerCompWithName("Crowd");
	fSettings.exportLayerCompIndex = ExportSettingsDlog::kAllLayerComps;
	auto dialog = MakeDialog();
	EXPECT_TRUE(dialog->LayerCompBox()->Value());
	EXPECT_EQ(dialog->LayerCompMenu()->FirstCheckedMsg(), 7000);
	Send(*dialog, VD_Dialog::MSG_OK);
	EXPECT_EQ(fSettings.exportLayerCompIndex, ExportSettingsDlog::kAllLayerComps);

	dialog->UpdateValues(false);
	dialog->LayerCompMenu()->UncheckAll();
	dialog->LayerCompMenu()->SetChecked(7001, true);
	Send(*dialog, VD_Dialog::MSG_OK);
	EXPECT_EQ(fSettings.exportLayerCompIndex, 1);

	dialog->UpdateValues(false);
	dialog->LayerCompBox()->SetValue(false, false, false);
	Send(*dialog, VD_Dialog::MSG_OK);
	EXPECT_EQ(fSettings.exportLayerCompIndex, -1);
}

TEST_F(ExportSettingsDlogTest, FactoryDefaultsAndNamedConfigurations)
{
	std::filesystem::create_directory(fFolder + "/Render Options");
	RenderOptions web;
	web.Set((fFolder + "/Render Options/Web.json").c_str());
	web.outputFormatName.Set("Image|PNG");
	web.halfSize = true;
	web.exportLayerCompIndex = ExportSettingsDlog::kAllLayerComps;
	ASSERT_EQ(web.Save(), 0);
	RenderOptions keep;
	keep.Set((fFolder + "/Render Options/Keep.json").c_str());
	keep.outputFormatName.Set("");
	ASSERT_EQ(keep.Save(), 0);

	fSettings.outputFormat = ExportFormat::ParseKey("Image|JPEG");
	fSettings.animGIF_numColors = 16;
	fSettings.exportLayerCompIndex = 1;
	auto dialog = MakeDialog();
	VD_Menu* menu = dialog->ConfigurationMenu();
	ASSERT_EQ(dialog->Configurations().Count(), 2);
	EXPECT_STREQ(menu->ItemLabelAt(3).Buffer(), "Keep");
	EXPECT_STREQ(menu->ItemLabelAt(4).Buffer(), "Web");
	EXPECT_EQ(menu->FirstChecked(), 0);

	menu->UncheckAll();
	menu->CheckItemAt(1);
	Send(*dialog, ExportSettingsDlog::kApplyConfiguration);
	ASSERT_NE(dialog->CheckedFormat(), nullptr);
	EXPECT_STREQ(dialog->CheckedFormat()->Key().Buffer(), "Preset|MP4 (MPEG4-AAC)");
	EXPECT_EQ(dialog->Settings().animGIF_numColors, 256);
	EXPECT_EQ(dialog->Settings().exportLayerCompIndex, 1);
	EXPECT_EQ(menu->FirstChecked(), 0);
	EXPECT_STREQ(dialog->NameField()->Value(), "scene.mp4");

	// A configuration without a format keeps the menus as they are.
	menu->UncheckAll();
	menu->CheckItemAt(3);
	Send(*dialog, ExportSettingsDlog::kApplyConfiguration);
	EXPECT_STREQ(dialog->CheckedFormat()->Key().Buffer(), "Preset|MP4 (MPEG4-AAC)");

	// Every composition in a configuration is applied as none.
	menu->UncheckAll();
	menu->CheckItemAt(4);
	Send(*dialog, ExportSettingsDlog::kApplyConfiguration);
	EXPECT_STREQ(dialog->CheckedFormat()->Key().Buffer(), "Image|PNG");
	EXPECT_TRUE(dialog->HalfSizeBox()->Value());
	EXPECT_EQ(dialog->Settings().exportLayerCompIndex, -1);
}

TEST_F(ExportSettingsDlogTest, SaveAsDefaultsStoresNoPathNorFramesAndTellsListeners)
{
	EsdTestCounter counter;
	VD_NotificationCenter::Get()->AddObserver(&counter, kExporterDefaultOptionsChanged);
	auto dialog = MakeDialog();
	dialog->HalfSizeBox()->SetValue(true, false, false);
	Send(*dialog, ExportSettingsDlog::kSaveAsDefaults);
	VD_NotificationCenter::Get()->RemoveObserver(&counter);
	const ExportSettings& defaults = fStore->DefaultOptions();
	EXPECT_TRUE(defaults.savePath.IsEmpty());
	EXPECT_EQ(defaults.startFrame, 0);
	EXPECT_EQ(defaults.endFrame, 0);
	EXPECT_TRUE(defaults.halfSize);
	EXPECT_EQ(counter.count, 1);
	EXPECT_TRUE(std::filesystem::exists(fFolder + "/exporter.settings"));
}

TEST_F(ExportSettingsDlogTest, FolderChooserChecksPermissionAndRestoresOnCancel)
{
	const std::string out = fFolder + "/out";
	std::filesystem::create_directory(out);
	auto dialog = MakeDialog();
	ExportDestinationMenu* menu = dialog->DestinationMenu();

	sEsdTestPickedFolders = {out};
	Send(*dialog, ExportDestinationMenu::kChooseCode);
	EXPECT_EQ(sEsdTestAlerts, 0);
	EXPECT_EQ(menu->FirstCheckedMsg(), 6421);
	EXPECT_STREQ(menu->ItemLabel(6421).Buffer(), out.c_str());
	EXPECT_STREQ(fStore->ExportFolders().StringAt(0), out.c_str());
	EXPECT_EQ(std::string(dialog->Settings().savePath.Buffer()), out + "/scene.mp4");

	// The program's own folder is refused; Cancel brings the destination back.
	const std::string refused = GetApplicationFolder().Buffer();
	sEsdTestPickedFolders = {refused};
	sEsdTestAnswer = 1;
	Send(*dialog, ExportDestinationMenu::kChooseCode);
	// The chooser opened where the destination pointed.
	EXPECT_EQ(sEsdTestChooserStart, out);
	EXPECT_EQ(sEsdTestAlerts, 1);
	EXPECT_EQ(sEsdTestAlertText, "The folder you selected cannot be used.");
	EXPECT_EQ(menu->FirstCheckedMsg(), 6421);
	EXPECT_STREQ(menu->CurrentFolder().Buffer(), out.c_str());
	EXPECT_EQ(fStore->ExportFolders().IndexOf(refused.c_str()), -1);

	// OK opens the chooser again within the same choice.
	sEsdTestPickedFolders = {refused, fFolder};
	sEsdTestAnswer = 0;
	sEsdTestChooserCalls = 0;
	Send(*dialog, ExportDestinationMenu::kChooseCode);
	EXPECT_EQ(sEsdTestChooserCalls, 2);
	EXPECT_STREQ(menu->CurrentFolder().Buffer(), fFolder.c_str());

	// Cancelling the chooser keeps what was there.
	Send(*dialog, ExportDestinationMenu::kChooseCode);
	EXPECT_STREQ(menu->CurrentFolder().Buffer(), fFolder.c_str());
	EXPECT_EQ(menu->FirstCheckedMsg(), menu->CodeForFolder(fFolder.c_str()));

	// Removing the current folder falls back to the first item.
	Send(*dialog, 6442 + menu->CodeForFolder(fFolder.c_str()) - 6421);
	EXPECT_EQ(menu->FirstCheckedMsg(), 6420);
	EXPECT_EQ(fStore->ExportFolders().IndexOf(fFolder.c_str()), -1);
}

TEST_F(ExportSettingsDlogTest, OneProcessorKeepsMultiThreadingOff)
{
	ExportSettingsDlog::SetProcessorCountForTesting(1);
	fSettings.enableMultithreading = true;
	auto dialog = MakeDialog();
	EXPECT_FALSE(dialog->MultiThreadingBox()->Value());
	EXPECT_FALSE(dialog->MultiThreadingBox()->IsEnabled());
	ChooseFormat(*dialog, "Image|PNG");
	EXPECT_FALSE(dialog->MultiThreadingBox()->IsEnabled());
	Send(*dialog, VD_Dialog::MSG_OK);
	EXPECT_FALSE(fSettings.enableMultithreading);
}

TEST_F(ExportSettingsDlogTest, ChosenFolderIsKeptWhenTheDialogOpensAgain)
{
	const std::string out = fFolder + "/elsewhere";
	std::filesystem::create_directory(out);
	fSettings.savePath.Set((out + "/take.png").c_str());
	fSettings.outputFormat = ExportFormat::ParseKey("Image|PNG");
	auto dialog = MakeDialog();
	EXPECT_EQ(dialog->DestinationMenu()->FirstCheckedMsg(), 6421);
	EXPECT_STREQ(dialog->NameField()->Value(), "take.png");
	Send(*dialog, VD_Dialog::MSG_OK);
	EXPECT_EQ(std::string(fSettings.savePath.Buffer()), out + "/take.png");

	// A save path beside the document selects the first item.
	fSettings.savePath.Set((fFolder + "/take.png").c_str());
	auto beside = MakeDialog();
	EXPECT_EQ(beside->DestinationMenu()->FirstCheckedMsg(), 6420);
}
