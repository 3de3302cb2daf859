#pragma once

// Sets the movie libraries up once per process; the writer and the reader call it before they
// first use them. FFmpeg's warnings and errors are kept off standard error, where they would bury
// the program's own messages (a headless render's error line among them): its failures come back
// as results, which the writer and the reader report. And no single block it allocates may be
// larger than any of ours needs, so that a few bytes of a file cannot claim gigabytes at once.
void SetUpFFmpeg();
