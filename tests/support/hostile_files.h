#pragma once

// Small files that claim far more than they hold, for the tests of the readers' limits. Each is
// made by the test itself: a few bytes written by hand, or a tiny movie made by the ffmpeg
// program and its declared size rewritten.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <vector>

extern char** environ;

// A 62-byte GIF: a 1 x 1 logical screen holding one 65535 x 65535 frame.
inline std::string HostileGifBytes()
{
	std::string gif("GIF89a", 6);
	gif += std::string("\x01\x00\x01\x00\x80\x00\x00", 7);
	gif += std::string("\x00\x00\x00\xff\xff\xff", 6);
	gif += std::string("\x2c\x00\x00\x00\x00\xff\xff\xff\xff\x00", 10);
	gif += '\x02';
	gif += '\x1d';
	gif += std::string(29, '\x44');
	gif += '\x00';
	gif += '\x3b';
	return gif;
}

inline uint32_t HostileFilesCrc32(const std::string& bytes)
{
	uint32_t crc = 0xFFFFFFFFu;
	for (const unsigned char byte : bytes) {
		crc ^= byte;
		for (int k = 0; k < 8; k++)
			crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
	}
	return ~crc;
}

inline std::string HostileFilesBigEndian32(uint32_t value)
{
	return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A PNG whose header claims 65535 x 65535 pixels and whose data holds none.
inline std::string HostilePngBytes()
{
	const auto chunk = [](const std::string& type, const std::string& data) {
		return HostileFilesBigEndian32(uint32_t(data.size())) + type + data
		    + HostileFilesBigEndian32(HostileFilesCrc32(type + data));
	};
	const std::string header = HostileFilesBigEndian32(65535) + HostileFilesBigEndian32(65535)
	    + std::string("\x08\x06\x00\x00\x00", 5);
	return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
	    + chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
}

inline std::string HostileFilesLittleEndian(uint64_t value, int bytes)
{
	std::string out;
	for (int k = 0; k < bytes; k++)
		out += char((value >> (8 * k)) & 0xFF);
	return out;
}

// A 60-byte 24-bit uncompressed BMP declaring 8192 x 8192 pixels (bottom-up, or top-down with a
// negative height) and holding six bytes of them.
inline std::string HostileBmpBytes(bool topDown)
{
	constexpr int32_t kSide = 8192;
	const int32_t height = topDown ? -kSide : kSide;
	std::string bmp = "BM" + HostileFilesLittleEndian(60, 4) + HostileFilesLittleEndian(0, 4)
	    + HostileFilesLittleEndian(54, 4);
	bmp += HostileFilesLittleEndian(40, 4) + HostileFilesLittleEndian(kSide, 4)
	    + HostileFilesLittleEndian(uint32_t(height), 4) + HostileFilesLittleEndian(1, 2)
	    + HostileFilesLittleEndian(24, 2) + HostileFilesLittleEndian(0, 4)
	    + HostileFilesLittleEndian(0, 4) + HostileFilesLittleEndian(2835, 4)
	    + HostileFilesLittleEndian(2835, 4) + HostileFilesLittleEndian(0, 4)
	    + HostileFilesLittleEndian(0, 4);
	return bmp + std::string(6, '\x40');
}

// A GIF with an 8192 x 8192 screen and frame whose 25,000 bytes of image data (more than the
// least such a frame can take) hold codes no decoder's table has, or only single pixels.
inline std::string HostileGifLzwBytes(bool badCodes)
{
	std::string gif = std::string("GIF89a\x00\x20\x00\x20\x80\x00\x00", 13)
	    + std::string("\x00\x00\x00\xFF\xFF\xFF", 6)
	    + std::string("\x2C\x00\x00\x00\x00\x00\x20\x00\x20\x00", 10);
	// A code size of 8: nine-bit codes, all ones (511) or all zeros (the first colour).
	gif += '\x08';
	for (size_t left = 25000; left > 0; left -= std::min<size_t>(left, 255)) {
		const size_t block = std::min<size_t>(left, 255);
		gif += char(block);
		gif += std::string(block, badCodes ? '\xFF' : '\x00');
	}
	return gif + std::string("\x00\x3B", 2);
}

// The start of an OpenEXR file of 8192 x 8192 uncompressed RGB half pixels: its whole header
// and none of the 8192 chunk offsets that follow it.
inline std::string HostileExrBytes()
{
	const auto attribute = [](const std::string& name, const std::string& type,
	                           const std::string& value) {
		return name + '\0' + type + '\0' + HostileFilesLittleEndian(value.size(), 4) + value;
	};
	std::string channels;
	for (const char* name : {"B", "G", "R"}) {
		channels += std::string(name) + '\0' + HostileFilesLittleEndian(1, 4)
		    + std::string(4, '\0') + HostileFilesLittleEndian(1, 4)
		    + HostileFilesLittleEndian(1, 4);
	}
	channels += '\0';
	const std::string box = HostileFilesLittleEndian(0, 4) + HostileFilesLittleEndian(0, 4)
	    + HostileFilesLittleEndian(8191, 4) + HostileFilesLittleEndian(8191, 4);
	const std::string one = std::string("\x00\x00\x80\x3F", 4);
	return std::string("\x76\x2F\x31\x01\x02\x00\x00\x00", 8) + attribute("channels", "chlist", channels)
	    + attribute("compression", "compression", std::string(1, '\0'))
	    + attribute("dataWindow", "box2i", box) + attribute("displayWindow", "box2i", box)
	    + attribute("lineOrder", "lineOrder", std::string(1, '\0'))
	    + attribute("pixelAspectRatio", "float", one)
	    + attribute("screenWindowCenter", "v2f", std::string(8, '\0'))
	    + attribute("screenWindowWidth", "float", one) + '\0';
}

// The first 34 bytes of a lossy WebP of 8192 x 8192 pixels: its chunk claims 100,000 bytes.
inline std::string HostileWebpBytes()
{
	std::string webp = "RIFF" + HostileFilesLittleEndian(100012, 4) + "WEBPVP8 "
	    + HostileFilesLittleEndian(100000, 4);
	// A key frame's tag (first partition of 1,000 bytes), its start code and its size.
	const uint32_t tag = 0x10 | (1000u << 5);
	webp += HostileFilesLittleEndian(tag, 3) + std::string("\x9D\x01\x2A", 3)
	    + HostileFilesLittleEndian(8192, 2) + HostileFilesLittleEndian(8192, 2);
	return webp + std::string(4, '\0');
}

// A 34-byte lossless WebP, whole as a file, whose bitstream claims 8192 x 8192 pixels and holds
// nine bytes of zeros after its size.
inline std::string HostileWebpLosslessBytes()
{
	const uint32_t sides = 8191u | (8191u << 14);
	const std::string stream = "\x2F" + HostileFilesLittleEndian(sides, 4) + std::string(9, '\0');
	const std::string chunk = "VP8L" + HostileFilesLittleEndian(stream.size(), 4) + stream;
	return "RIFF" + HostileFilesLittleEndian(4 + chunk.size(), 4) + "WEBP" + chunk;
}

// A Photoshop file of 64 x 64 RGB pixels cut inside its image resources.
inline std::string HostilePsdBytes()
{
	std::string psd = std::string("8BPS\x00\x01", 6) + std::string(6, '\0') + std::string("\x00\x03", 2)
	    + HostileFilesBigEndian32(64) + HostileFilesBigEndian32(64) + std::string("\x00\x08\x00\x03", 4);
	psd += HostileFilesBigEndian32(0);
	psd += HostileFilesBigEndian32(1000);
	return psd + std::string(40, '\0');
}

// Runs a program without a shell, its output dropped; true when it exits with 0.
inline bool HostileFilesRun(const std::vector<std::string>& words)
{
	std::vector<char*> argv;
	for (const std::string& word : words)
		argv.push_back(const_cast<char*>(word.c_str()));
	argv.push_back(nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t child = 0;
	const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	int status = 0;
	return spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)
	    && WEXITSTATUS(status) == 0;
}

// A one-frame MJPEG AVI of a few hundred bytes that declares 16000 x 16000 pixels in its main
// header, its stream format and its picture's own frame header.
inline bool MakeHostileMjpegAvi(const std::string& path)
{
	if (!HostileFilesRun({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
	        "color=c=gray:s=16x16:d=0.04", "-frames:v", "1", "-c:v", "mjpeg", path}))
		return false;
	std::string bytes;
	{
		std::ifstream in(path, std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	const auto put32 = [&bytes](size_t at, uint32_t value) {
		for (int k = 0; k < 4; k++)
			bytes[at + size_t(k)] = char(value >> (8 * k));
	};
	constexpr uint32_t kSide = 16000;
	const size_t main = bytes.find("avih");
	const size_t format = bytes.find("strf");
	const size_t frame = bytes.find(std::string("\xff\xc0", 2));
	if (main == std::string::npos || format == std::string::npos || frame == std::string::npos
	    || frame + 9 > bytes.size())
		return false;
	put32(main + 8 + 32, kSide);
	put32(main + 8 + 36, kSide);
	put32(format + 8 + 4, kSide);
	put32(format + 8 + 8, kSide);
	bytes[frame + 5] = char(kSide >> 8);
	bytes[frame + 6] = char(kSide & 0xFF);
	bytes[frame + 7] = char(kSide >> 8);
	bytes[frame + 8] = char(kSide & 0xFF);
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << bytes;
	return bool(out.flush());
}

inline bool MakeFifo(const std::string& path)
{
	return mkfifo(path.c_str(), 0600) == 0;
}

// An AVI file with the bytes of each of its video chunks zeroed and its index left as it was:
// the container reads, no picture decodes.
inline std::string AviWithPicturesZeroed(std::string avi)
{
	const size_t index = avi.rfind("idx1");
	for (size_t at = avi.find("00dc"); at != std::string::npos && index != std::string::npos
	     && at + 8 <= index;
	     at = avi.find("00dc", at + 8)) {
		const uint32_t size = uint32_t(uint8_t(avi[at + 4])) | uint32_t(uint8_t(avi[at + 5])) << 8
		    | uint32_t(uint8_t(avi[at + 6])) << 16 | uint32_t(uint8_t(avi[at + 7])) << 24;
		if (at + 8 + size > index)
			break;
		std::fill(avi.begin() + long(at + 8), avi.begin() + long(at + 8 + size), '\0');
	}
	return avi;
}
