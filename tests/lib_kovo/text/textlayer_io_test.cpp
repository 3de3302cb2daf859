#include "lib_kovo/text/textlayer.h"

#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "lib_kovo/layer_io_test_util.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/text_test_util.h"
#include "vd_base/foundation/vd_memstream.h"

namespace {

// A text layer in a 640 x 360 document, from settings in DejaVu Sans; the process-wide
// settings are put back afterwards.
class TextLayerFiles : public testing::Test {
protected:
	void SetUp() override
	{
		fFace = TextTestDejaVuFace();
		ASSERT_FALSE(fFace.empty()) << "DejaVu Sans (fonts-dejavu-core) is not installed";
		fSaved = KovoModelState::Instance().insertText;
		document.SetDimensions(640, 360);
		InsertTextParams& current = KovoModelState::Instance().insertText;
		current = InsertTextParams();
		current.FontName.Set(fFace.c_str());
		current.Text.Set("Hg");
		current.Fill = true;
		current.FillCol = {0, 0, 255, 255};
		current.LineCol = {255, 0, 0, 128};
		current.LineWidth = 0.25f;
		current.Justification = 1;
		current.Leading = 10;
		current.Kerning = -5;
		current.BalloonStyle.Set("Round");
		current.BalloonFill = true;
		current.BalloonStroke = true;
		current.BalloonFillCol = {1, 2, 3, 4};
		current.BalloonLineCol = {5, 6, 7, 8};
		current.BalloonLineWidth = 0.5f;
		current.BalloonSizeProportional = true;
		current.BalloonPoses.Set("A\t50\t");
		current.TextSize = 150;
		current.BalloonFlipV = true;
		current.BalloonFlipH = true;
		current.BalloonSize = 120;
		current.InheritedStyle1.Set("skin");
		current.InheritedStyle2.Set("ink");
	}

	void TearDown() override { KovoModelState::Instance().insertText = fSaved; }

	TextLayer* Add()
	{
		auto owned = std::make_unique<TextLayer>();
		TextLayer* layer = owned.get();
		document.AddLayer(std::move(owned));
		layer->BuildTextMesh();
		return layer;
	}

	// A layer read from the JSON object into the document.
	TextLayer* ReadIntoDocument(const std::string& json)
	{
		KovoDocReader reader;
		if (!reader.Parse(json.c_str(), json.size(), nullptr))
			return nullptr;
		std::unique_ptr<KovoLayer> layer = KovoLayer::ReadLayerFromJSON(reader, &document, nullptr);
		if (layer == nullptr || layer->LayerType() != LT_TEXT)
			return nullptr;
		auto* text = static_cast<TextLayer*>(layer.get());
		document.AddLayer(std::move(layer));
		return text;
	}

	static void ExpectSameSettings(const InsertTextParams& a, const InsertTextParams& b)
	{
		EXPECT_STREQ(a.Text.Buffer(), b.Text.Buffer());
		EXPECT_STREQ(a.FontName.Buffer(), b.FontName.Buffer());
		EXPECT_EQ(a.Fill, b.Fill);
		EXPECT_EQ(a.Stroke, b.Stroke);
		EXPECT_EQ(a.Justification, b.Justification);
		EXPECT_EQ(a.FillCol.b, b.FillCol.b);
		EXPECT_EQ(a.LineCol.a, b.LineCol.a);
		EXPECT_FLOAT_EQ(a.LineWidth, b.LineWidth);
		EXPECT_EQ(a.Leading, b.Leading);
		EXPECT_EQ(a.Kerning, b.Kerning);
		EXPECT_STREQ(a.BalloonStyle.Buffer(), b.BalloonStyle.Buffer());
		EXPECT_EQ(a.BalloonFill, b.BalloonFill);
		EXPECT_EQ(a.BalloonStroke, b.BalloonStroke);
		EXPECT_EQ(a.BalloonFillCol.a, b.BalloonFillCol.a);
		EXPECT_EQ(a.BalloonLineCol.r, b.BalloonLineCol.r);
		EXPECT_FLOAT_EQ(a.BalloonLineWidth, b.BalloonLineWidth);
		EXPECT_EQ(a.BalloonSizeProportional, b.BalloonSizeProportional);
		EXPECT_STREQ(a.BalloonPoses.Buffer(), b.BalloonPoses.Buffer());
		EXPECT_EQ(a.TextSize, b.TextSize);
		EXPECT_EQ(a.BalloonFlipV, b.BalloonFlipV);
		EXPECT_EQ(a.BalloonFlipH, b.BalloonFlipH);
		EXPECT_EQ(a.BalloonSize, b.BalloonSize);
		EXPECT_STREQ(a.InheritedStyle1.Buffer(), b.InheritedStyle1.Buffer());
		EXPECT_STREQ(a.InheritedStyle2.Buffer(), b.InheritedStyle2.Buffer());
	}

