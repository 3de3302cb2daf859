#include "vd_base/foundation/vd_jsondocreader.h"

#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_jsondocwriter.h"

namespace {

constexpr char kErrorDomain[] = "KovoDocReaderError";

bool Fail(VD_Error** error, int32_t code, const char* message)
{
	if (error != nullptr)
		*error = NewError(code, VD_String(message), kErrorDomain);
	return false;
}

} // namespace

VD_JSONDocReader::VD_JSONDocReader() = default;

VD_JSONDocReader::~VD_JSONDocReader() = default;

bool ParseWriterOutput(VD_JSONDocReader& reader, const VD_JSONDocWriter& writer, VD_Error** error)
{
	if (writer.ProjectPath()[0] != '\0')
		return Fail(error, -1, "Expected memory stream");
	if (writer.OutputLength() == 0)
		return Fail(error, -1, "memory stream empty");
	if (!reader.Parse(writer.OutputText(), writer.OutputLength()))
		return Fail(error, reader.ParseErrorCode(), "Failed to parse JSON document");
	return true;
}
