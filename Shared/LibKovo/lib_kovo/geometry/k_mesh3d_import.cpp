// The model-file readers of K_Mesh3D: Wavefront OBJ with its MTL material libraries, and OFF.
// They understand positions, normals, texture points, faces and flat colours with texture and
// opacity maps; lines they cannot read are skipped and nothing is reported. Numbers are read
// without regard to the process's locale, and lines of any length are read whole.
#include "lib_kovo/geometry/k_mesh3d.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib_kovo/geometry/k_material3d.h"
#include "vd_base/foundation/vd_filestream.h"
#include "vd_base/foundation/vd_path.h"

namespace {

// Reading chunk of the model files.
constexpr int32_t kReadChunk = 65536;

bool IsSpace(char c)
{
	return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
	return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view text)
{
	while (!text.empty() && IsSpace(text.front()))
		text.remove_prefix(1);
	while (!text.empty() && IsSpace(text.back()))
		text.remove_suffix(1);
	return text;
}

// The whole file, or false when it does not open.
bool ReadModelFile(const char* path, std::string& contents)
{
	VD_FileStream file;
	if (path == nullptr || path[0] == '\0' || file.Open(path, "rb") != 0)
		return false;
	std::vector<char> chunk(static_cast<size_t>(kReadChunk));
	for (;;) {
		const int32_t read = file.ReadBytes(chunk.data(), kReadChunk);
		if (read <= 0)
			break;
		contents.append(chunk.data(), static_cast<size_t>(read));
	}
	(void)file.Close();
	return true;
}

// Calls visit for every line; a line ends at a carriage return or a line feed, and a last line
// without an end counts.
template <typename Visit>
void ForEachLine(const std::string& contents, Visit&& visit)
{
	size_t start = 0;
	for (size_t i = 0; i <= contents.size(); i++) {
		if (i == contents.size() || contents[i] == '\r' || contents[i] == '\n') {
			if (i > start || i < contents.size())
				visit(std::string_view(contents.data() + start, i - start));
			start = i + 1;
		}
	}
}

// A number at the start of text (after white space, an optional plus sign), like the C
// library's scanning but in the C locale always. Moves text past it.
bool ParseFloat(std::string_view& text, float& value)
{
	text = Trim(text);
	if (text.size() > 1 && text.front() == '+' && text[1] != '-')
		text.remove_prefix(1);
	float parsed = 0.0f;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
	if (error != std::errc() || !std::isfinite(parsed))
		return false;
	value = parsed;
	text.remove_prefix(size_t(end - text.data()));
	return true;
}

bool ParseInt(std::string_view text, int32_t& value)
{
	while (!text.empty() && IsSpace(text.front()))
		text.remove_prefix(1);
	if (text.size() > 1 && text.front() == '+' && text[1] != '-')
		text.remove_prefix(1);
	int32_t parsed = 0;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
	if (error != std::errc())
		return false;
	value = parsed;
	return true;
}

// Up to count numbers; how many were read.
int32_t ParseFloats(std::string_view text, float* values, int32_t count)
{
	int32_t read = 0;
	while (read < count && ParseFloat(text, values[read]))
		read++;
	return read;
}

// The keyword (before the first space) and the argument (after it, trimmed); false for a line
// without a space.
bool SplitKeyword(std::string_view line, std::string_view& keyword, std::string_view& argument)
{
	const size_t space = line.find(' ');
	if (space == std::string_view::npos)
		return false;
	keyword = line.substr(0, space);
	argument = Trim(line.substr(space + 1));
	return true;
}

// A file named in a model file: relative names count from the naming file's folder, never from
// the process's current folder.
std::string BesideFile(const char* namingFile, std::string_view name)
{
	const std::string text(name);
	if (!text.empty() && (text.front() == VD_Path::kSeparator || text.front() == '\\'))
		return text;
	VD_Path folder = VD_Path(namingFile).ParentFolder();
	if (folder.IsEmpty())
		return text;
	folder.Append(text.c_str());
	return folder.Buffer();
}

// One corner of an OBJ face as written: point, texture and normal index, each given or not.
struct ObjCorner {
	int32_t index[3] = {0, 0, 0};
	bool given[3] = {false, false, false};
};

// OBJ counts from 1, and negative indices count back from the last item read so far. Indices
// the line did not give become -2, as the none of a face less one.
int32_t ResolveObjIndex(const ObjCorner& corner, int32_t slot, int32_t listSize)
{
	if (!corner.given[slot])
		return -2;
	const int32_t value = corner.index[slot];
	if (value > 0)
		return value - 1;
	if (value == 0)
		return -1;
	const int64_t resolved = int64_t(listSize) + value;
	return resolved >= 0 ? int32_t(resolved) : -1;
}

} // namespace

