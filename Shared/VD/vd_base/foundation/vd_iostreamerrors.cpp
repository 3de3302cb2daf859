#include "vd_base/foundation/vd_iostreamerrors.h"

#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_string.h"

bool SetReadError(VD_IoStream& stream, const char* sourcePath, int32_t check)
{
	const VD_String text("Read error at line %d. In code file %s, line %d.",
	    stream.CurrentLineNumber(), sourcePath, check);
	stream.SetErrorIfEmpty(text.Buffer());
	return false;
}

bool SetUnknownKeywordError(VD_IoStream& stream, const char* keyword)
{
	const VD_String text("Unknown keyword: %s at line %d", keyword, stream.CurrentLineNumber());
	stream.SetErrorIfEmpty(text.Buffer());
	return false;
}
