// The still-image decoders under libFuzzer, in this process: the first byte picks the kind (PNG,
// JPEG, Targa, TIFF, BMP, WebP, OpenEXR), the rest is the file, decoded by the very work the
// decoding process does for a picture request (DecodePicture, as the program runs it for its own
// pictures), so that the fuzzer sees what the readers' code does with it. Photoshop files are the
// parser's target.
//
// The image library crashes, spins and exhausts memory on some files (a seed among them): that
// is what the wall around the decoding process is for, and it has a target of its own
// (image_wall_fuzz). Here, fuzzing a corpus runs in libFuzzer's fork mode, each job a child
// that a crash, a hang or a blow-up of memory ends and the next job replaces; what it found is
// kept in a folder of its own beside the system's temporary files, and the fuzzing goes on. At
// the end each finding is replayed alone and judged by the stacks of its report. A crash is ours
// when any of its stacks (where it happened, where the memory it touched was allocated or freed)
// comes first to our code: an overwrite of our buffer inside a library call is ours. A time-out
// is ours when it spins in our code, a memory overrun when its largest allocation is ours. Any
// of ours fails the run. One wholly inside a library is the wall's to hold: it is told, and its
// folder is kept for it. Given a file alone, the target runs it here, as a fault is replayed.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <fstream>
#include <vector>

#include <FreeImage.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../../support/fuzz_scratch.h"
#include "image_fuzz_kinds.h"
#include "vd_base/drawing/vd_baseimage.h"
#include "vd_media/pictures/vd_imagefiles.h"
#include "vd_media/wall/vd_decoderequest.h"
#include "vd_media/wall/vd_imagedecodewall.h"

extern char** environ;

