#include "document/kovodoccontroller.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "app_test_util.h"
#include "application/appprefs.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/rootedpath.h"
#include "lib_kovo/document/rootedpathset.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_error.h"
#include "vd_platform/process/vdp_filechooser.h"
#include "vd_platform/pump/vdp_messagepump.h"

namespace {

class DocControllerTest : public ::testing::Test {
protected:
	DocControllerTest()
	    : fController(VD_Path(fFolder.File("SourceRoots.json").c_str()))
	{
		vdp::MessagePump::Shared().BindToCurrentThread();
	}
	~DocControllerTest() override { vdp::SetChooser({}); }

	void RegisterStartFormats()
	{
		fController.RegisterFormat("Kovo (Compressed)", "kovo", 1, true);
		fController.RegisterFormat("Kovo (Project)", "kovoproj", 3, false);
		fController.RegisterFormat("Zelto Studio (Compressed)", "zelto", 10, true);
		fController.RegisterFormat("Zelto Studio (Project)", "zeltoproj", 12, false);
		fController.RegisterFormat("Zelto Studio (Legacy)", "zlto", 20, false);
	}

	static std::string ErrorText(const VD_Error* error)
	{
		if (error == nullptr)
			return "(none)";
		return std::string(error->fDomain->Buffer()) + " " + std::to_string(error->fCode) + " "
		    + error->fMessage->Buffer();
	}

