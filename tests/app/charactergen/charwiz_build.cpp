// Builds a character into a new document and saves it:
//   charwiz_build --preset boy|creature|mannequin [--view N] [--seed S] --out file.kovoproj
// --view 0 (the default) builds all five views under a switch layer, 1 to 5 one view; --seed S
// seeds the random sequence and randomizes the preset's description from it. The walk is keyed in
// the main timeline, so that the saved document plays it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "charactergen/charactergenerator.h"
#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_rand15.h"

namespace {

constexpr int32_t kCharWizBuildKovoproj = 3;

int CharWizBuildUsage(const char* why)
{
	std::fprintf(stderr,
	    "charwiz_build: %s\nusage: charwiz_build --preset boy|creature|mannequin [--view N] "
	    "[--seed S] --out file.kovoproj\n",
	    why);
	return 2;
}

bool CharWizBuildNumber(const char* text, long low, long high, long& value)
{
	char* end = nullptr;
	value = std::strtol(text, &end, 10);
	return end != text && *end == '\0' && value >= low && value <= high;
}

} // namespace

int main(int argc, char** argv)
{
	std::string preset;
	std::string out;
	long view = 0;
	long seed = -1;
	for (int i = 1; i < argc; i++) {
		const char* arg = argv[i];
		if (i + 1 >= argc)
			return CharWizBuildUsage("every option takes a value");
		const char* value = argv[++i];
		if (std::strcmp(arg, "--preset") == 0)
			preset = value;
		else if (std::strcmp(arg, "--out") == 0)
			out = value;
		else if (std::strcmp(arg, "--view") == 0) {
			if (!CharWizBuildNumber(value, 0, 5, view))
				return CharWizBuildUsage("--view takes 0 to 5");
		} else if (std::strcmp(arg, "--seed") == 0) {
			if (!CharWizBuildNumber(value, 0, 0x7fffffffL, seed))
				return CharWizBuildUsage("--seed takes a number from 0");
		} else {
			return CharWizBuildUsage("unknown option");
		}
	}
	if (out.empty())
		return CharWizBuildUsage("--out is required");
	int32_t code = 0;
	if (preset == "boy")
		code = CharacterGenerator::kPresetBoySpiky;
	else if (preset == "creature")
		code = CharacterGenerator::kPresetCreature;
	else if (preset == "mannequin")
		code = CharacterGenerator::kPresetMannequin;
	else
		return CharWizBuildUsage("--preset is boy, creature or mannequin");

	auto generator = std::make_unique<CharacterGenerator>();
	generator->ApplyStockPreset(code);
	if (seed >= 0) {
		SeedRand15(static_cast<uint32_t>(seed));
		generator->Randomize();
	}
	auto document = std::make_unique<KovoDoc>();
	document->SetFps(24.0f);
	document->SetStartFrame(1);
	document->SetEndFrame(48);
	document->SetDimensions(640, 480);
	// The walk is keyed in the main timeline, so that the saved document plays it.
	KovoLayer* made = generator->BuildCharacter(
	    document.get(), true, static_cast<int32_t>(view), true, true, view == 0, nullptr);
	if (made == nullptr) {
		std::fprintf(stderr, "charwiz_build: nothing was built\n");
		return 1;
	}
	const int32_t status = document->SaveToFile(
	    out.c_str(), kCharWizBuildKovoproj, "charwiz_build", false, nullptr, 0, true);
	if (status != 0) {
		std::fprintf(stderr, "charwiz_build: saving %s failed (%d)\n", out.c_str(), status);
		return 1;
	}
	return 0;
}
