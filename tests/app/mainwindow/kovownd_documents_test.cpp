// The main window's documents on the fake window system: the start with a document, new
// documents and their names, every kind of file through OpenFile, the recent files in the
// preferences, and switching between documents.
#include "mainwindow/kovownd.h"
#include "support/skip_missing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "support/hostile_files.h"
#include "scripting/scripting_test_util.h"
#include "application/appprefs.h"
#include "application/instancemessages.h"
#include "document/kovodoccontroller.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "mainlayer/ctrlview.h"
#include "mainlayer/kovoview.h"
#include "mainlayer/mainlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_bbox.h"
#include "vd_base/foundation/vd_matrix.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_point.h"
#include "vd_guibase/shell/vd_app.h"
#include "vd_guibase/shell/vd_apphooks.h"
#include "vd_guibase/shell/vd_platformimage.h"
#include "vd_guibase/views/vd_layoutview.h"
#include "vd_lua/lua/vd_console.h"
#include "vd_lua/lua/vd_luaconsole.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/pump/vdp_messagepump.h"
#include "vd_platform/window/vdp_nativewindow.h"
#include "vd_platform/window/vdp_windowmessages.h"
#include "vd_platform/window/vdp_windowsystemfake.h"
#include "vd_widgets/dialogs/smartalertwnd.h"
#include "vd_widgets/dialogs/vd_smartalert.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/controls/vd_toolbar.h"
#include "vd_widgets/tabs/vd_tabbar.h"
#include "mainwindow/documenttabwnd.h"
#include "mainwindow/documentviewstate.h"
#include "dialogs/document/genericprogress.h"

namespace {

// The application object, answering the main window only once a test names it.
class DocumentsTestApp : public VD_App {
public:
	DocumentsTestApp()
	    : VD_App("Kovo Test")
	{
	}
	VD_Wnd* MainWindow() override { return mainWindow; }
	VD_Wnd* mainWindow = nullptr;
};

class MainWindowDocumentsTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		// The settings, the autosave folder and the controller's roots go into the test's folder.
		setenv("XDG_CONFIG_HOME", fFolder.Folder("config").c_str(), 1);
		auto app = std::make_unique<DocumentsTestApp>();
		fDocumentsApp = app.get();
		fApp = std::move(app);
		InitImageFiles();
		SetDefaultPrefs();
		fMain = new KovoWnd(nullptr);
		fMain->Show();
		fMain->SendMessage(KovoWnd::kShowDocumentTabs);
		Pump();
	}
	void TearDown() override
	{
		WidgetFixture::TearDown();
		fApp.reset();
	}

	// Answers the next alert with Return, keeping its texts. Other modal loops (the open's
	// progress window) may pump first, for as long as the open's task takes: the answer waits
	// for the alert, event by event. Only an alert that never comes ends the wait, after far
	// longer than any loaded machine needs for the open.
	void AnswerNextAlert()
	{
		AnswerNextAlertBy(std::chrono::steady_clock::now() + std::chrono::seconds(60));
	}
	void AnswerNextAlertBy(std::chrono::steady_clock::time_point deadline)
	{
		fFake->InjectEvent([this, deadline] {
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window == nullptr || !window->IsKindOf("SmartAlertWnd"))
					continue;
				auto* alert = static_cast<SmartAlertWnd*>(window);
				fAlerts.push_back(std::string(alert->Model()->fMessage.Buffer()) + " | "
				    + alert->Model()->fInformativeText.Buffer());
				fAlertTimes.push_back(std::chrono::steady_clock::now());
				fFake->InjectKeyDown(alert->GetHWND(), vdp::kVkReturn);
				fFake->InjectKeyUp(alert->GetHWND(), vdp::kVkReturn);
				return;
			}
			if (std::chrono::steady_clock::now() < deadline)
				AnswerNextAlertBy(deadline);
			else
				fAlerts.push_back("(no alert open)");
		});
	}

	// Clicks the middle of the view twice, each drawing the layers again; an alert that comes of
	// it within two seconds is answered and kept, else "(no alert open)" is.
	void ClickTheViewTwice()
	{
		KovoView* view = fMain->GetMainLayer()->CurrentView();
		ASSERT_NE(view, nullptr);
		const VD_Point centre
		    = view->ViewToWindow(VD_Point(view->Width() / 2, view->Height() / 2));
		AnswerNextAlertBy(std::chrono::steady_clock::now() + std::chrono::seconds(2));
		for (int32_t i = 0; i < 2; i++) {
			fFake->InjectMouseDown(fMain->GetHWND(), 1, centre.x, centre.y);
			fFake->InjectMouseUp(fMain->GetHWND(), 1, centre.x, centre.y);
			Pump();
		}
		Pump();
	}

	// Answers every alert that opens until the flag is cleared, keeping each one's texts: a
	// test that must see a single alert is not left waiting at a second.
	void AnswerEveryAlert(const std::shared_ptr<bool>& armed)
	{
		fFake->InjectEvent([this, armed] {
			if (!*armed)
				return;
			for (vdp::NativeWindow* native : vdp::NativeWindow::LiveWindows()) {
				VD_Wnd* window = VD_Wnd::FromHWND(native);
				if (window == nullptr || !window->IsKindOf("SmartAlertWnd")
				    || !window->IsModalLoopRunning())
					continue;
				auto* alert = static_cast<SmartAlertWnd*>(window);
				fAlerts.push_back(std::string(alert->Model()->fMessage.Buffer()) + " | "
				    + alert->Model()->fInformativeText.Buffer());
				alert->SendMessage(VD_SmartAlert::kButtonMessage);
				break;
			}
			AnswerEveryAlert(armed);
		});
	}

	// The text a second start hands over: the marker, then each path after a tab.
	void HandOver(const std::vector<std::string>& paths)
	{
		std::string text = kInstanceMessageMarker;
		for (const std::string& path : paths)
			text += "\t" + path;
		auto armed = std::make_shared<bool>(true);
		AnswerEveryAlert(armed);
		fMain->ReceiveInstanceMessage(text.c_str(), int32_t(text.size() + 1));
		*armed = false;
		Pump();
	}

	std::string WriteImage(const std::string& name, int32_t width, int32_t height)
	{
		VD_BaseImage image;
		EXPECT_EQ(image.Allocate(width, height, 32), 0);
		const std::string path = fFolder.File(name);
		EXPECT_EQ(SaveImageFile(path.c_str(), &image), 0);
		return path;
	}

	std::string SampleCopy(const std::string& name)
	{
		const std::string path = fFolder.File(name);
		const std::string text = FileText(KOVO_SAMPLE);
		fFolder.Write(name, text);
		return path;
	}

	VD_Message& Prefs() { return fApp->GetPrefs(); }
	VD_TabBar* Bar() const { return fMain->TabBar()->TabBar(); }

	TempFolder fFolder;
	std::unique_ptr<VD_App> fApp;
	DocumentsTestApp* fDocumentsApp = nullptr;
	KovoWnd* fMain = nullptr;
	std::vector<std::string> fAlerts;
	// When each alert was seen up.
	std::vector<std::chrono::steady_clock::time_point> fAlertTimes;
};

