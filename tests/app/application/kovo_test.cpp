#include "application/kovo.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app_test_util.h"
#include "support/skip_missing.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/audio/audiolayer.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_curve.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_point.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/import/shapebuilder.h"
#include "lib_kovo/import/svgimport.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/shapeeffects/ss_gradient2.h"
#include "lib_kovo/shapeeffects/ss_halo.h"
#include "lib_kovo/shapeeffects/ss_shaded.h"
#include "lib_kovo/shapeeffects/ss_shadow.h"
#include "lib_kovo/shapeeffects/ss_sketchy.h"
#include "lib_kovo/shapeeffects/ss_soft.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_base/drawing/vd_font.h"
#include "vd_base/drawing/vd_fontlibrary.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_platform/fonts/vdp_fonts.h"
#include "samplescene.h"

extern char** environ;
// The test programs' leak-checker suppressions, handed on to the program run as a child.
extern "C" const char* __lsan_default_suppressions();

namespace {

TEST(KovoModes, TheFirstArgumentChoosesTheMode)
{
	using Mode = Kovo::StartMode;
	const struct {
		const char* argument;
		Mode mode;
	} cases[] = {
	    {"-r", Mode::kCommandLineRender},
	    {"-render", Mode::kCommandLineRender},
	    {"-RENDER", Mode::kCommandLineRender},
	    {"-rui", Mode::kRenderWithWindow},
	    {"-renderui", Mode::kRenderWithWindow},
	    {"-render-with-ui", Mode::kRenderWithWindow},
	    {"-exporter", Mode::kExporter},
	    {"-batchexport", Mode::kBatchExport},
	    {"-i", Mode::kInformation},
	    {"-info", Mode::kInformation},
	    {"-ff-convert", Mode::kFileFormatTools},
	    {"-ff-roundtrip", Mode::kFileFormatTools},
	    {"-ff-newformat", Mode::kFileFormatTools},
	    {"scene.kovoproj", Mode::kFullInterface},
	    {"-renderer", Mode::kFullInterface},
	    {"", Mode::kFullInterface},
	    {nullptr, Mode::kFullInterface},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.argument != nullptr ? row.argument : "(none)");
		EXPECT_EQ(Kovo::ModeForArgument(row.argument), row.mode);
	}
}

TEST(KovoModes, OnlyTheCommandLineModesEndAtOnce)
{
	EXPECT_TRUE(Kovo::EndsAtOnce(Kovo::StartMode::kCommandLineRender));
	EXPECT_FALSE(Kovo::EndsAtOnce(Kovo::StartMode::kFullInterface));
	EXPECT_FALSE(Kovo::EndsAtOnce(Kovo::StartMode::kRenderWithWindow));
	EXPECT_STREQ(Kovo::ProductName(false).Buffer(), "Kovo Vantor");
	EXPECT_STREQ(Kovo::ProductName(true).Buffer(), "Kovo Vantor 13");
}

// The program run as a child process in a fresh folder, with its exit status and its output.
class KovoProgram : public ::testing::Test {
protected:
	KovoProgram()
	    : fCwd(fFolder.Path())
	{
		fFolder.Folder("out");
	}

