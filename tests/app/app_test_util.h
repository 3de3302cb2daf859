#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "vd_base/foundation/vd_stringlist.h"
#include "vd_platform/fs/scoped_environment.h"

// A file's whole bytes; "" when it cannot be read.
inline std::string FileText(const std::string& path)
{
	std::ifstream in(path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// The standard output of a shell command; quote every path handed to it with ShellQuoted.
inline std::string ToolOutput(const std::string& command)
{
	std::string output;
	FILE* pipe = popen(command.c_str(), "r");
	if (pipe == nullptr)
		return output;
	char buffer[512];
	size_t got = 0;
	while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
		output.append(buffer, got);
	(void)pclose(pipe);
	return output;
}

// How often part occurs in text (a message told in a program's output).
inline size_t Occurrences(const std::string& text, const std::string& part)
{
	size_t count = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
		count++;
	return count;
}

// One shell word whatever the text holds.
inline std::string ShellQuoted(const std::string& text)
{
	std::string quoted = "'";
	for (char c : text) {
		if (c == '\'')
			quoted += "'\\''";
		else
			quoted += c;
	}
	return quoted + "'";
}

// A fresh temporary folder, removed with everything in it.
class TempFolder {
public:
	TempFolder()
	{
		const char* base = std::getenv("TMPDIR");
		std::string pattern
		    = std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/kovo-app-XXXXXX";
		if (mkdtemp(pattern.data()) != nullptr)
			fPath = pattern;
	}
	~TempFolder()
	{
		std::error_code ignored;
		if (!fPath.empty())
			std::filesystem::remove_all(fPath, ignored);
	}
	TempFolder(const TempFolder&) = delete;
	TempFolder& operator=(const TempFolder&) = delete;

	const std::string& Path() const { return fPath; }
	std::string File(const std::string& name) const { return fPath + "/" + name; }
	// Writes the text to the named file and answers its path.
	std::string Write(const std::string& name, const std::string& text) const
	{
		const std::string path = File(name);
		std::ofstream(path, std::ios::binary) << text;
		return path;
	}
	std::string Folder(const std::string& name) const
	{
		const std::string path = File(name);
		std::filesystem::create_directories(path);
		return path;
	}

private:
	std::string fPath;
};

// Switches the current folder for a scope.
class CurrentFolder {
public:
	explicit CurrentFolder(const std::string& path)
	    : fSaved(std::filesystem::current_path())
	{
		std::filesystem::current_path(path);
	}
	~CurrentFolder()
	{
		std::error_code ignored;
		std::filesystem::current_path(fSaved, ignored);
	}
	CurrentFolder(const CurrentFolder&) = delete;
	CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
	std::filesystem::path fSaved;
};

inline VD_StringList Arguments(std::initializer_list<std::string> words)
{
	VD_StringList list;
	for (const std::string& word : words)
		list.Append(word.c_str());
	return list;
}

// A 16-bit PCM WAV of one second of a 440 Hz tone at 22,050 Hz, mono.
inline void WriteTone(const std::string& path)
{
	const int32_t rate = 22050;
	std::vector<int16_t> samples(static_cast<size_t>(rate), 0);
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] = int16_t(8000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / rate));
	const uint32_t bytes = uint32_t(samples.size() * 2);
	std::ofstream out(path, std::ios::binary);
	const auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
	const auto put16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
	out.write("RIFF", 4);
	put32(36 + bytes);
	out.write("WAVEfmt ", 8);
	put32(16);
	put16(1);
	put16(1);
	put32(rate);
	put32(rate * 2);
	put16(2);
	put16(16);
	out.write("data", 4);
	put32(bytes);
	out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

// A 640 x 240 document of two frames with one text layer of the text in the font, black on
// white at the size (72 unless told), as saved before text was scaled by the em: no shapes.
inline std::string TextLayerDocument(
    const std::string& font, const std::string& text, int32_t textSize = 72)
{
	return R"({"mime_type": "application/x-vnd.vd_kovodoc", "version": 1040, "major_version": 1,
"rev_version": 0, "project_data": {"width": 640, "height": 240, "start_frame": 1, "end_frame": 2,
"fps": 24.0, "back_color": {"r": 255, "g": 255, "b": 255, "a": 255}, "antialiasing": true},
"layers": [{"type": "TextLayer", "name": "Text", "text": ")"
	    + text + R"(", "font": ")" + font + R"(", "fill": true, "stroke": false,
"justification": 1, "fillcolor": {"r": 0, "g": 0, "b": 0, "a": 255},
"linecolor": {"r": 0, "g": 0, "b": 0, "a": 255}, "linewidth": 0.01, "leading": 0,
"kerning": 0, "textsize": )"
	    + std::to_string(textSize) + R"(, "visible": true}]})";
}
