// Save, Save As and Close in the main window, on the fake window system: what lands on disk,
// what the window shows afterwards, and every answer to the save question.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kovownd_command_fixture.h"
#include "mainwindow/documenttabwnd.h"
#include "vd_widgets/tabs/vd_tabbar.h"

namespace {

class MainWindowSaveTest : public KovoWndCommandFixture {
protected:
	// A new untitled document, changed.
	KovoDoc* NewChangedDocument()
	{
		Command(3110);
		KovoDoc* document = fMain->CurrentDocument();
		document->MarkModified();
		return document;
	}
	// A document saved at the path and open in the window, unchanged.
	KovoDoc* SavedDocument(const std::string& name)
	{
		NewChangedDocument();
		Command(3115, fFolder.File(name));
		return fMain->CurrentDocument();
	}
	VD_TabBar* Bar() const { return fMain->TabBar()->TabBar(); }
};

TEST_F(MainWindowSaveTest, SaveAsWithAPathSavesRetitlesAndRemembers)
{
	KovoDoc* document = NewChangedDocument();
	const std::string path = fFolder.File("scene.kovo");
	Command(3115, path);

	EXPECT_STREQ(document->FilePath(), path.c_str());
	EXPECT_STREQ(document->Name(), "scene.kovo");
	EXPECT_FALSE(document->IsModified());
	EXPECT_STREQ(fMain->GetTitle().Buffer(), "scene.kovo - Kovo Vantor");
	EXPECT_STREQ(Bar()->LabelAt(fMain->TabPosition(fMain->CurrentIndex())), "scene.kovo");
	EXPECT_STREQ(Prefs().GetString("RecentFile1").Buffer(), path.c_str());
	EXPECT_STREQ(AppPrefs().lastSavedDocument.Buffer(), path.c_str());
	EXPECT_STREQ(fMain->LastDocumentPath().Buffer(), path.c_str());
	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(path.c_str());
	EXPECT_FALSE(loaded->LoadFailed());
	EXPECT_TRUE(fAlerts.empty());

	// The extension follows the kind asked for; a project kind is adopted as well.
	document->MarkModified();
	Command(3115, fFolder.File("scene.anything"), 3);
	EXPECT_STREQ(document->FilePath(), fFolder.File("scene.kovoproj").c_str());
	EXPECT_FALSE(document->IsModified());
}

// The chosen name's extension decides the kind, through the Save As chooser and through a
// script's Save As with a path alike; every later save of the file writes the same kind, and the
// file reopens. The default kind is the package, so a JSON project name is the case that broke.
TEST_F(MainWindowSaveTest, EverySaveKeepsTheKindTheNameChose)
{
	struct Case {
		const char* name;
		bool chooser;
		const char* file;
		bool package;
	};
	const Case cases[] = {
	    {"chooser, project", true, "a.kovoproj", false},
	    {"chooser, package", true, "b.kovo", true},
	    {"script, project", false, "c.kovoproj", false},
	    {"script, package", false, "d.kovo", true},
	};
	AppPrefs().documentFileFormat = 1;
	const auto isPackage = [](const std::string& text) { return text.rfind("PK", 0) == 0; };
	const auto isJson = [](const std::string& text) {
		const size_t first = text.find_first_not_of(" \t\r\n");
		return first != std::string::npos && text[first] == '{';
	};
	std::vector<std::string> written;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		KovoDoc* document = NewChangedDocument();
		const std::string path = fFolder.File(c.file);
		if (c.chooser) {
			fChooserPaths.push_back(path);
			Command(3115);
		} else {
			Command(3115, path);
		}
		EXPECT_STREQ(document->FilePath(), path.c_str());
		EXPECT_FALSE(document->IsModified());
		EXPECT_EQ(isPackage(FileText(path)), c.package);
		EXPECT_EQ(isJson(FileText(path)), !c.package);

		// One more edit, then File > Save (what Ctrl+S sends).
		document->MarkModified();
		Command(3114);
		EXPECT_FALSE(document->IsModified());
		EXPECT_STREQ(document->FilePath(), path.c_str());
		EXPECT_EQ(isPackage(FileText(path)), c.package);
		EXPECT_EQ(isJson(FileText(path)), !c.package);
		std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(path.c_str());
		EXPECT_FALSE(loaded->LoadFailed());
		written.emplace_back(c.file);
		Command(3112);
	}
	EXPECT_TRUE(fAlerts.empty());
	// No file under another name.
	std::sort(written.begin(), written.end());
	EXPECT_EQ(FileNames(fFolder.Path()), written);
}

