// Lip sync of switch layers: loudness keys for any two or more children and for the ten mouth
// shapes, keys from a stand-in analyser (a shell script that checks its arguments), an analyser
// that hangs, and the layers that cannot be keyed.
#include "dialogs/keys/lipsync.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

int32_t sLipSyncTestAlerts = 0;
std::string sLipSyncTestAlertText;

int32_t LipSyncTestAlert(VD_View*, int32_t, const char* message, const char*, const char*,
    const char*, const char*, const char*)
{
	sLipSyncTestAlerts++;
	sLipSyncTestAlertText = message != nullptr ? message : "";
	return 0;
}

constexpr int32_t kLipSyncTestRate = 8000;

// A 16-bit mono WAV of quarter-second tones (six frames at 24 fps each), one per amplitude.
void LipSyncTestWav(const std::string& path, const std::vector<double>& amplitudes)
{
	const size_t quarter = kLipSyncTestRate / 4;
	std::vector<int16_t> samples;
	for (double amplitude : amplitudes) {
		for (size_t i = 0; i < quarter; i++)
			samples.push_back(int16_t(
			    20000.0 * amplitude * std::sin(2.0 * M_PI * 400.0 * double(i) / kLipSyncTestRate)));
	}
	const uint32_t bytes = uint32_t(samples.size() * 2);
	std::ofstream out(path, std::ios::binary);
	const auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
	const auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
	out.write("RIFF", 4);
	put32(36 + bytes);
	out.write("WAVEfmt ", 8);
	put32(16);
	put16(1);
	put16(1);
	put32(kLipSyncTestRate);
	put32(kLipSyncTestRate * 2);
	put16(2);
	put16(16);
	out.write("data", 4);
	put32(bytes);
	out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

const char* const kLipSyncTestShapes[]
    = {"AI", "E", "etc", "FV", "L", "MBP", "O", "rest", "U", "WQ"};

// On the widget fixture: alerts reach the hook on the interface thread only.
class LipSyncTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		sLipSyncTestAlerts = 0;
		fSavedAlert = AlertHook();
		SetAlertHook(&LipSyncTestAlert);
		fDoc = std::make_unique<KovoDoc>();
		// No analyser unless a test puts one there.
		LipSync::SetAnalyserPath(VD_Path(fFolder.File("no analyser").c_str()));
	}
	void TearDown() override
	{
		LipSync::SetAnalyserPath(VD_Path());
		LipSync::SetAnalyserBaseWait(-1);
		fDoc.reset();
		SetAlertHook(fSavedAlert);
		WidgetFixture::TearDown();
	}

	SwitchLayer* AddSwitch(std::initializer_list<const char*> children)
	{
		auto layer = std::make_unique<SwitchLayer>();
		layer->SetName("mouth");
		for (const char* name : children) {
			auto child = std::make_unique<MeshLayer>();
			child->SetName(name);
			layer->AddLayer(std::move(child), true);
		}
		SwitchLayer* raw = layer.get();
		fDoc->AddLayer(std::move(layer));
		return raw;
	}
	SwitchLayer* AddMouthShapes()
	{
		SwitchLayer* layer = AddSwitch({});
		for (const char* name : kLipSyncTestShapes) {
			auto child = std::make_unique<MeshLayer>();
			child->SetName(name);
			layer->AddLayer(std::move(child), true);
		}
		return layer;
	}
	AudioLayer* AddSound(const std::vector<double>& amplitudes)
	{
		const std::string path = fFolder.File("sound" + std::to_string(fSounds++) + ".wav");
		LipSyncTestWav(path, amplitudes);
		auto layer = std::make_unique<AudioLayer>();
		layer->SetName("voice");
		EXPECT_EQ(layer->SetAudioFile(path.c_str(), false, true), 0);
		AudioLayer* raw = layer.get();
		fDoc->AddLayer(std::move(layer));
		return raw;
	}
	// An executable shell script in the test's folder.
	std::string Script(const std::string& name, const std::string& body)
	{
		const std::string path = fFolder.Write(name, "#!/bin/sh\n" + body);
		chmod(path.c_str(), 0700);
		return path;
	}
	// The layer frames and texts of the switch keys after the first.
	static std::vector<std::pair<int32_t, std::string>> Keys(SwitchLayer* layer)
	{
		std::vector<std::pair<int32_t, std::string>> keys;
		const AnimString* values = layer->SwitchValues();
		for (int32_t id = 1; id < values->CountKeys(); id++)
			keys.emplace_back(values->GetKeyWhen(id), values->GetValueByID(id));
		return keys;
	}

	using KeyList = std::vector<std::pair<int32_t, std::string>>;

	TempFolder fFolder;
	std::unique_ptr<KovoDoc> fDoc;
	VD_AlertFunction fSavedAlert = nullptr;
	int32_t fSounds = 0;
};

// Quiet to loud in five steps: the five loudness shapes in order, then "rest" after the sound.
const std::vector<double> kLipSyncTestRamp = {0.0, 0.25, 0.5, 0.75, 1.0};
const std::vector<std::pair<int32_t, std::string>> kLipSyncTestRampKeys
    = {{1, "rest"}, {7, "etc"}, {13, "E"}, {19, "L"}, {25, "AI"}, {31, "rest"}};

} // namespace

TEST_F(LipSyncTest, TwoChildrenAlternateWithTheLoudnessAndEndClosed)
{
	SwitchLayer* layer = AddSwitch({"Closed", "Open"});
	ASSERT_STREQ(layer->Layer(0)->Name(), "Closed");
	AudioLayer* sound = AddSound({0.0, 1.0, 0.0, 1.0});
	LipSync::Run(fDoc.get(), layer, sound, nullptr);
	EXPECT_EQ(sLipSyncTestAlerts, 0);
	EXPECT_EQ(Keys(layer),
	    (KeyList {{1, "Closed"}, {7, "Open"}, {13, "Closed"}, {19, "Open"}, {25, "Closed"}}));
}

