// The shell services: shortcuts, type names, opening and running programs.
#include "vd_base/foundation/vd_shell.h"

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vd_base/foundation/vd_argumentlist.h"
#include "vd_base/foundation/vd_diriterator.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_platform/fs/scratch_folder.h"
#include "vd_platform/process/vdp_desktop.h"

namespace {

// Records what would have been handed to the desktop.
class RecordingOpener {
public:
	RecordingOpener()
	{
		vdp::SetDesktopOpener([this](const std::string& target) {
			fTargets.push_back(target);
			return true;
		});
	}
	~RecordingOpener() { vdp::SetDesktopOpener(nullptr); }
	const std::vector<std::string>& Targets() const { return fTargets; }

private:
	std::vector<std::string> fTargets;
};

// Polls until the condition holds, or gives up after far longer than a loaded machine needs.
template <typename Condition> bool WaitFor(Condition condition)
{
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (!condition() && std::chrono::steady_clock::now() < deadline)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return condition();
}

VD_ArgumentList Arguments(std::initializer_list<const char*> texts)
{
	VD_ArgumentList list;
	for (const char* text : texts)
		list.Append(text);
	return list;
}

class ShellTest : public ::testing::Test {
protected:
	VD_Path P(const std::string& name) const { return VD_Path((fScratch / name).c_str()); }
	std::string S(const std::string& name) const { return fScratch / name; }
	ScratchFolder fScratch;
};

} // namespace

TEST_F(ShellTest, ShortcutsAreLinksNamedLnk)
{
	WriteTextFile(S("sound.wav"), "");
	ASSERT_EQ(P("sound.wav").CreateShortcut(P("song.lnk")), 0);
	EXPECT_TRUE(P("song.lnk").IsShortcut());
	EXPECT_TRUE(P("Song.LNK").IsShortcut());
	EXPECT_FALSE(P("song.lnkx").IsShortcut());
	EXPECT_STREQ(P("song.lnk").ResolveShortcut().Buffer(), S("sound.wav").c_str());

	// Written in capitals it is still followed; a relative target is taken from the link's folder.
	ASSERT_EQ(symlink("sound.wav", S("REL.LNK").c_str()), 0);
	EXPECT_STREQ(P("REL.LNK").ResolveShortcut().Buffer(), S("sound.wav").c_str());

	// No shortcut, or none that can be read: the path itself.
	WriteTextFile(S("fake.lnk"), "not a link");
	EXPECT_STREQ(P("fake.lnk").ResolveShortcut().Buffer(), S("fake.lnk").c_str());
	EXPECT_STREQ(P("missing.lnk").ResolveShortcut().Buffer(), S("missing.lnk").c_str());
	ASSERT_EQ(symlink("sound.wav", S("plainlink").c_str()), 0);
	EXPECT_STREQ(P("plainlink").ResolveShortcut().Buffer(), S("plainlink").c_str());
}

TEST_F(ShellTest, CreateShortcutReplacesAnOlderOne)
{
	WriteTextFile(S("a"), "");
	WriteTextFile(S("b"), "");
	ASSERT_EQ(P("a").CreateShortcut(P("x.lnk")), 0);
	ASSERT_EQ(P("b").CreateShortcut(P("x.lnk")), 0);
	EXPECT_STREQ(P("x.lnk").ResolveShortcut().Buffer(), S("b").c_str());
	EXPECT_EQ(P("a").CreateShortcut(P("nofolder/x.lnk")), -5);
	EXPECT_EQ(VD_Path("").CreateShortcut(P("y.lnk")), -5);

	// No link made on the way is left behind.
	VD_DirIterator folder(fScratch.Path().c_str(), true);
	std::set<std::string> names;
	while (const char* name = folder.Next())
		names.insert(name);
	EXPECT_EQ(names, (std::set<std::string> {"a", "b", "x.lnk"}));
}