TEST_F(MainWindowSaveTest, SaveAsAnOlderKindWritesACopyAndNeverTheOldFile)
{
	KovoDoc* document = SavedDocument("own.kovo");
	const std::string own = fFolder.File("own.kovo");
	const std::string before = FileText(own);
	struct Case {
		int32_t kind;
		const char* file;
	};
	for (const Case& c :
	    {Case {20, "copy.zlto"}, Case {10, "copy.zelto"}, Case {12, "copy.zeltoproj"}}) {
		SCOPED_TRACE(c.file);
		document->MarkModified();
		Command(3115, fFolder.File("copy.kovo"), c.kind);
		EXPECT_TRUE(VD_Path(fFolder.File(c.file).c_str()).IsFile());
		EXPECT_STREQ(document->FilePath(), own.c_str());
		EXPECT_STREQ(document->Name(), "own.kovo");
		EXPECT_TRUE(document->IsModified());
		EXPECT_EQ(FileText(own), before);
	}
	std::unique_ptr<KovoDoc> copy = KovoDoc::CreateFromFile(fFolder.File("copy.zlto").c_str());
	EXPECT_FALSE(copy->LoadFailed());
}

TEST_F(MainWindowSaveTest, SaveAsToAnOpenDocumentsPathIsRefused)
{
	KovoDoc* document = SavedDocument("taken.kovo");
	document->MarkModified();
	const std::string before = FileText(fFolder.File("taken.kovo"));
	AnswerAlerts({0});
	Command(3115, fFolder.File("taken.kovo"));
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0].rfind("This document could not be saved!", 0), 0u) << fAlerts[0];
	EXPECT_NE(fAlerts[0].find("\"taken.kovo\""), std::string::npos) << fAlerts[0];
	EXPECT_TRUE(document->IsModified());
	EXPECT_EQ(FileText(fFolder.File("taken.kovo")), before);
}

TEST_F(MainWindowSaveTest, SaveOutcomes)
{
	// Each case starts from a changed untitled document, with a last-saved path from before.
	struct Case {
		const char* name;
		std::vector<std::string> chooser;
		std::function<void()> act;
		bool alert;
		bool saved;
	};
	const std::string chosen = fFolder.File("chosen.kovo");
	const Case cases[] = {
	    {"Save of an untitled document asks for a path", {chosen}, [&] { Command(3114); }, false,
	        true},
	    {"a cancelled Save As changes nothing", {""}, [&] { Command(3114); }, false, false},
	    {"a path in a missing folder fails with the read-only notice", {},
	        [&] { Command(3115, fFolder.File("missing/never.kovo")); }, true, false},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fAlerts.clear();
		KovoDoc* document = NewChangedDocument();
		const std::string name = document->Name();
		AppPrefs().lastSavedDocument.Set("/before.kovo");
		for (const std::string& path : c.chooser)
			fChooserPaths.push_back(path);
		if (c.alert)
			AnswerAlerts({0});
		c.act();
		EXPECT_EQ(!fAlerts.empty(), c.alert);
		if (c.alert) {
			EXPECT_EQ(fAlerts[0].rfind("The document wasn't saved properly.", 0), 0u) << fAlerts[0];
		}
		EXPECT_EQ(document->IsModified(), !c.saved);
		if (c.saved) {
			EXPECT_STREQ(AppPrefs().lastSavedDocument.Buffer(), document->FilePath());
		} else {
			EXPECT_STREQ(AppPrefs().lastSavedDocument.Buffer(), "/before.kovo");
			EXPECT_FALSE(document->HasFilePath());
		}
		if (document->IsModified())
			AnswerAlerts({1});
		Command(3112);
		EXPECT_EQ(fMain->CountDocuments(), 0);
	}
	// A failed Save As with a path leaves the new name, and no path to save to.
	KovoDoc* document = NewChangedDocument();
	AnswerAlerts({0});
	Command(3115, fFolder.File("missing/renamed.kovo"));
	EXPECT_STREQ(document->Name(), "renamed.kovo");
	EXPECT_FALSE(document->HasFilePath());
}

