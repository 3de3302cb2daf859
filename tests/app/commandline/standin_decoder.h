#pragma once

// The program with the tests' stand-in decoder (standin_decoder.cpp) in place of the real one: the
// program runs "kovo-decoder" from beside itself first, so a copy of it goes into a folder of
// the test's own with the stand-in beside it, and the rest of its folder (its resources) linked.
#include <filesystem>
#include <string>

#include "app_test_util.h"

// The copied program's path in the folder's "program", "" when it could not be made.
inline std::string ProgramWithStandInDecoder(const TempFolder& folder)
{
	const std::filesystem::path program = KOVO_PROGRAM;
	const std::filesystem::path into = folder.Folder("program");
	std::error_code error;
	for (const auto& entry : std::filesystem::directory_iterator(program.parent_path(), error)) {
		const std::string name = entry.path().filename().string();
		if (name != program.filename().string() && name != "kovo-decoder")
			std::filesystem::create_symlink(entry.path(), into / name, error);
	}
	const std::filesystem::path copy = into / program.filename();
	if (!std::filesystem::copy_file(program, copy, error))
		return std::string();
	std::filesystem::create_symlink(KOVO_STANDIN_DECODER, into / "kovo-decoder", error);
	return error ? std::string() : copy.string();
}

// Whether a rendered frame shows the stand-in decoder's pure red anywhere.
inline bool ShowsRed(const std::string& frame)
{
	return ToolOutput(
	           "convert " + ShellQuoted(frame) + " -alpha off -unique-colors txt:- 2>/dev/null")
	           .find("#FF0000")
	    != std::string::npos;
}
