// The text a second start hands to the running window: what goes in, and what the window reads.
#include "application/instancemessages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app_test_util.h"
#include "application/kovo.h"
#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_stringlist.h"

namespace {

std::vector<std::string> Items(const VD_StringList& list)
{
	std::vector<std::string> items;
	for (int32_t i = 0; i < list.Count(); i++)
		items.emplace_back(list.StringAt(i));
	return items;
}

TEST(InstanceArguments, OnlyExistingFilesGoAbsoluteAndUnquoted)
{
	TempFolder folder;
	const std::string existing = folder.Write("a.kovo", "x");
	const std::string relative = folder.Write("b c.kovo", "x");
	std::filesystem::create_directory(folder.File("folder.kovo"));
	const std::filesystem::path previous = std::filesystem::current_path();
	std::filesystem::current_path(folder.Path());

	VD_ArgumentList arguments;
	for (const std::string& word : std::vector<std::string> {"/usr/bin/kovo", "-exporter",
	         "\"" + existing + "\"", folder.File("missing.kovo"), folder.File("folder.kovo"),
	         "b c.kovo", "", "-format"})
		arguments.Append(word.c_str());
	const VD_String text = BuildInstanceArguments(arguments);
	std::filesystem::current_path(previous);
	EXPECT_EQ(std::string(text.Buffer()), existing + "\t" + relative);

	VD_ArgumentList none;
	none.Append("/usr/bin/kovo");
	none.Append(folder.File("missing.kovo").c_str());
	EXPECT_TRUE(BuildInstanceArguments(none).IsEmpty());
	// Nothing to send: nothing is sent.
	EXPECT_FALSE(SendInstanceMessage("13.5.4KovoVantor.KovoMainWnd", VD_String()));
}

TEST(InstanceArguments, TheWindowReadsOnlyATextThatBeginsWithTheMarker)
{
	const std::string marker = kInstanceMessageMarker;
	ASSERT_EQ(marker.size(), size_t(kInstanceMessageMarkerLength));
	struct Case {
		const char* what;
		std::string text;
		bool read;
		std::vector<std::string> paths;
	};
	const std::vector<Case> cases = {
	    {"two paths", marker + "\t/a/one.kovo\t/b/two.kovo", true, {"/a/one.kovo", "/b/two.kovo"}},
	    {"quotes inside", marker + "\t/a/\"odd\".kovo", true, {"/a/odd.kovo"}},
	    {"the marker alone", marker, true, {}},
	    {"a blank first", " " + marker + "\t/a/one.kovo", false, {}},
	    {"the marker later", "/x\t" + marker + "\t/a/one.kovo", false, {}},
	    {"too short", marker.substr(0, 20), false, {}},
	    {"another marker", std::string(36, '0') + "\t/a/one.kovo", false, {}},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		VD_StringList paths;
		paths.Append("left over");
		// Sent with its terminating zero, as the window gets it.
		EXPECT_EQ(ParseInstanceMessage(c.text.c_str(), int32_t(c.text.size() + 1), paths), c.read);
		EXPECT_EQ(Items(paths), c.paths);
	}
}

TEST(InstanceArguments, EachWindowKindListensUnderItsOwnName)
{
	int32_t status = 0;
	Kovo app(status);
	EXPECT_STREQ(InstanceEndpointName(kMainWndProperty).Buffer(), "13.5.4KovoVantor.KovoMainWnd");
	const VD_String main = InstanceEndpointName(kMainWndProperty);
	const VD_String exporter = InstanceEndpointName(kExporterWndProperty);
	EXPECT_TRUE(main.EndsWith(".KovoMainWnd")) << main.Buffer();
	EXPECT_TRUE(exporter.EndsWith(".KovoExporterWnd")) << exporter.Buffer();
	EXPECT_EQ(std::string(main.Buffer()).find(' '), std::string::npos);
}

} // namespace
