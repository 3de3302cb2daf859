#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "image_tool.h"

// Runs a program (no shell); true when it exits with 0. Its standard output is dropped.
inline bool RunTool(const std::vector<std::string>& args)
{
	return RunImageTool(args, "/dev/null");
}

// What ffprobe finds in a movie: the keys of its first video and first sound stream (empty when
// there is none) and how long the video's packets last. Frames are counted by decoding.
struct ProbedMovie {
	std::map<std::string, std::string> video;
	std::map<std::string, std::string> audio;
	double videoDuration = 0;
};

inline ProbedMovie ProbeMovie(const std::string& path, const std::string& scratch)
{
	ProbedMovie movie;
	if (!RunImageTool({"ffprobe", "-v", "error", "-count_frames", "-show_entries",
	                      "stream=index,codec_type,codec_name,width,height,r_frame_rate,"
	                      "nb_read_frames,pix_fmt,sample_rate,channels:"
	                      "packet=stream_index,pts_time,duration_time",
	                      "-of", "compact=p=0", path},
	        scratch))
		return movie;
	std::istringstream lines(ReadWholeFile(scratch));
	std::string line;
	std::vector<std::map<std::string, std::string>> packets;
	std::string videoIndex;
	while (std::getline(lines, line)) {
		std::map<std::string, std::string> values;
		std::istringstream fields(line);
		std::string field;
		while (std::getline(fields, field, '|')) {
			const size_t equals = field.find('=');
			if (equals != std::string::npos)
				values[field.substr(0, equals)] = field.substr(equals + 1);
		}
		if (values.count("stream_index") != 0) {
			packets.push_back(values);
		} else if (values["codec_type"] == "video" && movie.video.empty()) {
			movie.video = values;
			videoIndex = values["index"];
		} else if (values["codec_type"] == "audio" && movie.audio.empty()) {
			movie.audio = values;
		}
	}
	// Packets without a duration last one frame; the first may start late behind an encoder's
	// priming sound.
	double frame = 0;
	const std::string rate = movie.video["r_frame_rate"];
	const size_t slash = rate.find('/');
	if (slash != std::string::npos && std::atof(rate.c_str()) > 0)
		frame = std::atof(rate.substr(slash + 1).c_str()) / std::atof(rate.c_str());
	double first = 1e30;
	double end = 0;
	for (auto& packet : packets) {
		if (packet["stream_index"] != videoIndex || packet["pts_time"] == "N/A")
			continue;
		const double pts = std::atof(packet["pts_time"].c_str());
		const std::string duration = packet["duration_time"];
		first = std::min(first, pts);
		end = std::max(end, pts + (duration == "N/A" ? frame : std::atof(duration.c_str())));
	}
	if (end > 0)
		movie.videoDuration = end - first;
	return movie;
}

// A 16-bit PCM WAV file of interleaved samples.
inline bool WriteWav16(
    const std::string& path, int32_t channels, int32_t rate, const std::vector<int16_t>& samples)
{
	FILE* file = fopen(path.c_str(), "wb");
	if (file == nullptr)
		return false;
	auto u32 = [&](uint32_t v) { fwrite(&v, 4, 1, file); };
	auto u16 = [&](uint16_t v) { fwrite(&v, 2, 1, file); };
	const uint32_t bytes = uint32_t(samples.size() * 2);
	fwrite("RIFF", 1, 4, file);
	u32(36 + bytes);
	fwrite("WAVEfmt ", 1, 8, file);
	u32(16);
	u16(1);
	u16(uint16_t(channels));
	u32(uint32_t(rate));
	u32(uint32_t(rate * channels * 2));
	u16(uint16_t(channels * 2));
	u16(16);
	fwrite("data", 1, 4, file);
	u32(bytes);
	fwrite(samples.data(), 2, samples.size(), file);
	return fclose(file) == 0;
}
