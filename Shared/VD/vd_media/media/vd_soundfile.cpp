#include "vd_media/media/vd_soundfile_p.h"

#include <sndfile.h>

#include <fcntl.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "vd_base/foundation/vd_encoding.h"
#include "vd_media/media/vd_soundformat.h"

static_assert(offsetof(VD_SoundFormat, frames) == offsetof(SF_INFO, frames));
static_assert(offsetof(VD_SoundFormat, samplerate) == offsetof(SF_INFO, samplerate));
static_assert(offsetof(VD_SoundFormat, channels) == offsetof(SF_INFO, channels));
static_assert(offsetof(VD_SoundFormat, format) == offsetof(SF_INFO, format));
static_assert(offsetof(VD_SoundFormat, sections) == offsetof(SF_INFO, sections));
static_assert(offsetof(VD_SoundFormat, seekable) == offsetof(SF_INFO, seekable));
static_assert(sizeof(VD_SoundFormat) == sizeof(SF_INFO));
static_assert(kSoundFileRead == SFM_READ && kSoundFileWrite == SFM_WRITE);
static_assert(VD_SoundFormat::kFloat == SF_FORMAT_FLOAT);
static_assert(VD_SoundFormat::kWav16 == (SF_FORMAT_WAV | SF_FORMAT_PCM_16));

