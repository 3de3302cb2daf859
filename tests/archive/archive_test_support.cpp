#include "archive/archive_test_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace archive_test {

void memory_output::write(const void* bytes, size_t n)
{
	++fWrites;
	fWriteSizes.push_back(n);
	if (fPosition + n > fData.size())
		fData.resize(fPosition + n);
	std::memcpy(fData.data() + fPosition, bytes, n);
	fPosition += n;
}

bool memory_output::seek(uint64_t position)
{
	if (position > fData.size())
		fData.resize(position);
	fPosition = position;
	return true;
}

bool memory_output::resize(uint64_t length)
{
	fData.resize(length);
	fPosition = std::min<uint64_t>(fPosition, length);
	return true;
}

size_t memory_input::raw_read(void* destination, size_t n)
{
	fReads.push_back(n);
	const size_t count
	    = std::min<uint64_t>(n, fData.size() - std::min<uint64_t>(fPosition, fData.size()));
	std::memcpy(destination, fData.data() + fPosition, count);
	fPosition += count;
	return count;
}

bool memory_input::raw_seek(uint64_t position)
{
	if (!fSeekable || position > fData.size())
		return false;
	fPosition = position;
	return true;
}

scratch_dir::scratch_dir()
{
	const char* base = std::getenv("TMPDIR");
	std::string pattern = std::string(base && *base ? base : "/tmp") + "/kovo-archive-XXXXXX";
	if (!mkdtemp(pattern.data()))
		std::abort();
	fPath = pattern;
}

scratch_dir::~scratch_dir()
{
	std::error_code ignored;
	std::filesystem::remove_all(fPath, ignored);
}

int run_tool(const std::vector<std::string>& argv, std::string* output,
    const std::string& directory, const std::string& input)
{
	std::vector<char*> args;
	for (const std::string& a : argv)
		args.push_back(const_cast<char*>(a.c_str()));
	args.push_back(nullptr);

	int pipeFds[2] = {-1, -1};
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	if (output) {
		if (pipe(pipeFds) != 0)
			return -1;
		posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
		posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
	} else {
		posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
	}
	posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_addopen(
	    &actions, 0, input.empty() ? "/dev/null" : input.c_str(), O_RDONLY, 0);
	if (!directory.empty())
		posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
	pid_t pid;
	const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (output) {
		close(pipeFds[1]);
		if (spawned == 0) {
			char chunk[65536];
			ssize_t got;
			while ((got = read(pipeFds[0], chunk, sizeof(chunk))) > 0)
				output->append(chunk, static_cast<size_t>(got));
		}
		close(pipeFds[0]);
	}
	if (spawned != 0)
		return -1;
	int status = 0;
	if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status))
		return -1;
	return WEXITSTATUS(status);
}

bool have_tool(const std::string& name)
{
	const char* path = std::getenv("PATH");
	std::stringstream folders(path ? path : "");
	std::string folder;
	while (std::getline(folders, folder, ':'))
		if (!folder.empty() && access((folder + "/" + name).c_str(), X_OK) == 0)
			return true;
	return false;
}

std::string python_program()
{
	return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

std::string read_file(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

void write_file(const std::string& path, const std::string& data)
{
	std::ofstream out(path, std::ios::binary);
	out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string sample_bytes(size_t n, uint32_t seed)
{
	static const char* const kWords[] = {"frame ", "layer ", "bone ", "curve ", "{\"x\":", "12.5, ",
	    "\"name\": ", "true, ", "null", "]\n"};
	std::string text;
	text.reserve(n + 16);
	uint32_t state = seed * 2654435761u + 1;
	while (text.size() < n) {
		state = state * 1103515245u + 12345u;
		if ((state >> 28) == 0)
			text.push_back(static_cast<char>(state >> 16));
		else
			text += kWords[(state >> 16) % 10];
	}
	text.resize(n);
	return text;
}

} // namespace archive_test