TEST_F(ShellTest, MimeTypes)
{
	struct {
		const char* path;
		const char* type;
	} cases[] = {
	    {"/x/Photo.JPEG", "image/jpeg"},
	    {"/x/notes", "application/octet-stream"},
	    {"/x/notes.txt", "text/plain"},
	    {"/x/a.kovo", "application/x-vnd.vd_kovodoc"},
	    {"/x/a.KOVOPROJ", "application/x-vnd.vd_kovodoc"},
	    {"/x/a.zlto", "application/x-vnd.vd_kovodoc"},
	    {"/x/a.kovostyle", "application/x-vnd.vd_kovostyledoc"},
	    {"/x/a.brvx", "application/x-vnd.vd_brvxdoc"},
	    {"/x/a.fleckox", "application/x-vnd.vd_brvxdoc"},
	    {"/x/a.kovoexport", "application/x-vnd.vd_kovoexportdoc"},
	    {"/x/a.zeltoexport", "application/x-vnd.vd_kovoexportdoc"},
	    {"/x/a.json", "application/json"},
	    {"/x/a.tif", "image/tiff"},
	    {"/x/a.svg", "image/svg+xml"},
	    {"/x/a.m4v", "video/mpeg"},
	    {"/x/a.wmv", "video/x-msvideo"},
	    {"/x/a.aifc", "audio/x-aiff"},
	    {"/x/a.m4b", "audio/mpeg"},
	    {"/x/a.midi", "audio/mid"},
	    {"/x/a.wma", "audio/x-ms-wma"},
	    {"/x/a.", "application/octet-stream"},
	    // The key is whatever follows the last dot, a folder's dot included.
	    {"/x.png/readme", "application/octet-stream"},
	};
	for (const auto& c : cases)
		EXPECT_STREQ(VD_Path(c.path).MimeType().Buffer(), c.type) << c.path;

	EXPECT_STREQ(VD_Path("/x/a.png").MimeMajorType().Buffer(), "image");
	EXPECT_STREQ(VD_Path("/x/a.ogg").MimeMajorType().Buffer(), "audio");
	EXPECT_STREQ(VD_Path("/x/a").MimeMajorType().Buffer(), "application");
}

TEST_F(ShellTest, AShortcutHasTheTypeOfItsTarget)
{
	WriteTextFile(S("take.WAV"), "");
	ASSERT_EQ(P("take.WAV").CreateShortcut(P("song.lnk")), 0);
	EXPECT_STREQ(P("song.lnk").MimeType().Buffer(), "audio/x-wav");
	EXPECT_STREQ(P("broken.lnk").MimeType().Buffer(), "application/octet-stream");
}

TEST_F(ShellTest, NamesShownForItems)
{
	ASSERT_EQ(mkdir(S("My Folder.d").c_str(), 0755), 0);
	EXPECT_STREQ(P("My Folder.d").TypeDescription().Buffer(), "Folder");
	EXPECT_STREQ(P("a.png").TypeDescription().Buffer(), "PNG File");
	EXPECT_STREQ(P("readme").TypeDescription().Buffer(), "File");
	EXPECT_STREQ(P("My Folder.d").LocalizedName().Buffer(), "My Folder.d");
}

TEST_F(ShellTest, RunCommandReturnsTheExitCode)
{
	EXPECT_EQ(RunCommand("/bin/sh", nullptr), 0);
	VD_ArgumentList exit5 = Arguments({"-c", "exit 5"});
	EXPECT_EQ(RunCommand("/bin/sh", &exit5), 5);
}

TEST_F(ShellTest, RunCommandThatCannotStartIsNotSuccess)
{
	EXPECT_EQ(RunCommand(S("missing").c_str(), nullptr), kCommandNotStarted);
	EXPECT_EQ(RunCommand(nullptr, nullptr), kCommandNotStarted);
	EXPECT_EQ(RunCommand("", nullptr), kCommandNotStarted);
	EXPECT_NE(kCommandNotStarted, 0);
}

