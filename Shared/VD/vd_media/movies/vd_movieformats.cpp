#include "vd_media/movies/vd_movieformats.h"

#include <cstring>

#include "vd_base/foundation/vd_path.h"
#include "vd_platform/process/vdp_process.h"

namespace {

constexpr const char* kMovieFormats[] = {
    "MP4 (MPEG4-AAC)|mp4|mp4|aac",
    "MP4 (H.265-AAC)|mp4|h265|aac",
    "-",
    "M4V (MPEG4-AAC)|m4v|mp4|aac",
    "-",
    "MOV (ProRes alpha-ALAC)|mov|prores|alac",
    "MOV (PNG alpha-PCM)|mov|png|pcm",
    "MOV (MJPEG-AAC)|mov|mjpeg|aac",
    "MOV (MPEG4-AAC)|mov|mp4|aac",
    "-",
    "AVI (PNG alpha-PCM)|avi|png|pcm",
    "AVI (MJPEG-PCM)|avi|mjpeg|pcm",
    "AVI (Raw-PCM)|avi|raw|pcm",
    "-",
    "ASF (WMV-WMA)|asf|wmv|wma",
    "ASF (Raw-PCM)|asf|raw|pcm",
    "ASF (PNG alpha-PCM)|asf|png|pcm",
    "ASF (MJPEG-PCM)|asf|mjpeg|pcm",
};
constexpr int32_t kMovieFormatCount = int32_t(sizeof(kMovieFormats) / sizeof(kMovieFormats[0]));
static_assert(kMovieFormatCount == 18);

// The companion program's exit code for "QuickTime is present".
constexpr int kQuickTimePresent = 0xFEED;

bool sQuickTimeProbed = false;
bool sQuickTimeInstalled = false;

// Field k of a row: 0 is the text before the first bar, k > 0 the text after the k-th bar up to
// the next; empty when the row has fewer bars.
VD_String RowField(const char* row, int32_t k)
{
	const char* start = row;
	for (int32_t i = 0; i < k; i++) {
		start = std::strchr(start, '|');
		if (start == nullptr)
			return VD_String();
		start++;
	}
	const char* end = std::strchr(start, '|');
	VD_String field;
	field.SetBytes(start, int32_t(end != nullptr ? end - start : std::strlen(start)));
	return field;
}

} // namespace

int32_t MovieFormatCount()
{
	return kMovieFormatCount;
}

VD_String MovieFormatName(int32_t index)
{
	if (uint32_t(index) >= uint32_t(kMovieFormatCount))
		return VD_String();
	return RowField(kMovieFormats[index], 0);
}

int32_t MovieFormatIndex(const char* name)
{
	if (name == nullptr)
		return -1;
	for (int32_t i = 0; i < kMovieFormatCount; i++) {
		if (RowField(kMovieFormats[i], 0).Equals(name))
			return i;
	}
	return -1;
}

void MovieFormatInfo(int32_t index, MovieFormatDescription& out)
{
	if (uint32_t(index) >= uint32_t(kMovieFormatCount))
		return;
	const char* row = kMovieFormats[index];
	out.name = RowField(row, 0);
	out.extension = RowField(row, 1);
	out.videoCodec = RowField(row, 2);
	out.audioCodec = RowField(row, 3);
}

bool IsQuickTimeInstalled()
{
	if (sQuickTimeProbed)
		return sQuickTimeInstalled;
	VD_Path program = GetApplicationFolder();
	program.Append("IsQuickTimeInstalled.exe");
	sQuickTimeProbed = true;
	if (!program.IsFile())
		return false;
	sQuickTimeInstalled = vdp::RunProgram({program.Buffer()}) == kQuickTimePresent;
	return sQuickTimeInstalled;
}
