#include "lib_kovo/textures/texturefile_p.h"

#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_jsondocreader.h"
#include "vd_base/foundation/vd_jsondocwriter.h"
#include "vd_base/foundation/vd_path.h"

namespace texturefile {

void WritePathJSON(VD_JSONDocWriter& writer, const char* refKey, const VD_Path& path)
{
	if (auto* kovo = dynamic_cast<KovoDocWriter*>(&writer)) {
		kovo->WriteRootedPath(refKey, path.Buffer());
		kovo->WritePath("path", path.Buffer());
	} else {
		writer.String("path", path.Buffer());
	}
}

void ReadPathJSON(VD_JSONDocReader& reader, const char* refKey, VD_Path& path)
{
	if (auto* kovo = dynamic_cast<KovoDocReader*>(&reader)) {
		VD_Path found;
		VD_String text;
		if (kovo->ReadFileRef(refKey, found))
			path = found;
		else if (kovo->ReadRootedPathMember("path", text))
			path = text;
		void* bookmark = nullptr;
		(void)kovo->ReadBookmark("bookmark", bookmark);
	} else {
		VD_String text;
		if (reader.GetString("path", text))
			path = text;
	}
}

void WritePathAndModeLegacy(VD_IoStream& stream, const VD_Path& path, int32_t fillMode)
{
	stream.WritePath(path.Buffer());
	stream.WriteSpace();
	stream.WriteInt(fillMode);
	stream.WriteSpace();
}

bool ReadPathAndModeLegacy(VD_IoStream& stream, VD_Path& path, int32_t& fillMode)
{
	VD_String text;
	int32_t mode = 0;
	if (!stream.ReadPath(text) || !stream.ReadLong(mode))
		return false;
	path = text;
	fillMode = mode;
	return true;
}

void WriteBookmarkLegacy(VD_IoStream& stream)
{
	stream.WriteQuotedString("");
	stream.WriteSpace();
}

bool ReadBookmarkLegacy(VD_IoStream& stream, const K_EffectContext& context)
{
	VD_String bookmark;
	const bool hasBase = context.fileBase != nullptr && context.fileBase[0] != '\0';
	return stream.ReadString(bookmark) || hasBase;
}

} // namespace texturefile
