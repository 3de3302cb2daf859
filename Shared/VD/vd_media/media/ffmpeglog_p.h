#pragma once

// FFmpeg logs warnings and errors to standard error, where they would bury the program's own
// messages (a headless render's error line among them); its failures come back as results,
// which the writer and the reader report. Called before either uses the library.
void QuietFFmpegLog();