TEST_F(MainWindowDocumentsTest, TheStartDocumentNamesTheWindowAndHasOneTab)
{
	EXPECT_STREQ(fMain->GetTitle().Buffer(), "Kovo Vantor");
	fMain->OpenStartupDocuments(KOVO_SAMPLE);
	Pump();
	ASSERT_EQ(fMain->CountDocuments(), 1);
	EXPECT_STREQ(fMain->GetTitle().Buffer(), "sample.kovoproj - Kovo Vantor");
	ASSERT_NE(fMain->TabBar(), nullptr);
	ASSERT_EQ(Bar()->TabCount(), 1);
	EXPECT_STREQ(Bar()->LabelAt(0), "sample.kovoproj");
	EXPECT_STREQ(fMain->RecentFiles().at(0).Buffer(), KOVO_SAMPLE);
	EXPECT_STREQ(Prefs().GetString("RecentFile1").Buffer(), KOVO_SAMPLE);
	EXPECT_STREQ(fMain->LastDocumentPath().Buffer(), KOVO_SAMPLE);
	EXPECT_TRUE(fAlerts.empty());
}

TEST_F(MainWindowDocumentsTest, NewDocumentsAreUntitledWithOneSelectedLayer)
{
	KovoModelState::Instance().projPixelation = 5000;
	fMain->NewDocument();
	KovoDoc* first = fMain->CurrentDocument();
	ASSERT_NE(first, nullptr);
	EXPECT_STREQ(first->Name(), "Untitled.kovo");
	EXPECT_FALSE(first->HasFilePath());
	ASSERT_EQ(first->CountLayers(), 1);
	EXPECT_STREQ(first->Layer(0)->Name(), "Layer 1");
	EXPECT_EQ(first->CurrentLayer(), first->Layer(0));
	EXPECT_EQ(first->CountSelectedLayers(), 1);
	EXPECT_EQ(first->Pixelation(), 1024);
	const auto* mesh = dynamic_cast<const MeshLayer*>(first->Layer(0));
	ASSERT_NE(mesh, nullptr);
	EXPECT_FLOAT_EQ(mesh->fNoiseAmp, 6.0f / float(first->Height()));
	EXPECT_FLOAT_EQ(mesh->fNoiseScale, 48.0f / float(first->Height()));
	EXPECT_STREQ(fMain->GetTitle().Buffer(), "Untitled.kovo - Kovo Vantor");

	fMain->NewDocument();
	EXPECT_STREQ(fMain->CurrentDocument()->Name(), "Untitled 2.kovo");
	fMain->NewDocument();
	EXPECT_STREQ(fMain->CurrentDocument()->Name(), "Untitled 3.kovo");
	EXPECT_EQ(Bar()->TabCount(), 3);
	EXPECT_TRUE(fMain->LastDocumentPath().IsEmpty());
	EXPECT_TRUE(fMain->RecentFiles().empty());
}

TEST_F(MainWindowDocumentsTest, AnotherDocumentOrAStopOfTheWindowStopsPlayback)
{
	fMain->NewDocument();
	fMain->NewDocument();
	MainLayer* layer = fMain->GetMainLayer();
	ASSERT_NE(layer, nullptr);
	layer->StartPlayback();
	ASSERT_TRUE(layer->IsPlaying());
	fMain->SetCurrentDocument(0, true);
	EXPECT_FALSE(layer->IsPlaying());
	layer->StartPlayback();
	VD_Message stop(KovoWnd::kStopPlayback);
	fMain->HandleMessage(&stop);
	EXPECT_FALSE(layer->IsPlaying());
}

TEST_F(MainWindowDocumentsTest, APictureDroppedOnTheViewsIsImportedIntoTheCurrentDocument)
{
	fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	const int32_t layers = document->CountLayers();
	VD_String picture(WriteImage("dropped.png", 40, 30).c_str());
	VD_ArrayList paths;
	paths.Append(&picture);
	fMain->GetMainLayer()->DropFiles(paths, VD_Point(300, 300), 0);
	Pump();
	ASSERT_EQ(document->CountLayers(), layers + 1);
	EXPECT_EQ(document->CurrentLayer()->LayerType(), LT_IMAGE);
	EXPECT_TRUE(fAlerts.empty());
}

// Import > Image of a file that is no picture: one warning naming the file and why, and the
// script console stays shut, then and on later clicks in the view.
TEST_F(MainWindowDocumentsTest, AFakeImageImportedIsToldOnceAndOpensNoConsole)
{
	// As in the program: the main window is the application's.
	fDocumentsApp->mainWindow = fMain;
	SetConsoleColorSink(nullptr, nullptr);
	VD_LuaConsole::Install();
	fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	const int32_t layers = document->CountLayers();
	const std::string fake = fFolder.Write("fake.png", "this is text, not a picture");
	AnswerNextAlert();
	VD_Message import(3142);
	import.Set("path", fake.c_str());
	fMain->HandleMessage(&import);
	Pump();
	EXPECT_EQ(document->CountLayers(), layers + 1);
	ASSERT_EQ(fAlerts.size(), 1u);
	const std::string told = "Could not read the media file " + fake + ": ";
	EXPECT_EQ(fAlerts[0].rfind(told, 0), 0u) << fAlerts[0];
	EXPECT_GT(fAlerts[0].find(" | "), told.size()) << "a reason follows the file";
	EXPECT_EQ(VD_LuaConsole::Instance(), nullptr);

	// Clicks in the view draw the layer again; any alert they brought would be answered here.
	ASSERT_NO_FATAL_FAILURE(ClickTheViewTwice());
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[1], "(no alert open)");
	EXPECT_EQ(VD_LuaConsole::Instance(), nullptr);
	SetConsoleColorSink(nullptr, nullptr);
	SetAppQuitHook(nullptr);
	fDocumentsApp->mainWindow = nullptr;
}

// A document whose text layer names a font that is not installed draws it in fontconfig's
// closest face and says so once in a warning over the window; redraws say nothing more.
TEST_F(MainWindowDocumentsTest, AMissingFontIsToldOnceWithItsStandIn)
{
	fDocumentsApp->mainWindow = fMain;
	const std::string document
	    = fFolder.Write("text.kovoproj", TextLayerDocument("No Such Font Regular", "Hello Kovo"));
	AnswerNextAlert();
	fMain->OpenFile(document.c_str(), false);
	Pump();
	ASSERT_EQ(fAlerts.size(), 1u);
	const std::string told
	    = "The font \"No Such Font Regular\" is not installed; the text is drawn in \"";
	EXPECT_EQ(fAlerts[0].rfind(told, 0), 0u) << fAlerts[0];
	EXPECT_NE(fAlerts[0].find("\" in its place."), std::string::npos) << fAlerts[0];

	ASSERT_NO_FATAL_FAILURE(ClickTheViewTwice());
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[1], "(no alert open)");
	fDocumentsApp->mainWindow = nullptr;
}