	int Run(const std::vector<std::string>& words)
	{
		std::vector<std::string> all = {KOVO_PROGRAM};
		all.insert(all.end(), words.begin(), words.end());
		std::vector<char*> argv;
		for (std::string& word : all)
			argv.push_back(word.data());
		argv.push_back(nullptr);

		const std::string out = fFolder.File("stdout.txt");
		const std::string err = fFolder.File("stderr.txt");
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		// No key ever comes: a pause at the end reads the end of the input and goes on.
		posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
		posix_spawn_file_actions_addopen(
		    &actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		posix_spawn_file_actions_addopen(
		    &actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		// In sanitizer builds the child checks its leaks with the same suppressions as the
		// tests: the libraries that keep memory until the process ends.
		const std::string suppressions
		    = fFolder.Write("lsan_suppressions.txt", __lsan_default_suppressions());
		std::vector<std::string> environment;
		for (char** entry = environ; *entry != nullptr; entry++) {
			if (!std::string(*entry).starts_with("LSAN_OPTIONS="))
				environment.emplace_back(*entry);
		}
		environment.push_back("LSAN_OPTIONS=suppressions=" + suppressions);
		std::vector<char*> envp;
		for (std::string& entry : environment)
			envp.push_back(entry.data());
		envp.push_back(nullptr);

		pid_t child = 0;
		const int spawned
		    = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
		posix_spawn_file_actions_destroy(&actions);
		if (spawned != 0)
			return -1;
		int status = 0;
		while (waitpid(child, &status, 0) < 0) { }
		fOut = FileText(out);
		fErr = FileText(err);
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	// The error lines of standard error: the sound and image libraries may add their own lines.
	std::string ErrorLines() const
	{
		std::string lines;
		std::istringstream in(fErr);
		for (std::string line; std::getline(in, line);) {
			if (line.starts_with("Error ("))
				lines += line + "\n";
		}
		return lines;
	}

	// A switch layer of a red, a green and a blue child, each a filled square over the whole
	// frame, keyed at frames 1, 13 and 25; the green key dissolves over its last 6 frames.
	std::string SwitchSample(const std::string& name)
	{
		auto document = std::make_unique<KovoDoc>();
		document->SetDimensions(32, 18);
		document->SetFps(24.0f);
		document->SetStartFrame(1);
		document->SetEndFrame(30);
		document->SetBackCol(rgb_color {255, 255, 255, 255});
		auto owned = std::make_unique<SwitchLayer>();
		SwitchLayer* layer = owned.get();
		layer->SetName("Switch");
		document->AddLayer(std::move(owned));
		const std::pair<const char*, rgb_color> children[]
		    = {{"red", {255, 0, 0, 255}}, {"green", {0, 255, 0, 255}}, {"blue", {0, 0, 255, 255}}};
		for (const auto& [childName, colour] : children) {
			auto child = std::make_unique<MeshLayer>();
			child->SetName(childName);
			K_Mesh& mesh = *child->Mesh();
			auto curve = std::make_unique<K_Curve>(0);
			for (const VD_Vector2& corner : {VD_Vector2(-3.0f, -3.0f), VD_Vector2(3.0f, -3.0f),
			         VD_Vector2(3.0f, 3.0f), VD_Vector2(-3.0f, 3.0f)}) {
				auto point = std::make_unique<K_Point>(0);
				point->SetPos(corner, 0);
				point->fPos = corner;
				point->fParent = -1;
				mesh.AddPointObject(std::move(point));
				curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
			}
			curve->fClosed = true;
			mesh.AddCurve(std::move(curve));
			mesh.RelinkPointsToCurves();
			K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
			for (int32_t s = 0; s < 4; s++)
				shape->AddEdge(0, s);
			shape->fHasFill = true;
			shape->fHasOutline = false;
			shape->fMyStyle.fFillCol.SetValue(0, colour);
			layer->AddLayer(std::move(child), true);
		}
		AnimString& keys = *layer->SwitchValues();
		keys.SetValueByID(0, "red");
		keys.SetValue(1, "red");
		keys.SetValue(13, "green");
		keys.SetValue(25, "blue");
		InterpSetting dissolve;
		keys.GetKeyInterp(13, dissolve);
		dissolve.interpMode = 100;
		dissolve.hold = 6;
		keys.SetKeyInterp(13, dissolve);
		const std::string path = fFolder.File(name);
		return fFolder.Write(name, SampleSceneJson(*document, path.c_str()));
	}

	std::string Sample(const std::string& name)
	{
		std::unique_ptr<KovoDoc> document = BuildSampleScene();
		document->SetDimensions(96, 54);
		const std::string path = fFolder.File(name);
		return fFolder.Write(name, SampleSceneJson(*document, path.c_str()));
	}

	TempFolder fFolder;
	CurrentFolder fCwd;
	std::string fOut;
	std::string fErr;
};

TEST_F(KovoProgram, ExitsWithZeroOnlyWhenEveryDocumentRendered)
{
	Sample("sample.kovoproj");
	EXPECT_EQ(Run({"-r", "sample.kovoproj", "-format", "png", "-start", "1", "-end", "2",
	              "-outfolder", "out"}),
	    0)
	    << fErr;
	EXPECT_EQ(ErrorLines(), "");
	EXPECT_TRUE(std::filesystem::exists(fFolder.File("out/sample_00002.png")));

	fFolder.Write("broken.kovoproj", "{");
	EXPECT_EQ(Run({"-r", "broken.kovoproj", "sample.kovoproj", "-format", "png", "-start", "1",
	              "-end", "1", "-outfolder", "out"}),
	    108);
	EXPECT_EQ(ErrorLines(),
	    "Error (108): Unable to load document (corrupt): " + fFolder.File("broken.kovoproj")
	        + " (Failed to parse JSON document)\n");

	EXPECT_EQ(Run({"-r"}), 103);
	EXPECT_EQ(ErrorLines(), "Error (103): No input file specified.\n");
	EXPECT_EQ(Run({"-render", "missing.kovoproj"}), 107);
}

// A one-second tone on an audio layer reaches the movie as a stereo sound track, and the
// temporary sound file the render made is gone when the program ends.
TEST_F(KovoProgram, AMovieOfADocumentWithAToneCarriesItsSound)
{
	const std::string tone = fFolder.File("tone.wav");
	ASSERT_EQ(std::system(("sox -V0 -r 44100 -c 1 -n " + ShellQuoted(tone) + " synth 1 sine 440")
	                          .c_str()),
	    0);
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	document->SetDimensions(96, 54);
	document->SetFps(24.0f);
	auto audio = std::make_unique<AudioLayer>();
	ASSERT_EQ(audio->SetAudioFile(tone.c_str(), false, true), 0);
	audio->SetName("Tone");
	document->AddLayer(std::move(audio));
	const std::string path = fFolder.File("tone.kovoproj");
	fFolder.Write("tone.kovoproj", SampleSceneJson(*document, path.c_str()));

	// The program's temporary files go to a folder of this test.
	const std::string temporary = fFolder.Folder("tmp");
	const char* savedTmp = std::getenv("TMPDIR");
	const std::string saved = savedTmp != nullptr ? savedTmp : "";
	setenv("TMPDIR", temporary.c_str(), 1);
	const int status = Run({"-r", "tone.kovoproj", "-format", "mp4", "-options", "MP4 (MPEG4-AAC)",
	    "-start", "1", "-end", "24", "-outfolder", "out"});
	if (savedTmp != nullptr)
		setenv("TMPDIR", saved.c_str(), 1);
	else
		unsetenv("TMPDIR");
	ASSERT_EQ(status, 0) << fErr;
	EXPECT_EQ(ErrorLines(), "");

	const std::string audioStream = ToolOutput("ffprobe -v error -select_streams a:0 "
	                                           "-show_entries stream=channels,duration -of csv=p=0 "
	    + ShellQuoted(fFolder.File("out/tone.mp4")));
	int channels = 0;
	double seconds = 0.0;
	ASSERT_EQ(std::sscanf(audioStream.c_str(), "%d,%lf", &channels, &seconds), 2) << audioStream;
	EXPECT_EQ(channels, 2);
	EXPECT_NEAR(seconds, 1.0, 0.1);
	std::vector<std::string> left;
	for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary)) {
		if (entry.path().extension() == ".wav")
			left.push_back(entry.path().string());
	}
	EXPECT_EQ(left, std::vector<std::string> {});
}

// Artwork imported from an SVG and an EPS file, saved and rendered from the command line, shows
// in the rendered frame in its own colours.
TEST_F(KovoProgram, ImportedVectorArtworkRendersInItsColours)
{
	const int32_t width = 200;
	const int32_t height = 100;
	// Document units: the frame's height spans 2, centred on the origin; SVG y runs down.
	const std::string svg = fFolder.Write("art.svg",
	    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">\n"
	    "<circle cx=\"-0.5\" cy=\"0\" r=\"0.3\" fill=\"#ff0000\"/>\n"
	    "<rect x=\"0.1\" y=\"-0.3\" width=\"0.4\" height=\"0.6\" fill=\"blue\"/>\n</svg>\n");
	const std::string eps = fFolder.Write("square.eps",
	    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 1 1\n%%BeginSetup\n%%EndSetup\n"
	    "0 0.5 0 Xa\n0.6 -0.8 m\n0.9 -0.8 l\n0.9 -0.5 l\n0.6 -0.5 l\nf\n%%EOF\n");

	KovoDoc document;
	document.SetDimensions(width, height);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	document.SetBackCol(rgb_color {255, 255, 255, 255});
	auto svgLayer = std::make_unique<MeshLayer>();
	svgLayer->SetName("art.svg");
	{
		VD_FileStream stream;
		ASSERT_EQ(stream.Open(svg.c_str(), "rb"), 0);
		ShapeBuilder builder(svgLayer->Mesh(), 0, 1.0f);
		ImportSVG(builder, stream, height);
		(void)stream.Close();
	}
	ASSERT_EQ(svgLayer->Mesh()->CountShapes(), 2);
	KovoLayer* placed = svgLayer.get();
	document.AddLayer(std::move(svgLayer));
	document.SetSelLayer(placed, false, true);
	document.ImportEPS(eps.c_str(), true, nullptr, false, false, nullptr, false);
	ASSERT_EQ(document.CountLayers(), 2);
	fFolder.Write("art.kovoproj", SampleSceneJson(document, fFolder.File("art.kovoproj").c_str()));

	ASSERT_EQ(Run({"-r", "art.kovoproj", "-format", "png", "-start", "1", "-end", "1",
	              "-outfolder", "out"}),
	    0)
	    << fErr;
	VD_BaseImage frame;
	ASSERT_EQ(ReadImageFile(fFolder.File("out/art_00001.png").c_str(), &frame), 0);
	ASSERT_EQ(frame.Width(), width);
	ASSERT_EQ(frame.Height(), height);
	// Frames keep their alpha: the background is the document's colour left transparent.
	ASSERT_EQ(frame.BytesPerPixel(), 4);
	auto pixelAt = [&](float x, float y) {
		const int32_t px = static_cast<int32_t>(width / 2.0f + x * height / 2.0f);
		const int32_t py = static_cast<int32_t>(height / 2.0f - y * height / 2.0f);
		return frame.PixelAddress(px, py);
	};
	auto probe = [&](float x, float y, uint32_t rgb) {
		const uint8_t* pixel = pixelAt(x, y);
		SCOPED_TRACE(testing::Message() << "probe at (" << x << ", " << y << ")");
		EXPECT_NEAR(pixel[2], (rgb >> 16) & 0xFF, 2);
		EXPECT_NEAR(pixel[1], (rgb >> 8) & 0xFF, 2);
		EXPECT_NEAR(pixel[0], rgb & 0xFF, 2);
		EXPECT_EQ(pixel[3], 255);
	};
	auto background = [&](float x, float y) {
		SCOPED_TRACE(testing::Message() << "background at (" << x << ", " << y << ")");
		EXPECT_EQ(pixelAt(x, y)[3], 0);
	};
	probe(-0.5f, 0.0f, 0xFF0000); // the circle's centre
	probe(0.3f, 0.0f, 0x0000FF); // the rectangle's
	probe(0.75f, -0.65f, 0x008000); // the EPS square's
	background(0.0f, 0.8f);
	background(-0.5f, 0.5f); // above the circle
	background(0.3f, -0.5f); // below the rectangle
	background(0.75f, -0.3f); // above the square
}

// A text layer saved in a document renders from the command line: its glyphs, in their fill
// colour, sit in the middle of the frame.
TEST_F(KovoProgram, TextLayerRendersCentredInItsFillColour)
{
	ASSERT_TRUE(InitFontLibrary());
	vdp::FontMatch match;
	ASSERT_TRUE(vdp::MatchFont("DejaVu Sans", 12, vdp::kFontRegular, match)
	    && match.family == "DejaVu Sans")
	    << "DejaVu Sans (fonts-dejavu-core) is not installed";
	std::unique_ptr<VD_Font> face = LoadFontFile(match.path.c_str());
	ASSERT_NE(face, nullptr);
	InitImageFiles();

	const int32_t width = 640;
	const int32_t height = 360;
	KovoDoc document;
	document.SetDimensions(width, height);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	document.SetBackCol(rgb_color {255, 255, 255, 255});
	auto owned = std::make_unique<TextLayer>();
	TextLayer* layer = owned.get();
	InsertTextParams params;
	params.FontName = face->FaceName();
	params.Text.Set("KOVO");
	params.Fill = true;
	params.Stroke = false;
	params.FillCol = {0, 0, 255, 255};
	params.LineCol = {0, 0, 0, 255};
	layer->SetTextParams(&params);
	document.AddLayer(std::move(owned));
	fFolder.Write(
	    "text.kovoproj", SampleSceneJson(document, fFolder.File("text.kovoproj").c_str()));

	ASSERT_EQ(Run({"-r", "text.kovoproj", "-format", "png", "-start", "1", "-end", "1",
	              "-outfolder", "out"}),
	    0)
	    << fErr;
	VD_BaseImage frame;
	ASSERT_EQ(ReadImageFile(fFolder.File("out/text_00001.png").c_str(), &frame), 0);
	ASSERT_EQ(frame.Width(), width);
	ASSERT_EQ(frame.Height(), height);
	ASSERT_EQ(frame.BytesPerPixel(), 4);
	int32_t count = 0;
	int32_t left = width, right = -1, top = height, bottom = -1;
	for (int32_t y = 0; y < height; y++) {
		for (int32_t x = 0; x < width; x++) {
			const uint8_t* pixel = frame.PixelAddress(x, y);
			if (pixel[0] > 200 && pixel[1] < 60 && pixel[2] < 60 && pixel[3] > 200) {
				count++;
				left = std::min(left, x);
				right = std::max(right, x);
				top = std::min(top, y);
				bottom = std::max(bottom, y);
			}
		}
	}
	EXPECT_GT(count, width * height * 3 / 1000);
	EXPECT_NEAR((left + right) / 2.0, width / 2.0, 12.0);
	EXPECT_NEAR((top + bottom) / 2.0, height / 2.0, 12.0);
}

// Pillow's drawing through libraqm, the reference text renders are held against
// (text_reference.py beside this file); empty when Pillow or its raqm layout is missing.
std::string TextReference(const std::string& arguments)
{
	return ToolOutput("/usr/bin/python3 " + ShellQuoted(KOVO_TEXT_REFERENCE) + " " + arguments
	    + " 2>/dev/null");
}

bool TextReferenceReady()
{
	return ToolOutput("/usr/bin/python3 -c \"from PIL import features; "
	                  "print(features.check('raqm'))\" 2>/dev/null")
	    == "True\n";
}

// A document of one text layer in the face of the font file, black on white; its face name
// is the one the font list gives the file.
void WriteTextDocument(TempFolder& folder, const std::string& name, const std::string& fontPath,
    const char* text, int32_t textSize, int32_t width, int32_t height)
{
	std::unique_ptr<VD_Font> face = LoadFontFile(fontPath.c_str());
	ASSERT_NE(face, nullptr) << fontPath;
	KovoDoc document;
	document.SetDimensions(width, height);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	document.SetBackCol(rgb_color {255, 255, 255, 255});
	auto owned = std::make_unique<TextLayer>();
	InsertTextParams params;
	params.FontName = face->FaceName();
	params.Text.Set(text);
	params.Justification = 1;
	params.TextSize = textSize;
	params.Fill = true;
	params.FillCol = {0, 0, 0, 255};
	params.LineCol = {0, 0, 0, 255};
	owned->SetTextParams(&params);
	document.AddLayer(std::move(owned));
	folder.Write(name, SampleSceneJson(document, folder.File(name).c_str()));
}

// The font file fontconfig gives for the family, when it is that family's own.
std::string FamilyFile(const char* family)
{
	vdp::FontMatch match;
	if (!InitFontLibrary() || !vdp::MatchFont(family, 12, vdp::kFontRegular, match)
	    || match.family != family)
		return "";
	return match.path;
}

// The rendered frame's ink box, from its alpha (the text is the only thing drawn).
struct InkBox {
	int32_t left = 0, top = 0, right = -1, bottom = -1;
	int32_t Height() const { return bottom - top + 1; }
};

InkBox FrameInk(const std::string& path)
{
	InkBox box;
	VD_BaseImage frame;
	if (ReadImageFile(path.c_str(), &frame) != 0 || frame.BytesPerPixel() != 4)
		return box;
	box.left = frame.Width();
	box.top = frame.Height();
	for (int32_t y = 0; y < frame.Height(); y++) {
		for (int32_t x = 0; x < frame.Width(); x++) {
			if (frame.PixelAddress(x, y)[3] >= 128) {
				box.left = std::min(box.left, x);
				box.right = std::max(box.right, x);
				box.top = std::min(box.top, y);
				box.bottom = std::max(box.bottom, y);
			}
		}
	}
	return box;
}

// A text layer draws its script as it is written, the same as Pillow with raqm: Arabic joined
// and right to left, a Hebrew run inside a Latin line right to left, Devanagari's conjuncts and
// vowel signs in place, and Latin with its ligatures and kerning.
TEST_F(KovoProgram, TextLayersDrawTheirScriptsAsPillowWithRaqmDoes)
{
	if (!TextReferenceReady())
		KOVO_SKIP_MISSING() << "Pillow with raqm (python3-pil, libraqm0) is not installed";
	InitImageFiles();
	const struct {
		const char* family;
		const char* text;
	} cases[] = {
	    {"Noto Sans Arabic",
	        "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
	    {"DejaVu Sans", "abc \u05D0\u05D1\u05D2 123"},
	    {"Noto Sans Devanagari",
	        "\u0939\u093F\u0928\u094D\u0926\u0940 \u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F"},
	    {"DejaVu Sans", "AVAWAY office"},
	};
	for (const auto& row : cases) {
		SCOPED_TRACE(row.text);
		const std::string font = FamilyFile(row.family);
		if (font.empty())
			KOVO_SKIP_MISSING() << row.family << " (fonts-noto-core, fonts-dejavu-core) is missing";
		ASSERT_NO_FATAL_FAILURE(
		    WriteTextDocument(fFolder, "script.kovoproj", font, row.text, 120, 1000, 300));
		ASSERT_EQ(Run({"-r", "script.kovoproj", "-format", "png", "-start", "1", "-end", "1",
		              "-outfolder", "out"}),
		    0)
		    << fErr;
		const std::string frame = fFolder.File("out/script_00001.png");
		const InkBox ink = FrameInk(frame);
		// Whole inside the frame, and large enough to compare.
		ASSERT_GT(ink.left, 0);
		ASSERT_LT(ink.right, 999);
		ASSERT_GT(ink.Height(), 40);
		const std::string share = TextReference(
		    "match " + ShellQuoted(frame) + " " + ShellQuoted(font) + " " + ShellQuoted(row.text));
		ASSERT_FALSE(share.empty());
		EXPECT_GT(std::stod(share), 0.8) << "ink in common with Pillow's drawing";
	}
}

// One text size draws the same share of the em in every face: Noto Sans (1000 units to its
// em) and Liberation Sans (2048) as tall against each other as Pillow draws them, and Liberation
// Sans as tall as before.
TEST_F(KovoProgram, TextSizeIsTheSameShareOfTheEmInEveryFont)
{
	if (!TextReferenceReady())
		KOVO_SKIP_MISSING() << "Pillow with raqm (python3-pil, libraqm0) is not installed";
	InitImageFiles();
	const char* text = "Hamburg 72";
	const std::string liberation = FamilyFile("Liberation Sans");
	const std::string noto = FamilyFile("Noto Sans");
	if (liberation.empty() || noto.empty())
		KOVO_SKIP_MISSING() << "Liberation Sans or Noto Sans (fonts-liberation2, fonts-noto-core)"
		                       " is missing";
	std::vector<int32_t> heights;
	std::vector<double> references;
	for (const std::string& font : {liberation, noto}) {
		SCOPED_TRACE(font);
		ASSERT_NO_FATAL_FAILURE(
		    WriteTextDocument(fFolder, "size.kovoproj", font, text, 300, 1000, 400));
		ASSERT_EQ(Run({"-r", "size.kovoproj", "-format", "png", "-start", "1", "-end", "1",
		              "-outfolder", "out"}),
		    0)
		    << fErr;
		heights.push_back(FrameInk(fFolder.File("out/size_00001.png")).Height());
		const std::string reference
		    = TextReference("height " + ShellQuoted(font) + " " + ShellQuoted(text) + " 1000");
		ASSERT_FALSE(reference.empty());
		references.push_back(std::stod(reference));
	}
	// Liberation Sans at 300 in this frame: the height its glyphs have always had.
	EXPECT_NEAR(heights[0], 280, 1);
	EXPECT_NEAR(heights[1], heights[0] * references[1] / references[0], 1.5)
	    << "Liberation Sans " << heights[0] << " pixels, Pillow " << references[0] << " and "
	    << references[1];
}

// A text layer of a document saved before text was scaled by the em is laid out in font units
// as they are, as it was then: Noto Sans (1000 units to its em) draws 2048 / 1000 times as tall
// once the layer is marked as em-scaled, as every new text layer is.
TEST_F(KovoProgram, ATextLayerSavedBeforeTheEmScalingKeepsItsSize)
{
	InitImageFiles();
	const std::string noto = FamilyFile("Noto Sans");
	if (noto.empty())
		KOVO_SKIP_MISSING() << "Noto Sans (fonts-noto-core) is missing";
	std::unique_ptr<VD_Font> face = LoadFontFile(noto.c_str());
	ASSERT_NE(face, nullptr);
	const std::string old = TextLayerDocument(face->FaceName().Buffer(), "Hg", 200);
	std::string scaled = old;
	const std::string kerning = "\"kerning\": 0,";
	ASSERT_NE(scaled.find(kerning), std::string::npos);
	scaled.replace(scaled.find(kerning), kerning.size(), kerning + " \"emscaled\": true,");
	std::vector<int32_t> heights;
	for (const std::string& text : {old, scaled}) {
		fFolder.Write("stored.kovoproj", text);
		ASSERT_EQ(Run({"-r", "stored.kovoproj", "-format", "png", "-start", "1", "-end", "1",
		              "-outfolder", "out"}),
		    0)
		    << fErr;
		const InkBox ink = FrameInk(fFolder.File("out/stored_00001.png"));
		ASSERT_GT(ink.top, 0);
		ASSERT_LT(ink.bottom, 239);
		heights.push_back(ink.Height());
	}
	ASSERT_GT(heights[0], 30);
	EXPECT_NEAR(heights[1], heights[0] * 2.048, 2.0);
}

TEST_F(KovoProgram, SwitchLayerRendersItsChildrenAndTheirDissolve)
{
	InitImageFiles();
	SwitchSample("switch.kovoproj");
	ASSERT_EQ(Run({"-r", "switch.kovoproj", "-format", "png", "-start", "1", "-end", "30",
	              "-outfolder", "out"}),
	    0)
	    << fErr;
	struct Probe {
		int32_t frame;
		int32_t r, g, b;
	};
	const Probe probes[] = {
	    {6, 255, 0, 0}, {13, 0, 255, 0}, {22, 0, 127, 128}, {30, 0, 0, 255}};
	for (const Probe& p : probes) {
		char name[64];
		std::snprintf(name, sizeof(name), "out/switch_%05d.png", p.frame);
		VD_BaseImage image;
		ASSERT_EQ(ReadImageFile(fFolder.File(name).c_str(), &image), 0) << name;
		VD_PixelBuffer& pixels = *image.Buffer();
		pixels.EnsureRowBytes();
		const uint32_t pixel = reinterpret_cast<const uint32_t*>(
		    pixels.data + (pixels.height / 2) * pixels.rowBytes)[pixels.width / 2];
		EXPECT_NEAR(int32_t((pixel >> 16) & 0xFF), p.r, 3) << name;
		EXPECT_NEAR(int32_t((pixel >> 8) & 0xFF), p.g, 3) << name;
		EXPECT_NEAR(int32_t(pixel & 0xFF), p.b, 3) << name;
	}
}

// A document with one group holding a square of the colour, saved at the path; the group's
// uuid.
static std::string SaveSquareGroupDocument(const std::string& path, rgb_color colour)
{
	KovoDoc document;
	document.SetDimensions(32, 18);
	document.SetStartFrame(1);
	document.SetEndFrame(1);
	document.SetBackCol(rgb_color {255, 255, 255, 255});
	auto group = std::make_unique<GroupLayer>();
	group->SetName("Character");
	GroupLayer* character = group.get();
	document.AddLayer(std::move(group));
	auto body = std::make_unique<MeshLayer>();
	body->SetName("Body");
	K_Mesh& mesh = *body->Mesh();
	auto curve = std::make_unique<K_Curve>(0);
	for (const VD_Vector2& corner : {VD_Vector2(-3.0f, -3.0f), VD_Vector2(3.0f, -3.0f),
	         VD_Vector2(3.0f, 3.0f), VD_Vector2(-3.0f, 3.0f)}) {
		auto point = std::make_unique<K_Point>(0);
		point->SetPos(corner, 0);
		point->fPos = corner;
		point->fParent = -1;
		mesh.AddPointObject(std::move(point));
		curve->AppendPoint(mesh.CountPoints() - 1, 0, 0.0f);
	}
	curve->fClosed = true;
	mesh.AddCurve(std::move(curve));
	mesh.RelinkPointsToCurves();
	K_Shape* shape = mesh.AddShape(std::make_unique<K_Shape>(0));
	for (int32_t s = 0; s < 4; s++)
		shape->AddEdge(0, s);
	shape->fHasFill = true;
	shape->fHasOutline = false;
	shape->fMyStyle.fFillCol.SetValue(0, colour);
	character->AddLayer(std::move(body), true);
	EXPECT_EQ(document.SaveToFile(path.c_str(), 3, nullptr, false, nullptr, 0, true), 0);
	return character->UUID();
}

TEST_F(KovoProgram, AGroupReferencingAnotherDocumentRendersWhatThatFileNowHolds)
{
	InitImageFiles();
	const std::string sourcePath = fFolder.File("character.kovoproj");
	(void)SaveSquareGroupDocument(sourcePath, rgb_color {255, 0, 0, 255});

	// The scene holds a copy of the character that follows the character's file.
	{
		std::unique_ptr<KovoDoc> source = KovoDoc::CreateFromFile(sourcePath.c_str());
		ASSERT_FALSE(source->LoadFailed());
		auto* character = static_cast<GroupLayer*>(source->Layer(0));
		KovoDoc scene;
		scene.SetDimensions(32, 18);
		scene.SetStartFrame(1);
		scene.SetEndFrame(1);
		scene.SetBackCol(rgb_color {255, 255, 255, 255});
		std::unique_ptr<KovoLayer> copy = character->Duplicate();
		KovoLayer* placed = copy.get();
		scene.AddLayer(std::move(copy));
		KovoLayerRef ref;
		ref.fDocPath.Set(sourcePath.c_str());
		ref.fLayerUUID.Set(character->UUID());
		placed->SetLayerRef(ref);
		KovoLayer::SetChildLayerRefs(character, placed, false, sourcePath.c_str());
		const std::string scenePath = fFolder.File("scene.kovoproj");
		ASSERT_EQ(scene.SaveToFile(scenePath.c_str(), 3, nullptr, false, nullptr, 0, true), 0);
	}

	// The character group is coloured blue and saved again, later than the scene last read it.
	{
		std::unique_ptr<KovoDoc> source = KovoDoc::CreateFromFile(sourcePath.c_str());
		ASSERT_FALSE(source->LoadFailed());
		auto* character = static_cast<GroupLayer*>(source->Layer(0));
		character->fLayerColorOn.SetValue(0, true);
		character->fLayerColor.SetValue(0, rgb_color {0, 0, 255, 255});
		ASSERT_EQ(source->SaveToFile(sourcePath.c_str(), 3, nullptr, false, nullptr, 0, true), 0);
		std::filesystem::last_write_time(
		    sourcePath, std::filesystem::last_write_time(sourcePath) + std::chrono::seconds(10));
	}

	ASSERT_EQ(Run({"-r", "scene.kovoproj", "-format", "png", "-start", "1", "-end", "1",
	              "-outfolder", "out"}),
	    0)
	    << fErr;
	VD_BaseImage image;
	ASSERT_EQ(ReadImageFile(fFolder.File("out/scene_00001.png").c_str(), &image), 0);
	VD_PixelBuffer& pixels = *image.Buffer();
	pixels.EnsureRowBytes();
	const uint32_t pixel = reinterpret_cast<const uint32_t*>(
	    pixels.data + (pixels.height / 2) * pixels.rowBytes)[pixels.width / 2];
	EXPECT_NEAR(int32_t((pixel >> 16) & 0xFF), 0, 3);
	EXPECT_NEAR(int32_t((pixel >> 8) & 0xFF), 0, 3);
	EXPECT_NEAR(int32_t(pixel & 0xFF), 255, 3);
}

TEST_F(KovoProgram, TheKeyPromptComesOnlyWithConsoleAndPause)
{
	EXPECT_EQ(Run({"-r", "-console", "-pause"}), 103);
	EXPECT_EQ(ErrorLines(), "Error (103): No input file specified.\n");
	EXPECT_NE(fOut.find("Press any key to continue...\n"), std::string::npos) << fOut;
	EXPECT_EQ(Run({"-r", "-pause"}), 103);
	EXPECT_EQ(fOut.find("Press any key"), std::string::npos) << fOut;
}

// The bundled sample, small, with every filled shape given a fill effect made by make.
std::unique_ptr<KovoDoc> SampleWithFillEffects(const std::function<K_ShapeStyle*()>& make)
{
	std::unique_ptr<KovoDoc> document = KovoDoc::CreateFromFile(KOVO_SAMPLE);
	EXPECT_FALSE(document->LoadFailed());
	document->SetDimensions(96, 54);
	if (!make)
		return document;
	std::function<void(KovoLayer*)> visit = [&](KovoLayer* layer) {
		if (auto* group = dynamic_cast<GroupLayer*>(layer)) {
			for (int32_t i = 0; i < group->CountLayers(); i++)
				visit(group->Layer(i));
		}
		auto* vector = dynamic_cast<MeshLayer*>(layer);
		if (vector == nullptr)
			return;
		for (int32_t s = 0; s < vector->Mesh()->CountShapes(); s++) {
			K_Shape* shape = vector->Mesh()->Shape(s);
			if (shape->fHasFill)
				shape->fMyStyle.SetFillEffect(std::unique_ptr<K_ShapeStyle>(make()));
		}
	};
	for (int32_t i = 0; i < document->CountLayers(); i++)
		visit(document->Layer(i));
	return document;
}

// A stand-in for an effect kind no build knows.
class UnknownKindEffect : public K_ShapeStyle {
public:
	K_ShapeStyle* Clone() const override { return new UnknownKindEffect(); }
	int32_t StyleType() const override { return 14; }
	void WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const override;
};

TEST_F(KovoProgram, GradientFillsRenderAndUnknownEffectsFail)
{
	const auto write = [&](const char* name, KovoDoc& document) {
		fFolder.Write(name, SampleSceneJson(document, fFolder.File(name).c_str()));
	};
	std::unique_ptr<KovoDoc> plain = SampleWithFillEffects(nullptr);
	write("plain.kovoproj", *plain);
	std::unique_ptr<KovoDoc> red = SampleWithFillEffects([] {
		auto* gradient = new SS_Gradient2();
		for (int32_t i = 0; i < gradient->CountStops(); i++)
			gradient->Stop(i)->fColor.SetValue(0, rgb_color {255, 0, 0, 255});
		return gradient;
	});
	write("red.kovoproj", *red);
	for (const char* name : {"plain.kovoproj", "red.kovoproj"}) {
		ASSERT_EQ(Run({"-r", name, "-format", "png", "-start", "1", "-end", "1", "-outfolder",
		              "out"}),
		    0)
		    << name << ": " << fErr;
	}
	VD_BaseImage before;
	VD_BaseImage after;
	ASSERT_EQ(ReadImageFile(fFolder.File("out/plain_00001.png").c_str(), &before), 0);
	ASSERT_EQ(ReadImageFile(fFolder.File("out/red_00001.png").c_str(), &after), 0);
	ASSERT_EQ(after.Width(), before.Width());
	ASSERT_EQ(after.Height(), before.Height());
	ASSERT_EQ(after.BytesPerPixel(), 4);
	// Where the fills changed the picture, the fills are now red.
	int32_t changed = 0;
	int32_t redOnes = 0;
	for (int32_t y = 0; y < after.Height(); y++) {
		for (int32_t x = 0; x < after.Width(); x++) {
			const uint8_t* a = after.PixelAddress(x, y);
			const uint8_t* b = before.PixelAddress(x, y);
			if (a[3] != 255 || std::memcmp(a, b, 4) == 0)
				continue;
			changed++;
			if (a[2] > a[1] + 60 && a[2] > a[0] + 60 && a[1] < 90 && a[0] < 90)
				redOnes++;
		}
	}
	EXPECT_GT(changed, 100);
	EXPECT_GE(redOnes * 100, changed * 97) << redOnes << " of " << changed;

	std::unique_ptr<KovoDoc> unknown
	    = SampleWithFillEffects([] { return new UnknownKindEffect(); });
	write("unknown.kovoproj", *unknown);
	EXPECT_NE(Run({"-r", "unknown.kovoproj", "-format", "png", "-start", "1", "-end", "1",
	              "-outfolder", "out"}),
	    0);
	EXPECT_NE(fErr.find("effect"), std::string::npos) << fErr;
	EXPECT_FALSE(std::filesystem::exists(fFolder.File("out/unknown_00001.png")));
}

TEST_F(KovoProgram, BlurFamilyFillsRenderAndTheShadowFallsAwayFromTheLight)
{
	// Large enough that every default length is a pixel or more.
	const auto write = [&](const std::string& name, KovoDoc& document) {
		document.SetDimensions(320, 180);
		fFolder.Write(name, SampleSceneJson(document, fFolder.File(name).c_str()));
	};
	const auto render = [&](const std::string& name, VD_BaseImage& image) {
		ASSERT_EQ(Run({"-r", name.c_str(), "-format", "png", "-start", "1", "-end", "1",
		              "-outfolder", "out"}),
		    0)
		    << name << ": " << fErr;
		const std::string out = "out/" + name.substr(0, name.find('.')) + "_00001.png";
		ASSERT_EQ(ReadImageFile(fFolder.File(out).c_str(), &image), 0) << out;
	};
	std::unique_ptr<KovoDoc> plainDocument = SampleWithFillEffects(nullptr);
	write("plain.kovoproj", *plainDocument);
	VD_BaseImage plain;
	render("plain.kovoproj", plain);
	ASSERT_EQ(plain.BytesPerPixel(), 4);
	const auto differs = [&](VD_BaseImage& image) {
		int32_t changed = 0;
		for (int32_t y = 0; y < image.Height(); y++) {
			for (int32_t x = 0; x < image.Width(); x++)
				changed += std::memcmp(image.PixelAddress(x, y), plain.PixelAddress(x, y), 4) != 0;
		}
		return changed;
	};
	const std::pair<const char*, std::function<K_ShapeStyle*()>> kinds[] = {
	    {"shaded.kovoproj", [] { return new SS_Shaded(); }},
	    {"soft.kovoproj", [] { return new SS_Soft(); }},
	    {"halo.kovoproj", [] { return new SS_Halo(); }},
	    {"sketchy.kovoproj", [] { return new SS_Sketchy(); }},
	    {"shadow.kovoproj", [] { return new SS_Shadow(); }},
	};
	for (const auto& [name, make] : kinds) {
		std::unique_ptr<KovoDoc> document = SampleWithFillEffects(make);
		write(name, *document);
		VD_BaseImage image;
		render(name, image);
		ASSERT_EQ(image.Width(), plain.Width());
		ASSERT_EQ(image.Height(), plain.Height());
		EXPECT_GT(differs(image), 50) << name;
	}

	// An opaque blue shadow 12 pixels away: lit from the right it falls left of the shapes, lit
	// from the left it falls right of them. Layers may scale the distance, so the new blue
	// pixels of the two renders are compared by where they lie on average.
	const auto shadowColumns = [&](const char* name, float angle, int32_t& count) {
		std::unique_ptr<KovoDoc> lit = SampleWithFillEffects(
		    [angle] { return new SS_Shadow(angle, 12.0f / 180.0f, 0.0f, rgb_color {0, 0, 255, 255}); });
		write(name, *lit);
		VD_BaseImage shadowed;
		render(name, shadowed);
		double sum = 0.0;
		count = 0;
		for (int32_t y = 0; y < shadowed.Height(); y++) {
			for (int32_t x = 0; x < shadowed.Width(); x++) {
				const uint8_t* a = shadowed.PixelAddress(x, y);
				// Bytes blue, green, red, alpha.
				if (std::memcmp(a, plain.PixelAddress(x, y), 4) == 0 || a[0] < 200 || a[1] > 60
				    || a[2] > 60)
					continue;
				sum += x;
				count++;
			}
		}
		return count > 0 ? sum / count : 0.0;
	};
	int32_t leftCount = 0;
	int32_t rightCount = 0;
	const double left = shadowColumns("fromright.kovoproj", 0.0f, leftCount);
	const double right = shadowColumns("fromleft.kovoproj", 3.1415927f, rightCount);
	EXPECT_GT(leftCount, 100);
	EXPECT_GT(rightCount, 100);
	EXPECT_LT(left + 8.0, right) << left << " " << right;
}

void UnknownKindEffect::WriteJSON(VD_JSONDocWriter& writer, const K_EffectContext&) const
{
	writer.StartObject();
	writer.EndObject();
}

TEST(Sample, TheBundledSampleIsWhatTheGeneratorWrites)
{
	const std::string committed = FileText(KOVO_SAMPLE);
	ASSERT_FALSE(committed.empty()) << KOVO_SAMPLE;
	// Built and written with the model's defaults, as the generator does in a process of its
	// own, whatever an earlier test of this run changed.
	KovoModelState& state = KovoModelState::Instance();
	const KovoModelState saved = state;
	state = KovoModelState();
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	const std::string written = SampleSceneJson(*document, KOVO_SAMPLE);
	state = saved;
	// New documents, styles and layers get fresh identities and random seeds; the rest must
	// match.
	const std::regex fresh("\"((doc_)?uuid)\": \"[^\"]*\"|\"random_num\": [0-9]+");
	EXPECT_EQ(std::regex_replace(committed, fresh, "$1"), std::regex_replace(written, fresh, "$1"))
	    << "the document format changed: write the sample again with "
	       "make_sample samples/sample.kovoproj";

	std::unique_ptr<KovoDoc> loaded = KovoDoc::CreateFromFile(KOVO_SAMPLE);
	ASSERT_FALSE(loaded->LoadFailed());
	EXPECT_EQ(loaded->Width(), 640);
	EXPECT_EQ(loaded->Height(), 360);
	EXPECT_FLOAT_EQ(loaded->Fps(), 24.0f);
	EXPECT_EQ(loaded->StartFrame(), 1);
	EXPECT_EQ(loaded->EffectiveEndFrame(), 72);
}

} // namespace