	TempFolder fFolder;
	KovoDocController fController;
};

TEST_F(DocControllerTest, FormatsRegisterInOrderAndTheLastFlaggedIsCurrent)
{
	RegisterStartFormats();
	ASSERT_EQ(fController.Formats().size(), 5u);
	EXPECT_EQ(fController.CurrentFormat().id, 10);
	ASSERT_EQ(fController.CurrentFormat().extensions.size(), 1u);
	EXPECT_STREQ(fController.CurrentFormat().extensions[0].Buffer(), "zelto");
	EXPECT_TRUE(fController.IsRegisteredFormat(20));
	EXPECT_FALSE(fController.IsRegisteredFormat(2));

	KovoDocController other(VD_Path(fFolder.File("Other.json").c_str()));
	other.RegisterFormat("First", "kovo", 1, false);
	other.RegisterFormat("Second", "kovox", 1, true);
	ASSERT_EQ(other.Formats().size(), 1u);
	EXPECT_STREQ(other.CurrentFormat().name.Buffer(), "First");
	ASSERT_EQ(other.CurrentFormat().extensions.size(), 2u);
	EXPECT_STREQ(other.CurrentFormat().extensions[1].Buffer(), "kovox");
}

TEST_F(DocControllerTest, CustomRootsRoundTripThroughTheFile)
{
	const std::string props = fFolder.File("props");
	ASSERT_TRUE(fController.AddCustomRoot(props.c_str(), "Props"));
	ASSERT_TRUE(fController.AddCustomRoot("/mnt/sound", "Sound"));
	const std::string text = FileText(fFolder.File("SourceRoots.json"));
	EXPECT_NE(text.find("\"source_roots\""), std::string::npos) << text;
	EXPECT_NE(text.find("\"custom_roots\""), std::string::npos) << text;

	KovoDocController again(VD_Path(fFolder.File("SourceRoots.json").c_str()));
	EXPECT_TRUE(again.HasSourceRoot(props.c_str(), "Props"));
	EXPECT_TRUE(again.HasSourceRoot("/mnt/sound", "Sound"));

	// Present already: true and no write. Absent: false and no write.
	ASSERT_EQ(unlink(fFolder.File("SourceRoots.json").c_str()), 0);
	EXPECT_TRUE(again.AddCustomRoot("/mnt/sound", "Sound"));
	EXPECT_FALSE(again.RemoveCustomRoot("/mnt/none", "None"));
	EXPECT_FALSE(VD_Path(fFolder.File("SourceRoots.json").c_str()).IsFile());
	EXPECT_TRUE(again.RemoveCustomRoot("/mnt/sound", "Sound"));
	EXPECT_EQ(FileText(fFolder.File("SourceRoots.json")).find("/mnt/sound"), std::string::npos);
}

TEST_F(DocControllerTest, DamagedOrEmptyRootFilesLeaveTheDefaults)
{
	const int32_t defaults = fController.SourceRoots().Count();
	for (const char* text : {"{}", "{\"other\": 1}", "not json", "{\"source_roots\": 5}"}) {
		SCOPED_TRACE(text);
		const std::string file = fFolder.Write("Roots.json", text);
		KovoDocController controller{VD_Path(file.c_str())};
		EXPECT_EQ(controller.SourceRoots().Count(), defaults);
	}
	// The program's folder is always a root.
	bool application = false;
	for (int32_t i = 0; i < fController.SourceRoots().Count(); i++)
		application = application || fController.SourceRoots().At(i).Kind() == ROOT_APPLICATION;
	EXPECT_TRUE(application);
}

TEST_F(DocControllerTest, NewDocumentsAreOwnedByTheCallerWithTheirOwnRoots)
{
	ASSERT_TRUE(fController.AddCustomRoot("/mnt/a", "A"));
	std::unique_ptr<KovoDoc> first;
	std::unique_ptr<KovoDoc> second;
	fController.NewDocument(first);
	fController.NewDocument(second);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_NE(first.get(), second.get());
	EXPECT_TRUE(fController.OpenDocuments().empty());
	EXPECT_TRUE(first->SearchRoots().Contains("/mnt/a", "A"));
	EXPECT_NE(&first->SearchRoots(), &second->SearchRoots());
}

TEST_F(DocControllerTest, OpenSaveAndNamesInUse)
{
	RegisterStartFormats();
	std::unique_ptr<KovoDoc> document;
	fController.NewDocument(document);
	// A document without layers does not read back.
	document->AddLayer(std::make_unique<MeshLayer>());
	const std::string path = fFolder.File("scene.kovoproj");
	VD_Error* error = nullptr;
	ASSERT_TRUE(fController.SaveDocument(
	    document.get(), nullptr, path.c_str(), 3, "", false, nullptr, &error))
	    << ErrorText(error);
	EXPECT_STREQ(document->FilePath(), path.c_str());

	std::unique_ptr<KovoDoc> opened;
	fController.OpenDocument(opened, path.c_str(), nullptr, nullptr, &error);
	ASSERT_NE(opened, nullptr);
	EXPECT_FALSE(opened->LoadFailed()) << ErrorText(error);
	ASSERT_EQ(fController.OpenDocuments().size(), 1u);
	// The main window gives an opened document its path.
	EXPECT_FALSE(fController.IsNameInUse(path.c_str()));
	opened->SetFilePath(path.c_str());
	EXPECT_TRUE(fController.IsNameInUse(path.c_str()));
	std::string upper = path;
	upper.replace(upper.size() - 14, 5, "SCENE");
	EXPECT_FALSE(fController.IsNameInUse(upper.c_str()));
	fController.ForgetDocument(opened.get());
	EXPECT_TRUE(fController.OpenDocuments().empty());

	// A format that is not registered writes the file but leaves the path.
	const std::string other = fFolder.File("copy.kovoproj");
	ASSERT_TRUE(fController.SaveDocument(
	    document.get(), nullptr, other.c_str(), 2, "", false, nullptr, nullptr));
	EXPECT_TRUE(VD_Path(other.c_str()).IsFile());
	EXPECT_STREQ(document->FilePath(), path.c_str());

	// A file that is not there: a failed document, never null.
	std::unique_ptr<KovoDoc> missing
	    = fController.OpenWithProgress(fFolder.File("none.kovo").c_str(), nullptr, nullptr, &error);
	ASSERT_NE(missing, nullptr);
	EXPECT_TRUE(missing->LoadFailed());
	EXPECT_NE(error, nullptr);
	DeleteOwnedError(error);
}

TEST_F(DocControllerTest, ASaveIntoAFolderThatIsAFileReportsCodeOne)
{
	RegisterStartFormats();
	std::unique_ptr<KovoDoc> document;
	fController.NewDocument(document);
	// A folder that is a file cannot be written by anyone, root included.
	const std::string blocked = fFolder.Write("plain", "x") + "/scene.kovoproj";
	VD_Error* error = nullptr;
	EXPECT_FALSE(fController.SaveDocument(
	    document.get(), nullptr, blocked.c_str(), 3, "", false, nullptr, &error));
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(error->fCode, 1);
	EXPECT_STREQ(error->fDomain->Buffer(), "KovoDocControllerErrorDomain");
	EXPECT_FALSE(document->HasFilePath());
	DeleteOwnedError(error);
}

TEST_F(DocControllerTest, ASaveIntoAReadOnlyFolderKeepsTheOldFile)
{
	RegisterStartFormats();
	std::unique_ptr<KovoDoc> document;
	fController.NewDocument(document);
	const std::string folder = fFolder.File("locked");
	ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
	const std::string path = folder + "/scene.kovoproj";
	const std::string old = "{\"old\": true}";
	fFolder.Write("locked/scene.kovoproj", old);
	VD_Error* error = nullptr;
	ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
	if (access(folder.c_str(), W_OK) == 0) {
		(void)chmod(folder.c_str(), 0755);
		GTEST_SKIP() << "this user writes into read-only folders";
	}
	EXPECT_FALSE(fController.SaveDocument(
	    document.get(), nullptr, path.c_str(), 3, "", false, nullptr, &error));
	(void)chmod(folder.c_str(), 0755);
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(error->fCode, 1);
	EXPECT_STREQ(error->fDomain->Buffer(), "KovoDocControllerErrorDomain");
	EXPECT_EQ(FileText(path), old);
	DeleteOwnedError(error);
}

TEST_F(DocControllerTest, SaveAsAnswersCancelAndMissingDocument)
{
	RegisterStartFormats();
	std::unique_ptr<KovoDoc> document;
	fController.NewDocument(document);
	vdp::SetChooser([](const vdp::ChooserRequest&) { return std::optional<vdp::ChooserAnswer>(); });
	VD_Error* error = nullptr;
	EXPECT_FALSE(fController.SaveDocumentAs(document.get(), nullptr, nullptr, &error));
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(error->fCode, -17);
	EXPECT_STREQ(error->fMessage->Buffer(), "Save cancelled");
	DeleteOwnedError(error);

	EXPECT_FALSE(fController.SaveDocumentAs(nullptr, nullptr, nullptr, &error));
	ASSERT_NE(error, nullptr);
	EXPECT_EQ(error->fCode, -1);
	EXPECT_STREQ(error->fMessage->Buffer(), "No document was provided");
	DeleteOwnedError(error);

	// A chosen name gets the document saved there in the preferred format.
	AppPrefs().documentFileFormat = 3;
	const std::string chosen = fFolder.File("chosen.kovoproj");
	vdp::SetChooser([chosen](const vdp::ChooserRequest&) {
		vdp::ChooserAnswer answer;
		answer.paths.push_back(chosen);
		return std::optional<vdp::ChooserAnswer>(answer);
	});
	EXPECT_TRUE(fController.SaveDocumentAs(document.get(), nullptr, nullptr, &error))
	    << ErrorText(error);
	EXPECT_TRUE(VD_Path(chosen.c_str()).IsFile());
	AppPrefs().documentFileFormat = 1;
}

TEST_F(DocControllerTest, AnAutosaveKeepsTheModifiedMarkAndWritesThePathsKind)
{
	RegisterStartFormats();
	std::unique_ptr<KovoDoc> document;
	fController.NewDocument(document);
	document->MarkModified();
	for (const auto& [name, start] : {std::pair<std::string, std::string> {"auto.kovoproj", "{"},
	         std::pair<std::string, std::string> {"auto.kovo", "PK"}}) {
		SCOPED_TRACE(name);
		const std::string path = fFolder.File("Autosave/" + name);
		fController.Autosave(document.get(), path.c_str(), nullptr);
		const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (fController.IsAutosaving() && std::chrono::steady_clock::now() < limit)
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		EXPECT_FALSE(fController.IsAutosaving());
		EXPECT_TRUE(document->IsModified());
		EXPECT_EQ(FileText(path).substr(0, start.size()), start);
	}
}

// A worker's synchronous send to the interface thread while that thread waits for the task.
class DocControllerSendProbe : public vdp::PumpMessage {
public:
	explicit DocControllerSendProbe(std::atomic<bool>& delivered)
	    : fDelivered(delivered)
	{
	}
	void Deliver(vdp::PumpTarget) override { fDelivered = true; }

private:
	std::atomic<bool>& fDelivered;
};

TEST_F(DocControllerTest, ATasksSynchronousSendIsAnsweredDuringTheWait)
{
	std::atomic<bool> delivered {false};
	static int sTarget = 0;
	for (const bool withCallback : {false, true}) {
		SCOPED_TRACE(withCallback ? "with a progress callback" : "without one");
		delivered = false;
		std::future<void> task = std::async(std::launch::async, [&delivered] {
			(void)vdp::MessagePump::Shared().Send(
			    &sTarget, std::make_unique<DocControllerSendProbe>(delivered));
		});
		int32_t calls = 0;
		KovoDocController::ProgressCallback progress;
		if (withCallback)
			progress = [&calls] { calls++; };
		KovoDocController::WaitForTask(task, progress);
		EXPECT_TRUE(delivered);
	}
}

// A second save of a document that the first save's task still writes, asked from a message
// handled during the first save's wait.
class DocControllerSecondSave : public vdp::PumpMessage {
public:
	DocControllerSecondSave(KovoDocController& controller, KovoDoc* document, std::string path)
	    : fController(controller)
	    , fDocument(document)
	    , fPath(std::move(path))
	{
	}
	void Deliver(vdp::PumpTarget) override
	{
		busy = fController.IsBusy(fDocument);
		VD_Error* error = nullptr;
		saved = fController.SaveDocument(
		    fDocument, nullptr, fPath.c_str(), 3, "", false, nullptr, &error);
		code = error != nullptr ? error->fCode : 0;
		DeleteOwnedError(error);
		delivered = true;
	}