// Import > Image of pictures that hold far less than they declare, or are not what their name
// says: each is told in one warning naming the whole path and why, before any pixel is allocated.
TEST_F(MainWindowDocumentsTest, ImportedPicturesShortOfWhatTheyDeclareAreToldWithWhy)
{
	fDocumentsApp->mainWindow = fMain;
	fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	struct Case {
		const char* file;
		std::string bytes;
		const char* reason;
	};
	const Case cases[] = {
	    {"short.bmp", HostileBmpBytes(false), "201326586 bytes fewer than the 201326592"},
	    {"topdown.bmp", HostileBmpBytes(true), "201326586 bytes fewer than the 201326592"},
	    {"lzw.gif", HostileGifLzwBytes(true), "holds a code that is not in its table"},
	    {"cut.exr", HostileExrBytes(), "its table of 8192 chunk offsets ends"},
	    {"cut.webp", HostileWebpBytes(), "it claims 100020 bytes and the file holds 34"},
	    {"zeros.webp", HostileWebpLosslessBytes(), "its image data"},
	    {"fake.png", "this is text, not a picture", "it is not a PNG file"},
	    {"cut.psd", HostilePsdBytes(), "the file ends 960 bytes short inside its image resources"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.file);
		const std::string path = fFolder.Write(c.file, c.bytes);
		const size_t alerts = fAlerts.size();
		AnswerNextAlert();
		VD_Message import(KovoWnd::kImportImage);
		import.Set("path", path.c_str());
		const auto start = std::chrono::steady_clock::now();
		fMain->HandleMessage(&import);
		Pump();
		ASSERT_EQ(fAlerts.size(), alerts + 1);
		ASSERT_EQ(fAlertTimes.size(), fAlerts.size());
		std::printf("[ figures  ] %s: told after %.2f s\n", c.file,
		    std::chrono::duration<double>(fAlertTimes.back() - start).count());
		const std::string told = "Could not read the media file " + path + ": ";
		EXPECT_EQ(fAlerts.back().rfind(told, 0), 0u) << fAlerts.back();
		EXPECT_NE(fAlerts.back().find(c.reason, told.size()), std::string::npos) << fAlerts.back();
		// The layer keeps its placeholder: nothing of the declared size was made.
		auto* layer = static_cast<ImageLayer*>(document->CurrentLayer());
		ASSERT_EQ(layer->LayerType(), LT_IMAGE);
		EXPECT_STREQ(layer->SourceImage().Buffer(), path.c_str());
	}
	fDocumentsApp->mainWindow = nullptr;
}

TEST_F(MainWindowDocumentsTest, TheLibrarysAddReachesTheDocumentThroughTheWindow)
{
	fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	const int32_t layers = document->CountLayers();
	VD_Message add(1010);
	add.Set("paths1", WriteImage("added.png", 40, 30).c_str());
	fMain->HandleMessage(&add);
	Pump();
	ASSERT_EQ(document->CountLayers(), layers + 1);
	EXPECT_EQ(document->CurrentLayer()->LayerType(), LT_IMAGE);
	EXPECT_TRUE(fAlerts.empty());
}

TEST_F(MainWindowDocumentsTest, OpenFileByKind)
{
	KovoModelState& state = KovoModelState::Instance();
	state.projEnd = 48;
	state.projFps = 12.0f;
	const std::string sample = SampleCopy("scene.kovoproj");
	const std::string image = WriteImage("photo.png", 40, 30);
	const std::string script = fFolder.Write("tool.lua", "-- nothing\n");
	const std::string broken = fFolder.Write("broken.kovoproj", "not a document");
	const std::string badImage = fFolder.Write("broken.png", "not a picture");
	// Opening a FIFO for reading waits for a writer: it must be refused without opening it so.
	const std::string fifo = fFolder.File("pipe.kovoproj");
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

	struct Case {
		const char* name;
		std::function<void()> act;
		std::function<void()> check;
	};
	int32_t before = 0;
	const Case cases[] = {
	    {"a document",
	        [&] { fMain->OpenFile(sample.c_str(), false); },
	        [&] {
		        ASSERT_EQ(fMain->CountDocuments(), before + 1);
		        EXPECT_STREQ(fMain->CurrentDocument()->FilePath(), sample.c_str());
		        EXPECT_STREQ(fMain->RecentFiles().at(0).Buffer(), sample.c_str());
	        }},
	    {"an already open path selects its document",
	        [&] {
		        fMain->NewDocument();
		        before = fMain->CountDocuments();
		        fMain->OpenFile(sample.c_str(), false);
	        },
	        [&] {
		        EXPECT_EQ(fMain->CountDocuments(), before);
		        EXPECT_EQ(fMain->CurrentIndex(), 0);
		        EXPECT_EQ(Bar()->ActiveTab(), fMain->TabPosition(0));
	        }},
	    {"a template opens untitled, not remembered",
	        [&] {
		        Prefs().Remove("RecentFile1");
		        fMain->LoadRecentFiles();
		        fMain->OpenFile(sample.c_str(), true);
	        },
	        [&] {
		        ASSERT_EQ(fMain->CountDocuments(), before + 1);
		        KovoDoc* document = fMain->CurrentDocument();
		        EXPECT_FALSE(document->HasFilePath());
		        // Only new documents and start-up templates count untitled names up.
		        EXPECT_STREQ(document->Name(), "Untitled.kovo");
		        EXPECT_TRUE(fMain->RecentFiles().empty());
	        }},
	    {"an image gives a document of its size",
	        [&] { fMain->OpenFile(image.c_str(), false); },
	        [&] {
		        KovoDoc* document = fMain->CurrentDocument();
		        EXPECT_STREQ(document->Name(), "photo.kovo");
		        EXPECT_FALSE(document->HasFilePath());
		        EXPECT_EQ(document->Width(), 40);
		        EXPECT_EQ(document->Height(), 30);
		        EXPECT_EQ(document->StartFrame(), 1);
		        EXPECT_EQ(document->RawEndFrame(), 48);
		        EXPECT_FLOAT_EQ(document->Fps(), 12.0f);
		        ASSERT_EQ(document->CountLayers(), 1);
		        auto* layer = dynamic_cast<ImageLayer*>(document->Layer(0));
		        ASSERT_NE(layer, nullptr);
		        EXPECT_STREQ(layer->Name(), "photo.png");
		        EXPECT_EQ(document->CurrentLayer(), layer);
		        EXPECT_FLOAT_EQ(layer->fShadingBlur.GetValue(0), 1.0f / 15.0f);
		        EXPECT_TRUE(fMain->RecentFiles().empty());
	        }},
	    {"a script makes a new document and arms the timer",
	        [&] { fMain->OpenFile(script.c_str(), false); },
	        [&] {
		        ASSERT_EQ(fMain->CountDocuments(), before + 1);
		        EXPECT_STREQ(fMain->CurrentDocument()->Name(), "Untitled 2.kovo");
		        EXPECT_STREQ(KovoWnd::PendingScriptPath().Buffer(), script.c_str());
		        EXPECT_NE(fMain->ScriptTimer(), 0);
	        }},
	    {"a failed load brings the previous document back",
	        [&] {
		        AnswerNextAlert();
		        fMain->OpenFile(broken.c_str(), false);
	        },
	        [&] {
		        EXPECT_EQ(fMain->CountDocuments(), before);
		        EXPECT_EQ(fMain->CurrentIndex(), before - 1);
		        ASSERT_EQ(fAlerts.size(), 1u);
		        // The file above the reason, and the reader's own account after it.
		        const std::string told = "Could not open file. | " + broken + "\nError details: ";
		        EXPECT_EQ(fAlerts[0].rfind(told, 0), 0u) << fAlerts[0];
		        EXPECT_GT(fAlerts[0].size(), told.size()) << fAlerts[0];
		        EXPECT_EQ(Bar()->TabCount(), before);
	        }},
	    {"an image that does not decode opens nothing",
	        [&] {
		        AnswerNextAlert();
		        fMain->OpenFile(badImage.c_str(), false);
	        },
	        [&] {
		        EXPECT_EQ(fMain->CountDocuments(), before);
		        ASSERT_EQ(fAlerts.size(), 2u);
		        const std::string told = "Could not open file. | " + badImage
		            + "\nThis image file couldn't be opened. ";
		        EXPECT_EQ(fAlerts[1].rfind(told, 0), 0u) << fAlerts[1];
		        EXPECT_GT(fAlerts[1].size(), told.size()) << fAlerts[1];
	        }},
	    {"a FIFO named like a document is refused at once, named in the alert",
	        [&] {
		        AnswerNextAlert();
		        fMain->OpenFile(fifo.c_str(), false);
	        },
	        [&] {
		        EXPECT_EQ(fMain->CountDocuments(), before);
		        ASSERT_EQ(fAlerts.size(), 3u);
		        EXPECT_EQ(
		            fAlerts[2], "Could not open file. | " + fifo + "\nit is not a regular file");
	        }},
	    {"the window goes on taking documents after it",
	        [&] { fMain->OpenFile(sample.c_str(), false); },
	        [&] { EXPECT_EQ(fMain->CountDocuments(), before); }},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.name);
		before = fMain->CountDocuments();
		c.act();
		Pump();
		c.check();
		if (!c.name || ::testing::Test::HasFatalFailure())
			return;
	}
}

