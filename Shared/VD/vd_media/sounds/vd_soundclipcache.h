#pragma once

#include <memory>
#include <string>
#include <vector>

class VD_SoundClip;

// The decoded clips of the process, one per file as it is on disk (its path, size and
// modification time) and direction: every copy of every document that plays the file shares
// it, so a file is decoded once however many documents, layers, render workers' copies and
// undo states use it. A clip lives while someone holds it; a file that gave no sound is
// remembered with why until it changes on disk. Safe from any thread: a caller asking for a
// file being decoded waits for that decode.
class VD_SoundClipCache {
public:
	// The clip of the file (decoded now when no one holds it, see VD_SoundClip::Load), or null
	// when the file cannot be read or holds no sound, with reason set to why ("" when the file
	// is missing or not a regular file, or when the decoders gave no reason).
	[[nodiscard]] static std::shared_ptr<const VD_SoundClip> Clip(
	    const char* path, bool reversed, std::string& reason);

	// Holds every clip decoded now while it lives, so that layers deleted and read again (an
	// undo that reads a group's children anew) find their sounds still decoded. Clips being
	// decoded as it is made are not held.
	class Hold {
	public:
		Hold();
		~Hold();
		Hold(const Hold&) = delete;
		Hold& operator=(const Hold&) = delete;

	private:
		std::vector<std::shared_ptr<const VD_SoundClip>> fClips;
	};
};
