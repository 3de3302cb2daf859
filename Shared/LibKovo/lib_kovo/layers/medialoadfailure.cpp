#include "lib_kovo/layers/medialoadfailure.h"

#include <map>
#include <mutex>

#include "lib_kovo/layers/tellonce.h"
#include "vd_base/foundation/vd_path.h"

namespace {

// The parts of each file that failed since it was last told: the render's copies of a document
// read a movie's sound as they are read and its pictures as they draw, in any order, and the
// sound loading says nothing of the pictures.
std::mutex sFailedLock;
std::map<std::string, unsigned> sFailedParts;

unsigned BitOf(MediaPart part)
{
	return 1u << unsigned(part);
}

std::string KeyOf(const VD_Path& file)
{
	return std::string("media:") + file.Buffer();
}

} // namespace

void ReportMediaLoadFailure(const VD_Path& file, const std::string& reason, MediaPart part)
{
	{
		const std::lock_guard<std::mutex> hold(sFailedLock);
		sFailedParts[file.Buffer()] |= BitOf(part);
	}
	std::string text = "Could not read the media file ";
	text.append(file.Buffer()).append(": ").append(reason);
	TellOnce(KeyOf(file), text);
}

void NoteMediaLoaded(const VD_Path& file, MediaPart part)
{
	const std::lock_guard<std::mutex> hold(sFailedLock);
	const auto failed = sFailedParts.find(file.Buffer());
	if (failed == sFailedParts.end())
		return;
	failed->second &= ~BitOf(part);
	if (failed->second != 0)
		return;
	sFailedParts.erase(failed);
	// Under the lock: a failure reported meanwhile is told after this, not forgotten by it.
	ForgetTold(KeyOf(file));
}
