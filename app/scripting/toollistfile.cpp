#include "scripting/toollistfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "scripting/scripthost.h"
#include "vd_base/foundation/vd_encoding.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

constexpr const char kVersionHeader[] = "/* zelto_version ";
constexpr size_t kVersionHeaderLength = sizeof(kVersionHeader) - 1;
// A word longer than any name the lists hold is cut here; the rest of it reads as the next word.
constexpr size_t kMaxWordLength = 4096;

bool IsBlank(int c)
{
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Reads white-space separated words from a file.
class ToolListWordReader {
public:
	explicit ToolListWordReader(std::FILE* file) : fFile(file) {}

	bool Next(std::string& word)
	{
		word.clear();
		int c = std::getc(fFile);
		while (c != EOF && IsBlank(c))
			c = std::getc(fFile);
		while (c != EOF && !IsBlank(c)) {
			word.push_back(static_cast<char>(c));
			if (word.size() >= kMaxWordLength)
				break;
			c = std::getc(fFile);
		}
		return !word.empty();
	}

	// A whole number at the start of the next word.
	bool NextInteger(int32_t& value)
	{
		std::string word;
		if (!Next(word))
			return false;
		char* end = nullptr;
		const long number = std::strtol(word.c_str(), &end, 10);
		if (end == word.c_str())
			return false;
		value = number < 0 ? 0 : (number > 255 ? 255 : static_cast<int32_t>(number));
		return true;
	}

private:
	std::FILE* fFile;
};

struct ToolListFileCloser {
	void operator()(std::FILE* file) const { std::fclose(file); }
};
using ToolListFilePtr = std::unique_ptr<std::FILE, ToolListFileCloser>;

// The version of the header line; 0 without a valid header.
int32_t ReadHeaderVersion(std::FILE* file)
{
	std::string line;
	for (int c = std::getc(file); c != EOF && c != '\r' && c != '\n'; c = std::getc(file)) {
		line.push_back(static_cast<char>(c));
		if (line.size() > kMaxWordLength)
			break;
	}
	if (line.compare(0, kVersionHeaderLength, kVersionHeader) != 0)
		return 0;
	const size_t start = kVersionHeaderLength;
	const size_t blank = line.find(' ', start);
	if (blank == std::string::npos || blank == start)
		return 0;
	const std::string number = line.substr(start, blank - start);
	errno = 0;
	char* end = nullptr;
	const long value = std::strtol(number.c_str(), &end, 10);
	if (end != number.c_str() + number.size() || errno != 0 || value < INT32_MIN
	    || value > INT32_MAX)
		return 0;
	return static_cast<int32_t>(value);
}

void LowerWord(std::string& word)
{
	for (char& c : word) {
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	}
}

// Writes the text to a new file beside the target and renames it over the target, so the
// target is either the old file or the whole new one.
bool ReplaceFileWithText(const char* target, const char* data, size_t left)
{
	std::string temporary = std::string(target) + ".XXXXXX";
	const int fd = mkstemp(temporary.data());
	if (fd < 0)
		return false;
	bool ok = true;
	while (ok && left > 0) {
		const ssize_t written = ::write(fd, data, left);
		if (written < 0 && errno == EINTR)
			continue;
		if (written <= 0) {
			ok = false;
			break;
		}
		data += written;
		left -= static_cast<size_t>(written);
	}
	// The list people arranged by hand must survive a crash after the rename.
	if (ok && fsync(fd) != 0)
		ok = false;
	// Same permissions as a file the program creates itself, not mkstemp's owner-only ones.
	if (ok) {
		const mode_t mask = umask(0);
		umask(mask);
		(void)fchmod(fd, 0666 & ~mask);
	}
	if (::close(fd) != 0)
		ok = false;
	if (ok && std::rename(temporary.c_str(), target) != 0)
		ok = false;
	if (!ok)
		(void)::unlink(temporary.c_str());
	return ok;
}

} // namespace