void K_Mesh3D::ImportOBJ(const char* path)
{
	std::string contents;
	if (!ReadModelFile(path, contents))
		return;
	Clear(false);
	int32_t current = -1;

	auto finishFace = [&](const ObjCorner* corners, int32_t count) {
		K_Face3D face;
		face.numP = count;
		for (int32_t k = 0; k < 4; k++) {
			if (k >= count) {
				face.P(k) = -2;
				face.T(k) = -2;
				face.N(k) = -2;
				continue;
			}
			face.P(k) = ResolveObjIndex(corners[k], 0, CountPoints());
			face.T(k) = ResolveObjIndex(corners[k], 1, CountTexturePoints());
			face.N(k) = ResolveObjIndex(corners[k], 2, CountNormals());
		}
		face.matID = current;
		fFaces.push_back(face);
	};

	auto readFace = [&](std::string_view text) {
		ObjCorner corners[4];
		int32_t count = 0;
		text = Trim(text);
		while (!text.empty()) {
			size_t length = 0;
			while (length < text.size() && text[length] != ' ')
				length++;
			const std::string_view token = text.substr(0, length);
			text = Trim(text.substr(length));

			ObjCorner& corner = corners[count];
			corner = ObjCorner();
			if (!ParseInt(token, corner.index[0]))
				break;
			corner.given[0] = true;
			const size_t slash = token.find('/');
			if (slash != std::string_view::npos) {
				const std::string_view rest = token.substr(slash + 1);
				corner.given[1] = ParseInt(rest, corner.index[1]);
				const size_t second = rest.find('/');
				if (second != std::string_view::npos)
					corner.given[2] = ParseInt(rest.substr(second + 1), corner.index[2]);
			}
			count++;
			if (count == 4) {
				finishFace(corners, 4);
				// A longer polygon goes on as a fan around its first corner.
				corners[1] = corners[3];
				count = 2;
			}
		}
		// count 2 here after a finished quad is the fan's rest, not a face.
		if (count >= 3)
			finishFace(corners, count);
	};

	ForEachLine(contents, [&](std::string_view raw) {
		if (raw.size() < 2)
			return;
		std::string line(raw);
		for (char& c : line) {
			if (c == '\t')
				c = ' ';
		}
		const std::string_view text = Trim(line);
		std::string_view keyword;
		std::string_view argument;
		if (!SplitKeyword(text, keyword, argument))
			return;
		float values[3] = {0.0f, 0.0f, 0.0f};
		if (keyword == "v") {
			if (ParseFloats(argument, values, 3) == 3)
				fPoints.emplace_back(values[0], values[1], values[2]);
		} else if (keyword == "vn") {
			if (ParseFloats(argument, values, 3) == 3)
				(void)AddNormal(VD_Vector3(values[0], values[1], values[2]));
		} else if (keyword == "vt") {
			if (ParseFloats(argument, values, 2) == 2)
				fTexturePoints.emplace_back(values[0], 1.0f - values[1]);
		} else if (keyword == "f") {
			readFace(text.substr(1));
		} else if (keyword == "mtllib") {
			ImportMTL(BesideFile(path, argument).c_str());
		} else if (keyword == "usemtl") {
			current = -1;
			for (int32_t i = 0; i < CountMaterials(); i++) {
				if (argument == fMaterials[size_t(i)]->Name()) {
					current = i;
					break;
				}
			}
		}
	});
	RebuildEdgeList();
	RebuildNormals(false);
}