TEST_F(MainWindowDocumentsTest, AMovieRunsFromFrameOneToItsFrameCount)
{
	if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0)
		KOVO_SKIP_MISSING() << "ffmpeg is not installed (scripts/install-deps test)";
	const std::string movie = fFolder.File("clip.avi");
	const std::string command = "ffmpeg -v error -f lavfi -i color=c=red:s=32x24:r=10:d=0.7 "
	                            "-c:v mjpeg -y " + ShellQuoted(movie);
	ASSERT_EQ(std::system(command.c_str()), 0);
	fMain->OpenFile(movie.c_str(), false);
	KovoDoc* document = fMain->CurrentDocument();
	ASSERT_NE(document, nullptr);
	EXPECT_STREQ(document->Name(), "clip.kovo");
	EXPECT_EQ(document->StartFrame(), 1);
	EXPECT_EQ(document->RawEndFrame(), 7);
	EXPECT_FLOAT_EQ(document->Fps(), 10.0f);
	EXPECT_EQ(document->Width(), 32);
	ASSERT_EQ(document->CountLayers(), 1);
	EXPECT_NE(dynamic_cast<ImageLayer*>(document->Layer(0)), nullptr);
}

TEST_F(MainWindowDocumentsTest, TheSixtyFifthDocumentIsRefused)
{
	for (int32_t i = 0; i < KovoWnd::kMaxDocuments; i++)
		fMain->NewDocument();
	ASSERT_EQ(fMain->CountDocuments(), 64);
	EXPECT_EQ(Bar()->TabCount(), 64);
	AnswerNextAlert();
	fMain->OpenFile(KOVO_SAMPLE, false);
	AnswerNextAlert();
	fMain->NewDocument();
	EXPECT_EQ(fMain->CountDocuments(), 64);
	ASSERT_EQ(fAlerts.size(), 2u);
	EXPECT_EQ(fAlerts[0],
	    "The document sample.kovoproj could not be opened | The maximum number of supported "
	    "documents are open.");
	EXPECT_EQ(fAlerts[1],
	    "A new document could not be created. | The maximum number of supported documents are "
	    "open.");
}

// A second start that hands over a flood of names: the files that do not open are told in one
// alert, the first few by name and the rest by count.
TEST_F(MainWindowDocumentsTest, AHandOverOfMissingFilesGivesOneAlert)
{
	std::vector<std::string> missing;
	for (int32_t i = 0; i < 2000; i++)
		missing.push_back(fFolder.File("gone " + std::to_string(i) + ".kovo"));
	HandOver(missing);
	EXPECT_EQ(fMain->CountDocuments(), 0);
	ASSERT_EQ(fAlerts.size(), 1u);
	std::string expected = "2000 files could not be opened. | ";
	for (int32_t i = 0; i < KovoWnd::kNamedOpenFailures; i++)
		expected += missing[size_t(i)] + ": There is no such file.\n";
	expected += "... and 1995 more.\n";
	EXPECT_EQ(fAlerts[0], expected);

	// One file that does not open among others that do: named alone, the others open.
	fAlerts.clear();
	const std::string first = SampleCopy("first.kovoproj");
	const std::string second = SampleCopy("second.kovoproj");
	HandOver({first, missing[0], second});
	EXPECT_EQ(fMain->CountDocuments(), 2);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0], "Could not open file. | " + missing[0] + ": There is no such file.\n");
}

// A hand-over of more documents than the window holds opens up to the limit and tells the rest
// in one alert.
TEST_F(MainWindowDocumentsTest, AHandOverStopsAtTheDocumentLimitWithOneAlert)
{
	// A small document, copied under a hundred names.
	KovoDoc empty;
	empty.AddLayer(std::make_unique<MeshLayer>());
	const std::string small = fFolder.File("small.kovoproj");
	ASSERT_EQ(empty.SaveToFile(small.c_str(), 3, "", false, nullptr, 0, false), 0);
	std::vector<std::string> documents;
	for (int32_t i = 0; i < 100; i++) {
		documents.push_back(fFolder.File("doc " + std::to_string(i) + ".kovoproj"));
		std::filesystem::copy_file(small, documents.back());
	}
	HandOver(documents);
	EXPECT_EQ(fMain->CountDocuments(), KovoWnd::kMaxDocuments);
	EXPECT_EQ(Bar()->TabCount(), KovoWnd::kMaxDocuments);
	EXPECT_STREQ(fMain->DocumentAt(63)->FilePath(), documents[63].c_str());
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0],
	    "36 files could not be opened. | The maximum number of supported documents are open. 36 "
	    "more files were not opened.");
}

TEST_F(MainWindowDocumentsTest, UnreadablePathsSayTheFileCouldNotBeOpened)
{
	const std::string folder = fFolder.Folder("a folder.kovo");
	const std::string missing = fFolder.File("missing.kovo");
	const struct {
		std::string path;
		const char* reason;
	} cases[] = {{"relative.kovo", "The path is not a full path."}, {"/a", "The path is not a full path."},
	    {folder, "It is a folder."}, {missing, "There is no such file."}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.path);
		fAlerts.clear();
		AnswerNextAlert();
		fMain->OpenFile(c.path.c_str(), false);
		Pump();
		EXPECT_EQ(fMain->CountDocuments(), 0);
		ASSERT_EQ(fAlerts.size(), 1u);
		// The file and the reason are named.
		EXPECT_EQ(fAlerts[0], "Could not open file. | " + c.path + "\n" + c.reason);
	}
}

