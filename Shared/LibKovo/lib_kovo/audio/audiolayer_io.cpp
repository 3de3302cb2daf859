// The audio layer's file forms: its JSON members and the older line-based block.
#include "lib_kovo/audio/audiolayer.h"

#include <cstring>

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_iostreamerrors.h"
#include "vd_base/foundation/vd_iostreamlines.h"

namespace {

// The source path the read-error texts name.
constexpr const char* kSourcePath = "Shared/LibKovo/lib_kovo/audiolayer";

// Numbers of the failed checks.
enum : int32_t {
	kCheckNoWord = 151,
	kCheckAudioFile = 165,
	kCheckSpatial = 169,
	kCheckAudioLevel = 170,
	kCheckAudioJump = 171,
	kCheckAudioText = 175
};

void WriteChannelJSON(KovoDocWriter& writer, const char* key, const AnimChannel& channel)
{
	writer.Key(key);
	channel.WriteJSON(writer, true, false);
}

// The whole member is required when asked; a present member always has to read.
void ReadChannelJSON(KovoDocReader& reader, const char* key, AnimChannel& channel, bool required)
{
	reader.ReadObject(key, required, [&]() { (void)channel.ReadJSON(reader, false, false); });
}

} // namespace

void AudioLayer::WriteJSON(KovoDocWriter& writer)
{
	writer.WriteString("type", ClassName());
	_WriteAudioJSON(writer);
	writer.WriteString("audio_text", fAudioText.Buffer());
}

bool AudioLayer::ReadJSON(KovoDocReader& reader)
{
	_ReadAudioJSON(reader, true);
	VD_String text;
	(void)reader.GetString("audio_text", text, true);
	SetAudioText(text.Buffer());
	return true;
}

void AudioLayer::_WriteAudioJSON(KovoDocWriter& writer)
{
	writer.WriteRootedPath("audio_fileref", fAudioPath.Buffer());
	writer.WritePath("audio_path", fAudioPath.Buffer());
	writer.WriteBool("spatial_positioning", fSpatialPositioning);
	WriteChannelJSON(writer, "audio_level", fAudioLevel);
	WriteChannelJSON(writer, "audio_jump", fJumpToFrame);
}

void AudioLayer::_ResetAudioForRead()
{
	fAudioRef.reset();
	fAudioPath.Set("");
}

void AudioLayer::_ReadAudioJSON(KovoDocReader& reader, bool required)
{
	_ResetAudioForRead();
	VD_String stored;
	if (!reader.ReadFileRef("audio_fileref", fAudioPath)
	    && reader.ReadRootedPathMember("audio_path", stored))
		fAudioPath.Set(stored.Buffer());
	void* bookmark = nullptr;
	(void)reader.ReadBookmark("audio_bookmark", bookmark);
	(void)reader.GetBool("spatial_positioning", fSpatialPositioning, required);
	ReadChannelJSON(reader, "audio_level", fAudioLevel, required);
	ReadChannelJSON(reader, "audio_jump", fJumpToFrame, required);

	const char* projectPath = reader.ProjectPath();
	const VD_Path basePath = BasePathForFiles(projectPath[0] != '\0', projectPath);
	LocateMovedFile(fAudioPath, basePath.Buffer(), fDocument);
	// A sound that cannot be loaded leaves the document readable; the missing-file lists
	// report it.
	(void)SetAudioFile(fAudioPath.Buffer(), false, true);
}

void AudioLayer::WriteLegacy(VD_IoStream& stream)
{
	WriteLine(stream, "{");
	stream.IncreaseIndent();
	WriteLegacyProperties(stream);
	WriteLine(stream, "### audio layer values");
	stream.WriteIndent();
	stream.WriteText("audio_file ");
	stream.WritePath(fAudioPath.Buffer());
	stream.WriteNewline();
	stream.WriteIndent();
	stream.WriteText("spatial_positioning ");
	stream.WriteBool(fSpatialPositioning);
	stream.WriteNewline();
	WriteLine(stream, "audio_level");
	fAudioLevel.WriteLegacy(stream, true, false);
	WriteLine(stream, "audio_jump");
	fJumpToFrame.WriteLegacy(stream, true, false);
	stream.WriteIndent();
	stream.WriteText("audio_text ");
	stream.WriteQuotedString(fAudioText.Buffer());
	stream.WriteNewline();
	stream.DecreaseIndent();
	WriteLine(stream, "}");
}

bool AudioLayer::ReadLegacy(VD_IoStream& stream)
{
	_ResetForRead();
	ClearActions();
	_ResetAudioForRead();

	VD_String word;
	for (;;) {
		if (!stream.ReadWordString(word))
			return SetReadError(stream, kSourcePath, kCheckNoWord);
		const char* key = word.Buffer();
		if (std::strcmp(key, "{") == 0)
			continue;
		if (key[0] == '\0' || std::strcmp(key, "}") == 0)
			break;
		if (key[0] == '#') {
			stream.SkipLine();
		} else if (std::strcmp(key, "audio_file") == 0) {
			VD_String path;
			if (!stream.ReadPath(path))
				return SetReadError(stream, kSourcePath, kCheckAudioFile);
			fAudioPath.Set(path.Buffer());
		} else if (std::strcmp(key, "spatial_positioning") == 0) {
			if (!stream.ReadBool(fSpatialPositioning))
				return SetReadError(stream, kSourcePath, kCheckSpatial);
		} else if (std::strcmp(key, "audio_level") == 0) {
			if (!fAudioLevel.ReadLegacy(stream, true, false))
				return SetReadError(stream, kSourcePath, kCheckAudioLevel);
		} else if (std::strcmp(key, "audio_jump") == 0) {
			if (!fJumpToFrame.ReadLegacy(stream, true, false))
				return SetReadError(stream, kSourcePath, kCheckAudioJump);
		} else if (std::strcmp(key, "audio_text") == 0) {
			VD_String text;
			if (!stream.ReadString(text))
				return SetReadError(stream, kSourcePath, kCheckAudioText);
			fAudioText = text;
		} else if (!ReadLegacyProperty(stream, word)) {
			// The common reader sets the unknown-keyword or read-error text.
			return false;
		}
	}

	const VD_Path basePath = stream.IsFileStream()
	    ? BasePathForFiles(true, static_cast<VD_FileStream&>(stream).Path())
	    : BasePathForFiles(false, nullptr);
	LocateMovedFile(fAudioPath, basePath.Buffer(), fDocument);
	(void)SetAudioFile(fAudioPath.Buffer(), false, true);
	return true;
}
