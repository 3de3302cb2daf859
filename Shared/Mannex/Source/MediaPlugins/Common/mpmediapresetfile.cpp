#include "MediaPlugins/Common/mpmediapresetfile.h"

#include <expat.h>

#include <cassert>
#include <cstdio>
#include <cstring>

#include "MediaPlugins/Common/mpmediaplugin.h"
#include "MediaPlugins/Common/mpmediapresetelement.h"
#include "vd_base/foundation/vd_encoding.h"

namespace {

constexpr size_t kReadBlock = 512;
// Deeper element trees are refused: validating them recurses once per level.
constexpr size_t kMaxDepth = 256;

struct ParserDeleter {
	void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};

struct FileCloser {
	void operator()(FILE* file) const { std::fclose(file); }
};

void XMLCALL OnStart(void* reader, const XML_Char* name, const XML_Char** attributes)
{
	static_cast<MPMediaPresetFile*>(reader)->StartElement(name, attributes);
}

void XMLCALL OnEnd(void* reader, const XML_Char* name)
{
	static_cast<MPMediaPresetFile*>(reader)->EndElement(name);
}

void XMLCALL OnText(void* reader, const XML_Char* text, int length)
{
	static_cast<MPMediaPresetFile*>(reader)->TextBuffer().Append(
	    MPString(text, static_cast<size_t>(length)));
}

bool IsPresets(const char* name)
{
	return std::strcmp(name, "Presets") == 0;
}

bool IsMediaPreset(const char* name)
{
	return std::strcmp(name, "MediaPreset") == 0;
}

} // namespace

MPMediaPresetFile::MPMediaPresetFile(const MPString& path)
    : fPath(path)
{
}

MPMediaPresetFile::~MPMediaPresetFile() = default;

size_t MPMediaPresetFile::PresetCount() const
{
	return fPresets.size();
}

MPMediaPreset* MPMediaPresetFile::Preset(size_t index) const
{
	assert(index < fPresets.size());
	return fPresets[index].get();
}

MPString MPMediaPresetFile::Path() const
{
	return fPath;
}

void MPMediaPresetFile::StartElement(const char* name, const char** attributes)
{
	if (IsPresets(name))
		return;
	if (IsMediaPreset(name)) {
		// Elements outside a preset must not become its root.
		if (fReading.CurrentElement() == nullptr)
			fReading.Reset();
		fReading.SetPath(fPath);
	}
	if (++fDepth > kMaxDepth) {
		fTooDeep = true;
		return;
	}
	MPMediaPresetElement* element = fReading.PushElement(name);
	for (size_t i = 0;
	     attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
		element->AddAttribute(attributes[i], attributes[i + 1]);
}

void MPMediaPresetFile::EndElement(const char* name)
{
	if (IsPresets(name))
		return;
	if (fDepth-- > kMaxDepth)
		return;
	fReading.PopElement(name);
	if (IsMediaPreset(name) && fReading.CurrentElement() == nullptr) {
		if (fReading.IsValid())
			fPresets.push_back(std::make_unique<MPMediaPreset>(fReading));
		fReading.Reset();
	}
}

MPString& MPMediaPresetFile::TextBuffer()
{
	return fText;
}

bool MPMediaPresetFile::Parse()
{
	std::unique_ptr<FILE, FileCloser> file(OpenFileUtf8(fPath.CStr(), "r"));
	if (file == nullptr)
		return false;
	std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
	if (parser == nullptr)
		return false;
	XML_SetUserData(parser.get(), this);
	XML_SetElementHandler(parser.get(), OnStart, OnEnd);
	XML_SetCharacterDataHandler(parser.get(), OnText);

	fPresets.clear();
	fReading.Reset();
	fDepth = 0;
	fTooDeep = false;
	char block[kReadBlock];
	bool ok = true;
	for (;;) {
		const size_t count = std::fread(block, 1, sizeof block, file.get());
		const bool last = count < sizeof block;
		if (XML_Parse(parser.get(), block, static_cast<int>(count), last) == XML_STATUS_ERROR) {
			std::fprintf(stderr, "%s at line %ld\n",
			    XML_ErrorString(XML_GetErrorCode(parser.get())),
			    static_cast<long>(XML_GetCurrentLineNumber(parser.get())));
			ok = false;
			break;
		}
		if (fTooDeep) {
			std::fprintf(stderr, "elements nested too deeply at line %ld\n",
			    static_cast<long>(XML_GetCurrentLineNumber(parser.get())));
			ok = false;
			break;
		}
		if (last)
			break;
	}
	if (ok && std::ferror(file.get()) != 0)
		ok = false;
	fReading.Reset();
	if (!ok)
		fPresets.clear();
	return ok;
}

bool LoadPresetFile(MPMediaPlugin* plugin, const char* path)
{
	if (plugin == nullptr)
		return false;
	MPMediaPresetFile file(path);
	if (!file.Parse())
		return false;
	for (size_t i = 0; i < file.PresetCount(); i++) {
		MPMediaPreset* preset = file.Preset(i);
		preset->SetPlugin(plugin);
		plugin->AddPreset(*preset);
	}
	return file.PresetCount() > 0;
}
