// The text layer's file forms: its JSON members and its block of the older line-based format.
#include "lib_kovo/text/textlayer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostreamlines.h"

namespace {

// The source path the read-error texts name.
constexpr const char* kSourcePath = "Shared/LibKovo/lib_kovo/textlayer";
// A file without "balloonsize" had balloons grown by 5 %.
constexpr int32_t kDefaultBalloonSize = 105;
// Files from before the em scaling lack it: their texts keep font units as they are.
constexpr char kEmScaledKey[] = "emscaled";

// Numbers of the failed reads in the error texts.
enum : int32_t {
	kCheckNoWord = 132,
	kCheckMultilineText = 155,
	kCheckText = 159,
	kCheckFont = 172,
	kCheckBalloonStyle = 178,
	kCheckBalloonPoses = 184,
	kCheckFill = 188,
	kCheckStroke = 189,
	kCheckJustification = 190,
	kCheckFillColor = 191,
	kCheckLineColor = 192,
	kCheckLineWidth = 193,
	kCheckLeading = 194,
	kCheckKerning = 195,
	kCheckBalloonFill = 196,
	kCheckBalloonStroke = 197,
	kCheckBalloonFillColor = 198,
	kCheckBalloonLineColor = 199,
	kCheckBalloonLineWidth = 200,
	kCheckBalloonProportional = 201,
	kCheckTextSize = 202,
	kCheckBalloonFlipV = 203,
	kCheckBalloonFlipH = 204
};

// The reader finds the end of an unescaped text by the TAB of the next line's indentation.
void TabsToSpaces(VD_String& text)
{
	text.Replace("\t", " ");
}

void CrLfToLf(VD_String& text)
{
	text.Replace("\r\n", "\n");
}

void WriteColorLine(VD_IoStream& stream, const char* keyword, const rgb_color& color)
{
	BeginLine(stream, keyword);
	stream.WriteColor(color);
	stream.WriteNewline();
}

// A string member, where null stands for no style; any other kind is the reader's type error.
void ReadStyleName(KovoDocReader& reader, const char* key, VD_String& name)
{
	try {
		reader.GetString(key, name);
	} catch (const KovoDocReader::TypeMismatch& mismatch) {
		// Null is the one kind the reader names "UNKNOWN".
		if (std::strcmp(mismatch.Found(), "UNKNOWN") != 0)
			throw;
		name.Set("");
	}
}

} // namespace

void TextLayer::_ResetForFileRead()
{
	fSettings.InheritedStyle1.Set("");
	fSettings.InheritedStyle2.Set("");
	fSettings.BalloonSize = kDefaultBalloonSize;
	fWebImagePath.Set("");
	fEmScaled = false;
}

void TextLayer::WriteJSON(KovoDocWriter& writer)
{
	TabsToSpaces(fSettings.Text);
	writer.WriteString("type", ClassName());
	writer.WriteString("text", fSettings.Text.Buffer());
	writer.WriteString("font", fSettings.FontName.Buffer());
	writer.WriteBool("fill", fSettings.Fill);
	writer.WriteBool("stroke", fSettings.Stroke);
	writer.WriteInt("justification", fSettings.Justification);
	writer.WriteColor("fillcolor", fSettings.FillCol);
	writer.WriteColor("linecolor", fSettings.LineCol);
	writer.WriteDouble("linewidth", fSettings.LineWidth);
	writer.WriteInt("leading", fSettings.Leading);
	writer.WriteInt("kerning", fSettings.Kerning);
	writer.WriteString("balloonstyle", fSettings.BalloonStyle.Buffer());
	writer.WriteBool("balloonfill", fSettings.BalloonFill);
	writer.WriteBool("balloonstroke", fSettings.BalloonStroke);
	writer.WriteColor("balloonfillcolor", fSettings.BalloonFillCol);
	writer.WriteColor("balloonlinecolor", fSettings.BalloonLineCol);
	writer.WriteDouble("balloonlinewidth", fSettings.BalloonLineWidth);
	writer.WriteBool("balloonsizeproportional", fSettings.BalloonSizeProportional);
	writer.WriteString("balloonposes", fSettings.BalloonPoses.Buffer());
	writer.WriteInt("textsize", fSettings.TextSize);
	writer.WriteBool("balloonflipv", fSettings.BalloonFlipV);
	writer.WriteBool("balloonfliph", fSettings.BalloonFlipH);
	writer.WriteString("textinheritedstyle1", fSettings.InheritedStyle1.Buffer());
	writer.WriteString("textinheritedstyle2", fSettings.InheritedStyle2.Buffer());
	writer.WriteInt("balloonsize", fSettings.BalloonSize);
	writer.WriteBool(kEmScaledKey, fEmScaled);
	_LinkMeshLayer();
	fMeshLayer->WriteJSONObject(writer, "mesh_layer");
}

