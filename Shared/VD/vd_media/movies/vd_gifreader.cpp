#include "vd_media/movies/vd_gifreader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "vd_base/drawing/vd_pixelbuffer.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_media/pictures/vd_imagefiles.h"

namespace {

// A delay under two hundredths of a second is shown for ten by ffmpeg and by the browsers, whose
// timing a GIF is made for.
constexpr int32_t kShortestDelayHundredths = 2;
constexpr int32_t kShortDelayShownHundredths = 10;

// Reads past the next bytes of the file; false when it ends first. A file of many small blocks
// is read, not sought through: each seek costs a call to the system.
bool SkipBytes(FILE* file, int64_t count, int64_t& skipped)
{
	uint8_t scratch[256];
	while (count > 0) {
		const size_t want = size_t(std::min<int64_t>(count, int64_t(sizeof(scratch))));
		const size_t got = std::fread(scratch, 1, want, file);
		skipped += int64_t(got);
		if (got < want)
			return false;
		count -= int64_t(got);
	}
	return true;
}

bool SkipBytes(FILE* file, int64_t count)
{
	int64_t skipped = 0;
	return SkipBytes(file, count, skipped);
}

// Skips a run of data sub-blocks up to its empty terminator, adding the bytes they hold (as far
// as the file goes) to bytes; false at the end of the file.
bool SkipSubBlocks(FILE* file, int64_t& bytes)
{
	for (;;) {
		const int size = std::fgetc(file);
		if (size == EOF)
			return false;
		if (size == 0)
			return true;
		if (!SkipBytes(file, size, bytes))
			return false;
	}
}

// Takes the palette indices a frame's codes decode to, in order.
class IndexSink {
public:
	virtual ~IndexSink() = default;
	virtual void Take(const uint8_t* indices, size_t count) = 0;
};

// Decodes a frame's LZW codes as the common decoders do, stopping at the end code, at a code
// that is not in the table or once the frame's area is covered; what it gives before it stops is
// what they show of a damaged frame. Without a sink it keeps only each table entry's length, to
// judge a frame's data before its pixels are allocated.
class LzwDecoder {
public:
	// The widest code a GIF has, and the widest first code size that leaves room for a table.
	static constexpr int kMaxCodeBits = 12;
	static constexpr int kMostDecodableCodeSize = kMaxCodeBits - 1;

	// Starts on a frame's data; the first code size is from 1 to kMostDecodableCodeSize. The
	// tables are not cleared: no entry is read before it is written.
	void Start(int minimumCodeSize, int64_t area, IndexSink* sink)
	{
		fArea = area;
		fRootCount = 1u << minimumCodeSize;
		fMinimumCodeSize = minimumCodeSize;
		fSink = sink;
		fBits = 0;
		fBitCount = 0;
		fCovered = 0;
		fEnded = false;
		fBadCode = false;
		_Clear();
	}

	// Feeds the next bytes of data; false once decoding has ended.
	bool Feed(const uint8_t* bytes, size_t count)
	{
		for (size_t i = 0; i < count && !fEnded; i++) {
			fBits |= uint32_t(bytes[i]) << fBitCount;
			fBitCount += 8;
			_Codes();
		}
		return !fEnded;
	}

	// At the data's terminator. Decoders read on past it as zero bits to complete the code
	// begun, and take the codes those bits make.
	void Finish()
	{
		if (!fEnded && fBitCount > 0) {
			while (fBitCount < fCodeSize)
				fBitCount += 8;
			_Codes();
		}
		fEnded = true;
	}

	int64_t Covered() const { return fCovered; }
	bool BadCode() const { return fBadCode; }

private:
	static constexpr uint32_t kTableSize = 1u << kMaxCodeBits;

	void _Clear()
	{
		fCodeSize = fMinimumCodeSize + 1;
		fNext = fRootCount + 2;
		fPrevious = -1;
	}

	void _Codes()
	{
		while (!fEnded && fBitCount >= fCodeSize) {
			const uint32_t code = fBits & ((1u << fCodeSize) - 1);
			fBits >>= fCodeSize;
			fBitCount -= fCodeSize;
			_Code(code);
		}
	}

	void _Code(uint32_t code)
	{
		if (code == fRootCount) {
			_Clear();
			return;
		}
		if (code == fRootCount + 1) {
			fEnded = true;
			return;
		}
		// A code one past the table, after another, is the previous string and its own first
		// pixel; after a clear only a single pixel may come.
		const bool repeat = fPrevious >= 0 && code == fNext && fNext < kTableSize;
		if (!repeat && code >= fNext) {
			fBadCode = true;
			fEnded = true;
			return;
		}
		const uint32_t string = repeat ? uint32_t(fPrevious) : code;
		const uint32_t length = _Length(string) + (repeat ? 1 : 0);
		const uint8_t first = string < fRootCount ? uint8_t(string) : fFirst[string];
		if (fSink != nullptr) {
			// Unwound from its last pixel.
			uint32_t at = _Length(string);
			for (uint32_t entry = string; entry >= fRootCount + 2; entry = fPrefix[entry])
				fPixels[--at] = fSuffix[entry];
			fPixels[0] = first;
			if (repeat)
				fPixels[length - 1] = first;
		}
		if (fPrevious >= 0 && fNext < kTableSize) {
			fPrefix[fNext] = uint16_t(fPrevious);
			fSuffix[fNext] = first;
			fFirst[fNext]
			    = uint32_t(fPrevious) < fRootCount ? uint8_t(fPrevious) : fFirst[fPrevious];
			fLengths[fNext]
			    = uint16_t(std::min<uint32_t>(_Length(uint32_t(fPrevious)) + 1, kTableSize));
			fNext++;
			if (fNext == (1u << fCodeSize) && fCodeSize < kMaxCodeBits)
				fCodeSize++;
		}
		fPrevious = int32_t(code);
		const int64_t taken = std::min<int64_t>(length, fArea - fCovered);
		if (fSink != nullptr)
			fSink->Take(fPixels, size_t(taken));
		fCovered += taken;
		if (fCovered >= fArea)
			fEnded = true;
	}