TEST_F(LipSyncTest, TheTenMouthShapesWithoutAnAnalyserTakeTheFiveLoudnessShapes)
{
	SwitchLayer* layer = AddMouthShapes();
	AudioLayer* sound = AddSound(kLipSyncTestRamp);
	LipSync::Run(fDoc.get(), layer, sound, nullptr);
	EXPECT_EQ(Keys(layer), kLipSyncTestRampKeys);
}

TEST_F(LipSyncTest, TheAnalysersKeysArriveShiftedAndItsFilesAndPathLeaveNoTrace)
{
	const std::string log = fFolder.File("arguments.txt");
	const std::string analyser = Script("rhubarb",
	    "[ \"$#\" -eq 9 ] || exit 2\n"
	    "[ \"$1\" = -f ] && [ \"$2\" = dat ] && [ \"$3\" = --datFrameRate ] && [ \"$4\" = 30 ] "
	    "&& [ \"$5\" = --datUsePrestonBlair ] && [ \"$6\" = --quiet ] && [ \"$7\" = -o ] || exit "
	    "3\n"
	    "head -c 4 \"$9\" | grep -q RIFF || exit 4\n"
	    "printf '%s\\n%s\\n' \"$8\" \"$9\" > '"
	        + log
	        + "'\n"
	          "printf 'KovoSwitch1\\n1 MBP\\n4 O\\n9 rest\\n' > \"$8\"\n");
	LipSync::SetAnalyserPath(VD_Path(analyser.c_str()));
	fDoc->SetFps(30.0f);
	SwitchLayer* layer = AddMouthShapes();
	layer->SetSourceFile("/nonexistent/old.dat");
	layer->SwitchValues()->SetValue(5, "U");
	layer->SwitchValues()->SetValue(20, "E");
	AudioLayer* sound = AddSound({1.0, 1.0, 1.0, 1.0});
	// The sound starts ten frames later than the switch layer's time.
	sound->SetTimingOffset(-10);
	LipSync::Run(fDoc.get(), layer, sound, nullptr);

	// The key before the sound stays; the one under it gives way to the analyser's.
	EXPECT_EQ(Keys(layer), (KeyList {{5, "U"}, {11, "MBP"}, {14, "O"}, {19, "rest"}}));
	EXPECT_STREQ(layer->SourceFile(), "/nonexistent/old.dat");
	std::ifstream arguments(log);
	std::string dat, wav;
	ASSERT_TRUE(std::getline(arguments, dat) && std::getline(arguments, wav));
	const std::string folder = dat.substr(0, dat.rfind('/'));
	EXPECT_EQ(wav.substr(0, wav.rfind('/')), folder);
	EXPECT_NE(folder, std::string(GetTempFolder().Buffer()));
	EXPECT_NE(access(dat.c_str(), F_OK), 0);
	EXPECT_NE(access(wav.c_str(), F_OK), 0);
	EXPECT_NE(access(folder.c_str(), F_OK), 0);
}

TEST_F(LipSyncTest, AnAnalyserWithoutAFileOrThatHangsLeavesItToTheLoudness)
{
	const std::string pidFile = fFolder.File("pid");
	const struct {
		const char* name;
		std::string body;
	} cases[] = {
	    {"writes nothing", "exit 0\n"},
	    {"writes no switch data", "echo nonsense > \"$8\"\n"},
	    {"hangs", "echo $$ > '" + pidFile + "'\nexec sleep 300\n"},
	};
	LipSync::SetAnalyserBaseWait(300);
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		LipSync::SetAnalyserPath(
		    VD_Path(Script(std::string("analyser ") + c.name, c.body).c_str()));
		SwitchLayer* layer = AddMouthShapes();
		AudioLayer* sound = AddSound(kLipSyncTestRamp);
		LipSync::Run(fDoc.get(), layer, sound, nullptr);
		EXPECT_EQ(Keys(layer), kLipSyncTestRampKeys);
	}
	// The hanging analyser was killed and reaped.
	const std::string pid = FileText(pidFile);
	ASSERT_FALSE(pid.empty());
	EXPECT_NE(access(("/proc/" + pid.substr(0, pid.find('\n'))).c_str(), F_OK), 0);
}

TEST_F(LipSyncTest, ALayerThatCannotBeKeyedAlertsAndKeepsItsKeys)
{
	SwitchLayer* one = AddSwitch({"only"});
	one->SwitchValues()->SetValue(3, "only");
	AudioLayer* sound = AddSound({1.0, 0.0});
	LipSync::Run(fDoc.get(), one, sound, nullptr);
	EXPECT_EQ(sLipSyncTestAlerts, 1);
	EXPECT_EQ(sLipSyncTestAlertText, "This switch layer can't be lip synced.");
	EXPECT_EQ(Keys(one), (KeyList {{3, "only"}}));

	// A sound layer without a sound.
	SwitchLayer* two = AddSwitch({"Closed", "Open"});
	two->SwitchValues()->SetValue(3, "Open");
	auto silent = std::make_unique<AudioLayer>();
	AudioLayer* none = silent.get();
	fDoc->AddLayer(std::move(silent));
	LipSync::Run(fDoc.get(), two, none, nullptr);
	EXPECT_EQ(sLipSyncTestAlerts, 2);
	EXPECT_EQ(sLipSyncTestAlertText, "The selected audio file is missing or damaged");
	EXPECT_EQ(Keys(two), (KeyList {{3, "Open"}}));
}