TEST_F(MainWindowSaveTest, CloseAnswers)
{
	struct Case {
		const char* name;
		bool modified;
		bool titled;
		std::vector<int32_t> answers;
		std::vector<std::string> chooser;
		bool closes;
	};
	const Case cases[] = {
	    {"unchanged: no question", false, true, {}, {}, true},
	    {"Don't Save", true, true, {1}, {}, true},
	    {"Cancel", true, true, {2}, {}, false},
	    {"Save with a path", true, true, {0}, {}, true},
	    {"Save of an untitled document, Save As cancelled", true, false, {0}, {""}, false},
	    {"Save of an untitled document to a chosen path", true, false, {0},
	        {fFolder.File("picked.kovo")}, true},
	};
	int32_t number = 0;
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		fAlerts.clear();
		KovoDoc* document = c.titled ? SavedDocument("close" + std::to_string(number++) + ".kovo")
		                             : NewChangedDocument();
		if (c.modified)
			document->MarkModified();
		else
			document->ClearDirty();
		const int32_t before = fMain->CountDocuments();
		for (const std::string& path : c.chooser)
			fChooserPaths.push_back(path);
		AnswerAlerts(c.answers);
		EXPECT_EQ(fMain->CloseDocument(), c.closes);
		Pump();
		EXPECT_EQ(fAlerts.size(), c.answers.size());
		if (!c.answers.empty()) {
			EXPECT_NE(fAlerts[0].find("Save changes to the document \""), std::string::npos)
			    << fAlerts[0];
		}
		EXPECT_EQ(fMain->CountDocuments(), c.closes ? before - 1 : before);
		if (!c.closes) {
			EXPECT_EQ(fMain->CurrentDocument(), document);
			document->ClearDirty();
			EXPECT_TRUE(fMain->CloseDocument());
		}
	}
	// A failed save keeps the document open.
	KovoDoc* document = SavedDocument("doomed.kovo");
	std::filesystem::remove(fFolder.File("doomed.kovo"));
	std::filesystem::create_directory(fFolder.File("doomed.kovo"));
	document->MarkModified();
	fAlerts.clear();
	AnswerAlerts({0, 0});
	EXPECT_FALSE(fMain->CloseDocument());
	EXPECT_EQ(fMain->CurrentDocument(), document);
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[1].rfind("The document wasn't saved properly.", 0), 0u) << fAlerts[1];
}

TEST_F(MainWindowSaveTest, AnUntouchedNewDocumentClosesWithoutAQuestion)
{
	Command(3110);
	EXPECT_FALSE(fMain->CurrentDocument()->IsModified());
	Command(3112);
	EXPECT_EQ(fMain->CountDocuments(), 0);
	EXPECT_TRUE(fAlerts.empty());
}