	uint32_t _Length(uint32_t code) const { return code < fRootCount ? 1 : fLengths[code]; }

	int64_t fArea = 0;
	uint32_t fRootCount = 0;
	int fMinimumCodeSize = 0;
	IndexSink* fSink = nullptr;
	uint16_t fLengths[kTableSize];
	uint16_t fPrefix[kTableSize];
	uint8_t fSuffix[kTableSize];
	uint8_t fFirst[kTableSize];
	// A string and the pixel a repeat adds.
	uint8_t fPixels[kTableSize + 1];
	uint32_t fBits = 0;
	int fBitCount = 0;
	int fCodeSize = 0;
	uint32_t fNext = 0;
	int32_t fPrevious = -1;
	int64_t fCovered = 0;
	bool fEnded = false;
	bool fBadCode = false;
};

// Reads a frame's image data sub-blocks up to their terminator through the decoder, adding the
// bytes they hold to bytes; false at the end of the file.
bool DecodeImageData(FILE* file, LzwDecoder& decoder, int64_t& bytes)
{
	uint8_t block[255];
	bool decoding = true;
	for (;;) {
		const int size = std::fgetc(file);
		if (size == EOF)
			return false;
		if (size == 0) {
			decoder.Finish();
			return true;
		}
		const size_t got = std::fread(block, 1, size_t(size), file);
		bytes += int64_t(got);
		if (decoding)
			decoding = decoder.Feed(block, got);
		if (got < size_t(size))
			return false;
	}
}

// The fewest bytes of LZW data that can encode a frame of the area. A code is at most 12 bits
// wide, and a code w bits wide names a table entry below 2^w; each entry is an earlier entry's
// string plus one pixel, so its string is at most 2^w pixels long. No code then yields more than
// 4096 pixels for 12 bits (2048 for 11, fewer still below), so every bit of data stands for at
// most 4096 / 12 pixels. Clear and end codes and the sub-block lengths only add bytes.
int64_t LeastLzwBytes(int64_t pixels)
{
	constexpr int64_t kMaxCodeBits = 12;
	constexpr int64_t kMaxStringPixels = int64_t(1) << kMaxCodeBits;
	return (pixels * kMaxCodeBits + kMaxStringPixels * 8 - 1) / (kMaxStringPixels * 8);
}

int64_t LittleEndian16(const uint8_t* bytes)
{
	return int64_t(bytes[0]) | (int64_t(bytes[1]) << 8);
}

constexpr uint8_t kColorTableFlag = 0x80;
constexpr uint8_t kInterlacedFlag = 0x40;
constexpr uint8_t kTransparentFlag = 0x01;
constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr size_t kGraphicControlBytes = 4;

int64_t ColorTableBytes(uint8_t flags)
{
	return (flags & kColorTableFlag) != 0 ? int64_t(3) << ((flags & 7) + 1) : 0;
}

// The most frames a GIF is read with, each kept as the scan found it; those after them are taken
// as the file's end. A frame takes twenty bytes of the file at least, so a file of fewer frames
// than this is no more than a few tens of megabytes.
constexpr size_t kMostFrames = size_t(1) << 20;

// Where a frame is drawn, as the common decoders take its descriptor: a side of 0 or longer than
// the logical screen's is the screen's, and rows that long are decoded; what reaches past the
// screen's edge is decoded but not drawn, and a frame that begins past it is not drawn at all.
// The area decoded is at most the screen's, whatever the descriptor says.
struct FramePlace {
	int64_t left = 0;
	int64_t top = 0;
	// The length of the rows decoded, the part of each drawn, and the rows decoded.
	int64_t rowPixels = 0;
	int64_t drawnPixels = 0;
	int64_t rows = 0;
	// Nothing of it is drawn.
	bool beyond = false;
	// It lies inside the screen as its descriptor places it.
	bool inside = false;

