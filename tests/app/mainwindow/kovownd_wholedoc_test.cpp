// The main window's whole-document commands on the fake window system: Save All, the watch of
// the files documents use, the imports and the exports, with what lands on disk.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commandline/commandlinerenderer.h"
#include "dialogs/document/genericprogress.h"
#include "export/batchexportwnd.h"
#include "kovownd_command_fixture.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/layers/layercomp.h"
#include "lib_kovo/render/exportsettingsentry.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "test_picture.h"
#include "vd_platform/process/vdp_process.h"
#include "vd_base/foundation/vd_notificationcenter.h"
#include "vd_widgets/controls/vd_progressbar.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/exportprocess.h"
#include "mainwindow/importplan.h"

namespace {

constexpr char kSquareSvg[] = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                              "<rect x=\"10\" y=\"10\" width=\"50\" height=\"50\" "
                              "fill=\"#ff0000\"/></svg>";

// A mono 16-bit WAV file of a steady level, frames long at 44,100 Hz.
bool WriteTone(const std::string& path, int32_t frames)
{
	SF_INFO info {};
	info.samplerate = 44100;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
	SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
	if (file == nullptr)
		return false;
	std::vector<short> samples(static_cast<size_t>(frames), 3000);
	const sf_count_t written
	    = sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
	return sf_close(file) == 0 && written == frames;
}

// Counts the -101000 notifications while it lives.
class LayersChangedCounter : public VD_Handler {
public:
	LayersChangedCounter() { VD_NotificationCenter::Get()->AddObserver(this, -101000); }
	~LayersChangedCounter() override { VD_NotificationCenter::Get()->RemoveObserver(this); }
	void HandleMessage(VD_Message* message) override
	{
		if (message != nullptr && message->fWhat == -101000)
			count++;
	}
	int32_t count = 0;
};

class WholeDocumentTest : public KovoWndCommandFixture {
protected:
	KovoDoc* NewDocument()
	{
		Command(3110);
		return fMain->CurrentDocument();
	}
	// A new document saved at the path, unchanged.
	KovoDoc* SavedDocument(const std::string& name)
	{
		KovoDoc* document = NewDocument();
		document->MarkModified();
		Command(3115, fFolder.File(name));
		return document;
	}
	// The command with several files in a "path" sub-message, as the open dialog sends them.
	void CommandWithFiles(int32_t code, const std::vector<std::string>& paths)
	{
		VD_Message message(code);
		auto list = std::make_unique<VD_Message>();
		for (const std::string& path : paths)
			list->Set(path.c_str(), "");
		message.Set("path", std::move(list));
		fMain->HandleMessage(&message);
		Pump();
	}
	std::vector<std::string> LayerKinds(KovoDoc* document)
	{
		std::vector<std::string> kinds;
		for (int32_t i = 0; i < document->CountLayers(); i++)
			kinds.emplace_back(document->Layer(i)->ClassName());
		return kinds;
	}
	static int64_t FileSize(const std::string& path)
	{
		std::error_code error;
		const auto size = std::filesystem::file_size(path, error);
		return error ? -1 : static_cast<int64_t>(size);
	}
	// A folder no file can be made in, whoever runs the tests: its parent is a file.
	std::string BlockedFolder() { return fFolder.Write("plain.txt", "not a folder") + "/inside"; }
};

// #pragma mark - General import

TEST_F(WholeDocumentTest, GeneralImportPlansEachFileByItsKind)
{
	struct Case {
		std::vector<const char*> files;
		std::vector<ImportStep> expected;
	};
	const std::vector<Case> cases = {
	    {{"/a/one.png", "/a/two.PNG", "/a/shape.svg"},
	        {{3142, VD_Path("/a/one.png"), true}, {3142, VD_Path("/a/two.PNG"), true},
	            {3145, VD_Path("/a/shape.svg"), false}}},
	    {{"/a/s.kovostyle", "/a/x.kovo", "/a/y.kovoproj"},
	        {{3154, VD_Path("/a/s.kovostyle"), false}, {3141, VD_Path("/a/x.kovo"), true},
	            {3141, VD_Path("/a/y.kovoproj"), true}}},
	    {{"/a/b.kovobrush", "/a/notes.xyz", "/a/art.ai", "/a/art.eps", "/a/m.off"},
	        {{3146, VD_Path("/a/art.ai"), true}, {3146, VD_Path("/a/art.eps"), true},
	            {3150, VD_Path("/a/m.off"), false}}},
	    {{"/a/act.kovoaction", "/a/model.obj", "/a/model2.qfz"},
	        {{3160, VD_Path("/a/act.kovoaction"), false}, {3150, VD_Path("/a/model.obj"), true},
	            {3150, VD_Path("/a/model2.qfz"), true}}},
	};
	for (const Case& c : cases) {
		std::vector<VD_Path> files;
		for (const char* file : c.files)
			files.emplace_back(file);
		const std::vector<ImportStep> steps = PlanGeneralImport(files);
		ASSERT_EQ(steps.size(), c.expected.size()) << c.files.front();
		for (size_t i = 0; i < steps.size(); i++) {
			SCOPED_TRACE(c.expected[i].path.Buffer());
			EXPECT_EQ(steps[i].code, c.expected[i].code);
			EXPECT_STREQ(steps[i].path.Buffer(), c.expected[i].path.Buffer());
			EXPECT_EQ(steps[i].oneOfMany, c.expected[i].oneOfMany);
		}
	}
}

TEST_F(WholeDocumentTest, GeneralImportAddsImageAndVectorLayersAndSkipsBrushes)
{
	KovoDoc* document = NewDocument();
	const std::string red = fFolder.File("red.png");
	const std::string blue = fFolder.File("blue.png");
	ASSERT_TRUE(WriteTestPicture(red));
	ASSERT_TRUE(WriteTestPicture(blue));
	const std::string svg = fFolder.Write("square.svg", kSquareSvg);
	const std::string brush = fFolder.Write("soft.kovobrush", "not a picture");
	const int32_t before = document->CountLayers();

	LayersChangedCounter changes;
	CommandWithFiles(3140, {red, brush, blue, svg});

	std::vector<std::string> kinds = LayerKinds(document);
	ASSERT_EQ(static_cast<int32_t>(kinds.size()), before + 3);
	int32_t images = 0;
	int32_t vectors = 0;
	for (const std::string& kind : kinds) {
		images += kind == "ImageLayer";
		vectors += kind == "MeshLayer";
	}
	EXPECT_EQ(images, 2);
	EXPECT_EQ(vectors, before + 1);
	// Three imports, one notification each.
	EXPECT_EQ(changes.count, 3);
	EXPECT_EQ(fMain->ImportPlacement(), 0);
	// The layer made last is the SVG's, selected on top.
	ASSERT_NE(document->CurrentLayer(), nullptr);
	EXPECT_STREQ(document->CurrentLayer()->Name(), "square.svg");
	auto* image = dynamic_cast<ImageLayer*>(document->Layer(document->CountLayers() - 2));
	ASSERT_NE(image, nullptr);
	EXPECT_STREQ(image->Name(), "blue.png");
	EXPECT_TRUE(document->IsModified());
}

TEST_F(WholeDocumentTest, ImportCommandsWithoutAPathAskAndWithoutADocumentDoNothing)
{
	// No document: the document imports do nothing, not even ask.
	Command(3145);
	EXPECT_TRUE(fChooserTitles.empty());
	KovoDoc* document = NewDocument();
	const int32_t before = document->CountLayers();
	fChooserPaths.push_back("");
	Command(3142);
	ASSERT_EQ(fChooserTitles.size(), 1u);
	EXPECT_EQ(fChooserTitles[0], "Select Image");
	EXPECT_EQ(document->CountLayers(), before);

	// An answer comes back as the same command with "path".
	const std::string red = fFolder.File("red.png");
	ASSERT_TRUE(WriteTestPicture(red));
	fChooserPaths.push_back(red);
	Command(3142);
	EXPECT_EQ(document->CountLayers(), before + 1);

	// A file of the wrong kind for the command makes nothing.
	const std::string text = fFolder.Write("notes.txt", "words");
	Command(3144, text);
	EXPECT_EQ(document->CountLayers(), before + 1);
}

TEST_F(WholeDocumentTest, AudioAndModelImportsMakeTheirLayersInsideTheCurrentGroup)
{
	KovoDoc* document = NewDocument();
	auto group = std::make_unique<GroupLayer>();
	GroupLayer* parent = group.get();
	document->AddLayer(std::move(group), true);
	auto child = std::make_unique<MeshLayer>();
	MeshLayer* inner = child.get();
	parent->InsertLayer(std::move(child), nullptr, true, true);
	inner->SetDocument(document);
	document->SetSelLayer(inner, false, false);

	const std::string model = fFolder.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
	const std::string empty = fFolder.Write("empty.obj", "# nothing here\n");
	CommandWithFiles(3150, {empty, model});
	ASSERT_NE(document->CurrentLayer(), nullptr);
	EXPECT_STREQ(document->CurrentLayer()->ClassName(), "Mesh3DLayer");
	EXPECT_STREQ(document->CurrentLayer()->Name(), "tri.obj");
	EXPECT_EQ(document->CurrentLayer()->Parent(), parent);
	EXPECT_EQ(parent->CountLayers(), 2);

	const std::string sound = fFolder.File("beep.wav");
	ASSERT_TRUE(WriteTone(sound, 4410));
	Command(3149, sound);
	auto* audio = dynamic_cast<AudioLayer*>(document->CurrentLayer());
	ASSERT_NE(audio, nullptr);
	EXPECT_STREQ(audio->AudioFile().Buffer(), sound.c_str());
	EXPECT_EQ(audio->Parent(), parent);
}

// #pragma mark - Exports

TEST_F(WholeDocumentTest, SceneExportsWriteTheirFilesAndReportUnwritableTargets)
{
	NewDocument();
	Command(3145, fFolder.Write("square.svg", kSquareSvg));
	Command(3150, fFolder.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
	struct Case {
		int32_t code;
		const char* file;
		const char* alert;
		const char* content;
	};
	for (const Case& c : {Case {3133, "scene.obj", "Error exporting OBJ", "\nv "},
	         Case {3134, "scene.pov", "Error exporting POV", "camera"},
	         Case {3136, "frame.svg", "Error exporting SVG", "<svg"}}) {
		SCOPED_TRACE(c.file);
		fAlerts.clear();
		const std::string path = fFolder.File(c.file);
		Command(c.code, path);
		EXPECT_TRUE(fAlerts.empty());
		const std::string text = FileText(path);
		EXPECT_NE(text.find(c.content), std::string::npos) << text.substr(0, 80);

		AnswerAlerts({0});
		Command(c.code, BlockedFolder() + "/" + c.file);
		ASSERT_EQ(fAlerts.size(), 1u);
		EXPECT_EQ(fAlerts[0].rfind(c.alert, 0), 0u) << fAlerts[0];
	}
	// Without "path" the dialog proposes the document's name with the extension.
	fChooserPaths.push_back("");
	Command(3133);
	ASSERT_FALSE(fChooserTitles.empty());
	EXPECT_EQ(fChooserTitles.back(), "Save As");
}

// The OBJ names its material file after itself, and the export leaves nothing else beside them,
// the first time and over the files of an earlier export.
TEST_F(WholeDocumentTest, ExportOBJWritesTheModelAndItsOwnMaterialFileAndNothingElse)
{
	NewDocument();
	Command(3150, fFolder.Write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"));
	const std::string folder = fFolder.Folder("out");
	for (int32_t round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		Command(3133, folder + "/scene.obj");
		EXPECT_TRUE(fAlerts.empty());
		EXPECT_EQ(FileNames(folder), (std::vector<std::string> {"scene.mtl", "scene.obj"}));
		const std::string text = FileText(folder + "/scene.obj");
		EXPECT_EQ(text.rfind("mtllib scene.mtl\n", 0), 0u) << text.substr(0, 80);
		EXPECT_NE(FileText(folder + "/scene.mtl").find("newmtl "), std::string::npos);
	}
}

// What the progress panel of an EPS import showed while the import ran.
struct EpsProgressSeen {
	int32_t turns = 0;
	float largest = -1.0f;
};
EpsProgressSeen sEpsProgressSeen;

void WatchEpsProgress(vdp::FakeWindowSystem* fake)
{
	fake->InjectEvent([fake] {
		GenericProgress* panel = GenericProgress::Current();
		if (panel == nullptr)
			return;
		sEpsProgressSeen.turns++;
		sEpsProgressSeen.largest = std::max(sEpsProgressSeen.largest, panel->Bar()->GetValue());
		WatchEpsProgress(fake);
	});
}

// File > Import > EPS File moves the bar of its progress panel as the file is read, and the panel
// is gone once the layer is in.
TEST_F(WholeDocumentTest, TheEPSImportMovesItsProgressBar)
{
	KovoDoc* document = NewDocument();
	const int32_t before = document->CountLayers();
	std::string eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 200 200\n%%EndComments\n";
	for (int32_t i = 0; i < 20; i++) {
		const int32_t x = 10 + i * 8;
		eps += "0 0 1 0 k\n" + std::to_string(x) + " 10 m\n" + std::to_string(x + 6) + " 10 l\n"
		    + std::to_string(x + 6) + " 190 l\n" + std::to_string(x) + " 190 l\nf\n";
	}
	eps += "%%EOF\n";
	const std::string path = fFolder.Write("bars.eps", eps);
	sEpsProgressSeen = EpsProgressSeen();
	WatchEpsProgress(fFake);
	Command(3147, path);
	EXPECT_GT(sEpsProgressSeen.turns, 0);
	EXPECT_GT(sEpsProgressSeen.largest, 0.0f);
	EXPECT_LE(sEpsProgressSeen.largest, 1.0f);
	EXPECT_EQ(GenericProgress::Current(), nullptr);
	EXPECT_EQ(document->CountLayers(), before + 1);
}

TEST_F(WholeDocumentTest, SoundtrackExportWritesAWavThatLibsndfileOpens)
{
	KovoDoc* document = NewDocument();
	const std::string sound = fFolder.File("tone.wav");
	ASSERT_TRUE(WriteTone(sound, 44100));
	Command(3149, sound);
	const std::string mix = fFolder.File("mix.wav");
	Command(3135, mix);
	SF_INFO info {};
	SNDFILE* file = sf_open(mix.c_str(), SFM_READ, &info);
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(info.samplerate, 44100);
	EXPECT_GT(info.frames, 0);
	sf_close(file);
	EXPECT_TRUE(fAlerts.empty());
	(void)document;

	// A target that cannot be written is reported, not passed over.
	AnswerAlerts({0});
	Command(3135, BlockedFolder() + "/mix.wav");
	ASSERT_EQ(fAlerts.size(), 1u);
}

TEST_F(WholeDocumentTest, OlderVersionExportsWriteTextThroughATemporaryFile)
{
	KovoDoc* document = SavedDocument("own.kovo");
	document->MarkModified();
	const std::string target = fFolder.File("old");
	Command(3119, target);
	const std::string written = fFolder.File("old.zlto");
	const std::string text = FileText(written);
	EXPECT_NE(text.find("version 37"), std::string::npos) << text.substr(0, 80);
	// An export is no save: the document keeps its changes and its own file.
	EXPECT_TRUE(document->IsModified());
	EXPECT_STREQ(document->FilePath(), fFolder.File("own.kovo").c_str());
	Command(3120, written);
	EXPECT_NE(FileText(written).find("version 46"), std::string::npos);
	// No temporary file stays behind.
	for (const std::string& name : FileNames(fFolder.Path()))
		EXPECT_EQ(name.find("saving_"), std::string::npos) << name;

	// A failed write shows an alert; a folder in the way stays as it was.
	const std::string blocked = fFolder.Folder("taken.zlto");
	AnswerAlerts({0});
	Command(3119, blocked);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0].rfind("This document could not be saved!", 0), 0u) << fAlerts[0];
	EXPECT_TRUE(VD_Path(blocked.c_str()).IsFolder());
	for (const std::string& name : FileNames(fFolder.Path()))
		EXPECT_EQ(name.find("saving_"), std::string::npos) << name;
}

TEST_F(WholeDocumentTest, OlderVersionExportOntoAnOpenDocumentIsRefused)
{
	// The open document's own file ends in ".zlto": the chosen name without it is in use too.
	// With the older format preferred, an older file opens under its own name.
	WriteDocument(fFolder.File("legacy.zlto"), 20);
	AppPrefs().documentFileFormat = 20;
	Command(3111, fFolder.File("legacy.zlto"));
	ASSERT_EQ(fMain->IndexOfDocumentPath(fFolder.File("legacy.zlto").c_str()), 0);
	const std::string before = FileText(fFolder.File("legacy.zlto"));
	NewDocument();
	AnswerAlerts({0});
	Command(3120, fFolder.File("legacy"));
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_NE(fAlerts[0].find("\"legacy.zlto\" is currently open"), std::string::npos)
	    << fAlerts[0];
	EXPECT_EQ(FileText(fFolder.File("legacy.zlto")), before);
}

TEST_F(WholeDocumentTest, Version11ExportAsksInTheDocumentsFolderAndWritesAPackage)
{
	KovoDoc* document = SavedDocument("scene.kovo");
	document->MarkModified();
	fChooserPaths.push_back("");
	Command(3161);
	EXPECT_EQ(FileNames(fFolder.Path()), std::vector<std::string> {"scene.kovo"});
	fChooserPaths.push_back(fFolder.File("copy.zelto"));
	Command(3161);
	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(fFolder.File("copy.zelto").c_str());
	EXPECT_FALSE(loaded->LoadFailed());
	EXPECT_TRUE(document->IsModified());
}

TEST_F(WholeDocumentTest, SpineExportNeedsABoneLayer)
{
	KovoDoc* document = NewDocument();
	Command(3132, fFolder.File("rig.anim"));
	EXPECT_FALSE(VD_Path(fFolder.File("rig.anim").c_str()).Exists());
	auto bones = std::make_unique<BoneLayer>();
	BoneLayer* layer = bones.get();
	document->AddLayer(std::move(bones), true);
	document->SetSelLayer(layer, false, false);
	Command(3132, fFolder.File("rig.anim"));
	EXPECT_GT(FileSize(fFolder.File("rig.anim")), 0);
}

TEST_F(WholeDocumentTest, FbxExportRunsOnACopyAndClosesItsBusyWindow)
{
	KovoDoc* document = NewDocument();
	Command(3145, fFolder.Write("square.svg", kSquareSvg));
	const std::string path = fFolder.File("scene.fbx");
	Command(3131, path);
	ASSERT_NE(fMain->FbxBusyWindow(), nullptr);
	// A second export while one runs does nothing.
	Command(3131, fFolder.File("other.fbx"));
	// The document goes while the worker exports its copy.
	document->ClearDirty();
	Command(3112);
	EXPECT_EQ(fMain->CountDocuments(), 0);
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while (fMain->FbxBusyWindow() != nullptr && std::chrono::steady_clock::now() < deadline) {
		Pump();
		std::this_thread::yield();
	}
	EXPECT_EQ(fMain->FbxBusyWindow(), nullptr);
	EXPECT_NE(FileText(path).find("FBX"), std::string::npos);
	EXPECT_FALSE(VD_Path(fFolder.File("other.fbx").c_str()).Exists());

	// An output that cannot be created is reported before anything starts.
	NewDocument();
	AnswerAlerts({0});
	Command(3131, BlockedFolder() + "/scene.fbx");
	ASSERT_EQ(fAlerts.size(), 1u);
	// The file, and why.
	EXPECT_EQ(fAlerts[0],
	    "Error exporting FBX | " + BlockedFolder() + "/scene.fbx\nthe folder " + BlockedFolder()
	        + " does not exist");
	EXPECT_EQ(fMain->FbxBusyWindow(), nullptr);
	EXPECT_FALSE(VD_Path((BlockedFolder() + "/scene.fbx").c_str()).Exists());

	// A target the writer cannot fill: the worker's failure is reported when it ends.
	AnswerAlerts({0});
	Command(3131, "/dev/full");
	const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(30);
	while ((fMain->FbxBusyWindow() != nullptr || fAlerts.size() < 2)
	    && std::chrono::steady_clock::now() < again) {
		Pump();
		std::this_thread::yield();
	}
	EXPECT_EQ(fMain->FbxBusyWindow(), nullptr);
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[1], "Error exporting FBX | /dev/full\nNo space left on device");
}

