#include "lib_kovo/document/missingfilesearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/meshlayer_test_util.h"
#include "lib_kovo/textures/ss_texture2.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder tree under the temporary folder, removed afterwards.
class MfsTree {
public:
	MfsTree()
	{
		std::string pattern = (fs::temp_directory_path() / "kovo-mfs-XXXXXX").string();
		const char* made = mkdtemp(pattern.data());
		EXPECT_NE(made, nullptr);
		fRoot = made != nullptr ? made : "";
	}
	~MfsTree()
	{
		std::error_code error;
		fs::remove_all(fRoot, error);
	}
	MfsTree(const MfsTree&) = delete;
	MfsTree& operator=(const MfsTree&) = delete;

	// The path below the root, with the file made (and its folders) when asked.
	std::string Path(const std::string& relative) const { return (fs::path(fRoot) / relative).string(); }
	std::string File(const std::string& relative) const
	{
		const fs::path path = fs::path(fRoot) / relative;
		fs::create_directories(path.parent_path());
		std::ofstream(path) << "x";
		return path.string();
	}
	std::string Folder(const std::string& relative) const
	{
		const fs::path path = fs::path(fRoot) / relative;
		fs::create_directories(path);
		return path.string();
	}

private:
	std::string fRoot;
};

// Takes the shared folders off again when a test ends.
struct MfsSharedFolders {
	explicit MfsSharedFolders(std::vector<std::string> folders)
	{
		SetSharedResourceFolders(std::move(folders));
	}
	~MfsSharedFolders() { SetSharedResourceFolders({}); }
};

// What a test's locate handler saw and answers.
struct MfsLocator {
	int32_t asked = 0;
	std::string answer;
	bool dontAskAgain = false;
	std::thread::id thread;
	std::string askedPath;
	std::string askedSuffix;

	static void Handle(LocateFileRequest& request, void* data)
	{
		auto* self = static_cast<MfsLocator*>(data);
		self->asked++;
		self->thread = std::this_thread::get_id();
		self->askedPath = request.path.Buffer();
		self->askedSuffix = request.suffix.Buffer();
		if (self->dontAskAgain && request.search != nullptr)
			request.search->SetAskUser(false);
		if (!self->answer.empty())
			AnswerLocateRequest(request, self->answer.c_str());
	}
};

struct MfsHandlerScope {
	explicit MfsHandlerScope(MfsLocator& locator) { SetLocateFileHandler(&MfsLocator::Handle, &locator); }
	~MfsHandlerScope() { SetLocateFileHandler(nullptr, nullptr); }
};

TEST(MissingFileSearch, DocumentFolderAndItsMediaFolders)
{
	struct Case {
		const char* name;
		const char* placed;
		bool found;
	};
	const Case cases[] = {
	    {"beside the document", "sky.png", true},
	    {"in Images", "Images/sky.png", true},
	    {"in Audio", "Audio/sky.png", true},
	    {"in Movies", "Movies/sky.png", true},
	    {"in Scripts", "Scripts/sky.png", true},
	    {"in another folder", "Other/sky.png", false},
	};
	for (const Case& c : cases) {
		MfsTree tree;
		const std::string placed = tree.File(std::string("New/") + c.placed);
		KovoDoc document;
		MissingFileSearch search(tree.Path("New/Show.kovoproj").c_str(), false);
		MissingFileSearchScope scope(document, search);
		VD_String path("/kovo-gone/Old/Show/Images/sky.png");
		EXPECT_EQ(LocateMissingFile(path, nullptr, &document), c.found) << c.name;
		EXPECT_EQ(document.IsModified(), c.found) << c.name;
		EXPECT_EQ(search.PathsUpdated(), c.found) << c.name;
		EXPECT_STREQ(path.Buffer(), c.found ? placed.c_str() : "/kovo-gone/Old/Show/Images/sky.png")
		    << c.name;
	}
}

TEST(MissingFileSearch, BesideComesBeforeTheSubFolders)
{
	MfsTree tree;
	const std::string beside = tree.File("New/sky.png");
	(void)tree.File("New/Images/sky.png");
	KovoDoc document;
	MissingFileSearch search(tree.Path("New/Show.kovoproj").c_str(), false);
	MissingFileSearchScope scope(document, search);
	VD_String path("C:\\Old\\Show\\Images\\sky.png");
	EXPECT_TRUE(LocateMissingFile(path, nullptr, &document));
	EXPECT_STREQ(path.Buffer(), beside.c_str());
}