	int64_t Area() const { return rowPixels * rows; }
};

FramePlace PlaceFrame(const uint8_t* descriptor, int64_t screenWidth, int64_t screenHeight)
{
	FramePlace place;
	place.left = LittleEndian16(descriptor);
	place.top = LittleEndian16(descriptor + 2);
	const int64_t width = LittleEndian16(descriptor + 4);
	const int64_t height = LittleEndian16(descriptor + 6);
	place.inside = width > 0 && height > 0 && place.left + width <= screenWidth
	    && place.top + height <= screenHeight;
	place.beyond = place.left >= screenWidth || place.top >= screenHeight;
	if (place.beyond)
		return place;
	place.rowPixels = width == 0 || width > screenWidth ? screenWidth : width;
	place.drawnPixels = std::min(place.rowPixels, screenWidth - place.left);
	place.rows = std::min(
	    height == 0 || height > screenHeight ? screenHeight : height, screenHeight - place.top);
	return place;
}

// What a scan of a GIF's blocks found: why it may not be opened at all (a file that is not
// regular, a logical screen over the image size limit or with no pixels, no frame that shows
// anything), else the frames that can be, those drawn only as far as they decode or clipped to
// the screen, and why the rest cannot be.
struct GifScan {
	std::string refusal;
	int64_t screenWidth = 0;
	int64_t screenHeight = 0;
	// Of the first frame, when the reader draws it itself: whether it lies inside the screen,
	// its size then, and its delay in hundredths of a second.
	bool firstInside = true;
	int32_t firstWidth = 0;
	int32_t firstHeight = 0;
	// The screen of the GIF the first frame belongs to.
	int32_t firstScreenWidth = 0;
	int32_t firstScreenHeight = 0;
	int32_t firstDelay = 0;
	// Each frame's delay in hundredths of a second (0 without a graphic control), in order.
	std::vector<int32_t> delays;
	// Frames whose blocks are read whole, and of them those that show something: a row of them
	// decodes.
	int64_t frames = 0;
	int64_t shownFrames = 0;
	// GIFs found further in the file past damage to its blocks; their frames follow.
	std::vector<GIFReader::Segment> segments;
	// -1: every frame read whole; else the frames before damage to the blocks.
	int32_t goodFrames = -1;
	// Where the data of the last good frame ends, with its goodFrames.
	int64_t goodBytes = 0;
	std::string damage;
	// Of a GIF whose blocks break off or go on in a way no GIF does after whole frames, those
	// frames and where they end; 0 otherwise.
	int32_t wholeFrames = 0;
	int64_t wholeBytes = 0;
	// The blocks break off (in a block, or at a byte no block begins with) and no GIF was found
	// after them.
	bool brokenOff = false;
	// Every frame whose blocks are whole, in order, and why the first whose image data does not
	// decode whole does not.
	std::vector<GIFReader::ScannedFrame> kept;
	std::string firstDamage;
	// Where the first frame not inside its screen lies.
	std::string firstOutside;
};

// Frames were found, each drawn by the reader, and none shows anything: the file is refused for
// the first frame's damage.
void NothingShownIsRefused(GifScan& scan)
{
	if (!scan.refusal.empty() || scan.frames == 0 || scan.shownFrames > 0
	    || scan.kept.size() < size_t(scan.frames))
		return;
	scan.refusal = !scan.firstDamage.empty()
	    ? scan.firstDamage
	    : "none of its frames lies inside its logical screen of " + std::to_string(scan.screenWidth)
	        + " x " + std::to_string(scan.screenHeight) + " pixels";
}

// Scans every block of the GIF at path before any frame is allocated: a 1 x 1
// screen may hold a 65535 x 65535 frame. A file that is not regular, or a logical screen over the
// image size limit or without pixels, is refused. A frame whose data does not decode whole is
// drawn as far as it does, and one that does not lie inside the screen is clipped to it, as the
// common decoders draw them, and the frames after them too; where the blocks break off, the
// frames before are kept. A file none of whose frames shows anything is refused.
GifScan ScanGif(const char* path)
{
	GifScan scan;
	errno = 0;
	std::unique_ptr<FILE, int (*)(FILE*)> file(OpenRegularFileForReading(path), std::fclose);
	if (!file) {
		scan.refusal = FileOpenFailureReason(path, errno).Buffer();
		return scan;
	}
	const auto tooLarge = [](const std::string& what, int64_t width, int64_t height) {
		return what + " is " + std::to_string(width) + " x " + std::to_string(height)
		    + " pixels, more than the limit of " + std::to_string(kMaxImageFilePixels) + " pixels";
	};
	uint8_t header[13];
	if (std::fread(header, 1, sizeof(header), file.get()) != sizeof(header)
	    || std::memcmp(header, "GIF", 3) != 0) {
		scan.refusal = "it is not a GIF file";
		return scan;
	}
	int64_t width = LittleEndian16(header + 6);
	int64_t height = LittleEndian16(header + 8);
	if (width * height > kMaxImageFilePixels) {
		scan.refusal = tooLarge("the logical screen", width, height);
		return scan;
	}
	// Frames are clipped to it: one with no pixels shows nothing.
	if (width == 0 || height == 0) {
		scan.refusal = "its logical screen is " + std::to_string(width) + " x "
		    + std::to_string(height) + " pixels, which shows no picture";
		return scan;
	}
	scan.screenWidth = width;
	scan.screenHeight = height;
	if (!SkipBytes(file.get(), ColorTableBytes(header[10])))
		return scan;
	// The GIF the frames belong to: the file's own, or one found further in it; and whether a
	// frame of it has been read whole.
	size_t segment = 0;
	bool segmentHasFrame = false;
	// Where the frames' blocks break off, and why: the frames before are kept.
	const auto breakOff
	    = [&scan, &segment](int64_t frame, int64_t goodBytes, const std::string& why) {
		      if (segment > 0)
			      return;
		      if (frame == 1) {
			      scan.refusal = why;
			      return;
		      }
		      if (goodBytes <= 0)
			      return;
		      scan.goodFrames = int32_t(std::min<int64_t>(frame - 1, INT32_MAX));
		      scan.goodBytes = goodBytes;
		      scan.damage = why + "; the frames from there on cannot be decoded";
	      };
	// One decoder for every frame: its tables are large.
	const auto walk = std::make_unique<LzwDecoder>();
	// The graphic control of the next frame.
	bool control = false;
	uint8_t controlFlags = 0;
	uint8_t transparent = 0;
	int32_t delay = 0;
	int64_t goodBytes = 0;
	bool ended = false;
	// The file ends where a block would begin, after its last whole block.
	bool endsAtBlock = false;
	int64_t frame = 1;
	// Past damage to the blocks, ffmpeg looks for another GIF's header: from where the frame's
	// blocks began, or where the damage is while none of the GIF's frames has been read. Its
	// frames follow those before. False when there is none, the file's position left anywhere.
	// The bytes read again from where a frame's blocks began: blocks that keep sending the search
	// back would read the file again and again, so past twice its size the search stops.
	int64_t fileBytes = 0;
	if (std::fseek(file.get(), 0, SEEK_END) == 0)
		fileBytes = std::ftell(file.get());
	if (std::fseek(file.get(), 13 + long(ColorTableBytes(header[10])), SEEK_SET) != 0)
		return scan;
	int64_t readAgain = 0;
	const auto resync = [&](const std::string& why, int64_t damageAt) {
		const int64_t from = segmentHasFrame ? goodBytes : damageAt;
		readAgain += std::max<int64_t>(damageAt - from, 0);
		if (from < 0 || readAgain > 2 * fileBytes
		    || std::fseek(file.get(), long(from), SEEK_SET) != 0)
			return false;
		static constexpr char k87a[] = "GIF87a";
		static constexpr char k89a[] = "GIF89a";
		for (int i = 0; i < 6; i++) {
			const int b = std::fgetc(file.get());
			if (b == EOF)
				return false;
			if (b != k87a[i] && b != k89a[i])
				i = b == 'G' ? 0 : -1;
		}
		const int64_t headerAt = std::ftell(file.get()) - 6;
		uint8_t screen[7];
		if (std::fread(screen, 1, sizeof(screen), file.get()) != sizeof(screen))
			return false;
		const int64_t foundWidth = LittleEndian16(screen);
		const int64_t foundHeight = LittleEndian16(screen + 2);
		// One no decoder takes ends the file.
		if (foundWidth == 0 || foundHeight == 0 || foundWidth * foundHeight > kMaxImageFilePixels
		    || !SkipBytes(file.get(), ColorTableBytes(screen[4])))
			return false;
		if (segment == 0) {
			// The frames before are the file's own GIF's, none when it has no whole frame.
			scan.goodFrames = int32_t(std::min<int64_t>(frame - 1, INT32_MAX));
			scan.goodBytes = segmentHasFrame ? goodBytes : 13 + ColorTableBytes(header[10]);
			scan.damage = why + "; from frame " + std::to_string(frame)
			    + " on, the frames are those of another GIF found further in the file";
		}
		GIFReader::Segment found;
		found.header = headerAt;
		found.screenWidth = int32_t(foundWidth);
		found.screenHeight = int32_t(foundHeight);
		scan.segments.push_back(found);
		segment = scan.segments.size();
		segmentHasFrame = false;
		width = foundWidth;
		height = foundHeight;
		control = false;
		return true;
	};
	for (;;) {
		const int introducer = std::fgetc(file.get());
		if (introducer == 0x21) {
			const int label = std::fgetc(file.get());
			if (label == EOF)
				break;
			if (label == kGraphicControlLabel) {
				// Its first sub-block, when it has the size a graphic control has.
				const int size = std::fgetc(file.get());
				if (size == EOF)
					break;
				// Shorter than its fields: ffmpeg takes the blocks as lost.
				if (size_t(size) < kGraphicControlBytes) {
					const std::string why = "the graphic control extension before frame "
					    + std::to_string(frame) + " holds " + std::to_string(size)
					    + " bytes, fewer than its " + std::to_string(kGraphicControlBytes);
					if (resync(why, std::ftell(file.get())))
						continue;
					breakOff(frame, goodBytes, why);
					NothingShownIsRefused(scan);
					return scan;
				}
				uint8_t fields[kGraphicControlBytes];
				if (size_t(size) == kGraphicControlBytes) {
					if (std::fread(fields, 1, sizeof(fields), file.get()) != sizeof(fields))
						break;
					control = true;
					controlFlags = fields[0];
					delay = int32_t(LittleEndian16(fields + 1));
					if (delay < kShortestDelayHundredths)
						delay = kShortDelayShownHundredths;
					transparent = fields[3];
				} else if (!SkipBytes(file.get(), size)) {
					break;
				}
			}
			int64_t extensionBytes = 0;
			if (!SkipSubBlocks(file.get(), extensionBytes))
				break;
		} else if (introducer == 0x2C) {
			const int64_t descriptorAt = std::ftell(file.get());
			uint8_t descriptor[9];
			if (std::fread(descriptor, 1, sizeof(descriptor), file.get()) != sizeof(descriptor))
				break;
			const FramePlace place = PlaceFrame(descriptor, width, height);
			if (!SkipBytes(file.get(), ColorTableBytes(descriptor[8])))
				break;
			// The code size byte, then the image data.
			const int64_t area = place.Area();
			const int codeSize = std::fgetc(file.get());
			const int64_t afterCodeSize = std::ftell(file.get());
			constexpr int kLeastCodeSize = 1;
			// The widest code size of 8-bit pixels; wider ones, up to what leaves room for a
			// table, decode as the common decoders take them.
			constexpr int kMostCodeSize = 8;
			const bool decodable
			    = codeSize >= kLeastCodeSize && codeSize <= LzwDecoder::kMostDecodableCodeSize;
			walk->Start(decodable ? codeSize : kMostCodeSize, area, nullptr);
			int64_t dataBytes = 0;
			const bool whole = codeSize != EOF && DecodeImageData(file.get(), *walk, dataBytes);
			const std::string name = "frame " + std::to_string(frame);
			const std::string pixels
			    = std::to_string(place.rowPixels) + " x " + std::to_string(place.rows) + " pixels";
			// A frame past the screen's edge is not decoded at all.
			std::string why;
			if (place.beyond) {
			} else if (const int64_t least = LeastLzwBytes(area); dataBytes < least) {
				why = name + " holds " + std::to_string(dataBytes)
				    + " bytes of image data, fewer than the " + std::to_string(least)
				    + " bytes its " + pixels + " need at least";
			} else if (codeSize != EOF && !decodable) {
				why = name + " gives a code size of " + std::to_string(codeSize)
				    + " bits, which no GIF uses";
			} else if (walk->BadCode()) {
				why = "the image data of " + name + " holds a code that is not in its table, after "
				    + std::to_string(walk->Covered()) + " of its " + pixels;
			} else if (walk->Covered() < area) {
				why = "the image data of " + name + " ends after " + std::to_string(walk->Covered())
				    + " of its " + pixels;
			}
			// Data cut by the file's end, or a code size no decoder starts from: nothing after
			// it is read.
			if (codeSize == 0 && resync(why, afterCodeSize))
				continue;
			if (!whole || codeSize == 0) {
				if (why.empty())
					break;
				breakOff(frame, goodBytes, why);
				NothingShownIsRefused(scan);
				return scan;
			}
			if (scan.kept.size() >= kMostFrames) {
				breakOff(frame, goodBytes,
				    why.empty() ? name + " is one frame too many" : why);
				NothingShownIsRefused(scan);
				return scan;
			}
			GIFReader::ScannedFrame scanned;
			scanned.frame = int32_t(std::min<int64_t>(frame - 1, INT32_MAX));
			scanned.descriptor = descriptorAt;
			scanned.control = control;
			scanned.controlFlags = controlFlags;
			scanned.transparent = transparent;
			scanned.damagedData = !why.empty();
			scanned.outside = !place.inside;
			scanned.segment = int32_t(segment);
			scanned.startsSegment = segment > 0 && !segmentHasFrame;
			scanned.width = int32_t(LittleEndian16(descriptor + 4));
			scanned.height = int32_t(LittleEndian16(descriptor + 6));
			scan.kept.push_back(scanned);
			if (scan.firstDamage.empty() && !why.empty())
				scan.firstDamage = why;
			if (scan.firstOutside.empty() && !place.inside)
				scan.firstOutside = name + " is "
				    + std::to_string(LittleEndian16(descriptor + 4)) + " x "
				    + std::to_string(LittleEndian16(descriptor + 6)) + " pixels at "
				    + std::to_string(place.left) + ", " + std::to_string(place.top)
				    + ", past the logical screen of " + std::to_string(width) + " x "
				    + std::to_string(height) + " pixels";
			if (frame == 1) {
				scan.firstInside = place.inside;
				scan.firstWidth = int32_t(LittleEndian16(descriptor + 4));
				scan.firstHeight = int32_t(LittleEndian16(descriptor + 6));
				scan.firstScreenWidth = int32_t(width);
				scan.firstScreenHeight = int32_t(height);
				scan.firstDelay = control ? delay : 0;
			}
			scan.delays.push_back(control ? delay : 0);
			// A row of it shows.
			if (decodable && place.rowPixels > 0 && walk->Covered() >= place.rowPixels)
				scan.shownFrames++;
			scan.frames = frame;
			control = false;
			goodBytes = std::ftell(file.get());
			segmentHasFrame = true;
			if (segment == 0) {
				scan.wholeFrames = int32_t(std::min<int64_t>(frame, INT32_MAX));
				scan.wholeBytes = goodBytes;
			}
			frame++;
		} else {
			ended = introducer == 0x3B;
			if (introducer != EOF && !ended
			    && resync(frame == 1
			            ? std::string("its blocks break off before its first frame")
			            : "its blocks break off after frame " + std::to_string(frame - 1),
			        std::ftell(file.get())))
				continue;
			endsAtBlock = introducer == EOF;
			break;
		}
	}
	scan.brokenOff = !ended && !endsAtBlock;
	// A file whose blocks all read to its end needs no part of it kept.
	if (ended || scan.wholeBytes <= 0) {
		scan.wholeFrames = 0;
		scan.wholeBytes = 0;
	}
	NothingShownIsRefused(scan);
	return scan;
}

// The row of a frame the i-th decoded row is: interlaced frames come in four passes, every
// eighth row from the first, every eighth from the fifth, every fourth from the third, then
// every second from the second.
int32_t DecodedRow(int32_t i, int32_t height, bool interlaced)
{
	if (!interlaced)
		return i;
	constexpr int32_t kStarts[] = {0, 4, 2, 1};
	constexpr int32_t kSteps[] = {8, 8, 4, 2};
	for (int32_t pass = 0; pass < 4; pass++) {
		const int32_t rows = height > kStarts[pass]
		    ? (height - kStarts[pass] + kSteps[pass] - 1) / kSteps[pass]
		    : 0;
		if (i < rows)
			return kStarts[pass] + i * kSteps[pass];
		i -= rows;
	}
	return -1;
}

// Composes each row of a frame that decodes whole onto the canvas with its top-left pixel at
// (left, top), the first drawn pixels of each; a row cut short is left out, as the common
// decoders leave it.
class RowPainter : public IndexSink {
public:
	RowPainter(VD_PixelBuffer& canvas, int32_t left, int32_t top, int32_t width, int32_t drawn,
	    int32_t height, bool interlaced, const uint32_t* colors)
	    : fCanvas(canvas)
	    , fLeft(left)
	    , fTop(top)
	    , fHeight(height)
	    , fInterlaced(interlaced)
	    , fColors(colors)
	    , fLine(size_t(width), 0)
	{
		fRow.data = reinterpret_cast<uint8_t*>(fLine.data());
		fRow.width = std::min(drawn, width);
		fRow.height = 1;
		fRow.depth = 32;
		fRow.bytesPerPixel = 4;
		fRow.rowBytes = width * 4;
	}