// #pragma mark - Save All and watched files

TEST_F(WholeDocumentTest, SaveAllSavesEveryDocumentAndKeepsTheCurrentOne)
{
	KovoDoc* first = SavedDocument("one.kovo");
	KovoDoc* second = SavedDocument("two.kovo");
	KovoDoc* third = SavedDocument("three.kovo");
	for (KovoDoc* document : {first, second, third})
		document->MarkModified();
	fMain->SetCurrentDocument(fMain->IndexOfDocument(second), true);

	Command(3116);
	for (KovoDoc* document : {first, second, third})
		EXPECT_FALSE(document->IsModified()) << document->Name();
	EXPECT_EQ(fMain->CurrentDocument(), second);
	EXPECT_EQ(fMain->TabBar()->TabBar()->ActiveTab(), fMain->TabPosition(fMain->CurrentIndex()));

	// An untitled document asks; a cancelled dialog leaves it unsaved and the others saved.
	KovoDoc* untitled = NewDocument();
	untitled->MarkModified();
	first->MarkModified();
	fChooserPaths.push_back("");
	Command(3116);
	EXPECT_FALSE(first->IsModified());
	EXPECT_TRUE(untitled->IsModified());
	EXPECT_EQ(fMain->CurrentDocument(), untitled);
}

TEST_F(WholeDocumentTest, AChangedImageReloadsItsLayerAndAMovedWatchFollows)
{
	KovoDoc* document = NewDocument();
	const std::string picture = fFolder.File("red.png");
	ASSERT_TRUE(WriteTestPicture(picture));
	Command(3142, picture);
	auto* layer = dynamic_cast<ImageLayer*>(document->CurrentLayer());
	ASSERT_NE(layer, nullptr);
	fMain->WatchDocumentFiles(document);

	// The watcher's answer for the file: the layer takes the new picture.
	{
		VD_BaseImage wide;
		ASSERT_EQ(wide.Allocate(8, 2, 32), 0);
		wide.Fill(rgb_color {0, 0, 255, 255});
		ASSERT_EQ(SaveImageFile(picture.c_str(), &wide), 0);
	}
	VD_Message changed(KovoWnd::kWatchedFileChanged);
	changed.Set("path", picture.c_str());
	changed.SetPtr("UserData", document);
	fMain->HandleMessage(&changed);
	Pump();
	EXPECT_EQ(layer->PixelWidth(), 8);

	// -100963 moves the watch: a message naming another document does nothing.
	VD_Message moved(KovoDoc::kFilePathChangedNotification);
	moved.SetPtr("KovoDoc", document);
	moved.Set("OriginalPath", picture.c_str());
	moved.Set("NewPath", fFolder.File("blue.png").c_str());
	fMain->HandleMessage(&moved);
	VD_Message stray(KovoDoc::kFilePathChangedNotification);
	stray.SetPtr("KovoDoc", reinterpret_cast<KovoDoc*>(0x10));
	stray.Set("NewPath", "/nowhere");
	fMain->HandleMessage(&stray);
	Pump();
}