TEST(MissingFileSearch, NothingChangesForEmptyOrPresentFiles)
{
	MfsTree tree;
	const std::string present = tree.File("New/sky.png");
	(void)tree.File("New/Images/sky.png");
	KovoDoc document;
	MissingFileSearch search(tree.Path("New/Show.kovoproj").c_str(), true);
	MissingFileSearchScope scope(document, search);
	MfsLocator locator;
	MfsHandlerScope handler(locator);
	for (const std::string& stored : {std::string(), present, std::string("*tag*")}) {
		VD_String path(stored.c_str());
		EXPECT_FALSE(LocateMissingFile(path, nullptr, &document)) << stored;
		EXPECT_STREQ(path.Buffer(), stored.c_str());
	}
	EXPECT_FALSE(document.IsModified());
	EXPECT_FALSE(search.PathsUpdated());
	EXPECT_EQ(locator.asked, 0);
}

TEST(MissingFileSearch, TagSuffixStaysWithTheFoundPath)
{
	MfsTree tree;
	const std::string beside = tree.File("New/sky.png");
	KovoDoc document;
	MissingFileSearch search(tree.Path("New/Show.kovoproj").c_str(), false);
	MissingFileSearchScope scope(document, search);
	VD_String path("/kovo-gone/sky.png*layer 2*");
	EXPECT_TRUE(LocateMissingFile(path, nullptr, &document));
	EXPECT_EQ(std::string(path.Buffer()), beside + "*layer 2*");
}

TEST(MissingFileSearch, SharedFoldersAreSearchedByTheDocumentsName)
{
	// Each placement alone; the first candidate of the first folder wins.
	struct Case {
		std::vector<const char*> placed;
		const char* expected;
	};
	const Case cases[] = {
	    {{"A/Show/Images/sky.png", "A/Images/sky.png", "A/sky.png"}, "A/Show/Images/sky.png"},
	    {{"A/Images/sky.png", "A/sky.png"}, "A/Images/sky.png"},
	    {{"A/sky.png", "B/Show/Images/sky.png"}, "A/sky.png"},
	    {{"B/Show/Images/sky.png"}, "B/Show/Images/sky.png"},
	    {{"B/Other/sky.png"}, nullptr},
	};
	for (const Case& c : cases) {
		MfsTree tree;
		for (const char* placed : c.placed)
			(void)tree.File(placed);
		MfsSharedFolders shared({tree.Folder("A"), tree.Folder("B")});
		// A read outside any open: no document folder, nobody asked.
		KovoDoc document;
		VD_String path("D:\\Old\\Show\\Images\\sky.png");
		const bool found
		    = LocateMissingFile(path, tree.Path("Elsewhere/Show.kovoproj").c_str(), &document);
		EXPECT_EQ(found, c.expected != nullptr) << c.placed[0];
		if (c.expected != nullptr) {
			EXPECT_STREQ(path.Buffer(), tree.Path(c.expected).c_str());
		}
		EXPECT_EQ(document.IsModified(), found);
	}
}

TEST(MissingFileSearch, WithoutADocumentFolderTheCurrentFolderIsNotProbed)
{
	MfsTree tree;
	(void)tree.File("Work/sky.png");
	(void)tree.File("Work/Images/sky.png");
	const fs::path before = fs::current_path();
	fs::current_path(tree.Path("Work"));
	KovoDoc document;
	MissingFileSearch search;
	search.SetAskUser(true);
	MissingFileSearchScope scope(document, search);
	VD_String path("/kovo-gone/Images/sky.png");
	const bool found = LocateMissingFile(path, nullptr, &document);
	fs::current_path(before);
	EXPECT_FALSE(found);
	EXPECT_STREQ(path.Buffer(), "/kovo-gone/Images/sky.png");
}

TEST(MissingFileSearch, OneFileLocatedByHandFindsTheOthersOfItsFolder)
{
	MfsTree tree;
	const std::string first = tree.File("Moved/a.png");
	const std::string second = tree.File("Moved/b.png");
	KovoDoc document;
	MissingFileSearch search(tree.Path("New/Show.kovoproj").c_str(), true);
	MissingFileSearchScope scope(document, search);
	MfsLocator locator;
	locator.answer = first;
	MfsHandlerScope handler(locator);

	VD_String a("/kovo-gone/a.png*x*");
	EXPECT_TRUE(LocateMissingFile(a, nullptr, &document));
	EXPECT_EQ(std::string(a.Buffer()), first + "*x*");
	EXPECT_EQ(locator.asked, 1);
	EXPECT_EQ(locator.askedPath, "/kovo-gone/a.png");
	EXPECT_EQ(locator.askedSuffix, "*x*");
	EXPECT_EQ(search.LocatedCount(), 1);
	EXPECT_TRUE(search.PathsUpdated());

	VD_String b("/kovo-gone/b.png");
	EXPECT_TRUE(LocateMissingFile(b, nullptr, &document));
	EXPECT_STREQ(b.Buffer(), second.c_str());
	EXPECT_EQ(locator.asked, 1);

	// Another read remembers nothing of this one.
	KovoDoc other;
	MissingFileSearch otherSearch(tree.Path("New/Other.kovoproj").c_str(), false);
	MissingFileSearchScope otherScope(other, otherSearch);
	VD_String c("/kovo-gone/b.png");
	EXPECT_FALSE(LocateMissingFile(c, nullptr, &other));
	EXPECT_FALSE(otherSearch.PathsUpdated());
}

