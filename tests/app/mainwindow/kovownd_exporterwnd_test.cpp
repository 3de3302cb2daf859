// The main window's Exporter command inside the program: the exporter window it opens with the
// current document, shows again and forgets when the window goes.
#include "mainwindow/kovownd.h"

#include <gtest/gtest.h>

#include <string>

#include "application/appprefs.h"
#include "export/exporterwnd.h"
#include "export/exportqueueitem.h"
#include "export/exportqueuetable.h"
#include "kovownd_command_fixture.h"

namespace {

using KovoWndExporterWndTest = KovoWndCommandFixture;

} // namespace

TEST_F(KovoWndExporterWndTest, InThisProcessTheExporterIsAWindowOfTheMainWindow)
{
	AppPrefs().launchExporterInSameProcessAsApp = true;
	OpenMainWindow();
	const std::string path = fFolder.File("scene.kovoproj");
	WriteDocument(path, 3);
	Command(3111, path);
	ASSERT_NE(fMain->CurrentDocument(), nullptr);

	Command(3139);
	ExporterWnd* exporter = fMain->ExporterWindow();
	ASSERT_NE(exporter, nullptr);
	EXPECT_FALSE(exporter->IsStandalone());
	EXPECT_STREQ(exporter->EndpointPath(), "");
	EXPECT_EQ(exporter->Layer()->MenuBar(), nullptr);
	ASSERT_EQ(exporter->Table()->RowCount(), 1);
	EXPECT_EQ(std::string(exporter->Table()->ItemAtRow(0)->docPath.Buffer()), path);

	// Again: the same window, the document added once more.
	Command(3139);
	EXPECT_EQ(fMain->ExporterWindow(), exporter);
	EXPECT_EQ(exporter->Table()->RowCount(), 2);

	// The window goes; the main window forgets it.
	exporter->Close();
	Pump();
	EXPECT_EQ(fMain->ExporterWindow(), nullptr);
}
