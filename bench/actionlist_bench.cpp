// The Actions panel's list rebuilt (ActionList::Rebuild, which every panel update 1006 runs) for
// a group layer with 5,000 actions: milliseconds per rebuild, with the All tab and with the
// Regular tab, which also asks each action whether it is a smart-bone action and its duration.
// The layer's action names are read from a document file written for the run: making 5,000
// actions channel by channel would take minutes before the first iteration.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "panels/actions/actionlist.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/drawing/vd_interfacefonts.h"

namespace {

constexpr int32_t kActionListBenchActions = 5000;

std::unique_ptr<KovoDoc> ActionListBenchDocument()
{
	std::string folder = (std::filesystem::temp_directory_path() / "actionlist_XXXXXX").string();
	if (mkdtemp(folder.data()) == nullptr)
		return nullptr;
	const std::string path = folder + "/many.kovoproj";
	{
		KovoDoc seed;
		auto owned = std::make_unique<GroupLayer>();
		owned->SetName("many");
		owned->ActivateAction("seed", true);
		owned->ActivateAction(nullptr, true);
		seed.AddLayer(std::move(owned));
		if (seed.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false) != 0)
			return nullptr;
	}
	std::string text;
	{
		std::ifstream in(path, std::ios::binary);
		text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	// The layer's own list comes last in the layer, after its channels' lists of the same key.
	const size_t comments = text.find("\"layer_user_comments\"");
	const size_t key
	    = comments != std::string::npos ? text.rfind("\"actions\"", comments) : std::string::npos;
	const size_t open = key != std::string::npos ? text.find('[', key) : std::string::npos;
	const size_t close = open != std::string::npos ? text.find(']', open) : std::string::npos;
	if (close == std::string::npos)
		return nullptr;
	std::string names;
	for (int32_t i = 0; i < kActionListBenchActions; i++)
		names += (i > 0 ? ",{\"name\":\"action " : "{\"name\":\"action ") + std::to_string(i) + "\"}";
	text.replace(open + 1, close - open - 1, names);
	std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
	std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(path.c_str());
	std::error_code ignored;
	std::filesystem::remove_all(folder, ignored);
	if (document == nullptr || document->LoadFailed())
		return nullptr;
	return document;
}

void ActionListBenchRebuild(benchmark::State& state)
{
	(void)InitFontLibrary();
	CreateBuiltinInterfaceFonts();
	std::unique_ptr<KovoDoc> document = ActionListBenchDocument();
	KovoLayer* layer = document != nullptr ? document->LayerByName("many") : nullptr;
	if (layer == nullptr || layer->CountActions() != kActionListBenchActions) {
		state.SkipWithError("the document does not hold the actions");
		return;
	}
	document->SetCurrentLayer(layer);
	ActionList list(nullptr, nullptr, 15);
	list.SetSize(256, 400);
	list.SetDocument(document.get());
	list.SetFilterMode(static_cast<int32_t>(state.range(0)));
	list.Rebuild();
	if (list.CountAllItems() != kActionListBenchActions + 1) {
		state.SkipWithError("the list does not hold every action");
		return;
	}
	for (auto _ : state) {
		list.Rebuild();
		benchmark::DoNotOptimize(list.CountItems());
	}
	state.counters["rows"] = list.CountAllItems();
}

} // namespace

BENCHMARK(ActionListBenchRebuild)
    ->Arg(ActionList::kAll)
    ->Arg(ActionList::kRegular)
    ->Unit(benchmark::kMillisecond);