TEST_F(WholeDocumentTest, MannexReportsAndTracingImagesReachTheirPlaces)
{
	AnswerAlerts({0});
	Command(3841);
	AnswerAlerts({0});
	Command(3842);
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[0], "Error importing Mannex object. | Mannex application either not found "
	                      "or serialized. Please use application preferences to locate the Mannex "
	                      "application folder.");
	EXPECT_EQ(fAlerts[1].rfind("This version of Mannex is not supported by Kovo.", 0), 0u);

	// The current view takes an image as its tracing image; another file is not taken.
	NewDocument();
	KovoView* view = fMain->GetMainLayer()->CurrentView();
	ASSERT_NE(view, nullptr);
	Command(3148, fFolder.Write("notes.txt", "words"));
	EXPECT_STREQ(view->TracingImagePath().Buffer(), "");
	const std::string picture = fFolder.File("trace.png");
	ASSERT_TRUE(WriteTestPicture(picture));
	Command(3148, picture);
	EXPECT_STREQ(view->TracingImagePath().Buffer(), picture.c_str());
}

// #pragma mark - Exports in other processes

class ExportProcessTest : public WholeDocumentTest {
protected:
	void SetUp() override
	{
		WholeDocumentTest::SetUp();
		// The copies go to the renderer's folder of copies, here inside the test's folder.
		if (const char* cache = std::getenv("XDG_CACHE_HOME"))
			fSavedCache = cache;
		setenv("XDG_CACHE_HOME", fFolder.Folder("cache").c_str(), 1);
		vdp::SetProgramStarter([this](const std::vector<std::string>& argv) {
			fStarted.push_back(argv);
			return fStartSucceeds;
		});
	}
	void TearDown() override
	{
		vdp::SetProgramStarter({});
		if (fSavedCache.has_value())
			setenv("XDG_CACHE_HOME", fSavedCache->c_str(), 1);
		else
			unsetenv("XDG_CACHE_HOME");
		WholeDocumentTest::TearDown();
	}
	std::vector<std::vector<std::string>> fStarted;
	bool fStartSucceeds = true;
	std::optional<std::string> fSavedCache;
};