	void Take(const uint8_t* indices, size_t count) override
	{
		while (count > 0 && fRows < fHeight && !fLine.empty()) {
			const size_t n = std::min(count, fLine.size() - fFilled);
			for (size_t i = 0; i < n; i++)
				fLine[fFilled + i] = fColors[indices[i]];
			fFilled += n;
			indices += n;
			count -= n;
			if (fFilled == fLine.size()) {
				const int32_t y = DecodedRow(fRows, fHeight, fInterlaced);
				if (y >= 0 && fRow.width > 0)
					fRow.CompositeOnto(fCanvas, fLeft, fTop + y, true);
				fFilled = 0;
				fRows++;
			}
		}
	}

private:
	VD_PixelBuffer& fCanvas;
	const int32_t fLeft;
	const int32_t fTop;
	const int32_t fHeight;
	const bool fInterlaced;
	const uint32_t* fColors;
	std::vector<uint32_t> fLine;
	VD_PixelBuffer fRow;
	size_t fFilled = 0;
	int32_t fRows = 0;
};

// A colour table of the flags' size read from the file as 32-bit pixels, 256 of them, opaque
// black past the table's end; empty when the file ends first.
std::vector<uint32_t> ReadColors(FILE* file, uint8_t flags)
{
	std::vector<uint32_t> colors(256, 0xFF000000u);
	const size_t entries = size_t(ColorTableBytes(flags) / 3);
	uint8_t rgb[3];
	for (size_t i = 0; i < entries; i++) {
		if (std::fread(rgb, 1, sizeof(rgb), file) != sizeof(rgb))
			return {};
		colors[i] = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
	}
	return colors;
}

// Names the frames, counted from 1, past the first few only their count, and says what of them
// is shown; empty for none.
std::string FramesNamed(const std::vector<int32_t>& frames, const char* one, const char* many)
{
	if (frames.empty())
		return {};
	if (frames.size() == 1)
		return "frame " + std::to_string(int64_t(frames.front()) + 1) + one;
	constexpr size_t kMostNamed = 8;
	const size_t named = std::min(frames.size(), kMostNamed);
	std::string text = "frames ";
	for (size_t i = 0; i < named; i++) {
		if (i > 0)
			text += i + 1 == named && named == frames.size() ? " and " : ", ";
		text += std::to_string(int64_t(frames[i]) + 1);
	}
	if (named < frames.size())
		text += " and " + std::to_string(frames.size() - named) + " more";
	return text + many;
}

// Says which frames the reader draws in part: those shown only as far as they decode, after why
// the first does not decode whole, and those clipped to the logical screen, after where the
// first lies.
std::string DamagedFramesNamed(const std::vector<GIFReader::ScannedFrame>& damaged,
    const std::string& firstDamage, const std::string& firstOutside)
{
	std::vector<int32_t> inPart;
	std::vector<int32_t> clipped;
	for (const GIFReader::ScannedFrame& frame : damaged) {
		if (frame.damagedData)
			inPart.push_back(frame.frame);
		if (frame.outside)
			clipped.push_back(frame.frame);
	}
	std::string text;
	if (!inPart.empty())
		text = firstDamage + "; "
		    + FramesNamed(
		        inPart, " is shown as far as it decodes", " are shown as far as they decode");
	const std::string outside = FramesNamed(
	    clipped, " is shown clipped to the screen", " are shown clipped to the screen");
	if (!outside.empty())
		text = (text.empty() ? "" : text + "; ") + firstOutside + "; " + outside;
	return text;
}

} // namespace

