// libFuzzer target: layer scripts. The input is the text of a layer script; every layer of a
// small document (groups, a bone layer, a vector layer) takes it, and the application's
// layer-script host runs each layer's copy while two frames of the document are rendered.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/render/kovorenderoutput.h"
#include "scripting/layerscripts.h"
#include "scripting/scripthost.h"
#include "scripting/scriptmanager.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_media/pictures/vd_imagefiles.h"

#ifndef KOVO_LAYERSCRIPT_FUZZ_DOCUMENT
#error "KOVO_LAYERSCRIPT_FUZZ_DOCUMENT names the document the scripts run in"
#endif

namespace {

// No window and no user to ask: a script past its budget is stopped. A small memory cap keeps
// the fuzzer's memory limit for the program's own faults.
class LayerScriptFuzzHost : public ScriptHost {
public:
	LayerScriptFuzzHost()
	{
		fPrefs.Set("ScriptMemoryLimitMB", int32_t(64));
		SetScriptHost(this);
	}
	VD_Message& Prefs() override { return fPrefs; }
	VD_Handler* MainWindow() override { return nullptr; }
	VD_Handler* MainLayerHandler() override { return nullptr; }
	bool AskToStopScript(const char*) override { return true; }
	void ShowLockedAlert() override { }
	void WarningBeep() override { }
	bool PostToMainWindow(std::unique_ptr<VD_Message>) override { return false; }

private:
	VD_Message fPrefs;
};

// A private folder for the document and its script, removed at exit.
std::string& LayerScriptFuzzFolder()
{
	static std::string folder;
	return folder;
}

void LayerScriptFuzzRemoveFolder()
{
	std::error_code ignored;
	std::filesystem::remove_all(LayerScriptFuzzFolder(), ignored);
}

void LayerScriptFuzzSetScript(KovoLayer* layer, const char* path)
{
	if (layer == nullptr)
		return;
	layer->SetLayerScript(path);
	if (auto* group = dynamic_cast<GroupLayer*>(layer); group != nullptr) {
		for (int32_t i = 0; i < group->CountLayers(); i++)
			LayerScriptFuzzSetScript(group->Layer(i), path);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// Kept to the end of the process: the binding's type records go before static objects
	// made after them would.
	static ScriptManager* engine = nullptr;
	static std::string documentText;
	static const bool ready = [] {
		InitImageFiles();
		char pattern[] = "/tmp/kovo_layerscript_fuzz_XXXXXX";
		if (mkdtemp(pattern) == nullptr)
			std::abort();
		LayerScriptFuzzFolder() = pattern;
		(void)std::atexit(&LayerScriptFuzzRemoveFolder);
		static LayerScriptFuzzHost* const host = new LayerScriptFuzzHost;
		(void)host;
		engine = new ScriptManager;
		// Enough for any loop a layer needs in a frame; a runaway one ends soon.
		engine->SetInstructionBudget(2'000'000);
		SetLayerScriptHost(&engine->LayerScripts());
		std::ifstream in(KOVO_LAYERSCRIPT_FUZZ_DOCUMENT, std::ios::binary);
		documentText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		return !documentText.empty();
	}();
	if (!ready)
		std::abort();

	const std::string scriptPath = LayerScriptFuzzFolder() + "/layer.lua";
	{
		std::FILE* file = std::fopen(scriptPath.c_str(), "wb");
		if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)
		    || std::fclose(file) != 0)
			std::abort();
	}
	const std::string documentPath = LayerScriptFuzzFolder() + "/scripted.kovoproj";
	VD_Error* error = nullptr;
	std::unique_ptr<KovoDoc> document = KovoDoc::ReadJsonText(
	    documentText.data(), documentText.size(), true, documentPath.c_str(), &error);
	DeleteOwnedError(error);
	if (document == nullptr || document->LoadFailed())
		std::abort();
	for (int32_t i = 0; i < document->CountLayers(); i++)
		LayerScriptFuzzSetScript(document->Layer(i), scriptPath.c_str());
	// Two frames: what a script kept from the first is used in the second.
	for (int32_t frame : {document->StartFrame(), document->StartFrame() + 1}) {
		VD_BaseImage image;
		(void)RenderDocumentImage(document.get(), frame, &image, 32);
	}
	return 0;
}