	static inline bool delivered = false;
	static inline bool busy = false;
	static inline bool saved = false;
	static inline int32_t code = 0;

private:
	KovoDocController& fController;
	KovoDoc* fDocument;
	std::string fPath;
};

TEST_F(DocControllerTest, ASecondSaveWhileATaskRunsIsRefused)
{
	RegisterStartFormats();
	std::unique_ptr<KovoDoc> document;
	fController.NewDocument(document);
	// Enough layers that the save is still running when the wait handles the message.
	for (int32_t i = 0; i < 300; i++)
		document->AddLayer(std::make_unique<MeshLayer>());
	const std::string path = fFolder.File("big.kovoproj");
	DocControllerSecondSave::delivered = false;
	static int sSecondSaveTarget = 0;
	vdp::MessagePump::Shared().Post(&sSecondSaveTarget,
	    std::make_unique<DocControllerSecondSave>(fController, document.get(), path));
	ASSERT_TRUE(fController.SaveDocument(
	    document.get(), nullptr, path.c_str(), 3, "", false, nullptr, nullptr));
	if (!DocControllerSecondSave::delivered) {
		(void)vdp::MessagePump::Shared().DeliverQueued();
		GTEST_SKIP() << "the save ended before its wait handled a message";
	}
	EXPECT_TRUE(DocControllerSecondSave::busy);
	EXPECT_FALSE(DocControllerSecondSave::saved);
	EXPECT_EQ(DocControllerSecondSave::code, 1);
	EXPECT_FALSE(fController.IsBusy(document.get()));
	// The file is the first save's, whole.
	std::unique_ptr<KovoDoc> back = KovoDoc::CreateFromFile(path.c_str());
	EXPECT_FALSE(back->LoadFailed());
}

} // namespace