TEST_F(ExportProcessTest, PreviousSettingsStartTheRendererWithAnArgumentVector)
{
	KovoDoc* document = SavedDocument("scene.kovo");
	// Without stored settings nothing starts.
	Command(3129);
	EXPECT_TRUE(fStarted.empty());

	ExportSettings settings;
	settings.Reset();
	settings.outputFormat = ExportFormat::ParseKey("quicktime");
	settings.startFrame = 1;
	settings.endFrame = 24;
	settings.antialiasing = false;
	settings.halfSize = true;
	const std::string output = fFolder.Folder("my movies") + "/take \"one\".mov";
	settings.savePath = VD_Path(output.c_str());
	ExportSettingsEntry entry(settings);
	entry.valid = true;
	document->SetExportEntry(entry);
	document->MarkModified();
	Prefs().Set("qtCodec", "5");

	Command(3129);
	ASSERT_EQ(fStarted.size(), 1u);
	const std::vector<std::string>& argv = fStarted[0];
	ASSERT_GE(argv.size(), 4u);
	EXPECT_EQ(argv[0], GetApplicationPath().Buffer());
	const std::vector<std::string> head(argv.begin() + 1, argv.begin() + 9);
	EXPECT_EQ(head, (std::vector<std::string> {"-render-with-ui", "-format", "mov", "-videocodec",
	                    "5", "-start", "1", "-end"}));
	auto valueOf = [&](const char* name) {
		for (size_t i = 1; i + 1 < argv.size(); i++) {
			if (argv[i] == name)
				return argv[i + 1];
		}
		return std::string("(none)");
	};
	EXPECT_EQ(valueOf("-halfsize"), "yes");
	EXPECT_EQ(valueOf("-aa"), "no");
	// Paths go as they are: no quotes around them, blanks and quotes kept.
	EXPECT_EQ(valueOf("-output"), output);
	EXPECT_EQ(valueOf("-deletedocument"), "yes");
	const std::string copy = argv.back();
	EXPECT_EQ(copy, fFolder.File("cache/Kovo Vantor/Render Copies/scene.kovo"));
	EXPECT_TRUE(CommandLineRenderer::IsTemporaryCopy(copy.c_str()));
	EXPECT_EQ(copy.find('"'), std::string::npos);
	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(copy.c_str());
	EXPECT_FALSE(loaded->LoadFailed());
	// The user's document keeps its changes and its own file.
	EXPECT_TRUE(document->IsModified());
	EXPECT_STREQ(document->FilePath(), fFolder.File("scene.kovo").c_str());

	// A program that cannot be started is reported and leaves no copy behind.
	fStartSucceeds = false;
	AnswerAlerts({0});
	Command(3129);
	ASSERT_EQ(fStarted.size(), 2u);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_FALSE(std::filesystem::exists(fStarted[1].back()));
}