TEST_F(MainWindowDocumentsTest, RecentFilesStayNumberedWithoutGaps)
{
	std::vector<std::string> files;
	for (int32_t i = 0; i < 27; i++)
		files.push_back(fFolder.Write("file" + std::to_string(i) + ".kovo", "x"));
	for (const std::string& file : files)
		fMain->AddRecentFile(file.c_str());
	// 25 kept, the newest first.
	ASSERT_EQ(fMain->RecentFiles().size(), 25u);
	EXPECT_STREQ(Prefs().GetString("RecentFile1").Buffer(), files[26].c_str());
	EXPECT_STREQ(Prefs().GetString("RecentFile25").Buffer(), files[2].c_str());
	EXPECT_FALSE(Prefs().HasKey("RecentFile26"));

	// A listed file moves to the front; nothing for a path that is no file.
	fMain->AddRecentFile(files[10].c_str());
	fMain->AddRecentFile(fFolder.File("never written.kovo").c_str());
	fMain->AddRecentFile(fFolder.Path().c_str());
	EXPECT_STREQ(Prefs().GetString("RecentFile1").Buffer(), files[10].c_str());
	EXPECT_STREQ(Prefs().GetString("RecentFile2").Buffer(), files[26].c_str());
	EXPECT_EQ(fMain->RecentFiles().size(), 25u);

	// Files gone from the disk leave the list at the next save; the keys close up and the
	// last ones go with their "_sec" companions.
	Prefs().Set("RecentFile24_sec", "grant");
	Prefs().Set("RecentFile25_sec", "grant");
	ASSERT_EQ(unlink(files[26].c_str()), 0);
	ASSERT_EQ(unlink(files[20].c_str()), 0);
	fMain->SaveRecentFiles();
	ASSERT_EQ(fMain->RecentFiles().size(), 23u);
	for (int32_t n = 1; n <= 23; n++) {
		const VD_String key("RecentFile%d", n);
		EXPECT_STREQ(Prefs().GetString(key.Buffer()).Buffer(),
		    fMain->RecentFiles()[size_t(n - 1)].Buffer())
		    << key.Buffer();
	}
	for (const char* gone : {"RecentFile24", "RecentFile25", "RecentFile24_sec", "RecentFile25_sec"})
		EXPECT_FALSE(Prefs().HasKey(gone)) << gone;

	// The list read back skips missing files, folders and repeats.
	Prefs().Set("RecentFile1", files[3].c_str());
	Prefs().Set("RecentFile2", fFolder.File("gone.kovo").c_str());
	Prefs().Set("RecentFile3", files[3].c_str());
	Prefs().Set("RecentFile4", fFolder.Path().c_str());
	Prefs().Set("RecentFile5", files[4].c_str());
	for (int32_t n = 6; n <= 25; n++)
		Prefs().Remove(VD_String("RecentFile%d", n).Buffer());
	fMain->LoadRecentFiles();
	ASSERT_EQ(fMain->RecentFiles().size(), 2u);
	EXPECT_STREQ(Prefs().GetString("RecentFile2").Buffer(), files[4].c_str());
	EXPECT_FALSE(Prefs().HasKey("RecentFile3"));
}

TEST_F(MainWindowDocumentsTest, SwitchingAwayAndBackKeepsEachDocumentsState)
{
	fMain->NewDocument();
	KovoDoc* first = fMain->CurrentDocument();
	fMain->NewDocument();
	KovoDoc* second = fMain->CurrentDocument();
	EXPECT_TRUE(fMain->ViewStateAt(0)->captured);
	EXPECT_FALSE(fMain->ViewStateAt(1)->captured);

	fMain->SetCurrentDocument(0, false);
	EXPECT_EQ(fMain->CurrentDocument(), first);
	EXPECT_STREQ(fMain->GetTitle().Buffer(), "Untitled.kovo - Kovo Vantor");
	EXPECT_EQ(Bar()->ActiveTab(), fMain->TabPosition(0));
	EXPECT_TRUE(fMain->ViewStateAt(1)->captured);
	EXPECT_TRUE(second->fHasViewState);
	fMain->SetCurrentDocument(1, false);
	EXPECT_EQ(fMain->CurrentDocument(), second);
	EXPECT_NE(fMain->AutosaveFile().Find(second->DocUUID()), -1);

	// Outside the list only the state of the document left is stored.
	second->fPlayStart = 99;
	fMain->SetCurrentDocument(5, false);
	EXPECT_EQ(fMain->CurrentDocument(), second);
	EXPECT_NE(second->fPlayStart, 99);
}

// The zoom, offset, layout, split, grid and play range of each document come back with it.
TEST_F(MainWindowDocumentsTest, EachDocumentKeepsItsViewAcrossTabSwitches)
{
	KovoModelState& model = KovoModelState::Instance();
	fMain->NewDocument();
	fMain->NewDocument();
	MainLayer* layer = fMain->GetMainLayer();
	ASSERT_NE(layer, nullptr);
	const float fitZoom = layer->Viewport(0)->ViewZoom();
	const VD_Vector2 fitOffset = layer->Viewport(0)->ViewOffset();

	layer->SetViewportLayout(2, false, true);
	const VD_Rect area = layer->ViewportArea();
	layer->MoveViewportDivider(VD_Point(area.left + area.Width() / 3, area.top), 1);
	const int32_t leftWidth = layer->Viewport(0)->Frame().Width();
	layer->Viewport(0)->SetViewZoom(fitZoom * 3.0f);
	layer->Viewport(0)->SetViewOffset(VD_Vector2(0.25f, -0.5f));
	layer->Viewport(1)->SetViewZoom(fitZoom * 0.5f);
	layer->MakeViewportCurrent(1);
	model.gridOn = true;
	model.gridSize = 37;
	model.playStart = 5;
	model.playEnd = 12;

	fMain->SetCurrentDocument(0, false);
	// The first document has its own view: one viewport at the fit, no grid, no range.
	EXPECT_EQ(layer->ViewportLayout(), 1);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewZoom(), fitZoom);
	EXPECT_FALSE(model.gridOn);
	EXPECT_EQ(model.playStart.Get(), -1);

	fMain->SetCurrentDocument(1, false);
	ASSERT_EQ(layer->ViewportLayout(), 2);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewZoom(), fitZoom * 3.0f);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewOffset().x, 0.25f);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewOffset().y, -0.5f);
	EXPECT_FLOAT_EQ(layer->Viewport(1)->ViewZoom(), fitZoom * 0.5f);
	EXPECT_NEAR(layer->Viewport(0)->Frame().Width(), leftWidth, 2);
	EXPECT_EQ(layer->CurrentView(), layer->Viewport(1));
	EXPECT_TRUE(model.gridOn);
	EXPECT_EQ(model.gridSize.Get(), 37);
	EXPECT_EQ(model.playStart.Get(), 5);
	EXPECT_EQ(model.playEnd.Get(), 12);

	fMain->SetCurrentDocument(0, false);
	EXPECT_EQ(layer->ViewportLayout(), 1);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewZoom(), fitZoom);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewOffset().x, fitOffset.x);
}