namespace {

// Renders and the interface load sounds on several threads: each keeps its own.
thread_local std::string sRefusal;

constexpr uint32_t FourCC(const char (&text)[5])
{
	return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16
	    | uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// Lists nest a level or two in real files; a deeper pile is built to exhaust the walk.
constexpr int32_t kMaxListDepth = 8;
// A header of a chunk: four-character name and 32-bit size.
constexpr uint64_t kChunkHeader = 8;
// RIFF, RIFX, RF64 or FORM, the outer size and the form type.
constexpr uint64_t kFileHeader = 12;

// Walks the chunks of a RIFF or IFF file, by reads at offsets, and says what is wrong with
// them. libsndfile's own walk, on Debian 12's 1.2.0, can run backwards for ever when a size
// wraps its 32-bit sums (a 0xFFFFFFF8-byte item in a 12-byte LIST), so nothing it would walk
// may reach past its parent.
class ChunkWalk {
public:
	ChunkWalk(int descriptor, uint64_t fileSize)
	    : fDescriptor(descriptor)
	    , fFileSize(fileSize)
	{
	}

	// The fault, "" for a file whose structure holds, or for one no chunk reader takes.
	std::string Fault()
	{
		if (fFileSize < 4)
			return std::string();
		uint32_t magic = 0;
		if (!_Read32(0, magic))
			return std::string();
		const bool riff = magic == FourCC("RIFF") || magic == FourCC("RF64");
		const bool rifx = magic == FourCC("RIFX");
		const bool form = magic == FourCC("FORM");
		if (!riff && !rifx && !form)
			return std::string();
		if (fFileSize < kFileHeader)
			return "the file ends inside its " + std::to_string(kFileHeader) + "-byte header";
		fLittleEndian = riff;
		fForm = form;
		uint32_t type = 0;
		(void)_Read32(8, type);
		if (form) {
			if (type != FourCC("AIFF") && type != FourCC("AIFC") && type != FourCC("8SVX")
			    && type != FourCC("16SV"))
				return std::string();
			return _WalkTop(FourCC("SSND"), FourCC("BODY"));
		}
		if (type != FourCC("WAVE"))
			return std::string();
		(void)_ReadSize(4, fRiffSize);
		fRf64 = magic == FourCC("RF64");
		return _WalkTop(FourCC("data"), FourCC("data"));
	}

private:
	bool _Read(uint64_t at, void* out, size_t count) const
	{
		if (at > fFileSize || count > fFileSize - at)
			return false;
		return pread(fDescriptor, out, count, off_t(at)) == ssize_t(count);
	}
	bool _Read32(uint64_t at, uint32_t& value) const
	{
		uint8_t b[4];
		if (!_Read(at, b, sizeof b))
			return false;
		// Names are read as they stand; sizes in the file's byte order.
		value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
		return true;
	}
	bool _ReadSize(uint64_t at, uint32_t& value) const
	{
		if (!_Read32(at, value))
			return false;
		if (fLittleEndian)
			value = __builtin_bswap32(value);
		return true;
	}
	bool _ReadSize64(uint64_t at, uint64_t& value) const
	{
		uint32_t low = 0;
		uint32_t high = 0;
		if (!_ReadSize(at, low) || !_ReadSize(at + 4, high))
			return false;
		value = uint64_t(high) << 32 | low;
		return true;
	}
	static std::string _Name(uint32_t id)
	{
		std::string name = "'";
		for (int32_t shift = 24; shift >= 0; shift -= 8) {
			const char c = char((id >> shift) & 0xFF);
			name += c >= 0x20 && c < 0x7F ? c : '?';
		}
		return name + "'";
	}
	static bool _Printable(uint32_t id)
	{
		for (int32_t shift = 24; shift >= 0; shift -= 8) {
			const uint32_t c = (id >> shift) & 0xFF;
			if (c < 0x20 || c >= 0x7F)
				return false;
		}
		return true;
	}
	static std::string _PastEnd(uint32_t id, uint64_t at, uint64_t size, const std::string& parent)
	{
		return "its " + _Name(id) + " chunk of " + std::to_string(size) + " bytes at byte "
		    + std::to_string(at) + " runs past the end of " + parent;
	}

	// The chunks after the file header. The outer size is often wrong (streamed and cut-short
	// recordings) and the library walks to the file's end regardless; so does this walk. The
	// sound data may run past the end, as in a recording cut short.
	std::string _WalkTop(uint32_t sound, uint32_t otherSound)
	{
		uint64_t at = kFileHeader;
		uint64_t rf64DataSize = 0;
		bool haveRf64Size = false;
		while (at + kChunkHeader <= fFileSize) {
			uint32_t id = 0;
			uint32_t size32 = 0;
			if (!_Read32(at, id) || !_ReadSize(at + 4, size32))
				return "the file could not be read";
			// Zeros after the last chunk are common padding; the library stops there too.
			if (id == 0)
				return std::string();
			if (!_Printable(id)) {
				// The library stops at a name it cannot read on a four-byte boundary and
				// feels its way byte by byte anywhere else, into bytes no walk has checked.
				if (at % 4 != 0)
					return "an unreadable chunk name at byte " + std::to_string(at);
				return std::string();
			}
			uint64_t size = size32;
			if (fRf64 && id == FourCC("ds64") && size >= 16)
				haveRf64Size = _ReadSize64(at + kChunkHeader + 8, rf64DataSize);
			if (fRf64 && id == FourCC("data") && size32 == 0xFFFFFFFF && haveRf64Size)
				size = rf64DataSize;
			const uint64_t start = at + kChunkHeader;
			const bool isSound = id == sound || id == otherSound;
			// A recording never closed: the library takes everything after it as sound.
			if (isSound && size == 0 && !fForm && fRiffSize == kChunkHeader)
				return std::string();
			// The sound may run past the end (a recording cut short) and ends the walk; so
			// does a last chunk without its pad byte.
			if (size > fFileSize - start) {
				if (isSound)
					return std::string();
				return _PastEnd(id, at, size, "the file");
			}
			if (!fForm && (id == FourCC("LIST") || id == FourCC("INFO"))) {
				std::string fault = _WalkList(start, start + size, 1);
				if (!fault.empty())
					return fault;
			}
			at = start + size + (size & 1);
		}
		return std::string();
	}

	// A LIST as the library reads it: from its first byte, "INFO" and "adtl" are bare marks,
	// a zero mark or "exif" ends what it reads by chunk, "data" sends it back to the top level
	// from inside the list; every other name is followed by a size.
	std::string _WalkList(uint64_t begin, uint64_t end, int32_t depth)
	{
		// The library skips short lists whole.
		if (end - begin <= kChunkHeader)
			return std::string();
		if (depth > kMaxListDepth)
			return "its lists nest deeper than " + std::to_string(kMaxListDepth) + " levels";
		uint64_t at = begin;
		while (at + 4 <= end) {
			uint32_t id = 0;
			if (!_Read32(at, id))
				return "the file could not be read";
			if (id == FourCC("INFO") || id == FourCC("adtl")) {
				at += 4;
				continue;
			}
			if (id == 0 || id == FourCC("exif"))
				return std::string();
			if (id == FourCC("data"))
				return "a 'data' chunk inside a list at byte " + std::to_string(at);
			if (end - at < kChunkHeader)
				return "the list ending at byte " + std::to_string(end)
				    + " cuts the header of its " + _Name(id) + " chunk";
			uint32_t size32 = 0;
			if (!_ReadSize(at + 4, size32))
				return "the file could not be read";
			const uint64_t size = size32;
			const uint64_t start = at + kChunkHeader;
			if (size > end - start)
				return _PastEnd(id, at, size, "its list");
			if (id == FourCC("LIST")) {
				std::string fault = _WalkList(start, start + size, depth + 1);
				if (!fault.empty())
					return fault;
			}
			at = start + size + (size & 1);
		}
		return std::string();
	}

	int fDescriptor;
	uint64_t fFileSize;
	bool fLittleEndian = true;
	bool fForm = false;
	bool fRf64 = false;
	uint32_t fRiffSize = 0;
};

} // namespace

const char* SoundFileRefusal()
{
	return sRefusal.c_str();
}

sf_private_tag* OpenSoundFile(const char* path, int32_t mode, VD_SoundFormat* format)
{
	if (path == nullptr || format == nullptr)
		return nullptr;
	SF_INFO info = {};
	info.frames = format->frames;
	info.samplerate = format->samplerate;
	info.channels = format->channels;
	info.format = format->format;
	info.sections = format->sections;
	info.seekable = format->seekable;
	// A reader that finds a format already filled in would take it for headerless raw data.
	if (mode == kSoundFileRead && (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_RAW)
		info.format = 0;
	SNDFILE* file = nullptr;
	if (mode == kSoundFileRead) {
		// Read from a regular file only, checked without blocking: a FIFO would wait for ever.
		// The library reads the very file whose chunks were checked.
		sRefusal.clear();
		FILE* regular = OpenRegularFileForReading(path);
		if (regular == nullptr)
			return nullptr;
		struct stat status {};
		if (fstat(fileno(regular), &status) == 0)
			sRefusal = ChunkWalk(fileno(regular), uint64_t(status.st_size)).Fault();
		const int descriptor
		    = sRefusal.empty() ? fcntl(fileno(regular), F_DUPFD_CLOEXEC, 0) : -1;
		std::fclose(regular);
		if (descriptor < 0)
			return nullptr;
		file = sf_open_fd(descriptor, mode, &info, SF_TRUE);
	} else {
		file = sf_open(path, mode, &info);
	}
	format->frames = info.frames;
	format->samplerate = info.samplerate;
	format->channels = info.channels;
	format->format = info.format;
	format->sections = info.sections;
	format->seekable = info.seekable;
	return file;
}