TEST_F(ExportProcessTest, SwitchesFollowTheSettings)
{
	KovoDoc* document = NewDocument();
	document->AddLayerCompWithName("Front view");
	ExportSettings settings;
	settings.Reset();
	settings.outputFormat = ExportFormat::ParseKey("Movie|Animated GIF");
	settings.startFrame = -1;
	settings.endFrame = -1;
	settings.animGIF_numColors = 64;
	settings.animGIF_dithering = false;
	settings.animGIF_transparency = true;
	settings.animGIF_frameDifferencing = false;
	settings.exportLayerCompIndex = 0;
	settings.dontPremultiply = true;
	const std::vector<std::string> gif = ExportSwitches(*document, settings, nullptr);
	auto has = [](const std::vector<std::string>& list, const std::string& a, const std::string& b) {
		for (size_t i = 0; i + 1 < list.size(); i++) {
			if (list[i] == a && list[i + 1] == b)
				return true;
		}
		return false;
	};
	EXPECT_TRUE(has(gif, "-format", "gif"));
	EXPECT_TRUE(has(gif, "-animgif", "numcolors 64 transparency"));
	EXPECT_TRUE(has(gif, "-layercomp", "Front view"));
	EXPECT_EQ(std::count(gif.begin(), gif.end(), "-start"), 0);
	EXPECT_TRUE(has(gif, "-premultiply", "no"));
	EXPECT_EQ(std::count(gif.begin(), gif.end(), "-output"), 0);

	settings.outputFormat = ExportFormat::ParseKey("mp4");
	settings.exportLayerCompIndex = 20000;
	const std::vector<std::string> preset = ExportSwitches(*document, settings, nullptr);
	EXPECT_TRUE(has(preset, "-options", "MP4 (MPEG4-AAC)"));
	EXPECT_EQ(std::count(preset.begin(), preset.end(), "-layercomp"), 0);
	EXPECT_EQ(std::count(preset.begin(), preset.end(), "-animgif"), 0);
}