void K_Mesh3D::ImportMTL(const char* path)
{
	std::string contents;
	if (!ReadModelFile(path, contents))
		return;
	K_Material3D* material = nullptr;
	ForEachLine(contents, [&](std::string_view raw) {
		if (raw.size() < 2)
			return;
		std::string_view keyword;
		std::string_view argument;
		if (!SplitKeyword(Trim(raw), keyword, argument))
			return;
		if (keyword == "newmtl") {
			auto created = std::make_unique<K_Material3D>();
			created->SetName(std::string(argument).c_str());
			material = created.get();
			fMaterials.push_back(std::move(created));
		} else if (material == nullptr) {
			return;
		} else if (keyword == "Kd") {
			float values[3] = {0.0f, 0.0f, 0.0f};
			if (ParseFloats(argument, values, 3) != 3)
				return;
			uint8_t bytes[3] = {0, 0, 0};
			for (int32_t i = 0; i < 3; i++) {
				// Values outside 0 to 1 are clamped to a byte's range.
				const double scaled = std::round(double(values[i]) * 255.0);
				bytes[i] = uint8_t(std::clamp(scaled, 0.0, 255.0));
			}
			material->fColor = rgb_color {bytes[0], bytes[1], bytes[2], 255};
		} else if (keyword == "map_Kd") {
			material->SetTexturePath(BesideFile(path, argument).c_str());
		} else if (keyword == "map_D") {
			material->SetOpacityPath(BesideFile(path, argument).c_str());
		}
	});
}

void K_Mesh3D::ImportOFF(const char* path)
{
	std::string contents;
	if (!ReadModelFile(path, contents))
		return;
	Clear(false);
	std::vector<std::string_view> lines;
	ForEachLine(contents, [&](std::string_view raw) { lines.push_back(Trim(raw)); });

	size_t next = 0;
	int32_t pointCount = 0;
	int32_t faceCount = 0;
	for (; next < lines.size(); next++) {
		const std::string_view line = lines[next];
		if (line.empty() || !IsDigit(line.front()))
			continue;
		std::string_view rest = line;
		// The counts as far as they read; the edge count is not used.
		int32_t counts[2] = {0, 0};
		for (int32_t& count : counts) {
			size_t length = 0;
			while (length < rest.size() && !IsSpace(rest[length]))
				length++;
			if (!ParseInt(rest.substr(0, length), count))
				break;
			rest = Trim(rest.substr(length));
		}
		pointCount = counts[0];
		faceCount = counts[1];
		next++;
		break;
	}

	// A vertex line with fewer numbers keeps the previous line's values for the rest.
	float values[3] = {0.0f, 0.0f, 0.0f};
	for (int32_t read = 0; read < pointCount && next < lines.size(); next++) {
		const std::string_view line = lines[next];
		if (line.empty() || !(IsDigit(line.front()) || line.front() == '-' || line.front() == '.'))
			continue;
		(void)ParseFloats(line, values, 3);
		// The file's z axis becomes the mesh's y axis.
		fPoints.emplace_back(values[0], values[2], -values[1]);
		read++;
	}

	for (int32_t read = 0; read < faceCount && next < lines.size(); next++) {
		const std::string_view line = lines[next];
		if (line.empty() || !IsDigit(line.front()))
			continue;
		int32_t numbers[5] = {0, -1, -1, -1, -1};
		std::string_view rest = line;
		for (int32_t& number : numbers) {
			size_t length = 0;
			while (length < rest.size() && !IsSpace(rest[length]))
				length++;
			if (!ParseInt(rest.substr(0, length), number))
				break;
			rest = Trim(rest.substr(length));
		}
		if (numbers[0] <= 0)
			continue;
		K_Face3D face;
		face.numP = std::min(numbers[0], 4);
		// Numbers past the corner count (colours) are not corners.
		for (int32_t k = 0; k < face.numP; k++)
			face.P(k) = numbers[k + 1];
		fFaces.push_back(face);
		read++;
	}
	RebuildEdgeList();
	RebuildNormals(false);
}
