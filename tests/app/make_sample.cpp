// Writes the bundled sample document: make_sample OUTPUT.kovoproj
#include <cstdio>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "lib_kovo/document/kovodoc.h"
#include "samplescene.h"

namespace {

// Writes the text to a fresh file beside the target and renames it over the target once every
// byte is stored, so that a failed run leaves the target as it was.
bool WriteWhole(const std::string& target, const std::string& text)
{
	std::string temporary = target + ".XXXXXX";
	const int handle = mkstemp(temporary.data());
	if (handle < 0)
		return false;
	// A fixture others read: not the private mode of a temporary file.
	(void)fchmod(handle, 0644);
	size_t written = 0;
	while (written < text.size()) {
		const ssize_t wrote = write(handle, text.data() + written, text.size() - written);
		if (wrote <= 0)
			break;
		written += static_cast<size_t>(wrote);
	}
	const bool stored = written == text.size() && fsync(handle) == 0;
	if (close(handle) != 0 || !stored || std::rename(temporary.c_str(), target.c_str()) != 0) {
		(void)unlink(temporary.c_str());
		return false;
	}
	return true;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 2) {
		std::fprintf(stderr, "usage: %s OUTPUT.kovoproj\n", argv[0]);
		return 2;
	}
	std::unique_ptr<KovoDoc> document = BuildSampleScene();
	if (!WriteWhole(argv[1], SampleSceneJson(*document, argv[1]))) {
		std::fprintf(stderr, "cannot write %s\n", argv[1]);
		return 1;
	}
	return 0;
}
