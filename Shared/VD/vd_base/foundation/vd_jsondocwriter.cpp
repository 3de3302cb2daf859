#include "vd_base/foundation/vd_jsondocwriter.h"

VD_JSONDocWriter::VD_JSONDocWriter(bool pretty)
    : VD_JSONWriter(pretty)
{
}

VD_JSONDocWriter::~VD_JSONDocWriter() = default;