// Two views 300 and 100 wide keep a left fraction of three quarters.
TEST_F(MainWindowDocumentsTest, TheSplitFractionIsTheLeftViewsShareOfBothWidths)
{
	fMain->NewDocument();
	MainLayer* layer = fMain->GetMainLayer();
	layer->SetViewportLayout(2, false, true);
	const VD_Rect area = layer->ViewportArea();
	layer->MoveViewportDivider(VD_Point(area.left + 300 + 3, area.top), 1);
	const int32_t w0 = layer->Viewport(0)->Frame().Width();
	const int32_t w1 = layer->Viewport(1)->Frame().Width();
	fMain->SaveViewportState(false);
	KovoDoc* document = fMain->CurrentDocument();
	EXPECT_EQ(document->fViewportSetting, 2);
	EXPECT_FLOAT_EQ(document->fViewPortLeftWidthPct, float(w0) / float(w0 + w1));
	EXPECT_FLOAT_EQ(document->fViewPortTopWidthPct, 1.0f);
}

TEST_F(MainWindowDocumentsTest, ASavedDocumentReopensWithItsView)
{
	const std::string sample = SampleCopy("scene.kovoproj");
	fMain->OpenFile(sample.c_str(), false);
	MainLayer* layer = fMain->GetMainLayer();
	ASSERT_NE(fMain->CurrentDocument(), nullptr);
	const float fitZoom = layer->Viewport(0)->ViewZoom();
	layer->Viewport(0)->SetViewZoom(fitZoom * 4.0f);
	layer->Viewport(0)->SetViewOffset(VD_Vector2(-0.125f, 0.375f));
	fMain->SaveViewportState(false);
	const std::string saved = fFolder.File("view.kovoproj");
	ASSERT_EQ(fMain->CurrentDocument()->SaveToFile(saved.c_str(), 3, "", false, nullptr, 0, false), 0);

	// Without the preference a newly opened document's stored view is not applied.
	Prefs().Set("SaveViewportState", false);
	fMain->OpenFile(saved.c_str(), false);
	ASSERT_EQ(fMain->CountDocuments(), 2);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewZoom(), fitZoom);

	Prefs().Set("SaveViewportState", true);
	const std::string again = fFolder.File("again.kovoproj");
	std::filesystem::copy_file(saved, again);
	fMain->OpenFile(again.c_str(), false);
	ASSERT_EQ(fMain->CountDocuments(), 3);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewZoom(), fitZoom * 4.0f);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewOffset().x, -0.125f);
	EXPECT_FLOAT_EQ(layer->Viewport(0)->ViewOffset().y, 0.375f);
}

// The tool in use becomes each new document's tool; a movie starts with video tracking; a
// document switched back to gets its own tool again.
TEST_F(MainWindowDocumentsTest, EveryInstalledDocumentHasTheToolInUse)
{
	ScriptingTestBed bed;
	bed.host.applicationScripts = std::string(KOVO_SHIPPED_RESOURCES) + "/Support/Scripts";
	bed.manager->LoadScripts();
	MainLayer* layer = fMain->GetMainLayer();
	layer->SetScriptManager(bed.manager.get());
	fMain->NewDocument();
	KovoDoc* first = fMain->CurrentDocument();
	layer->SelectToolByName("VD_TransformLayer");
	ASSERT_STREQ(layer->CurrentToolName(), "VD_TransformLayer");
	EXPECT_STREQ(first->CurrentTool(), "VD_TransformLayer");

	fMain->NewDocument();
	KovoDoc* second = fMain->CurrentDocument();
	EXPECT_STREQ(second->CurrentTool(), "VD_TransformLayer");
	layer->SelectToolByName("VD_SelectPoints");
	ASSERT_STREQ(layer->CurrentToolName(), "VD_SelectPoints");

	fMain->SetCurrentDocument(0, false);
	EXPECT_STREQ(layer->CurrentToolName(), "VD_TransformLayer");
	EXPECT_STREQ(first->CurrentTool(), "VD_TransformLayer");
	fMain->SetCurrentDocument(1, false);
	EXPECT_STREQ(layer->CurrentToolName(), "VD_SelectPoints");
	EXPECT_STREQ(second->CurrentTool(), "VD_SelectPoints");

	if (std::system("command -v ffmpeg >/dev/null 2>&1") == 0) {
		const std::string movie = fFolder.File("track.avi");
		const std::string command = "ffmpeg -v error -f lavfi -i color=c=red:s=32x24:r=10:d=0.3 "
		                            "-c:v mjpeg -y " + ShellQuoted(movie);
		ASSERT_EQ(std::system(command.c_str()), 0);
		fMain->OpenFile(movie.c_str(), false);
		ASSERT_EQ(fMain->CountDocuments(), 3);
		EXPECT_STREQ(layer->CurrentToolName(), "VD_VideoTracking");
		EXPECT_STREQ(fMain->CurrentDocument()->CurrentTool(), "VD_VideoTracking");
	}
	// The tools go with the bed.
	layer->SetCurrentTool(nullptr);
	layer->SetScriptManager(nullptr);
}

// Once the last document is closed the tool options bar holds no tool: neither its icon nor its
// controls stay behind, only the Library button.
TEST_F(MainWindowDocumentsTest, ClosingEveryDocumentLeavesNoToolInTheOptionsBar)
{
	ScriptingTestBed bed;
	bed.host.applicationScripts = std::string(KOVO_SHIPPED_RESOURCES) + "/Support/Scripts";
	bed.manager->LoadScripts();
	MainLayer* layer = fMain->GetMainLayer();
	layer->SetScriptManager(bed.manager.get());
	fMain->NewDocument();
	layer->SelectToolByName("VD_TransformLayer");
	CtrlView* bar = layer->ToolOptionsBar();
	ASSERT_GE(bar->CountChildren(), 2);
	const VD_Rect icon = bar->ChildAt(1)->Frame();
	ASSERT_TRUE(bar->ChildAt(1)->IsKindOf("VD_StaticPicture"));

	fMain->SendMessage(3113);
	ASSERT_EQ(fMain->CountDocuments(), 0);
	ASSERT_EQ(bar->CountChildren(), 1);
	EXPECT_EQ(bar->ChildAt(0), static_cast<VD_View*>(layer->LibraryButton()));
	// Where the icon was the bar shows its own gradient: each row one colour, as far along.
	VD_PixelBuffer* image = layer->Image().Buffer();
	image->EnsureRowBytes();
	const auto pixel = [&](int32_t x, int32_t y) {
		const VD_Point p = bar->ViewToLayer(VD_Point(x, y));
		const uint8_t* q = image->data + ptrdiff_t(p.y) * image->rowBytes + ptrdiff_t(p.x) * 4;
		return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
	};
	int64_t differing = 0;
	for (int32_t y = icon.top; y <= icon.bottom; y++) {
		for (int32_t x = icon.left; x <= icon.right; x++)
			differing += pixel(x, y) != pixel(icon.right + 40, y);
	}
	EXPECT_EQ(differing, 0);
	layer->SetCurrentTool(nullptr);
	layer->SetScriptManager(nullptr);
}

// Message 1006 brings the panels up to date: the tab bar hears it, then the main layer 1000.
TEST_F(MainWindowDocumentsTest, ThePanelsUpdateReachesTheTabBarAndTheMainLayer)
{
	fMain->NewDocument();
	MainLayer* layer = fMain->GetMainLayer();
	// The main layer's update gives the current view the keys back.
	layer->SetFocusView(nullptr);
	ASSERT_NE(layer->FocusView(), layer->CurrentView());
	fMain->SendMessage(KovoWnd::kPanelsUpdate);
	EXPECT_EQ(layer->FocusView(), layer->CurrentView());
}

