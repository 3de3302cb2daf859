#include "lib_kovo/document/collectmediafile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "lib_kovo/console_capture.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_material3d.h"
#include "lib_kovo/geometry/k_mesh3d.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/mesh3d/mesh3dlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace fs = std::filesystem;

namespace {

class CollectFileFolder {
public:
	CollectFileFolder()
	{
		std::string pattern = (fs::temp_directory_path() / "kovo-collect-XXXXXX").string();
		const char* made = mkdtemp(pattern.data());
		fRoot = made != nullptr ? made : "";
	}
	~CollectFileFolder()
	{
		std::error_code error;
		fs::remove_all(fRoot, error);
	}
	CollectFileFolder(const CollectFileFolder&) = delete;
	CollectFileFolder& operator=(const CollectFileFolder&) = delete;

	std::string Path(const std::string& relative) const { return (fs::path(fRoot) / relative).string(); }
	std::string Write(const std::string& relative, const std::string& content) const
	{
		const fs::path path = fs::path(fRoot) / relative;
		fs::create_directories(path.parent_path());
		std::ofstream(path) << content;
		return path.string();
	}
	static std::string Read(const std::string& path)
	{
		std::ifstream in(path);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}

private:
	std::string fRoot;
};

// Where each kind of media file of the gather document sits.
struct CollectFileKind {
	const char* what;
	const char* source;
	const char* gathered;
};

const CollectFileKind kCollectFileKinds[] = {
    {"HSV image", "src/tone.png", "Images/tone.png"},
    {"layer script", "src/wiggle.lua", "Scripts/wiggle.lua"},
    {"sound", "src/voice.wav", "Audio/voice.wav"},
    {"texture", "src/wood.png", "Images/wood.png"},
    {"3D material", "src/brick.png", "Images/brick.png"},
};

// A document whose vector layer has an HSV image, a layer script and a fill texture, with a
// sound layer and a 3D layer whose material has a texture; answers the five stored paths in the
// order of kCollectFileKinds.
struct CollectFileDocument {
	KovoDoc document;
	MeshLayer* vector = nullptr;
	AudioLayer* sound = nullptr;
	Mesh3DLayer* model = nullptr;

	explicit CollectFileDocument(const CollectFileFolder& folder)
	{
		auto ownedVector = std::make_unique<MeshLayer>();
		vector = ownedVector.get();
		document.AddLayer(std::move(ownedVector));
		auto ownedSound = std::make_unique<AudioLayer>();
		sound = ownedSound.get();
		document.AddLayer(std::move(ownedSound));
		auto ownedModel = std::make_unique<Mesh3DLayer>();
		model = ownedModel.get();
		document.AddLayer(std::move(ownedModel));

		vector->SetHsvImage(folder.Path(kCollectFileKinds[0].source).c_str());
		vector->SetLayerScript(folder.Path(kCollectFileKinds[1].source).c_str());
		(void)sound->SetAudioFile(folder.Path(kCollectFileKinds[2].source).c_str(), false, true);
		vector->SetFillTexture(folder.Path(kCollectFileKinds[3].source).c_str());
		model->Mesh()->MaterialAt(0)->SetTexturePathText(
		    folder.Path(kCollectFileKinds[4].source).c_str());
	}

	std::vector<std::string> Paths() const
	{
		return {vector->HsvImage().Buffer(), vector->LayerScript().Buffer(),
		    sound->AudioFile().Buffer(), vector->FillTexture().Buffer(),
		    model->Mesh()->MaterialAt(0)->GetTexturePath().Buffer()};
	}
};

} // namespace