	std::string fFace;
	InsertTextParams fSaved;
	KovoDoc document;
};

TEST_F(TextLayerFiles, JsonRoundTripKeepsSettingsAndShapes)
{
	TextLayer* layer = Add();
	const int32_t shapes = layer->TextMesh()->CountShapes();
	ASSERT_GT(shapes, 0);
	const std::string json = JsonOf(*layer);
	EXPECT_TRUE(Has(json, "\"mesh_layer\":{\"type\":\"MeshLayer\""));
	KovoModelState::Instance().insertText = InsertTextParams();
	TextLayer* read = ReadIntoDocument(json);
	ASSERT_NE(read, nullptr);
	ExpectSameSettings(read->GetTextSettings(), layer->GetTextSettings());
	EXPECT_EQ(read->TextMesh()->CountShapes(), shapes);
	EXPECT_EQ(read->TextMeshLayer()->OwnerLayer(), read);
}

TEST_F(TextLayerFiles, JsonDefaultsForMissingMembers)
{
	TextLayer* read = ReadIntoDocument("{\"type\":\"TextLayer\"}");
	ASSERT_NE(read, nullptr);
	const InsertTextParams settings = read->GetTextSettings();
	EXPECT_EQ(settings.BalloonSize, 105);
	EXPECT_TRUE(settings.InheritedStyle1.IsEmpty());
	EXPECT_TRUE(settings.InheritedStyle2.IsEmpty());
	EXPECT_STREQ(settings.Text.Buffer(), "Hg");
	EXPECT_EQ(settings.TextSize, 150);

	TextLayer* nulls = ReadIntoDocument(
	    "{\"type\":\"TextLayer\",\"textinheritedstyle1\":null,\"textinheritedstyle2\":\"ink\"}");
	ASSERT_NE(nulls, nullptr);
	EXPECT_TRUE(nulls->GetTextSettings().InheritedStyle1.IsEmpty());
	EXPECT_STREQ(nulls->GetTextSettings().InheritedStyle2.Buffer(), "ink");
	// Another kind ends the read with the reader's type error.
	EXPECT_THROW(ReadIntoDocument("{\"type\":\"TextLayer\",\"textinheritedstyle1\":3}"),
	    KovoDocReader::TypeMismatch);

	TextLayer* crlf = ReadIntoDocument("{\"type\":\"TextLayer\",\"text\":\"a\\r\\nb\"}");
	ASSERT_NE(crlf, nullptr);
	EXPECT_STREQ(crlf->GetTextSettings().Text.Buffer(), "a\nb");
}

TEST_F(TextLayerFiles, StoredShapesStayUntilTheSettingsChange)
{
	TextLayer* layer = Add();
	K_Mesh& mesh = *layer->TextMesh();
	ASSERT_GT(mesh.CountPoints(), 0);
	// A shape the layout would never make: one point far out.
	mesh.Point(0)->SetPos(VD_Vector2(7.0f, 7.0f), 0);
	mesh.Point(0)->fPos = VD_Vector2(7.0f, 7.0f);
	TextLayer* read = ReadIntoDocument(JsonOf(*layer));
	ASSERT_NE(read, nullptr);
	(void)read->CountDrawPasses();
	EXPECT_FLOAT_EQ(read->TextMesh()->Point(0)->fAnimPos.GetValue(0).x, 7.0f);

	InsertTextParams params = read->GetTextSettings();
	read->SetTextParams(&params);
	EXPECT_GT(read->CountDrawPasses(), 0);
	EXPECT_LT(read->TextMesh()->Point(0)->fAnimPos.GetValue(0).x, 7.0f);
}

TEST_F(TextLayerFiles, TabsAreSavedAsSpacesInBothForms)
{
	for (bool json : {true, false}) {
		TextLayer* layer = Add();
		InsertTextParams params = layer->GetTextSettings();
		params.Text.Set("a\tb");
		layer->SetTextParams(&params);
		const std::string text = json ? JsonOf(*layer) : LegacyOf(*layer);
		EXPECT_TRUE(Has(text, "\"a b\"")) << json;
		EXPECT_STREQ(layer->GetTextSettings().Text.Buffer(), "a b") << json;
	}
}

TEST_F(TextLayerFiles, LegacyRoundTrip)
{
	TextLayer* layer = Add();
	const int32_t shapes = layer->TextMesh()->CountShapes();
	const std::string block = LegacyOf(*layer);
	EXPECT_TRUE(Has(block, "### text layer values"));
	EXPECT_TRUE(Has(block, "balloonsize"));
	// The metadata entries travel only inside the written block.
	EXPECT_FALSE(layer->Metadata().HasKey("balloonsize"));

	KovoModelState::Instance().insertText = InsertTextParams();
	TextLayer read;
	read.SetDocument(&document);
	std::string error;
	ASSERT_TRUE(ReadLegacyText(read, block, error)) << error;
	ExpectSameSettings(read.GetTextSettings(), layer->GetTextSettings());
	EXPECT_EQ(read.TextMesh()->CountShapes(), shapes);
	EXPECT_FALSE(read.Metadata().HasKey("inheritedstyle1"));
}

// A layer from a file without the em-scaling mark keeps font units as they are until its text,
// font or size changes; the mark is saved and read back in both forms.
TEST_F(TextLayerFiles, OnlyATextFontOrSizeEditTurnsAStoredLayerToEmScaling)
{
	const struct {
		const char* edit;
		void (*apply)(InsertTextParams&);
		bool scaled;
	} cases[] = {
	    {"fill colour",
	        [](InsertTextParams& p) {
		        p.FillCol = {9, 9, 9, 255};
	        },
	        false},
	    {"line colour and width",
	        [](InsertTextParams& p) {
		        p.LineCol = {9, 9, 9, 255};
		        p.LineWidth = 2.0f;
	        },
	        false},
	    {"spacing and alignment",
	        [](InsertTextParams& p) {
		        p.Leading = 40;
		        p.Kerning = 20;
		        p.Justification = 2;
	        },
	        false},
	    {"balloon", [](InsertTextParams& p) { p.BalloonStyle.Set(""); }, false},
	    {"size 0 for 100", [](InsertTextParams& p) { p.TextSize = 0; }, false},
	    {"text", [](InsertTextParams& p) { p.Text.Set("Hgg"); }, true},
	    {"font", [](InsertTextParams& p) { p.FontName.Set("Other Face"); }, true},
	    {"size", [](InsertTextParams& p) { p.TextSize = 120; }, true},
	};
	KovoModelState::Instance().insertText.TextSize = 100;
	for (const auto& row : cases) {
		SCOPED_TRACE(row.edit);
		TextLayer* read = ReadIntoDocument("{\"type\":\"TextLayer\"}");
		ASSERT_NE(read, nullptr);
		EXPECT_FALSE(read->IsEmScaled());
		InsertTextParams params = read->GetTextSettings();
		row.apply(params);
		read->SetTextParams(&params);
		EXPECT_EQ(read->IsEmScaled(), row.scaled);
		// Later edits never turn it back.
		params.Text.Set("Hg");
		read->SetTextParams(&params);
		EXPECT_EQ(read->IsEmScaled(), row.scaled);

		for (bool json : {true, false}) {
			SCOPED_TRACE(json ? "JSON" : "older form");
			TextLayer copy;
			copy.SetDocument(&document);
			if (json) {
				TextLayer* back = ReadIntoDocument(JsonOf(*read));
				ASSERT_NE(back, nullptr);
				EXPECT_EQ(back->IsEmScaled(), row.scaled);
			} else {
				const std::string block = LegacyOf(*read);
				EXPECT_FALSE(read->Metadata().HasKey("emscaled"));
				std::string error;
				ASSERT_TRUE(ReadLegacyText(copy, block, error)) << error;
				EXPECT_EQ(copy.IsEmScaled(), row.scaled);
				EXPECT_FALSE(copy.Metadata().HasKey("emscaled"));
			}
		}
	}
	// New layers and their copies are em-scaled, a stored one's copy is not, nor is an
	// older-form block without the mark.
	TextLayer* made = Add();
	EXPECT_TRUE(made->IsEmScaled());
	EXPECT_TRUE(static_cast<TextLayer&>(*made->Clone()).IsEmScaled());
	TextLayer* read = ReadIntoDocument("{\"type\":\"TextLayer\"}");
	ASSERT_NE(read, nullptr);
	EXPECT_FALSE(static_cast<TextLayer&>(*read->Clone()).IsEmScaled());
	std::string block = LegacyOf(*made);
	ASSERT_TRUE(Has(block, "emscaled"));
	TextLayer legacy;
	legacy.SetDocument(&document);
	std::string error;
	std::string unmarked;
	std::istringstream lines(block);
	for (std::string line; std::getline(lines, line);) {
		if (line.find("emscaled") == std::string::npos)
			unmarked += line + "\n";
	}
	ASSERT_TRUE(ReadLegacyText(legacy, unmarked, error)) << error;
	EXPECT_FALSE(legacy.IsEmScaled());
}

TEST_F(TextLayerFiles, UnescapedMultilineTextReadsBackExactly)
{
	TextLayer* layer = Add();
	InsertTextParams params = layer->GetTextSettings();
	const char* text = "First line\nthe \"quoted\" word\nlast line";
	params.Text.Set(text);
	layer->SetTextParams(&params);

	VD_MemStream out;
	(void)out.OpenForWriting(0);
	out.SetVersion(kCurrentVersion);
	out.SetEscaping(false);
	layer->WriteLegacy(out);
	const std::string block(out.Data(), out.Size());
	ASSERT_TRUE(Has(block, "text \"First line\nthe \"quoted\" word\nlast line\"\n"));

	TextLayer read;
	VD_MemStream in;
	ASSERT_EQ(in.OpenForReading(block.data(), static_cast<int32_t>(block.size())), 0);
	in.SetVersion(kCurrentVersion);
	in.SetEscaping(false);
	ASSERT_TRUE(read.ReadLegacy(in)) << in.ErrorText();
	EXPECT_STREQ(read.GetTextSettings().Text.Buffer(), text);
	EXPECT_STREQ(read.GetTextSettings().FontName.Buffer(), fFace.c_str());
}

TEST_F(TextLayerFiles, LegacyReadErrors)
{
	TextLayer layer;
	std::string error;
	EXPECT_FALSE(ReadLegacyText(layer, "{\n\t### text layer values\n\tfill true\n", error));
	EXPECT_TRUE(Has(error, "line 132.")) << error;
	EXPECT_TRUE(Has(error, "textlayer")) << error;

	EXPECT_FALSE(ReadLegacyText(layer, "{\n\tfill maybe\n}\n", error));
	EXPECT_TRUE(Has(error, "line 188.")) << error;
	EXPECT_FALSE(ReadLegacyText(layer, "{\n\ttextsize x\n}\n", error));
	EXPECT_TRUE(Has(error, "line 202.")) << error;
	EXPECT_FALSE(ReadLegacyText(layer, "{\n\tbogus 1\n}\n", error));
	EXPECT_TRUE(Has(error, "Unknown keyword: bogus")) << error;
}

TEST(TextLayerMultilineRead, LongChunksAndBadStarts)
{
	// One chunk far longer than any fixed scratch buffer the reader might have used.
	std::string body(200000, 'x');
	body[1000] = '"';
	std::string data = " \"" + body + "\"\n\tfont \"F\"";
	VD_MemStream stream;
	ASSERT_EQ(stream.OpenForReading(data.data(), static_cast<int32_t>(data.size())), 0);
	VD_String text;
	ASSERT_TRUE(ReadMultilineQuotedText(stream, text));
	EXPECT_EQ(std::string(text.Buffer()), body);
	VD_String word;
	ASSERT_TRUE(stream.ReadWordString(word));
	EXPECT_STREQ(word.Buffer(), "font");

	// CR LF line ends, and an escaped quote inside.
	const std::string crlf = "\"a \\\"b\\\"\r\nc\"\r\n\tnext";
	VD_MemStream second;
	ASSERT_EQ(second.OpenForReading(crlf.data(), static_cast<int32_t>(crlf.size())), 0);
	ASSERT_TRUE(ReadMultilineQuotedText(second, text));
	EXPECT_STREQ(text.Buffer(), "a \"b\"\r\nc");

	for (const char* bad : {"no quote\n\t", "\"never ends", "   "}) {
		VD_MemStream third;
		const std::string value(bad);
		ASSERT_EQ(third.OpenForReading(value.data(), static_cast<int32_t>(value.size())), 0);
		EXPECT_FALSE(ReadMultilineQuotedText(third, text)) << bad;
	}
}

} // namespace