// The tab row docks in the main layer above its tool-options bar, so a press on a tab reaches the
// tab bar (where they overlapped, the bar added first took the press).
TEST_F(MainWindowDocumentsTest, APressOnATabInTheMainWindowSelectsItsDocument)
{
	fMain->NewDocument();
	fMain->NewDocument();
	ASSERT_NE(fMain->TabBar(), nullptr);
	ASSERT_NE(fMain->GetMainLayer(), nullptr);
	EXPECT_EQ(fMain->CurrentIndex(), 1);
	const VD_Point tab = Bar()->ViewToWindow(
	    VD_Point(Bar()->TabLeft(0) + Bar()->TabExtent(0) / 2, Bar()->TabHeight() / 2));
	fFake->InjectMouseDown(fMain->GetHWND(), 1, tab.x, tab.y);
	fFake->InjectMouseUp(fMain->GetHWND(), 1, tab.x, tab.y);
	Pump();
	EXPECT_EQ(fMain->CurrentIndex(), 0);
}

TEST_F(MainWindowDocumentsTest, TheTabBarClosesAndReopensWithEveryDocument)
{
	fMain->NewDocument();
	fMain->NewDocument();
	fMain->SetCurrentDocument(0, false);
	fMain->SendMessage(KovoWnd::kShowDocumentTabs);
	EXPECT_EQ(fMain->TabBar(), nullptr);
	EXPECT_FALSE(Prefs().GetBool("ShowDocumentTabs"));
	EXPECT_EQ(fMain->TabPosition(1), 1);
	fMain->SendMessage(KovoWnd::kShowDocumentTabs);
	ASSERT_NE(fMain->TabBar(), nullptr);
	EXPECT_TRUE(Prefs().GetBool("ShowDocumentTabs"));
	ASSERT_EQ(Bar()->TabCount(), 2);
	EXPECT_STREQ(Bar()->LabelAt(1), "Untitled 2.kovo");
	EXPECT_EQ(Bar()->ActiveTab(), 0);

	// A click on the other tab makes its document current through the notification.
	VD_Message select(DocumentTabWnd::kTabChanged);
	Bar()->SetActiveTab(1);
	fMain->TabBar()->HandleMessage(&select);
	EXPECT_EQ(fMain->CurrentIndex(), 1);
	EXPECT_STREQ(fMain->GetTitle().Buffer(), "Untitled 2.kovo - Kovo Vantor");
}

// The window cannot shrink below its bars: the bottom bar's controls side by side, the bars one
// above another.
TEST_F(MainWindowDocumentsTest, TheSmallestWindowKeepsEveryBarWhole)
{
	fMain->NewDocument();
	MainLayer* layer = fMain->GetMainLayer();
	VD_Point minimum;
	VD_Point maximum;
	fMain->GetSizeLimits(minimum, maximum);
	EXPECT_EQ(maximum.x, 8192);
	EXPECT_EQ(maximum.y, 8192);
	ASSERT_NE(layer->PlaybackRow(), nullptr);
	ASSERT_NE(layer->ViewportToolBar(), nullptr);
	EXPECT_GE(minimum.x, layer->PlaybackRow()->Width() + layer->ViewportToolBar()->Width() + 40);
	EXPECT_GE(minimum.y, layer->ToolOptionsBar()->Height() + layer->PlaybackBar()->Height() + 64);
	EXPECT_EQ(minimum.x, layer->MinimumSize().x);
	EXPECT_EQ(minimum.y, layer->MinimumSize().y);
}

TEST_F(MainWindowDocumentsTest, AWindowMaximizedAtItsLastCloseOpensMaximized)
{
	EXPECT_FALSE(fMain->IsMaximized());
	AppPrefs().launchInFullScreenMode = true;
	auto* again = new KovoWnd(nullptr);
	again->Show();
	Pump();
	EXPECT_TRUE(again->IsMaximized());
	VD_Point minimum;
	VD_Point maximum;
	again->GetSizeLimits(minimum, maximum);
	ASSERT_NE(again->GetMainLayer(), nullptr);
	EXPECT_EQ(minimum.x, again->GetMainLayer()->MinimumSize().x);
	EXPECT_EQ(minimum.y, again->GetMainLayer()->MinimumSize().y);
	EXPECT_EQ(maximum.x, 8192);
	EXPECT_EQ(maximum.y, 8192);
}

// Takes the messages another thread sends it, noting whether an autosave ran at that moment.
class SendRecorder : public VD_Handler {
public:
	void HandleMessage(VD_Message*) override
	{
		delivered = true;
		duringAutosave = KovoDocController::Instance()->IsAutosaving();
	}
	std::atomic<bool> delivered {false};
	std::atomic<bool> duringAutosave {false};
};

TEST_F(MainWindowDocumentsTest, TheWaitForAnAutosaveDeliversWhatOtherThreadsSend)
{
	// A document large enough that its autosave is still running when the switch begins.
	std::unique_ptr<KovoDoc> sample = KovoDoc::CreateFromFile(KOVO_SAMPLE);
	ASSERT_FALSE(sample->LoadFailed());
	const std::string big = fFolder.File("big.kovoproj");
	for (int32_t copy = 0; copy < 400; copy++)
		(void)sample->DuplicateLayer(sample->Layer(0));
	ASSERT_EQ(sample->SaveToFile(big.c_str(), 3, "", false, nullptr, 0, false), 0);
	sample.reset();
	fMain->NewDocument();
	fMain->OpenFile(big.c_str(), false);
	ASSERT_EQ(fMain->CountDocuments(), 2);
	fMain->CurrentDocument()->MarkModified();

	const std::string target = fFolder.File("autosave.kovo");
	KovoDocController::Instance()->Autosave(fMain->CurrentDocument(), target.c_str(), fMain);
	SendRecorder recorder;
	std::thread worker([&] {
		auto message = std::make_unique<VD_Message>(4242);
		message->SetPtr("handler", &recorder);
		(void)VD_Wnd::PostUserMessage(fMain, std::move(message), true);
	});
	while (vdp::MessagePump::Shared().PendingCount() == 0 && !recorder.delivered)
		std::this_thread::yield();
	if (!KovoDocController::Instance()->IsAutosaving()) {
		Pump();
		worker.join();
		GTEST_SKIP() << "the autosave ended before the switch began";
	}
	fMain->SetCurrentDocument(0, false);
	// Delivered inside the switch, while the autosave still ran: nothing pumped since.
	EXPECT_TRUE(recorder.delivered);
	EXPECT_TRUE(recorder.duringAutosave);
	EXPECT_FALSE(KovoDocController::Instance()->IsAutosaving());
	EXPECT_EQ(fMain->CurrentIndex(), 0);
	Pump();
	worker.join();
}