bool TextLayer::ReadJSON(KovoDocReader& reader)
{
	_ResetForFileRead();
	reader.GetString("text", fSettings.Text);
	CrLfToLf(fSettings.Text);
	reader.GetString("font", fSettings.FontName);
	reader.GetString("balloonstyle", fSettings.BalloonStyle);
	reader.GetString("balloonposes", fSettings.BalloonPoses);
	reader.GetBool("fill", fSettings.Fill, false);
	reader.GetBool("stroke", fSettings.Stroke, false);
	reader.GetInt("justification", fSettings.Justification, false);
	reader.ReadColor("fillcolor", fSettings.FillCol);
	reader.ReadColor("linecolor", fSettings.LineCol);
	reader.GetFloat("linewidth", fSettings.LineWidth, false);
	reader.GetInt("leading", fSettings.Leading, false);
	reader.GetInt("kerning", fSettings.Kerning, false);
	reader.GetBool("balloonfill", fSettings.BalloonFill, false);
	reader.GetBool("balloonstroke", fSettings.BalloonStroke, false);
	reader.ReadColor("balloonfillcolor", fSettings.BalloonFillCol);
	reader.ReadColor("balloonlinecolor", fSettings.BalloonLineCol);
	reader.GetFloat("balloonlinewidth", fSettings.BalloonLineWidth, false);
	reader.GetBool("balloonsizeproportional", fSettings.BalloonSizeProportional, false);
	reader.GetInt("textsize", fSettings.TextSize, false);
	reader.GetBool("balloonflipv", fSettings.BalloonFlipV, false);
	reader.GetBool("balloonfliph", fSettings.BalloonFlipH, false);
	ReadStyleName(reader, "textinheritedstyle1", fSettings.InheritedStyle1);
	ReadStyleName(reader, "textinheritedstyle2", fSettings.InheritedStyle2);
	reader.GetInt("balloonsize", fSettings.BalloonSize, false);
	reader.GetBool(kEmScaledKey, fEmScaled, false);
	_LinkMeshLayer();
	reader.ReadObject("mesh_layer", false, [&]() { (void)fMeshLayer->ReadJSONObject(reader); });
	_LinkMeshLayer();
	// An undo or a restored snapshot reads into this layer: no picture of the text it replaces
	// may be drawn again.
	_DropPictures();
	BuildTextMesh();
	return true;
}