GIFReader::GIFReader() = default;

GIFReader::~GIFReader()
{
	Close();
}

bool GIFReader::Open(const char* path)
{
	Close();
	if (path == nullptr)
		return false;
	fPartlyRead.clear();
	const GifScan scan = ScanGif(path);
	if (!scan.refusal.empty()) {
		SetError(kRefused, scan.refusal.c_str());
		return false;
	}
	// Every frame the scan read whole is drawn by the reader; where the blocks break off, the
	// frames before, or those of GIFs found further in the file after them.
	int64_t frames = scan.frames;
	if (scan.goodFrames >= 0 && scan.segments.empty()) {
		frames = scan.goodFrames;
		fPartlyRead = scan.damage;
	} else if (!scan.segments.empty()) {
		fPartlyRead = scan.damage;
	} else if (scan.brokenOff && scan.wholeFrames > 0) {
		fPartlyRead = "its blocks break off after frame " + std::to_string(scan.wholeFrames)
		    + "; the frames from there on cannot be decoded";
	}
	fPageCount = int32_t(std::min<int64_t>(frames, INT32_MAX));
	if (fPageCount <= 0) {
		SetError(kRefused, "its first frame could not be read");
		return false;
	}
	fSegments.clear();
	GIFReader::Segment own;
	own.screenWidth = int32_t(scan.screenWidth);
	own.screenHeight = int32_t(scan.screenHeight);
	fSegments.push_back(own);
	fSegments.insert(fSegments.end(), scan.segments.begin(), scan.segments.end());
	for (const ScannedFrame& scanned : scan.kept) {
		if (scanned.frame < fPageCount)
			fFrames.push_back(scanned);
	}
	if (!_OpenSource(path)) {
		SetError(kRefused, "it could not be read");
		Close();
		return false;
	}
	const std::string shown = DamagedFramesNamed(fFrames, scan.firstDamage, scan.firstOutside);
	if (!shown.empty())
		fPartlyRead = fPartlyRead.empty() ? shown : shown + "; " + fPartlyRead;
	fFrameRate = kDefaultFrameRate;
	fLastDisposal = kDisposalLeave;
	fCurrentFrame = -1;
	fScreenWidth = int32_t(scan.screenWidth);
	fScreenHeight = int32_t(scan.screenHeight);
	fCanvasIsFirstFrame = scan.firstInside;
	// The first frame is the canvas when it lies inside the screen, else the screen is.
	const int32_t width = scan.firstInside ? scan.firstWidth : scan.firstScreenWidth;
	const int32_t height = scan.firstInside ? scan.firstHeight : scan.firstScreenHeight;
	if (fCanvas.Allocate(width, height, 32) != 0) {
		Close();
		return false;
	}
	// The first delay as it is shown; without one the default rate stands.
	if (scan.firstDelay > 0)
		fFrameRate = 100.0f / float(scan.firstDelay);
	_TimePages(scan.delays, scan.firstDelay);
	return true;
}

