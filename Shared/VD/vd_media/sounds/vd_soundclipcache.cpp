#include "vd_media/sounds/vd_soundclipcache.h"

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

#include "vd_media/sounds/vd_soundclip.h"
#include "vd_media/media/vd_unloadablemedia.h"

namespace {

// A file as it is on disk, and the direction it is played in.
struct Identity {
	std::string path;
	int64_t size = 0;
	int64_t modifiedSeconds = 0;
	int64_t modifiedNanoseconds = 0;
	bool reversed = false;

	bool operator<(const Identity& other) const
	{
		return std::tie(path, size, modifiedSeconds, modifiedNanoseconds, reversed)
		    < std::tie(other.path, other.size, other.modifiedSeconds, other.modifiedNanoseconds,
		        other.reversed);
	}
};

struct Entry {
	// Held while the file is decoded, so that a second caller waits for the first decode.
	std::mutex decoding;
	std::weak_ptr<const VD_SoundClip> clip;
	// The file gave no sound: why, for every later caller.
	bool refused = false;
	std::string reason;
};

std::mutex sEntriesLock;
std::map<Identity, std::shared_ptr<Entry>> sEntries;

// The entry of the identity, made when new. Entries of clips no one holds any more, and those of
// the same path as it was before it changed, go.
std::shared_ptr<Entry> EntryOf(const Identity& identity)
{
	const std::lock_guard<std::mutex> hold(sEntriesLock);
	for (auto it = sEntries.begin(); it != sEntries.end();) {
		Entry& entry = *it->second;
		// Another caller holds it (it may be decoding): it stays.
		std::unique_lock<std::mutex> idle(entry.decoding, std::try_to_lock);
		if (it->second.use_count() > 1 || !idle.owns_lock()) {
			++it;
			continue;
		}
		const bool forgotten = !entry.refused && entry.clip.expired();
		const bool changed = it->first.path == identity.path
		    && it->first.reversed == identity.reversed
		    && (it->first < identity || identity < it->first);
		idle.unlock();
		if (forgotten || changed)
			it = sEntries.erase(it);
		else
			++it;
	}
	std::shared_ptr<Entry>& entry = sEntries[identity];
	if (entry == nullptr)
		entry = std::make_shared<Entry>();
	return entry;
}

} // namespace

std::shared_ptr<const VD_SoundClip> VD_SoundClipCache::Clip(
    const char* path, bool reversed, std::string& reason)
{
	reason.clear();
	struct stat status {};
	if (path == nullptr || path[0] == '\0' || stat(path, &status) != 0 || !S_ISREG(status.st_mode))
		return nullptr;
	Identity identity;
	identity.path = path;
	identity.size = int64_t(status.st_size);
	identity.modifiedSeconds = int64_t(status.st_mtim.tv_sec);
	identity.modifiedNanoseconds = int64_t(status.st_mtim.tv_nsec);
	identity.reversed = reversed;
	const std::shared_ptr<Entry> entry = EntryOf(identity);
	const std::lock_guard<std::mutex> hold(entry->decoding);
	if (std::shared_ptr<const VD_SoundClip> clip = entry->clip.lock())
		return clip;
	if (entry->refused) {
		reason = entry->reason;
		return nullptr;
	}
	ClearLastUnloadableMediaReason();
	auto clip = std::make_shared<VD_SoundClip>();
	clip->Load(path, reversed);
	if (!clip->HasSamples()) {
		// A passing cause (no process could be started...) is told, not remembered.
		entry->refused = !LastMediaFailurePasses();
		entry->reason = LastUnloadableMediaReason();
		reason = entry->reason;
		return nullptr;
	}
	entry->clip = clip;
	return clip;
}

VD_SoundClipCache::Hold::Hold()
{
	const std::lock_guard<std::mutex> hold(sEntriesLock);
	for (const auto& [identity, entry] : sEntries) {
		std::unique_lock<std::mutex> idle(entry->decoding, std::try_to_lock);
		if (!idle.owns_lock())
			continue;
		if (std::shared_ptr<const VD_SoundClip> clip = entry->clip.lock())
			fClips.push_back(std::move(clip));
	}
}

VD_SoundClipCache::Hold::~Hold() = default;
