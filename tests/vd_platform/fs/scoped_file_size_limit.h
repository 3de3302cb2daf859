#pragma once

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

// Makes writes to regular files fail past a size for one scope (EFBIG, with the signal ignored):
// a write failure that holds whoever runs the test, root included.
class ScopedFileSizeLimit {
public:
	explicit ScopedFileSizeLimit(rlim_t bytes)
	{
		fSignal = std::signal(SIGXFSZ, SIG_IGN);
		fHeld = getrlimit(RLIMIT_FSIZE, &fOld) == 0;
		rlimit limit = fOld;
		limit.rlim_cur = bytes;
		fHeld = fHeld && setrlimit(RLIMIT_FSIZE, &limit) == 0;
	}
	~ScopedFileSizeLimit()
	{
		if (fHeld)
			(void)setrlimit(RLIMIT_FSIZE, &fOld);
		(void)std::signal(SIGXFSZ, fSignal);
	}
	ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
	ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
	rlimit fOld {};
	bool fHeld = false;
	void (*fSignal)(int) = nullptr;
};

// The names in a folder, sorted, without "." and "..".
inline std::vector<std::string> FilesIn(const std::string& folder)
{
	std::vector<std::string> names;
	if (DIR* dir = opendir(folder.c_str())) {
		while (dirent* entry = readdir(dir)) {
			const std::string name = entry->d_name;
			if (name != "." && name != "..")
				names.push_back(name);
		}
		closedir(dir);
	}
	std::sort(names.begin(), names.end());
	return names;
}

// Leaves no file descriptor to open for one scope (EMFILE): the limit is set to the lowest
// free descriptor number.
class ScopedDescriptorLimit {
public:
	ScopedDescriptorLimit()
	{
		const int lowest = dup(0);
		if (lowest == -1)
			return;
		close(lowest);
		fHeld = getrlimit(RLIMIT_NOFILE, &fOld) == 0;
		rlimit limit = fOld;
		limit.rlim_cur = rlim_t(lowest);
		fHeld = fHeld && setrlimit(RLIMIT_NOFILE, &limit) == 0;
	}
	~ScopedDescriptorLimit()
	{
		if (fHeld)
			(void)setrlimit(RLIMIT_NOFILE, &fOld);
	}
	ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
	ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;

private:
	rlimit fOld {};
	bool fHeld = false;
};
