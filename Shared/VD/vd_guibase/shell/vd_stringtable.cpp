#include "vd_guibase/shell/vd_stringtable.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_path.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

// The text an element gets when it becomes a level; an entry later stored under the same
// name replaces it but keeps the level.
constexpr const char* kLevelText = "msg";

// Reading the file in blocks; the lines are cut from them byte by byte.
constexpr int32_t kReadBlock = 65536;

} // namespace

struct VD_StringTable::Level {
	struct Node {
		std::string name;
		std::string text;
		std::unique_ptr<Level> sub;
	};

	std::vector<Node> nodes;

	Node* Find(std::string_view name)
	{
		for (Node& node : nodes)
			if (node.name == name)
				return &node;
		return nullptr;
	}

	const Node* Find(std::string_view name) const
	{
		for (const Node& node : nodes)
			if (node.name == name)
				return &node;
		return nullptr;
	}

	Node& Slot(std::string_view name)
	{
		if (Node* node = Find(name))
			return *node;
		nodes.push_back(Node {std::string(name), std::string(), nullptr});
		return nodes.back();
	}

	// The nested level of that name, made (and its element's text set to the level marker)
	// when the element holds none.
	Level& Descend(std::string_view name)
	{
		Node& node = Slot(name);
		if (node.sub == nullptr) {
			node.sub = std::make_unique<Level>();
			node.text = kLevelText;
		}
		return *node.sub;
	}
};

VD_StringTable::VD_StringTable()
    : fRoot(std::make_unique<Level>())
    , fRing(std::make_unique<VD_String[]>(kRingSize))
{
}

VD_StringTable::~VD_StringTable() = default;

void VD_StringTable::Clear()
{
	fLoaded = false;
	fRingIndex.store(0);
	fRoot = std::make_unique<Level>();
}

bool VD_StringTable::Load(
    const VD_Path& customResources, const VD_Path& resources, const char* locale)
{
	Clear();
	const char* code = locale != nullptr && locale[0] != '\0' ? locale : "EN";
	const VD_String fileName("Strings.%s.txt", code);
	for (const VD_Path* folder : {&customResources, &resources}) {
		if (folder->IsEmpty())
			continue;
		VD_Path path(*folder);
		path.Append("Strings");
		path.Append(fileName);
		if (LoadFile(path.Buffer()))
			return true;
	}
	return false;
}

bool VD_StringTable::LoadFile(const char* path)
{
	Clear();
	VD_FileStream stream;
	if (stream.Open(path, "rb") != 0)
		return false;
	fLoaded = true;

	auto block = std::make_unique<char[]>(kReadBlock);
	// One byte more than a line may hold: storing it ends the reading.
	char line[kMaxLineBytes + 1];
	int32_t length = 0;
	bool reading = true;
	while (reading) {
		const int32_t count = stream.ReadBytes(block.get(), kReadBlock);
		if (count <= 0)
			break;
		for (int32_t i = 0; i < count; i++) {
			const char c = block[i];
			if (c == '\r' || c == '\n') {
				_ReadLine(line, length);
				length = 0;
				continue;
			}
			line[length++] = c;
			if (length > kMaxLineBytes) {
				// The partial line is dropped with the rest of the file.
				length = 0;
				reading = false;
				break;
			}
		}
	}
	if (length > 0)
		_ReadLine(line, length);
	stream.Close();
	RefreshByteSizeTexts(*this);
	return true;
}

void VD_StringTable::SetEntry(const char* path, const char* text)
{
	if (path == nullptr || text == nullptr)
		return;
	const std::string line = std::string(path) + "=" + text;
	_ReadLine(line.data(), static_cast<int32_t>(line.size()));
}

void VD_StringTable::_ReadLine(const char* line, int32_t length)
{
	const std::string_view text(line, size_t(length));
	const size_t equals = text.find('=');
	if (equals == std::string_view::npos || equals + 1 == text.size())
		return;
	std::string_view path = text.substr(0, equals);
	const std::string_view value = text.substr(equals + 1);

	Level* level = fRoot.get();
	size_t slash = path.find('/');
	std::string_view entry;
	if (slash != std::string_view::npos) {
		path.remove_prefix(slash + 1);
		// Every element but the last names a level.
		while ((slash = path.find('/')) != std::string_view::npos) {
			level = &level->Descend(path.substr(0, slash));
			path.remove_prefix(slash + 1);
		}
		entry = path;
	}
	level->Slot(entry).text.assign(value);
}

const char* VD_StringTable::_Find(const char* path, int32_t length) const
{
	std::string_view rest(path, size_t(length));
	const Level* level = fRoot.get();
	size_t slash = rest.find('/');
	std::string_view entry;
	if (slash != std::string_view::npos) {
		rest.remove_prefix(slash + 1);
		while ((slash = rest.find('/')) != std::string_view::npos) {
			const Level::Node* node = level->Find(rest.substr(0, slash));
			if (node == nullptr || node->sub == nullptr)
				return nullptr;
			level = node->sub.get();
			rest.remove_prefix(slash + 1);
		}
		entry = rest;
	}
	const Level::Node* node = level->Find(entry);
	return node != nullptr ? node->text.c_str() : nullptr;
}

const char* VD_StringTable::Localize(const char* key)
{
	// A counter of 2^32 steps wraps onto a multiple of the ring size.
	const uint32_t index = (fRingIndex.fetch_add(1) + 1) % uint32_t(kRingSize);
	VD_String& slot = fRing[index];
	if (key == nullptr)
		key = "";
	const char* equals = std::strchr(key, '=');
	slot.Set(equals != nullptr ? equals + 1 : "");
	if (!fLoaded)
		return slot.Buffer();
	// Without "=" the path is empty: the empty name at the top level is looked up.
	const int32_t pathLength = equals != nullptr ? int32_t(equals - key) : 0;
	if (const char* found = _Find(key, pathLength))
		slot.Set(found);
	return slot.Buffer();
}

const char* VD_StringTable::LookupString(const char* path) const
{
	if (!fLoaded || path == nullptr)
		return path;
	const char* found = _Find(path, int32_t(std::strlen(path)));
	return found != nullptr ? found : path;
}
