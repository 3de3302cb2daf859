#pragma once

#include <cstddef>
#include <cstdint>

// Sets the movie libraries up once per process; the writer and the reader call it before they
// first use them. FFmpeg's warnings and errors are kept off standard error, where they would bury
// the program's own messages (a headless render's error line among them): its failures come back
// as results, which the writer and the reader report. And no single block it allocates may be
// larger than any of ours needs, so that a few bytes of a file cannot claim gigabytes at once.
void SetUpFFmpeg();

// FFmpeg's limit on one block is one number for the whole process. Decoding and encoding need
// the full headroom (the writer's largest packets); opening a file for reading needs only what
// the file can justify, so that a size the file merely claims is refused instead of filled with
// zeros. An open therefore runs alone, with the limit lowered, while any other thread's FFmpeg
// work waits; work waits for opens and opens wait for work, so neither meets the other's limit.

// A scope of FFmpeg decoding or encoding, under the full limit. Scopes on several threads run
// side by side; one on a thread inside an open or another scope adds nothing.
class FFmpegWork {
public:
	FFmpegWork();
	~FFmpegWork();
	FFmpegWork(const FFmpegWork&) = delete;
	FFmpegWork& operator=(const FFmpegWork&) = delete;

private:
	bool fEntered = false;
};

// A scope in which one thread opens and probes a file for reading, alone, under the limit it
// sets. On a thread already inside FFmpeg work (a writer loading its soundtrack) it cannot wait
// for that work to end, and keeps the full limit.
class FFmpegBoundedOpen {
public:
	FFmpegBoundedOpen();
	~FFmpegBoundedOpen();
	FFmpegBoundedOpen(const FFmpegBoundedOpen&) = delete;
	FFmpegBoundedOpen& operator=(const FFmpegBoundedOpen&) = delete;

	// The largest block FFmpeg may allocate from now until the scope ends or this is called
	// again; never above the full limit.
	void Limit(size_t largestBlock);
	// The full limit, the one work runs under.
	static size_t FullLimit();

private:
	bool fEntered = false;
};