void GIFReader::_TimePages(const std::vector<int32_t>& delays, int32_t firstDelay)
{
	fPageStarts.clear();
	fFrameCount = fPageCount;
	const size_t pages = size_t(std::max(fPageCount, 0));
	// The rate's frame in hundredths, as a fraction: the delays' greatest common divisor, so
	// that every image starts on a frame and shows for one at least (a title held a second
	// before frames of 1/50 s, delays of 3 and 7), or without a first delay the default rate's.
	int32_t common = firstDelay;
	for (size_t page = 0; firstDelay > 0 && page < pages && page < delays.size(); page++) {
		if (delays[page] > 0)
			common = std::gcd(common, delays[page]);
	}
	fFrameUnit = firstDelay > 0 ? common : 100;
	fUnitDivisor = firstDelay > 0 ? 1 : int64_t(kDefaultFrameRate);
	// A frame without a delay lasts one frame of the rate.
	const auto lasts = [&](size_t page) {
		const int32_t delay = page < delays.size() ? delays[page] : 0;
		return delay > 0 ? int64_t(delay) * fUnitDivisor : fFrameUnit;
	};
	bool even = true;
	for (size_t page = 0; page < pages && even; page++)
		even = lasts(page) == fFrameUnit;
	// Every frame one of the rate's: frame n is page n.
	if (even)
		return;
	int64_t start = 0;
	fPageStarts.reserve(pages);
	for (size_t page = 0; page < pages; page++) {
		fPageStarts.push_back(start);
		start += lasts(page);
	}
	// Delays that differ only by their rounding to hundredths (4, 4, 5 for 24 a second) are an
	// even rate that the first delay does not give: the images over their span.
	bool rounded = start > 0;
	for (size_t page = 0; page < pages && rounded; page++) {
		const int64_t even = (start * int64_t(page) + int64_t(pages) / 2) / int64_t(pages);
		rounded = std::llabs(fPageStarts[page] - even) <= fUnitDivisor;
	}
	if (rounded) {
		fPageStarts.clear();
		fFrameRate = float(double(pages) * 100.0 * double(fUnitDivisor) / double(start));
		return;
	}
	fFrameRate = float(100.0 * double(fUnitDivisor) / double(fFrameUnit));
	// The frames of the rate the delays span: those at whose time a page is on screen for most
	// of the frame, as the movie reader counts them.
	const int64_t frames = (4 * start + 3 * fFrameUnit - 1) / (4 * fFrameUnit);
	fFrameCount = int32_t(std::clamp<int64_t>(frames, 1, INT32_MAX));
}