TEST_F(MainWindowDocumentsTest, AligningMovesUnlockedLayersToTheSelectionsEdge)
{
	fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	std::vector<ImageLayer*> layers;
	for (float x : {-2.0f, 1.0f, -4.0f}) {
		auto owned = std::make_unique<ImageLayer>();
		owned->fTranslation.SetValue(0, VD_Vector3(x, 0.5f * x, 0.0f));
		layers.push_back(owned.get());
		document->AddLayer(std::move(owned), true);
	}
	// The leftmost layer is locked: it stays, but its edge is the one the others meet.
	layers[2]->SetLocked(true);
	document->SetSelLayer(layers[0], false, false);
	document->SetSelLayer(layers[1], true, false);
	document->SetSelLayer(layers[2], true, false);
	ASSERT_EQ(document->CountSelectedLayers(), 3);
	// The layer's box in the document, through its own transform.
	auto placed = [&](ImageLayer* layer) {
		VD_BBox box;
		layer->Bounds(box);
		VD_Matrix matrix;
		layer->GetLayerTransform(document->CurFrame(), matrix, document);
		box.TransformBy(matrix);
		return box;
	};
	auto leftEdge = [&](ImageLayer* layer) { return placed(layer).fMin.x; };
	auto bottomEdge = [&](ImageLayer* layer) { return placed(layer).fMin.y; };
	const float edge = leftEdge(layers[2]);
	fMain->AlignLayers(3860);
	EXPECT_FLOAT_EQ(leftEdge(layers[0]), edge);
	EXPECT_FLOAT_EQ(leftEdge(layers[1]), edge);
	EXPECT_FLOAT_EQ(layers[2]->fTranslation.GetValue(0).x, -4.0f);
	// Heights stay where they were for a horizontal alignment.
	EXPECT_FLOAT_EQ(layers[1]->fTranslation.GetValue(0).y, 0.5f);
	EXPECT_TRUE(document->IsModified());
	// Bottoms meet the lowest one, the locked layer's again.
	const float bottom = bottomEdge(layers[2]);
	fMain->AlignLayers(3864);
	EXPECT_FLOAT_EQ(bottomEdge(layers[0]), bottom);
	EXPECT_FLOAT_EQ(bottomEdge(layers[1]), bottom);
	EXPECT_FLOAT_EQ(leftEdge(layers[1]), edge);

	// One selected layer is no alignment.
	document->SetSelLayer(layers[1], false, false);
	layers[1]->fTranslation.SetValue(0, VD_Vector3(7.0f, 0.0f, 0.0f));
	fMain->AlignLayers(3861);
	EXPECT_FLOAT_EQ(layers[1]->fTranslation.GetValue(0).x, 7.0f);
}

TEST_F(MainWindowDocumentsTest, AnOlderFormatDocumentOpensConvertedAndUntitled)
{
	std::unique_ptr<KovoDoc> sample = KovoDoc::CreateFromFile(KOVO_SAMPLE);
	ASSERT_FALSE(sample->LoadFailed());
	const std::string older = fFolder.File("arm.zlto");
	ASSERT_EQ(sample->SaveToFile(older.c_str(), 20, "", false, nullptr, 0, false), 0);

	AnswerNextAlert();
	fMain->OpenFile(older.c_str(), false);
	ASSERT_EQ(fAlerts.size(), 1u);
	EXPECT_EQ(fAlerts[0].rfind("Kovo Document Conversion | Opening 'arm.zlto' will convert it", 0),
	    0u)
	    << fAlerts[0];
	ASSERT_EQ(fMain->CountDocuments(), 1);
	KovoDoc* converted = fMain->CurrentDocument();
	EXPECT_FALSE(converted->HasFilePath());
	EXPECT_STREQ(converted->Name(), "arm.kovo");
	EXPECT_TRUE(converted->IsModified());
	EXPECT_TRUE(fMain->RecentFiles().empty());
	EXPECT_TRUE(fMain->LastDocumentPath().IsEmpty());

	// Opening it again opens another copy; with the notice switched off nothing is asked.
	AppPrefs().showDocumentConversionAlert = false;
	fMain->OpenFile(older.c_str(), false);
	EXPECT_EQ(fMain->CountDocuments(), 2);
	EXPECT_EQ(fAlerts.size(), 1u);
}

TEST_F(MainWindowDocumentsTest, AShortcutOpensItsTargetEvenWhenTheTargetIsOpen)
{
	const std::string scene = SampleCopy("scene.kovoproj");
	const std::string shortcut = fFolder.File("scene.lnk");
	ASSERT_EQ(symlink(scene.c_str(), shortcut.c_str()), 0);
	fMain->OpenFile(scene.c_str(), false);
	fMain->OpenFile(shortcut.c_str(), false);
	ASSERT_EQ(fMain->CountDocuments(), 2);
	EXPECT_STREQ(fMain->DocumentAt(1)->FilePath(), scene.c_str());
	// The path of an open document itself only selects it.
	fMain->OpenFile(scene.c_str(), false);
	EXPECT_EQ(fMain->CountDocuments(), 2);
	EXPECT_EQ(fMain->CurrentIndex(), 0);
}

TEST_F(MainWindowDocumentsTest, RepeatedLayerIdentifiersAreRepairedWithANoticeWhenCompsUseThem)
{
	// Two layers sharing one identifier, once without and once with a layer composition.
	for (const bool withComp : {false, true}) {
		SCOPED_TRACE(withComp ? "with a composition" : "without");
		KovoDoc source;
		source.SetShape(64, 36);
		source.AddLayer(std::make_unique<ImageLayer>());
		source.AddLayer(std::make_unique<ImageLayer>());
		if (withComp)
			(void)source.AddLayerCompWithName("Comp");
		const std::string first = source.Layer(0)->UUID();
		const std::string second = source.Layer(1)->UUID();
		const std::string path = fFolder.File(withComp ? "comp.kovoproj" : "plain.kovoproj");
		ASSERT_EQ(source.SaveToFile(path.c_str(), 3, "", false, nullptr, 0, false), 0);
		std::string text = FileText(path);
		for (size_t at = text.find(second); at != std::string::npos; at = text.find(second))
			text.replace(at, second.size(), first);
		fFolder.Write(withComp ? "comp.kovoproj" : "plain.kovoproj", text);

		fAlerts.clear();
		if (withComp)
			AnswerNextAlert();
		fMain->OpenFile(path.c_str(), false);
		KovoDoc* opened = fMain->CurrentDocument();
		ASSERT_NE(opened, nullptr);
		ASSERT_EQ(opened->CountLayers(), 2);
		EXPECT_STRNE(opened->Layer(0)->UUID(), opened->Layer(1)->UUID());
		EXPECT_EQ(fAlerts.size(), withComp ? 1u : 0u);
		if (withComp && !fAlerts.empty()) {
			EXPECT_EQ(fAlerts[0],
			    "This document contains layers with duplicate unique identifiers. | This "
			    "problem will be corrected. Existing Layer Comps may need to be recreated");
		}
	}
}

} // namespace

// A layer the window adds over the document view (a progress panel) has the view draw the
// document again; each pass of the view makes itself the document's current view.
TEST_F(MainWindowDocumentsTest, ALayerAddedOverTheViewHasTheViewDrawAgain)
{
	fMain->NewDocument();
	KovoDoc* document = fMain->CurrentDocument();
	MainLayer* main = fMain->GetMainLayer();
	KovoView* view = main->CurrentView();
	ASSERT_NE(view, nullptr);
	main->DrawViews();
	Pump();
	ASSERT_EQ(document->CurrentView(), view);
	document->SetCurrentView(nullptr);
	Pump();
	ASSERT_EQ(document->CurrentView(), nullptr);
	ASSERT_NE(GenericProgress::Show("Working", fMain), nullptr);
	EXPECT_EQ(document->CurrentView(), view);
	GenericProgress::Update(true, 1.0f);
	Pump();
}