TEST(MissingFileSearch, DontAskAgainStopsTheQuestions)
{
	MfsTree tree;
	KovoDoc document;
	MissingFileSearch search(tree.Path("New/Show.kovoproj").c_str(), true);
	MissingFileSearchScope scope(document, search);
	MfsLocator locator;
	locator.dontAskAgain = true;
	MfsHandlerScope handler(locator);
	for (const char* stored : {"/kovo-gone/a.png", "/kovo-gone/b.png", "/kovo-gone/c.png"}) {
		VD_String path(stored);
		EXPECT_FALSE(LocateMissingFile(path, nullptr, &document));
		EXPECT_STREQ(path.Buffer(), stored);
	}
	EXPECT_EQ(locator.asked, 1);
	EXPECT_FALSE(document.IsModified());
}

TEST(MissingFileSearch, WithoutAWindowNobodyIsAsked)
{
	KovoDoc document;
	MissingFileSearch search("/kovo-gone/New/Show.kovoproj", true);
	MissingFileSearchScope scope(document, search);
	VD_String path("/kovo-gone/a.png");
	EXPECT_FALSE(LocateMissingFile(path, nullptr, &document));
	EXPECT_FALSE(LocateMissingFile(path, nullptr, nullptr));
}

TEST(MissingFileSearch, LocatedFoldersFormARingOf32)
{
	MissingFileSearch search;
	for (int32_t i = 0; i < MissingFileSearch::kLocatedFolderCount + 2; i++)
		search.AddLocatedFolder(std::to_string(i).c_str());
	EXPECT_EQ(search.LocatedCount(), 2);
	EXPECT_STREQ(search.LocatedFolder(0), "32");
	EXPECT_STREQ(search.LocatedFolder(1), "33");
	EXPECT_STREQ(search.LocatedFolder(2), "2");
	EXPECT_STREQ(search.LocatedFolder(32), "");
	search.Clear();
	EXPECT_EQ(search.LocatedCount(), 0);
	EXPECT_STREQ(search.LocatedFolder(0), "");
}

TEST(MissingFileSearch, SharedFolderWalkSkipsSymbolicLinks)
{
	MfsTree tree;
	const std::string root = tree.Folder("Content/Shared Resources");
	(void)tree.Folder("Content/Shared Resources/b");
	(void)tree.Folder("Content/Shared Resources/a/deep");
	(void)tree.Folder("Elsewhere");
	fs::create_directory_symlink(root, tree.Path("Content/Shared Resources/a/loop"));
	fs::create_directory_symlink(tree.Path("Elsewhere"), tree.Path("Content/Shared Resources/c"));
	const std::vector<std::string> folders
	    = BuildSharedResourceFolders(tree.Path("Content").c_str());
	const std::vector<std::string> expected
	    = {root, root + "/a", root + "/a/deep", root + "/b"};
	EXPECT_EQ(folders, expected);
	EXPECT_TRUE(BuildSharedResourceFolders(tree.Path("Elsewhere").c_str()).empty());
	EXPECT_TRUE(BuildSharedResourceFolders(nullptr).empty());
}

TEST(MissingFileSearch, AReadOnAnotherThreadAsksThroughTheInterfaceThread)
{
	MfsTree tree;
	const std::string moved = tree.File("Moved/a.png");
	vdp::MessagePump& pump = vdp::MessagePump::Shared();
	pump.BindToCurrentThread();
	MfsLocator locator;
	locator.answer = moved;
	MfsHandlerScope handler(locator);

	KovoDoc document;
	MissingFileSearch search(tree.Path("New/Show.kovoproj").c_str(), true);
	std::atomic<bool> done = false;
	VD_String path("/kovo-gone/a.png");
	bool found = false;
	std::thread reader([&] {
		MissingFileSearchScope scope(document, search);
		found = LocateMissingFile(path, nullptr, &document);
		done = true;
		pump.Wake();
	});
	// The interface thread waits for the read as the document controller does: serving sends.
	while (!done)
		(void)pump.PumpOne(true);
	reader.join();
	EXPECT_TRUE(found);
	EXPECT_STREQ(path.Buffer(), moved.c_str());
	EXPECT_EQ(locator.thread, std::this_thread::get_id());
	EXPECT_TRUE(document.IsModified());
}