bool ToolListEntry::SameAs(const ToolListEntry& other) const
{
	return kind == other.kind && name.Equals(other.name);
}

ToolListFile::ToolListFile(const char* filePath) : path(filePath != nullptr ? filePath : "") {}

ToolListFile::~ToolListFile()
{
	Clear();
}

void ToolListFile::Clear()
{
	fEntries.clear();
}

bool ToolListFile::Read()
{
	Clear();
	version = 0;
	if (path.IsEmpty() || !path.IsFile())
		return false;
	// A FIFO or device in the list's place would block the open or never end.
	{
		ToolListFilePtr file(OpenRegularFileForReading(path.Buffer()));
		if (!file)
			return false;
		version = ReadHeaderVersion(file.get());
	}
	ToolListFilePtr file(OpenRegularFileForReading(path.Buffer()));
	if (!file)
		return false;
	ToolListWordReader reader(file.get());
	std::string word;
	std::string name;
	bool inComment = false;
	while (reader.Next(word)) {
		LowerWord(word);
		if (word == "/*") {
			inComment = true;
			continue;
		}
		if (word == "*/") {
			inComment = false;
			continue;
		}
		if (inComment)
			continue;
		int32_t kind = ToolListEntry::kNone;
		if (word == "tool")
			kind = ToolListEntry::kTool;
		else if (word == "button")
			kind = ToolListEntry::kButton;
		else if (word == "spacer")
			kind = ToolListEntry::kSpacer;
		else if (word == "group")
			kind = ToolListEntry::kGroup;
		else if (word == "color")
			kind = ToolListEntry::kColor;
		if (kind == ToolListEntry::kTool || kind == ToolListEntry::kButton
		    || kind == ToolListEntry::kGroup) {
			if (!reader.Next(name))
				break;
			fEntries.push_back(std::make_unique<ToolListEntry>(kind, name.c_str()));
		} else if (kind == ToolListEntry::kSpacer) {
			fEntries.push_back(std::make_unique<ToolListEntry>(kind, "spacer"));
		} else if (kind == ToolListEntry::kColor) {
			int32_t rgba[4] = {};
			bool complete = true;
			for (int32_t& channel : rgba) {
				if (!reader.NextInteger(channel)) {
					complete = false;
					break;
				}
			}
			if (!complete)
				break;
			if (keepColors) {
				VD_String text("%d %d %d %d", rgba[0], rgba[1], rgba[2], rgba[3]);
				fEntries.push_back(std::make_unique<ToolListEntry>(kind, text.Buffer()));
			}
		}
	}
	return true;
}

VD_String ToolListFile::FileText() const
{
	const char* catchAll = Localize("/Tools/Group/Other=Other");
	std::string text = kVersionHeader;
	text += std::to_string(version);
	text += " */\r\n";
	text += "/* keyboard shortcuts are now set in the application */\r\n";
	text += "/* for format compatibility placeholders are retained below */\r\n";
	for (const std::unique_ptr<ToolListEntry>& entry : fEntries) {
		const int32_t kind = entry->kind;
		// The default group holds the tools no list names: they are never written back.
		if (kind == ToolListEntry::kGroup && catchAll != nullptr && entry->name.Equals(catchAll))
			break;
		if (kind == ToolListEntry::kGroup) {
			text += "\r\ngroup ";
			text += entry->name.Buffer();
			text += "\r\n";
		} else if (kind == ToolListEntry::kSpacer) {
			text += "spacer\r\n";
		} else if (kind == ToolListEntry::kTool || kind == ToolListEntry::kButton) {
			text += kind == ToolListEntry::kTool ? "tool\t" : "button\t";
			text += entry->name.Buffer();
			text += "\t...\r\n";
		} else if (kind == ToolListEntry::kColor && keepColors) {
			text += "color ";
			text += entry->name.Buffer();
			text += "\r\n";
		}
	}
	text += "\r\n";
	return VD_String(text.c_str());
}