void TextLayer::WriteLegacy(VD_IoStream& stream)
{
	BuildTextMesh();
	stream.WriteIndent();
	stream.WriteText("{");
	stream.WriteNewline();
	stream.IncreaseIndent();

	fMetadata.Set("inheritedstyle1", fSettings.InheritedStyle1.Buffer());
	fMetadata.Set("inheritedstyle2", fSettings.InheritedStyle2.Buffer());
	char size[16];
	std::snprintf(size, sizeof(size), "%d", fSettings.BalloonSize);
	fMetadata.Set("balloonsize", size);
	// Among the common values, which older readers keep as metadata: a keyword of its own in
	// the block would stop them.
	fMetadata.Set(kEmScaledKey, fEmScaled ? "1" : "0");
	WriteLegacyProperties(stream);

	TabsToSpaces(fSettings.Text);
	// The text's lines come after two blank lines.
	stream.WriteNewline();
	stream.WriteNewline();
	WriteLine(stream, "### text layer values");
	WriteQuotedLine(stream, "text", fSettings.Text.Buffer());
	WriteQuotedLine(stream, "font", fSettings.FontName.Buffer());
	WriteBoolLine(stream, "fill", fSettings.Fill);
	WriteBoolLine(stream, "stroke", fSettings.Stroke);
	WriteIntLine(stream, "justification", fSettings.Justification);
	WriteColorLine(stream, "fillcolor", fSettings.FillCol);
	WriteColorLine(stream, "linecolor", fSettings.LineCol);
	WriteFloatLine(stream, "linewidth", fSettings.LineWidth);
	WriteIntLine(stream, "leading", fSettings.Leading);
	WriteIntLine(stream, "kerning", fSettings.Kerning);
	WriteQuotedLine(stream, "balloonstyle", fSettings.BalloonStyle.Buffer());
	WriteBoolLine(stream, "balloonfill", fSettings.BalloonFill);
	WriteBoolLine(stream, "balloonstroke", fSettings.BalloonStroke);
	WriteColorLine(stream, "balloonfillcolor", fSettings.BalloonFillCol);
	WriteColorLine(stream, "balloonlinecolor", fSettings.BalloonLineCol);
	WriteFloatLine(stream, "balloonlinewidth", fSettings.BalloonLineWidth);
	WriteBoolLine(stream, "balloonsizeproportional", fSettings.BalloonSizeProportional);
	WriteQuotedLine(stream, "balloonposes", fSettings.BalloonPoses.Buffer());
	WriteIntLine(stream, "textsize", fSettings.TextSize);
	WriteBoolLine(stream, "balloonflipv", fSettings.BalloonFlipV);
	WriteBoolLine(stream, "balloonfliph", fSettings.BalloonFlipH);
	WriteLine(stream, "mesh_layer");
	_LinkMeshLayer();
	fMeshLayer->WriteLegacy(stream);

	stream.DecreaseIndent();
	stream.WriteIndent();
	stream.WriteText("}");
	stream.WriteNewline();

	fMetadata.Remove("inheritedstyle1");
	fMetadata.Remove("inheritedstyle2");
	fMetadata.Remove("balloonsize");
	fMetadata.Remove(kEmScaledKey);
}