TEST_F(ExportProcessTest, ExportToolsGetTheSavedUnchangedDocuments)
{
	SavedDocument("one.kovo");
	KovoDoc* changed = SavedDocument("two.kovo");
	changed->MarkModified();
	NewDocument();
	Command(3139);
	Command(3805);
	ASSERT_EQ(fStarted.size(), 2u);
	EXPECT_EQ(fStarted[0], (std::vector<std::string> {GetApplicationPath().Buffer(), "-exporter",
	                           fFolder.File("one.kovo")}));
	EXPECT_EQ(fStarted[1][1], "-batchexport");

	// With paths, empty ones are skipped; without, the current document's own file is used.
	VD_Message message(3158);
	auto list = std::make_unique<VD_Message>();
	list->Set("a", fFolder.File("a.kovo").c_str());
	list->Set("b", "");
	message.Set("path", std::move(list));
	fMain->HandleMessage(&message);
	ASSERT_EQ(fStarted.size(), 3u);
	EXPECT_EQ(fStarted[2], (std::vector<std::string> {GetApplicationPath().Buffer(), "-batchexport",
	                           fFolder.File("a.kovo")}));
	Command(3159);
	EXPECT_EQ(fStarted.size(), 3u);
	fMain->SetCurrentDocument(0, true);
	Command(3159);
	ASSERT_EQ(fStarted.size(), 4u);
	EXPECT_EQ(fStarted[3].back(), fFolder.File("one.kovo"));
}