bool ToolListFile::Write(const char* target) const
{
	const VD_String destination = target != nullptr ? VD_String(target) : VD_String(path);
	if (destination.IsEmpty())
		return false;
	const VD_String text = FileText();
	return ReplaceFileWithText(
	    destination.Buffer(), text.Buffer(), static_cast<size_t>(text.Length()));
}

bool ToolListFile::MergeFactoryList()
{
	VD_Path factory = CurrentScriptHost().ApplicationScriptsFolder();
	factory.Append("Tool");
	factory.Append("_tool_list.txt");
	return MergeFactoryList(factory.Buffer());
}

bool ToolListFile::MergeFactoryList(const char* factoryPath)
{
	ToolListFile factory(factoryPath);
	if (!factory.Read())
		return false;
	if (factory.version <= version)
		return true;

	// Application tools the factory withdrew; the user's own tools are never removed.
	for (int32_t i = CountEntries() - 1; i >= 0; i--) {
		const ToolListEntry& entry = *fEntries[static_cast<size_t>(i)];
		if ((entry.kind == ToolListEntry::kTool || entry.kind == ToolListEntry::kButton)
		    && entry.name.StartsWith("vd_") && factory.FindEntry(&entry) < 0)
			fEntries.erase(fEntries.begin() + i);
	}

	// Groups: each new factory group goes in front of the group that follows the last one seen.
	const ToolListEntry* anchor = nullptr;
	for (const std::unique_ptr<ToolListEntry>& factoryEntry : factory.fEntries) {
		if (factoryEntry->kind != ToolListEntry::kGroup)
			continue;
		const int32_t found = _FindGroup(factoryEntry->name.Buffer());
		if (found >= 0) {
			anchor = fEntries[static_cast<size_t>(found)].get();
			continue;
		}
		auto group = std::make_unique<ToolListEntry>(ToolListEntry::kGroup,
		    factoryEntry->name.Buffer());
		const ToolListEntry* added = group.get();
		if (anchor == nullptr) {
			fEntries.insert(fEntries.begin(), std::move(group));
		} else {
			int32_t anchorIndex = 0;
			while (fEntries[static_cast<size_t>(anchorIndex)].get() != anchor)
				anchorIndex++;
			const int32_t next = _NextGroupIndex(anchorIndex + 1);
			InsertEntry(std::move(group), next);
		}
		anchor = added;
	}

	// Tools and buttons: next to their factory neighbours, within their group.
	const ToolListEntry* currentGroup = nullptr;
	const ToolListEntry* previous = nullptr;
	const int32_t factoryCount = factory.CountEntries();
	for (int32_t fi = 0; fi < factoryCount; fi++) {
		const ToolListEntry& entry = *factory.fEntries[static_cast<size_t>(fi)];
		if (entry.kind == ToolListEntry::kGroup) {
			currentGroup = &entry;
			previous = &entry;
			continue;
		}
		if (entry.kind != ToolListEntry::kTool && entry.kind != ToolListEntry::kButton)
			continue;
		if (FindEntry(&entry) >= 0) {
			previous = &entry;
			continue;
		}
		const int32_t countBefore = CountEntries();
		int32_t rangeStart = 0;
		if (currentGroup != nullptr) {
			const int32_t group = _FindGroup(currentGroup->name.Buffer());
			if (group >= 0)
				rangeStart = group + 1;
		}
		int32_t rangeEnd = _NextGroupIndex(rangeStart);
		if (rangeEnd < 0)
			rangeEnd = countBefore;
		auto findInRange = [&](const ToolListEntry& wanted) {
			for (int32_t i = rangeStart; i < rangeEnd; i++) {
				if (fEntries[static_cast<size_t>(i)]->SameAs(wanted))
					return i;
			}
			return -1;
		};
		int32_t position = -1;
		if (previous != nullptr && previous == currentGroup) {
			position = rangeStart;
		} else if (const int32_t at = previous != nullptr ? findInRange(*previous) : -1; at >= 0) {
			position = at + 1;
		} else if (const int32_t ahead = fi + 1 < factoryCount
		               ? findInRange(*factory.fEntries[static_cast<size_t>(fi + 1)])
		               : -1;
		           ahead > 0) {
			position = ahead;
		} else {
			position = _NextGroupIndex(rangeStart);
			if (position < 0)
				position = countBefore;
		}
		auto added = std::make_unique<ToolListEntry>(entry.kind, entry.name.Buffer());
		if (position > 0 && position < countBefore)
			fEntries.insert(fEntries.begin() + position, std::move(added));
		else
			fEntries.push_back(std::move(added));
		previous = &entry;
	}

	version = factory.version;
	return true;
}