bool TextLayer::ReadLegacy(VD_IoStream& stream)
{
	_ResetForRead();
	ClearActions();
	_ResetForFileRead();
	_LinkMeshLayer();

	const auto fail = [&](int32_t check) { return SetReadError(stream, kSourcePath, check); };
	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return fail(kCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "}") == 0)
			break;
		if (key[0] == '#') {
			stream.SkipLine();
		} else if (std::strcmp(key, "text") == 0) {
			if (stream.IsEscaping()) {
				if (!stream.ReadString(fSettings.Text))
					return fail(kCheckText);
			} else if (!ReadMultilineQuotedText(stream, fSettings.Text)) {
				return fail(kCheckMultilineText);
			}
			CrLfToLf(fSettings.Text);
		} else if (std::strcmp(key, "font") == 0) {
			if (!stream.ReadString(fSettings.FontName))
				return fail(kCheckFont);
		} else if (std::strcmp(key, "balloonstyle") == 0) {
			if (!stream.ReadString(fSettings.BalloonStyle))
				return fail(kCheckBalloonStyle);
		} else if (std::strcmp(key, "balloonposes") == 0) {
			if (!stream.ReadString(fSettings.BalloonPoses))
				return fail(kCheckBalloonPoses);
		} else if (std::strcmp(key, "fill") == 0) {
			if (!stream.ReadBool(fSettings.Fill))
				return fail(kCheckFill);
		} else if (std::strcmp(key, "stroke") == 0) {
			if (!stream.ReadBool(fSettings.Stroke))
				return fail(kCheckStroke);
		} else if (std::strcmp(key, "justification") == 0) {
			if (!stream.ReadLong(fSettings.Justification))
				return fail(kCheckJustification);
		} else if (std::strcmp(key, "fillcolor") == 0) {
			if (!stream.ReadColor(fSettings.FillCol))
				return fail(kCheckFillColor);
		} else if (std::strcmp(key, "linecolor") == 0) {
			if (!stream.ReadColor(fSettings.LineCol))
				return fail(kCheckLineColor);
		} else if (std::strcmp(key, "linewidth") == 0) {
			if (!stream.ReadFloat(fSettings.LineWidth))
				return fail(kCheckLineWidth);
		} else if (std::strcmp(key, "leading") == 0) {
			if (!stream.ReadLong(fSettings.Leading))
				return fail(kCheckLeading);
		} else if (std::strcmp(key, "kerning") == 0) {
			if (!stream.ReadLong(fSettings.Kerning))
				return fail(kCheckKerning);
		} else if (std::strcmp(key, "balloonfill") == 0) {
			if (!stream.ReadBool(fSettings.BalloonFill))
				return fail(kCheckBalloonFill);
		} else if (std::strcmp(key, "balloonstroke") == 0) {
			if (!stream.ReadBool(fSettings.BalloonStroke))
				return fail(kCheckBalloonStroke);
		} else if (std::strcmp(key, "balloonfillcolor") == 0) {
			if (!stream.ReadColor(fSettings.BalloonFillCol))
				return fail(kCheckBalloonFillColor);
		} else if (std::strcmp(key, "balloonlinecolor") == 0) {
			if (!stream.ReadColor(fSettings.BalloonLineCol))
				return fail(kCheckBalloonLineColor);
		} else if (std::strcmp(key, "balloonlinewidth") == 0) {
			if (!stream.ReadFloat(fSettings.BalloonLineWidth))
				return fail(kCheckBalloonLineWidth);
		} else if (std::strcmp(key, "balloonsizeproportional") == 0) {
			if (!stream.ReadBool(fSettings.BalloonSizeProportional))
				return fail(kCheckBalloonProportional);
		} else if (std::strcmp(key, "textsize") == 0) {
			if (!stream.ReadLong(fSettings.TextSize))
				return fail(kCheckTextSize);
		} else if (std::strcmp(key, "balloonflipv") == 0) {
			if (!stream.ReadBool(fSettings.BalloonFlipV))
				return fail(kCheckBalloonFlipV);
		} else if (std::strcmp(key, "balloonfliph") == 0) {
			if (!stream.ReadBool(fSettings.BalloonFlipH))
				return fail(kCheckBalloonFlipH);
		} else if (std::strcmp(key, "mesh_layer") == 0) {
			if (!fMeshLayer->ReadLegacy(stream))
				return false;
			_LinkMeshLayer();
		} else if (!ReadLegacyProperty(stream, word)) {
			return false;
		}
	}

	VD_String value;
	if (fMetadata.FindString("inheritedstyle1", value))
		fSettings.InheritedStyle1.Set(value);
	if (fMetadata.FindString("inheritedstyle2", value))
		fSettings.InheritedStyle2.Set(value);
	if (fMetadata.FindString("balloonsize", value))
		fSettings.BalloonSize = static_cast<int32_t>(std::strtol(value.Buffer(), nullptr, 10));
	if (fMetadata.FindString(kEmScaledKey, value))
		fEmScaled = value.Equals("1");
	fMetadata.Remove("inheritedstyle1");
	fMetadata.Remove("inheritedstyle2");
	fMetadata.Remove("balloonsize");
	fMetadata.Remove(kEmScaledKey);
	BuildTextMesh();
	return true;
}

bool ReadMultilineQuotedText(VD_IoStream& stream, VD_String& text)
{
	char c = '\0';
	do {
		if (!stream.ReadChar(c))
			return false;
	} while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v');
	if (c != '"')
		return false;

	// Each chunk runs up to the next TAB; a local buffer that grows, so a long chunk reads whole
	// and reads on other threads cannot disturb it.
	std::vector<char> chunk;
	VD_String result;
	int32_t start = stream.Tell();
	for (;;) {
		if (!stream.SkipPast('\t'))
			return false;
		const int32_t end = stream.Tell();
		const int32_t length = end - start;
		if (length < 0)
			return false;
		chunk.resize(static_cast<size_t>(length) + 1);
		stream.Seek(start);
		if (stream.ReadBytes(chunk.data(), length) != length)
			return false;
		chunk[static_cast<size_t>(length)] = '\0';

		int32_t keep = length;
		bool done = false;
		if (length > 2) {
			const char beforeTab = chunk[static_cast<size_t>(length - 2)];
			if (beforeTab == '\r' || beforeTab == '\n') {
				const char before = chunk[static_cast<size_t>(length - 3)];
				if (before == '"') {
					keep = length - 3;
					done = true;
				} else if ((before == '\r' || before == '\n') && length > 3
				    && chunk[static_cast<size_t>(length - 4)] == '"') {
					keep = length - 4;
					done = true;
				}
			}
		}
		result.AppendBytes(chunk.data(), keep);
		if (done) {
			// Just after the closing quote, so the line end and the next keyword follow.
			stream.Seek(start + keep + 1);
			result.Replace("\\\"", "\"");
			text.Set(result);
			return true;
		}
		start = end;
	}
}