// Every kind of media file, present, missing or blocked from its media folder by a file: a
// present one is copied and pointed at by a path relative to the project, every other one keeps
// its stored path, is told on the console once and is counted.
TEST(CollectMediaFile, EveryKindIsCopiedOrKeepsItsPathAndIsCounted)
{
	enum class State { kPresent, kMissing, kUncopyable };
	struct Case {
		const char* name;
		State state;
	};
	const Case cases[] = {
	    {"present", State::kPresent}, {"missing", State::kMissing}, {"uncopyable", State::kUncopyable}};
	int32_t totalFailures = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		CollectFileFolder folder;
		if (c.state != State::kMissing) {
			for (const CollectFileKind& kind : kCollectFileKinds)
				folder.Write(kind.source, kind.what);
		}
		fs::create_directories(folder.Path("project"));
		if (c.state == State::kUncopyable) {
			for (const char* blocked : {"project/Images", "project/Scripts", "project/Audio"})
				folder.Write(blocked, "a file where the media folder belongs");
		}
		CollectFileDocument gathered(folder);
		const std::vector<std::string> before = gathered.Paths();

		ConsoleCapture console;
		const int32_t failures
		    = gathered.document.CollectMediaFiles(folder.Path("project").c_str(), nullptr, true);
		totalFailures += failures;
		const std::vector<std::string> after = gathered.Paths();
		ASSERT_EQ(after.size(), std::size(kCollectFileKinds));
		for (size_t i = 0; i < after.size(); i++) {
			const CollectFileKind& kind = kCollectFileKinds[i];
			SCOPED_TRACE(kind.what);
			if (c.state == State::kPresent) {
				EXPECT_EQ(after[i], kind.gathered);
				EXPECT_EQ(CollectFileFolder::Read(folder.Path(std::string("project/") + kind.gathered)),
				    kind.what);
			} else {
				EXPECT_EQ(after[i], before[i]);
			}
		}
		const int32_t expected = c.state == State::kPresent ? 0 : int32_t(std::size(kCollectFileKinds));
		EXPECT_EQ(failures, expected);
		EXPECT_EQ(int32_t(console.Lines().size()), expected);
		// Each file that stayed is named by a line of its own.
		if (c.state != State::kPresent) {
			for (const std::string& path : before) {
				int32_t naming = 0;
				for (const std::string& line : console.Lines())
					naming += line.find(path) != std::string::npos ? 1 : 0;
				EXPECT_EQ(naming, 1) << path;
			}
		}
	}
	EXPECT_EQ(totalFailures, 10);
}

TEST(CollectMediaFile, OneFileAnswersItsRelativePathOrStays)
{
	CollectFileFolder folder;
	const std::string source = folder.Write("src/a.png", "picture");
	VD_Path relative("untouched");

	// Nothing to gather: no path, or a file under a folder that stays.
	EXPECT_EQ(CollectMediaFile(nullptr, VD_Path(""), folder.Path("out").c_str(), "Images", nullptr,
	              false, relative),
	    CollectOutcome::kKept);
	VD_StringList keep;
	keep.Append(folder.Path("src/").c_str());
	EXPECT_EQ(CollectMediaFile(nullptr, VD_Path(source.c_str()), folder.Path("out").c_str(),
	              "Images", &keep, false, relative),
	    CollectOutcome::kKept);
	EXPECT_STREQ(relative.Buffer(), "untouched");
	EXPECT_FALSE(fs::exists(folder.Path("out")));

	// A media folder that would leave the project is refused and told.
	ConsoleCapture console;
	for (const char* outside : {"../Images", "/tmp", "a/../../b", ""}) {
		SCOPED_TRACE(outside);
		EXPECT_EQ(CollectMediaFile(nullptr, VD_Path(source.c_str()), folder.Path("out").c_str(),
		              outside, nullptr, false, relative),
		    CollectOutcome::kFailed);
	}
	EXPECT_EQ(console.Lines().size(), 4u);
	EXPECT_STREQ(relative.Buffer(), "untouched");

	// Copied into a folder made on the way, answered relative to the project.
	EXPECT_EQ(CollectMediaFile(nullptr, VD_Path(source.c_str()), folder.Path("out").c_str(),
	              "Image Sequences/walk", nullptr, false, relative),
	    CollectOutcome::kCollected);
	EXPECT_STREQ(relative.Buffer(), "Image Sequences/walk/a.png");
	EXPECT_EQ(CollectFileFolder::Read(folder.Path("out/Image Sequences/walk/a.png")), "picture");

	// A file already in its place is answered without a copy onto itself.
	const std::string placed = folder.Write("out/Images/b.png", "in place");
	EXPECT_EQ(CollectMediaFile(nullptr, VD_Path(placed.c_str()), folder.Path("out").c_str(),
	              "Images", nullptr, false, relative),
	    CollectOutcome::kCollected);
	EXPECT_STREQ(relative.Buffer(), "Images/b.png");
	EXPECT_EQ(CollectFileFolder::Read(placed), "in place");
}