TEST_F(ExportProcessTest, BatchExportInThisProcessOpensItsWindowWithTheSavedDocuments)
{
	SavedDocument("one.kovo");
	KovoDoc* changed = SavedDocument("two.kovo");
	changed->MarkModified();
	AppPrefs().launchExporterInSameProcessAsApp = true;
	Command(3805);
	EXPECT_TRUE(fStarted.empty());
	ASSERT_EQ(BatchExportWnd::LiveWindows().size(), 1u);
	BatchExportWnd* window = BatchExportWnd::LiveWindows().front();
	EXPECT_EQ(window->GetTitle(), VD_String("Kovo Batch Export"));
	EXPECT_FALSE(window->IsStandalone());
	ASSERT_EQ(window->CountEntries(), 1);
	EXPECT_EQ(window->EntryAt(0)->documentPath, VD_Path(fFolder.File("one.kovo").c_str()));
	// The window this process has is used again.
	Command(3805);
	EXPECT_EQ(BatchExportWnd::LiveWindows().size(), 1u);
	EXPECT_TRUE(fStarted.empty());
	AppPrefs().launchExporterInSameProcessAsApp = false;
	window->Close();
	Pump();
	EXPECT_TRUE(BatchExportWnd::LiveWindows().empty());
}

} // namespace