int32_t GIFReader::_PageAt(int32_t frameNumber) const
{
	if (fPageStarts.empty() || frameNumber < 0)
		return frameNumber;
	// Past the delays' span, frames lie past the last page as they do without delays.
	if (frameNumber >= fFrameCount)
		return int32_t(
		    std::min<int64_t>(int64_t(fPageCount) + frameNumber - fFrameCount, INT32_MAX));
	// The last page that starts by the frame's time, or within a quarter of a frame after it
	// (delays rounded to hundredths).
	const int64_t reach = (4 * int64_t(frameNumber) + 1) * fFrameUnit;
	const auto after = std::upper_bound(fPageStarts.begin(), fPageStarts.end(), reach,
	    [](int64_t time, int64_t start) { return time < 4 * start; });
	return int32_t(std::max<std::ptrdiff_t>(after - fPageStarts.begin() - 1, 0));
}

bool GIFReader::_OpenSource(const char* path)
{
	fSource = OpenRegularFileForReading(path);
	fColorsSegment = -1;
	return fSource != nullptr && _SegmentColors(0);
}

bool GIFReader::_SegmentColors(int32_t segment)
{
	if (segment == fColorsSegment)
		return !fGlobalColors.empty();
	fColorsSegment = segment;
	fGlobalColors.clear();
	uint8_t header[13];
	if (fSource == nullptr || segment < 0 || size_t(segment) >= fSegments.size()
	    || std::fseek(fSource, long(fSegments[size_t(segment)].header), SEEK_SET) != 0
	    || std::fread(header, 1, sizeof(header), fSource) != sizeof(header))
		return false;
	fGlobalFlags = header[10];
	fBackgroundIndex = header[11];
	fGlobalColors = ReadColors(fSource, header[10]);
	return !fGlobalColors.empty();
}

const GIFReader::ScannedFrame* GIFReader::_Scanned(int32_t frameNumber) const
{
	const auto found = std::lower_bound(fFrames.begin(), fFrames.end(), frameNumber,
	    [](const ScannedFrame& scanned, int32_t frame) { return scanned.frame < frame; });
	return found != fFrames.end() && found->frame == frameNumber ? &*found : nullptr;
}

void GIFReader::_DisposeLast()
{
	VD_PixelBuffer region;
	if (fLastDisposal == kDisposalBackground && fCanvas.SubBuffer(region, fLastRect) == 0) {
		for (int32_t y = 0; y < region.height; y++)
			std::memset(region.data + ptrdiff_t(y) * region.rowBytes, 0, size_t(region.width) * 4);
	}
}