TEST_F(ShellTest, RunCommandPassesArgumentsVerbatim)
{
	WriteTextFile(S("x"), "keep");
	std::string out = S("out");
	std::string nasty = "\"; rm -rf x";
	VD_ArgumentList arguments = Arguments({"-c", "cd \"$3\" && printf '%s|%s' \"$1\" \"$2\" > out",
	    "sh", nasty.c_str(), "$(touch pwned) *", fScratch.Path().c_str()});
	EXPECT_EQ(RunCommand("/bin/sh", &arguments), 0);
	EXPECT_EQ(ReadTextFile(out), nasty + "|$(touch pwned) *");
	EXPECT_EQ(ReadTextFile(S("x")), "keep");
	EXPECT_NE(access(S("pwned").c_str(), F_OK), 0);
}

TEST_F(ShellTest, QuotedArgumentsArriveWithoutTheirQuotes)
{
	std::string out = S("out");
	VD_ArgumentList arguments = Arguments({"-c", "printf '%s|%s|%s' \"$1\" \"$2\" \"$3\" > \"$4\"",
	    "sh", "\"C:/My Docs/a.kovo\"", "\"", "a\"b\""});
	arguments.Append(out.c_str());
	EXPECT_EQ(RunCommand("/bin/sh", &arguments), 0);
	EXPECT_EQ(ReadTextFile(out), "C:/My Docs/a.kovo|\"|a\"b\"");
}

TEST_F(ShellTest, ShellOpenStartsProgramsWithTheirArguments)
{
	std::string script = S("tool.sh");
	WriteTextFile(script, "#!/bin/sh\nprintf '%s|%s' \"$1\" \"$2\" > \"$3\"\n");
	ASSERT_EQ(chmod(script.c_str(), 0755), 0);
	std::string out = S("out");
	VD_ArgumentList arguments = Arguments({"-render", "\"/My Docs/a.kovo\""});
	arguments.Append(out.c_str());
	RecordingOpener opener;
	ASSERT_TRUE(ShellOpen(script.c_str(), &arguments));
	EXPECT_TRUE(WaitFor([&] { return ReadTextFile(out) == "-render|/My Docs/a.kovo"; }));
	EXPECT_TRUE(opener.Targets().empty());
}

TEST_F(ShellTest, ShellOpenHandsDocumentsToTheDesktop)
{
	WriteTextFile(S("-rf"), "");
	RecordingOpener opener;
	EXPECT_TRUE(ShellOpen(S("-rf").c_str(), nullptr));
	EXPECT_TRUE(ShellOpen("https://example.com/a?b=c", nullptr));
	EXPECT_FALSE(ShellOpen(S("missing").c_str(), nullptr));
	EXPECT_FALSE(ShellOpen(nullptr, nullptr));

	// A relative name is made absolute, so it can never pass for a switch.
	char old[4096];
	ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
	ASSERT_EQ(chdir(fScratch.Path().c_str()), 0);
	bool opened = ShellOpen("-rf", nullptr);
	ASSERT_EQ(chdir(old), 0);
	EXPECT_TRUE(opened);

	EXPECT_EQ(opener.Targets(),
	    (std::vector<std::string> {S("-rf"), "https://example.com/a?b=c", S("-rf")}));
}

TEST_F(ShellTest, RevealInExplorerOpensTheItemsFolder)
{
	ASSERT_EQ(mkdir(S("folder").c_str(), 0755), 0);
	WriteTextFile(S("folder/item.png"), "");
	RecordingOpener opener;
	EXPECT_TRUE(RevealInExplorer(S("folder/item.png").c_str()));
	EXPECT_TRUE(RevealInExplorer(S("folder").c_str()));
	EXPECT_FALSE(RevealInExplorer(S("folder/missing.png").c_str()));
	EXPECT_FALSE(RevealInExplorer(nullptr));
	EXPECT_FALSE(RevealInExplorer(""));
	EXPECT_EQ(opener.Targets(), (std::vector<std::string> {S("folder"), fScratch.Path()}));
}
