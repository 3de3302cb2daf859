// The readers of the small settings files a user keeps or is handed, under libFuzzer: the first
// byte picks the kind (the exporter's settings, a batch export profile, an exporter queue, a
// brush package, a keyboard-shortcut file, a preference store, a media preset file), the rest is
// the file. Each is read as the program reads it, and what it accepts is written back and read
// again where the program does that too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../../support/fuzz_scratch.h"
#include "MediaPlugins/Common/mpmediapresetfile.h"
#include "lib_kovo/geometry/brush.h"
#include "lib_kovo/render/batchprofile.h"
#include "lib_kovo/render/exportprofile.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/render/exportsettingsstore.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/views/vd_keybindingnode.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/registry/vdp_registry.h"

namespace {

enum SettingsFileKind : uint8_t {
	kExporterSettings,
	kBatchProfile,
	kExporterQueue,
	kBrushPackage,
	kKeyBindings,
	kPreferenceStore,
	kMediaPresets,
	kSettingsFileKinds
};

void ReadExporterSettings(const uint8_t* data, size_t size)
{
	const std::string path = FuzzScratchFolder() + "/Kovo.exporter.settings";
	FuzzWriteFile(path, data, size);
	ExportSettingsStore store(path.c_str());
	if (!store.Read())
		return;
	for (int32_t i = 0; i < store.ExportFolders().Count(); i++)
		(void)store.FindEntry(store.ExportFolders().StringAt(i));
	// A change makes it write the whole store, which must read back.
	store.AddExportFolder(FuzzScratchFolder().c_str());
	store.Write();
	(void)store.Read();
}

void ReadBatchProfile(const uint8_t* data, size_t size)
{
	const std::string path = FuzzScratchFolder() + "/batch.kovoexport";
	FuzzWriteFile(path, data, size);
	BatchProfile profile;
	profile.path.Set(path.c_str());
	if (!profile.Read())
		return;
	for (int32_t i = 0; i < profile.CountItems(); i++)
		(void)profile.ItemAt(i)->documentPath.Length();
	if (!profile.Write())
		std::abort();
	BatchProfile again;
	again.path.Set(path.c_str());
	if (!again.Read() || again.CountItems() != profile.CountItems())
		std::abort();
}

void ReadExporterQueue(const uint8_t* data, size_t size)
{
	const std::string path = FuzzScratchFolder() + "/queue.kovoexport";
	FuzzWriteFile(path, data, size);
	ExportProfile profile;
	profile.Set(path.c_str());
	if (!profile.Read())
		return;
	for (int32_t i = 0; i < profile.CountEntries(); i++)
		(void)profile.EntryAt(i)->layerCompNames.Count();
	if (!profile.Write())
		std::abort();
	ExportProfile again;
	again.Set(path.c_str());
	if (!again.Read() || again.CountEntries() != profile.CountEntries())
		std::abort();
}

// The package folder holds the fuzzed "brush.json" beside a small tip image of its own.
void ReadBrushPackage(const uint8_t* data, size_t size)
{
	static const std::string folder = [] {
		const std::string made = FuzzScratchFolder() + "/Fuzz.kovobrush";
		std::filesystem::create_directories(made);
		VD_BaseImage tip;
		if (tip.Allocate(4, 4, 32) != 0
		    || SaveImageFile((made + "/tip.png").c_str(), &tip) != 0)
			std::abort();
		return made;
	}();
	FuzzWriteFile(folder + "/brush.json", data, size);
	Brush brush;
	if (!brush.Load(folder.c_str()))
		return;
	for (int32_t i = 0; i < brush.CountImageFiles(); i++)
		(void)brush.ImageFile(i);
	(void)brush.GetImage(Brush::kTipImage);
	(void)brush.GetImage(Brush::kGreyImage);
}

void ReadKeyBindings(const uint8_t* data, size_t size)
{
	const std::string& path = FuzzScratchWrite("txt", data, size);
	int32_t version = 0;
	const std::unique_ptr<VD_KeyBindingNode> tree = ReadKeyBindingsFile(path.c_str(), version);
	(void)ReadKeyBindingsFileVersion(path.c_str());
	bool needsUpdate = false;
	(void)CheckKeyBindingsFile(path.c_str(), version, &needsUpdate, true);
	if (tree == nullptr)
		return;
	// What it accepted, written as the program writes it, reads back.
	const std::unique_ptr<VD_String> text(KeyBindingsFileText(tree.get(), version));
	const std::string& again = FuzzScratchWrite(
	    "keys", reinterpret_cast<const uint8_t*>(text->Buffer()), size_t(text->Length()));
	int32_t againVersion = 0;
	if (ReadKeyBindingsFile(again.c_str(), againVersion) == nullptr || againVersion != version)
		std::abort();
}

// The store of the current user's keys, in the scratch folder's configuration folder.
void ReadPreferenceStore(const uint8_t* data, size_t size)
{
	using vdp::RegistryRoot;
	const std::string path = vdp::RegistryStorePath(RegistryRoot::CurrentUser);
	if (path.rfind(FuzzScratchFolder(), 0) != 0)
		std::abort();
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	FuzzWriteFile(path, data, size);
	constexpr const char* kKey = "Software\\Vardel\\Kovo";
	vdp::RegistryValue value;
	(void)vdp::RegistryKeyExists(RegistryRoot::CurrentUser, kKey);
	for (const char* name : {"", "Language", "a"})
		(void)vdp::RegistryGetValue(RegistryRoot::CurrentUser, kKey, name, &value);
	// A change rewrites the whole store; the value set must read back as it was set.
	const uint32_t word = 0x01020304;
	if (vdp::RegistrySetValue(RegistryRoot::CurrentUser, kKey, "Fuzz", vdp::kRegDWord, &word, 4)
	    != vdp::kRegOk)
		std::abort();
	if (vdp::RegistryGetValue(RegistryRoot::CurrentUser, kKey, "Fuzz", &value) != vdp::kRegOk
	    || value.type != vdp::kRegDWord || value.data.size() != 4)
		std::abort();
	(void)vdp::RegistryDeleteTree(RegistryRoot::CurrentUser, "Software\\Vardel");
}

void ReadMediaPresets(const uint8_t* data, size_t size)
{
	const std::string& path = FuzzScratchWrite("xml", data, size);
	MPMediaPresetFile file(path.c_str());
	(void)file.Parse();
	for (size_t i = 0; i < file.PresetCount(); i++)
		(void)file.Preset(i);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	InitImageFiles();
	const std::string config = FuzzScratchFolder() + "/config";
	std::filesystem::create_directories(config);
	setenv("XDG_CONFIG_HOME", config.c_str(), 1);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size < 1)
		return 0;
	switch (data[0] % kSettingsFileKinds) {
	case kExporterSettings:
		ReadExporterSettings(data + 1, size - 1);
		break;
	case kBatchProfile:
		ReadBatchProfile(data + 1, size - 1);
		break;
	case kExporterQueue:
		ReadExporterQueue(data + 1, size - 1);
		break;
	case kBrushPackage:
		ReadBrushPackage(data + 1, size - 1);
		break;
	case kKeyBindings:
		ReadKeyBindings(data + 1, size - 1);
		break;
	case kPreferenceStore:
		ReadPreferenceStore(data + 1, size - 1);
		break;
	case kMediaPresets:
		ReadMediaPresets(data + 1, size - 1);
		break;
	default:
		break;
	}
	return 0;
}