TEST_F(MainWindowSaveTest, ClosingChoosesTheNextTab)
{
	struct Case {
		const char* name;
		int32_t closeTab;
		int32_t expectedTab;
	};
	const Case cases[] = {
	    {"the middle tab: its right neighbour", 1, 1},
	    {"the rightmost tab: the new rightmost", 2, 1},
	    {"the leftmost tab: the next one", 0, 0},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		while (fMain->CountDocuments() > 0)
			ASSERT_TRUE(fMain->CloseDocument());
		std::vector<KovoDoc*> documents;
		for (int32_t i = 0; i < 3; i++) {
			Command(3110);
			documents.push_back(fMain->CurrentDocument());
		}
		fMain->SetCurrentDocument(fMain->DocumentIndexAtTab(c.closeTab), false);
		KovoDoc* closing = fMain->CurrentDocument();
		std::vector<KovoDoc*> remaining;
		for (int32_t tab = 0; tab < 3; tab++) {
			KovoDoc* at = fMain->DocumentAt(fMain->DocumentIndexAtTab(tab));
			if (at != closing)
				remaining.push_back(at);
		}
		EXPECT_TRUE(fMain->CloseDocument());
		EXPECT_EQ(fMain->CountDocuments(), 2);
		EXPECT_EQ(fMain->CurrentDocument(), remaining[static_cast<size_t>(c.expectedTab)]);
		EXPECT_EQ(Bar()->TabCount(), 2);
	}
	// The last one leaves an empty window.
	while (fMain->CountDocuments() > 0)
		ASSERT_TRUE(fMain->CloseDocument());
	EXPECT_EQ(fMain->CurrentDocument(), nullptr);
	EXPECT_STREQ(fMain->GetTitle().Buffer(), "Kovo Vantor");
	EXPECT_EQ(Bar()->TabCount(), 0);
	EXPECT_TRUE(fMain->CloseDocument());
}

TEST_F(MainWindowSaveTest, ClosingRemovesTheAutosaveFileAndMovesNumberedOnesDown)
{
	Command(3110);
	Command(3110);
	Command(3110);
	fMain->SetCurrentDocument(0, false);
	const std::string own = fMain->AutosaveFile().Buffer();
	const std::string sidecar
	    = AutosaveFolder() + "/" + VD_Path(own.c_str()).NameWithoutExtension().Buffer() + ".xmp";
	std::ofstream(own) << "autosave";
	std::ofstream(sidecar) << "xmp";
	std::ofstream(AutosaveFolder() + "/Autosave2.kovo") << "2";
	std::ofstream(AutosaveFolder() + "/Autosave3.kovo") << "3";
	EXPECT_TRUE(fMain->CloseDocument());
	EXPECT_EQ(FileNames(AutosaveFolder()),
	    (std::vector<std::string> {"Autosave1.kovo", "Autosave2.kovo"}));
	EXPECT_EQ(FileText(AutosaveFolder() + "/Autosave1.kovo"), "2");
	EXPECT_EQ(FileText(AutosaveFolder() + "/Autosave2.kovo"), "3");
}

} // namespace

namespace {

// Gather Media (3118) asks once whether to switch to the gathered copy and remembers the answer:
// "Yes" leaves the copy open in place of the original, "No" gathers and keeps the original,
// still changed. The copy is written in the preferred document kind.
TEST_F(MainWindowSaveTest, GatherMediaAsksOnceAndSwitchesAsAnswered)
{
	KovoDoc* document = SavedDocument("walk.kovoproj");
	document->MarkModified();
	fFolder.Folder("out");
	fChooserPaths.push_back(fFolder.File("out/Walk.kovoproj"));
	AnswerAlerts({1});
	Command(3118);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0].rfind("After gathering to a new document", 0), 0u) << fAlerts[0];
	EXPECT_STREQ(Prefs().GetString("OpenNewGathers").Buffer(), "0");
	EXPECT_TRUE(std::filesystem::is_regular_file(fFolder.File("out/Walk/Walk.kovo")));
	EXPECT_TRUE(std::filesystem::is_regular_file(fFolder.File("out/Walk/Bill of Materials.txt")));
	EXPECT_EQ(fMain->CurrentDocument(), document);
	EXPECT_TRUE(document->IsModified());

	// Answered "Yes" (stored by hand): no question, and the copy takes the original's place.
	Prefs().Set("OpenNewGathers", "1");
	fAlerts.clear();
	fChooserPaths.push_back(fFolder.File("out/Run.kovoproj"));
	// The changed original is closed without saving it.
	AnswerAlerts({1});
	Command(3118);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_NE(fAlerts[0].find("Save changes to the document"), std::string::npos) << fAlerts[0];
	ASSERT_EQ(fMain->CountDocuments(), 1);
	EXPECT_STREQ(fMain->CurrentDocument()->FilePath(), fFolder.File("out/Run/Run.kovo").c_str());
}

} // namespace