namespace {

// The folder fork mode's jobs write their findings to.
std::string& FoundFolder()
{
	static std::string folder;
	return folder;
}

// The limits the run was given, for the replays to hit again.
std::string& TimeoutFlag()
{
	static std::string flag = "-timeout=20";
	return flag;
}
std::string& MemoryFlag()
{
	static std::string flag = "-rss_limit_mb=2048";
	return flag;
}

// The frames a sanitizer prints for its own runtime (its allocation and memory functions among
// them), libFuzzer's, the C and C++ runtimes' and the dynamic loader's tell nothing of whose code
// ran: a stack is placed at its first frame past them.
bool RuntimeFrame(const std::string& module, const std::string& function)
{
	for (const char* prefix : {"__asan", "__interceptor", "___interceptor", "__sanitizer",
	         "__ubsan", "__lsan", "__cxa_", "__gnu_cxx::", "std::terminate", "__libc_",
	         "fuzzer::", "operator new", "operator delete"}) {
		if (function.rfind(prefix, 0) == 0)
			return true;
	}
	for (const char* name :
	    {"malloc", "calloc", "realloc", "free", "posix_memalign", "aligned_alloc", "memalign",
	        "valloc", "memcpy", "memmove", "memset", "strdup", "main", "_start"}) {
		if (function == name)
			return true;
	}
	const std::string name = std::filesystem::path(module).filename().string();
	for (const char* library : {"libc.so", "libstdc++.so", "libgcc_s.so", "ld-linux", "libm.so"}) {
		if (name.rfind(library, 0) == 0)
			return true;
	}
	return false;
}

// The place of a report's stack: ours, a library's, or none it could tell.
enum class Place { kNone, kOurs, kTheirs };

// The stacks of a report printed as "#N module function", each placed, in the order printed.
std::vector<Place> PlaceStacks(const std::string& log)
{
	std::vector<Place> stacks;
	std::ifstream in(log);
	std::string line;
	bool placed = false;
	while (std::getline(in, line)) {
		if (line.size() < 2 || line[0] != '#' || line[1] < '0' || line[1] > '9')
			continue;
		const size_t moduleStart = line.find(' ');
		if (moduleStart == std::string::npos)
			continue;
		if (line.compare(0, moduleStart, "#0") == 0) {
			stacks.push_back(Place::kNone);
			placed = false;
		}
		if (stacks.empty() || placed)
			continue;
		const size_t moduleEnd = line.find(' ', moduleStart + 1);
		const std::string module = line.substr(moduleStart + 1, moduleEnd - moduleStart - 1);
		const std::string function
		    = moduleEnd == std::string::npos ? std::string() : line.substr(moduleEnd + 1);
		if (RuntimeFrame(module, function))
			continue;
		std::error_code error;
		stacks.back() = std::filesystem::equivalent(module, "/proc/self/exe", error)
		    ? Place::kOurs
		    : Place::kTheirs;
		placed = true;
	}
	return stacks;
}

// What a finding is, as libFuzzer named its file.
enum class Finding { kCrash, kTimeout, kMemory };

// "ours", "theirs" or "gone" (it did not end so again alone): the input replayed alone in a
// child of this program under the run's limits, its report's stacks printed as
// "#N module function" and placed. A crash is ours when any of its stacks is; a time-out when
// the stack it spun in is; a memory overrun when the largest allocation's (printed first) is.
std::string ReplayAndPlace(const std::string& input, Finding finding)
{
	const std::string log = input + ".replay";
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(
	    &actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
	std::vector<std::string> env;
	for (char** e = environ; *e != nullptr; e++) {
		const std::string entry(*e);
		if (entry.rfind("ASAN_OPTIONS=", 0) != 0 && entry.rfind("UBSAN_OPTIONS=", 0) != 0)
			env.push_back(entry);
	}
	const std::string format = "stack_trace_format='#%n %m %f'";
	env.push_back("ASAN_OPTIONS=symbolize=1:" + format);
	env.push_back("UBSAN_OPTIONS=print_stacktrace=1:" + format);
	std::vector<char*> envp;
	for (std::string& entry : env)
		envp.push_back(entry.data());
	envp.push_back(nullptr);
	std::string self = "/proc/self/exe";
	std::string timeout = TimeoutFlag();
	std::string memory = MemoryFlag();
	// A single allocation past the limit is told with its stack, not only the total.
	std::string allocation = "-malloc_limit_mb=" + memory.substr(memory.find('=') + 1);
	std::string file = input;
	char* args[]
	    = {self.data(), timeout.data(), memory.data(), allocation.data(), file.data(), nullptr};
	pid_t child = -1;
	const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, args, envp.data());
	posix_spawn_file_actions_destroy(&actions);
	int status = 0;
	if (spawned != 0)
		return "gone";
	// libFuzzer's own timer interrupts the wait of a replay that runs to its time-out.
	pid_t waited = -1;
	do {
		waited = waitpid(child, &status, 0);
	} while (waited < 0 && errno == EINTR);
	if (waited != child)
		return "gone";
	if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
		return "gone";
	const std::vector<Place> stacks = PlaceStacks(log);
	bool ours = false;
	bool theirs = false;
	for (size_t i = 0; i < stacks.size(); i++) {
		// A memory overrun's report lists the live allocations, largest first.
		if (finding != Finding::kCrash && i > 0)
			break;
		ours = ours || stacks[i] == Place::kOurs;
		theirs = theirs || stacks[i] == Place::kTheirs;
	}
	// One that ended so again without a stack to place it by is not known to be a library's.
	return ours || !theirs ? "ours" : "theirs";
}

// At the end of a fork-mode run: each finding replayed and placed; the run fails when one is
// ours. What only libraries did stays in the folder, which is told.
void JudgeFindings()
{
	std::vector<std::pair<std::filesystem::path, Finding>> findings;
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(FoundFolder(), error)) {
		const std::string name = entry.path().filename().string();
		if (entry.path().extension() == ".replay")
			continue;
		if (name.rfind("crash-", 0) == 0 || name.rfind("leak-", 0) == 0)
			findings.emplace_back(entry.path(), Finding::kCrash);
		else if (name.rfind("timeout-", 0) == 0)
			findings.emplace_back(entry.path(), Finding::kTimeout);
		else if (name.rfind("oom-", 0) == 0)
			findings.emplace_back(entry.path(), Finding::kMemory);
	}
	bool ours = false;
	bool kept = false;
	for (const auto& [file, finding] : findings) {
		const std::string place = ReplayAndPlace(file.string(), finding);
		const char* what = finding == Finding::kCrash ? "crashes"
		    : finding == Finding::kTimeout            ? "runs past its time"
		                                              : "runs out of memory";
		std::fprintf(stderr, "image_fuzz: %s: %s %s\n", file.c_str(),
		    place == "ours"         ? "IN OUR CODE:"
		        : place == "theirs" ? "in a third-party library:"
		                            : "",
		    place == "gone" ? "did not end so again alone" : what);
		ours = ours || place == "ours";
		kept = kept || place == "theirs";
	}
	std::fflush(nullptr);
	if (ours) {
		std::fprintf(stderr, "image_fuzz: what was found is in %s\n", FoundFolder().c_str());
		_exit(1);
	}
	if (kept) {
		std::fprintf(stderr, "image_fuzz: found in libraries, kept in %s\n", FoundFolder().c_str());
		return;
	}
	std::filesystem::remove_all(FoundFolder(), error);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
	bool corpus = false;
	bool chosen = false;
	for (int i = 1; i < *argc; i++) {
		const char* word = (*argv)[i];
		if (word[0] != '-') {
			std::error_code error;
			corpus = corpus || std::filesystem::is_directory(word, error);
		} else if (std::strncmp(word, "-timeout=", 9) == 0) {
			TimeoutFlag() = word;
		} else if (std::strncmp(word, "-rss_limit_mb=", 14) == 0) {
			MemoryFlag() = word;
		} else if (std::strncmp(word, "-fork=", 6) == 0 || std::strncmp(word, "-jobs=", 6) == 0
		    || std::strncmp(word, "-merge=", 7) == 0 || std::strncmp(word, "-runs=0", 8) == 0) {
			chosen = true;
		}
	}
	// The jobs and merges of fork mode are children of this process, which hold the corpus too:
	// the variable tells them fork mode is chosen already.
	constexpr const char* kForked = "KOVO_IMAGE_FUZZ_FORKED";
	if (!corpus || chosen || std::getenv(kForked) != nullptr)
		return 0;
	std::string folder = (std::filesystem::temp_directory_path() / "kovo_image_fuzz-XXXXXX").string();
	if (mkdtemp(folder.data()) == nullptr) {
		std::perror("image_fuzz: no folder for what fork mode finds");
		std::exit(1);
	}
	FoundFolder() = folder;
	setenv(kForked, "1", 1);
	// libFuzzer reads its flags after this; the words stay for the process's life.
	static std::vector<char*> words;
	std::atexit(JudgeFindings);
	static std::string found = "-artifact_prefix=" + folder + "/";
	static char fork[] = "-fork=1";
	static char crashes[] = "-ignore_crashes=1";
	static char timeouts[] = "-ignore_timeouts=1";
	static char ooms[] = "-ignore_ooms=1";
	words.assign(*argv, *argv + *argc);
	words.insert(words.begin() + 1, {fork, crashes, timeouts, ooms, found.data()});
	words.push_back(nullptr);
	*argc = int(words.size()) - 1;
	*argv = words.data();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	// As the decoding process sets itself up; no decoding process is started.
	static const bool ready = [] {
		FreeImage_Initialise(TRUE);
		VD_ImageDecodeWall::KeepLibraryMessages();
		return true;
	}();
	(void)ready;
	if (size < 1)
		return 0;
	const char* kind = ImageFuzzKind(data[0]);
	if (std::strcmp(kind, "psd") == 0)
		return 0;
	const std::string& path = FuzzScratchWrite(kind, data + 1, size - 1);
	// The request the loader makes of the decoding process for a picture file.
	VD_DecodeRequest request;
	request.reader = VD_DecodeReader::kPictureFile;
	request.format = ImageFormatForPath(path.c_str());
	request.maxSize = 64;
	request.SetPath(path.c_str());
	FILE* file = std::fopen(path.c_str(), "rb");
	if (file == nullptr)
		return 0;
	VD_BaseImage image;
	(void)VD_ImageDecodeWall::RunHere(request, image, file);
	std::fclose(file);
	return 0;
}
