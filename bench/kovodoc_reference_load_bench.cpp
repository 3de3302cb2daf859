// Opening the reference scene's project file (about 28 MB of pretty-printed JSON, most of it one
// vector layer's mesh), as the command-line render does before its first frame, and the same
// document saved without blanks. The file is read from the page cache: the figure is the
// reader's, not the disk's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "lib_kovo/document/kovodoc.h"
#include "samplescene.h"
#include "support/benchfolder.h"
#include "support/referencescene.h"

namespace {

bool WriteText(const std::string& path, const std::string& text)
{
	FILE* file = std::fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
	return std::fclose(file) == 0 && written;
}

std::string CompactText(const std::string& text)
{
	rapidjson::Document document;
	document.Parse(text.c_str(), text.size());
	rapidjson::StringBuffer buffer;
	rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
	document.Accept(writer);
	return std::string(buffer.GetString(), buffer.GetSize());
}

void LoadReference(benchmark::State& state, bool compact)
{
	BenchFolder folder;
	const std::string path = folder.Path() + "/scene.kovoproj";
	std::string text;
	{
		KovoDoc document;
		referencescene::Build(document);
		document.Refresh(0, false, true);
		text = SampleSceneJson(document, path.c_str());
	}
	if (compact)
		text = CompactText(text);
	if (folder.Path().empty() || !WriteText(path, text)) {
		state.SkipWithError("cannot write the document");
		return;
	}
	for (auto _ : state) {
		KovoDoc document;
		if (!document.LoadFromFile(path.c_str(), true, false, nullptr)) {
			state.SkipWithError("the document did not load");
			return;
		}
		benchmark::DoNotOptimize(document.CountLayers());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_LoadReferencePretty(benchmark::State& state)
{
	LoadReference(state, false);
}

void BM_LoadReferenceCompact(benchmark::State& state)
{
	LoadReference(state, true);
}

} // namespace

BENCHMARK(BM_LoadReferencePretty)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadReferenceCompact)->Unit(benchmark::kMillisecond);