TEST(MissingFileSearch, AMovedDocumentFindsItsTexturesOnTheFirstOpen)
{
	MfsTree tree;
	const std::string picture = tree.File("Show/Images/sky.png");
	const std::string documentPath = tree.Path("Show/Show.kovoproj");
	{
		KovoDoc document;
		auto layer = std::make_unique<MeshLayer>();
		K_Mesh& mesh = *layer->Mesh();
		K_Shape* shape = AddMeshShape(mesh,
		    AddMeshPolygon(mesh, {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}}, true), true);
		auto texture = std::make_unique<SS_Texture2>();
		// Where the picture lay on the machine the document was made on.
		texture->SetFilePath("/kovo-gone/Old/Show/Images/sky.png");
		shape->fMyStyle.SetFillEffect(std::move(texture));
		document.AddLayer(std::move(layer));
		ASSERT_EQ(document.SaveToFile(documentPath.c_str(), 3, "", false, nullptr, 0, false), 0);
	}
	auto opened = std::make_unique<KovoDoc>();
	MissingFileSearch search(documentPath.c_str(), true);
	{
		MissingFileSearchScope scope(*opened, search);
		ASSERT_TRUE(opened->LoadFromFile(documentPath.c_str(), true, false, nullptr));
	}
	EXPECT_EQ(opened->FileSearch(), nullptr);
	auto* layer = dynamic_cast<MeshLayer*>(opened->Layer(0));
	ASSERT_NE(layer, nullptr);
	auto* texture = dynamic_cast<SS_Texture2*>(layer->Mesh()->Shape(0)->fMyStyle.FillEffect());
	ASSERT_NE(texture, nullptr);
	EXPECT_STREQ(texture->FilePath().Buffer(), picture.c_str());
	EXPECT_TRUE(opened->IsModified());

	// Read again without a search: the stored path stays as it was written.
	auto plain = std::make_unique<KovoDoc>();
	ASSERT_TRUE(plain->LoadFromFile(documentPath.c_str(), true, false, nullptr));
	auto* again = dynamic_cast<SS_Texture2*>(
	    static_cast<MeshLayer*>(plain->Layer(0))->Mesh()->Shape(0)->fMyStyle.FillEffect());
	ASSERT_NE(again, nullptr);
	EXPECT_STREQ(again->FilePath().Buffer(), "/kovo-gone/Old/Show/Images/sky.png");
	EXPECT_FALSE(plain->IsModified());
}

TEST(MissingFileSearch, AMovedDocumentFindsItsSoundOnTheFirstOpen)
{
	MfsTree tree;
	const std::string recorded = tree.Path("Old/Show/Audio/voice.wav");
	tree.Folder("Old/Show/Audio");
	ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -b 16 '" + recorded + "' synth 0.5 sine 440").c_str()), 0);
	{
		KovoDoc document;
		auto layer = std::make_unique<AudioLayer>();
		ASSERT_EQ(layer->SetAudioFile(recorded.c_str(), false, true), 0);
		document.AddLayer(std::move(layer));
		ASSERT_EQ(document.SaveToFile(
		              tree.Path("Old/Show/Show.kovoproj").c_str(), 3, "", false, nullptr, 0, false),
		    0);
	}
	// The project folder goes to another place, its Audio folder with it.
	fs::rename(tree.Path("Old"), tree.Path("New"));
	const std::string documentPath = tree.Path("New/Show/Show.kovoproj");
	auto opened = std::make_unique<KovoDoc>();
	MissingFileSearch search(documentPath.c_str(), true);
	{
		MissingFileSearchScope scope(*opened, search);
		ASSERT_TRUE(opened->LoadFromFile(documentPath.c_str(), true, false, nullptr));
	}
	auto* layer = dynamic_cast<AudioLayer*>(opened->Layer(0));
	ASSERT_NE(layer, nullptr);
	EXPECT_STREQ(layer->AudioFile().Buffer(), tree.Path("New/Show/Audio/voice.wav").c_str());
	EXPECT_NE(layer->SoundClip(), nullptr);
}

} // namespace