bool ToolListFile::CopyListFile(const char* from, const char* to)
{
	// A tool list is a few kilobytes; anything far larger is no list of ours.
	constexpr size_t kMaxListBytes = 16 * 1024 * 1024;
	ToolListFilePtr file(OpenRegularFileForReading(from));
	if (!file)
		return false;
	std::string bytes;
	char buffer[4096];
	size_t got = 0;
	while ((got = std::fread(buffer, 1, sizeof(buffer), file.get())) > 0) {
		bytes.append(buffer, got);
		if (bytes.size() > kMaxListBytes)
			return false;
	}
	if (std::ferror(file.get()))
		return false;
	return ReplaceFileWithText(to, bytes.data(), bytes.size());
}

ToolListEntry* ToolListFile::EntryAt(int32_t index) const
{
	if (index < 0 || index >= CountEntries())
		return nullptr;
	return fEntries[static_cast<size_t>(index)].get();
}

int32_t ToolListFile::FindEntry(const ToolListEntry* entry) const
{
	if (entry == nullptr)
		return -1;
	for (int32_t i = 0; i < CountEntries(); i++) {
		if (fEntries[static_cast<size_t>(i)]->SameAs(*entry))
			return i;
	}
	return -1;
}

void ToolListFile::InsertEntry(std::unique_ptr<ToolListEntry> entry, int32_t index)
{
	if (!entry)
		return;
	if (index < 0 || index >= CountEntries())
		fEntries.push_back(std::move(entry));
	else
		fEntries.insert(fEntries.begin() + index, std::move(entry));
}

void ToolListFile::MoveEntry(int32_t from, int32_t to)
{
	if (from < 0 || from >= CountEntries() || to < 0 || to >= CountEntries() || from == to)
		return;
	std::unique_ptr<ToolListEntry> entry = std::move(fEntries[static_cast<size_t>(from)]);
	fEntries.erase(fEntries.begin() + from);
	fEntries.insert(fEntries.begin() + to, std::move(entry));
}

void ToolListFile::SwapEntries(int32_t first, int32_t second)
{
	if (first < 0 || first >= CountEntries() || second < 0 || second >= CountEntries()
	    || first == second)
		return;
	std::swap(fEntries[static_cast<size_t>(first)], fEntries[static_cast<size_t>(second)]);
}

std::unique_ptr<ToolListEntry> ToolListFile::RemoveEntry(int32_t index)
{
	if (index < 0 || index >= CountEntries())
		return nullptr;
	std::unique_ptr<ToolListEntry> entry = std::move(fEntries[static_cast<size_t>(index)]);
	fEntries.erase(fEntries.begin() + index);
	return entry;
}

int32_t ToolListFile::_FindGroup(const char* name, int32_t from) const
{
	for (int32_t i = from < 0 ? 0 : from; i < CountEntries(); i++) {
		const ToolListEntry& entry = *fEntries[static_cast<size_t>(i)];
		if (entry.kind == ToolListEntry::kGroup && entry.name.Equals(name))
			return i;
	}
	return -1;
}

int32_t ToolListFile::_NextGroupIndex(int32_t from) const
{
	for (int32_t i = from < 0 ? 0 : from; i < CountEntries(); i++) {
		if (fEntries[static_cast<size_t>(i)]->kind == ToolListEntry::kGroup)
			return i;
	}
	return -1;
}
