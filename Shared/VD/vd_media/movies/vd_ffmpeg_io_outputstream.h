#pragma once

#include <cstdint>

struct AVCodecContext;
struct AVFrame;
struct AVStream;
struct SwrContext;
struct SwsContext;

// One stream of a movie that FFMPEGWriter writes: the stream, its encoder and the frames that
// serve the whole movie. All null or 0 while there is no such stream.
struct FFMPEGOutputStream {
	// Owned by the output context.
	AVStream* stream = nullptr;
	// The rest is owned by the record's writer.
	AVCodecContext* encoder = nullptr;
	// Counts frames for video, samples for sound.
	int64_t nextTimestamp = 0;
	// Sound only: samples handed to the encoder so far.
	int64_t samplesWritten = 0;
	// Sound only: samples per encoder frame.
	int32_t samplesPerFrame = 0;
	// Sound only: silent samples handed over before the soundtrack's first, for a decoder that
	// drops as many at its start without the file saying so.
	int64_t leadSamples = 0;
	// The frame handed to the encoder.
	AVFrame* frame = nullptr;
	// Sound only: the 16-bit interleaved frame filled from the soundtrack.
	AVFrame* sourceFrame = nullptr;
	// Video only, made on the first frame.
	SwsContext* scaler = nullptr;
	// Sound only.
	SwrContext* resampler = nullptr;
};
