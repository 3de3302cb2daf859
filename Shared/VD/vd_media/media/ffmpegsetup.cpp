#include "vd_media/media/ffmpegsetup_p.h"

#include <cstddef>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

// The largest block FFmpeg may allocate at once; by default 2 GiB, which a 71-byte file whose
// metadata item claims 2 GiB had it fill with zeros. Ours stay below: a decoded picture is at
// most 8192 x 8192 pixels (the limit of image files) of at most 8 bytes, 512 MiB, and the
// largest block an encoder of ours was measured to ask for is the ProRes encoder's packet for a
// 9000 x 9000 frame with alpha (the largest frame a render makes), 1.3 GB.
constexpr size_t kLargestBlock = size_t(1536) << 20;

} // namespace

void SetUpFFmpeg()
{
	static const bool done = [] {
		av_log_set_level(AV_LOG_QUIET);
		av_max_alloc(kLargestBlock);
		return true;
	}();
	(void)done;
}