void GIFReader::_Compose(const ScannedFrame& scanned)
{
	if (!_SegmentColors(scanned.segment))
		return;
	const Segment& segment = fSegments[size_t(scanned.segment)];
	// A GIF's first frame starts from a canvas filled as the common decoders fill it: with the
	// background colour of the global table when the frame has no transparent colour, else
	// transparent.
	const bool first = scanned.frame == 0 || scanned.startsSegment;
	if (first) {
		const bool transparentFirst
		    = scanned.control && (scanned.controlFlags & kTransparentFlag) != 0;
		const uint32_t fill = (fGlobalFlags & kColorTableFlag) != 0 && !transparentFirst
		        && int64_t(fBackgroundIndex) * 3 < ColorTableBytes(fGlobalFlags)
		    ? fGlobalColors[fBackgroundIndex]
		    : 0;
		VD_PixelBuffer& canvas = *fCanvas.Buffer();
		canvas.EnsureRowBytes();
		for (int32_t y = 0; canvas.data != nullptr && y < canvas.height; y++) {
			uint32_t* row
			    = reinterpret_cast<uint32_t*>(canvas.data + ptrdiff_t(y) * canvas.rowBytes);
			std::fill_n(row, canvas.width, fill);
		}
		fLastDisposal = kDisposalLeave;
	}
	uint8_t descriptor[9];
	if (std::fseek(fSource, long(scanned.descriptor), SEEK_SET) != 0
	    || std::fread(descriptor, 1, sizeof(descriptor), fSource) != sizeof(descriptor))
		return;
	// As the common decoders place it; one past the screen's edge changes nothing, the last
	// frame's disposal included.
	const FramePlace place = PlaceFrame(descriptor, segment.screenWidth, segment.screenHeight);
	if (place.beyond)
		return;
	// The file's first frame inside the screen is the canvas.
	const bool atOrigin = scanned.frame == 0 && fCanvasIsFirstFrame;
	const int32_t left = atOrigin ? 0 : int32_t(place.left);
	const int32_t top = atOrigin ? 0 : int32_t(place.top);
	const int32_t drawn = int32_t(place.drawnPixels);
	const int32_t rows = int32_t(place.rows);
	if (!first)
		_DisposeLast();
	const uint8_t disposal = uint8_t((scanned.controlFlags >> 2) & 7);
	fLastDisposal = scanned.control && disposal >= kDisposalLeave && disposal <= kDisposalPrevious
	    ? disposal
	    : kDisposalLeave;
	fLastRect.Set(left, top, left + drawn - 1, top + rows - 1);
	std::vector<uint32_t> colors = (descriptor[8] & kColorTableFlag) != 0
	    ? ReadColors(fSource, descriptor[8])
	    : fGlobalColors;
	if (colors.empty())
		return;
	if (scanned.control && (scanned.controlFlags & kTransparentFlag) != 0)
		colors[scanned.transparent] &= 0x00FFFFFFu;
	// No decoder starts from a code size that leaves no room for a table.
	const int codeSize = std::fgetc(fSource);
	if (codeSize < 1 || codeSize > LzwDecoder::kMostDecodableCodeSize)
		return;
	RowPainter painter(*fCanvas.Buffer(), left, top, int32_t(place.rowPixels), drawn, rows,
	    (descriptor[8] & kInterlacedFlag) != 0, colors.data());
	const auto decoder = std::make_unique<LzwDecoder>();
	decoder->Start(codeSize, place.Area(), &painter);
	int64_t bytes = 0;
	(void)DecodeImageData(fSource, *decoder, bytes);
}

void GIFReader::Close()
{
	if (fSource != nullptr)
		std::fclose(fSource);
	fSource = nullptr;
	fFrames.clear();
	fSegments.clear();
	fColorsSegment = -1;
	fGlobalColors.clear();
	fPageStarts.clear();
	fFrameCount = 0;
}

void GIFReader::ReadFrame(int32_t frame, VD_PixelBuffer& target)
{
	const int32_t frameNumber = _PageAt(frame);
	if (frameNumber == fCurrentFrame) {
		_CopyCanvas(target);
		return;
	}
	if (frameNumber == 0 || int64_t(frameNumber) == int64_t(fCurrentFrame) + 1) {
		RenderFrame(frameNumber, target);
		return;
	}
	int32_t start = frameNumber - 1;
	if (frameNumber - 1 > fCurrentFrame) {
		// A full-canvas frame that leaves its pixels in place hides everything before it.
		start = fCurrentFrame;
		// Pages past the last cannot be locked: no need to try them one by one.
		for (int32_t i = std::min(frameNumber - 1, fPageCount - 1); i > fCurrentFrame; i--) {
			// A damaged frame covers only what decodes of it.
			const ScannedFrame* frame = _Scanned(i);
			if (frame == nullptr || frame->damagedData || frame->outside || frame->segment != 0)
				continue;
			const uint8_t disposal = uint8_t((frame->controlFlags >> 2) & 7);
			const bool covers = (!frame->control || disposal <= kDisposalLeave)
			    && frame->width == fCanvas.Width() && frame->height == fCanvas.Height();
			if (covers) {
				fLastDisposal = kDisposalLeave;
				start = i;
				break;
			}
		}
	}
	// Frames past the last page change nothing: only the final copy is wanted of them.
	const int32_t last = std::min(frameNumber, std::max(fPageCount - 1, start));
	for (int32_t k = std::max(start, 0); k <= last; k++)
		RenderFrame(k, target);
	if (last < frameNumber)
		RenderFrame(frameNumber, target);
}

void GIFReader::RenderFrame(int32_t frameNumber, VD_PixelBuffer& target)
{
	// Past the last frame the canvas stays as it is.
	if (const ScannedFrame* scanned = frameNumber < fPageCount ? _Scanned(frameNumber) : nullptr)
		_Compose(*scanned);
	fCurrentFrame = frameNumber;
	_CopyCanvas(target);
}

void GIFReader::_CopyCanvas(VD_PixelBuffer& target)
{
	VD_PixelBuffer& canvas = *fCanvas.Buffer();
	canvas.EnsureRowBytes();
	if (canvas.data == nullptr || target.data == nullptr || canvas.width <= 0 || canvas.height <= 0
	    || target.width <= 0 || target.height <= 0)
		return;
	target.EnsureRowBytes();
	// Rows are copied as bytes: a target of another depth would be overrun.
	if (target.bytesPerPixel != canvas.bytesPerPixel)
		return;
	const int32_t rows = std::min(canvas.height, target.height);
	const size_t bytes = size_t(std::min(canvas.width, target.width)) * canvas.bytesPerPixel;
	for (int32_t y = 0; y < rows; y++)
		std::memcpy(target.data + ptrdiff_t(y) * target.rowBytes,
		    canvas.data + ptrdiff_t(y) * canvas.rowBytes, bytes);
}
