#include "vd_media/movies/vd_mediabaseio.h"

#include <cstdio>

extern "C" {
#include <libavutil/error.h>
}

#include "vd_base/foundation/vd_error.h"
#include "vd_base/foundation/vd_string.h"

namespace {

char sStatusText[256];

} // namespace

VD_MediaBaseIO::VD_MediaBaseIO() = default;

VD_MediaBaseIO::~VD_MediaBaseIO() = default;

void VD_MediaBaseIO::SetError(int32_t code, const char* message)
{
	fLastError = std::make_unique<VD_Error>(code, VD_String(message), kErrorDomain);
}

const char* VD_MediaBaseIO::StatusText(int32_t status)
{
	if (av_strerror(status, sStatusText, sizeof(sStatusText)) < 0)
		snprintf(sStatusText, sizeof(sStatusText), "Error number %d occurred", status);
	return sStatusText;
}
