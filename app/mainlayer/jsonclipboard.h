#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class K_Mesh;
class K_Skeleton;
class K_Style;
class KovoDoc;
class KovoDocReader;
class KovoDocWriter;
class KovoLayer;

// Document content copied inside the program: JSON text written and read back with the
// document writer and reader, so whatever a document file holds survives copy and paste. It
// never leaves the process, so every payload is read under the program's own format version.
class JSONClipboard {
public:
	static constexpr int32_t kFormatVersion = 1040;

	JSONClipboard();
	~JSONClipboard();
	JSONClipboard(const JSONClipboard&) = delete;
	JSONClipboard& operator=(const JSONClipboard&) = delete;

	// Replaces the content with one object that the callback fills.
	void Write(const std::function<void(KovoDocWriter&)>& callback);
	// Parses the content and hands it to the callback; false without content, on text that does
	// not parse or on a reader error, else the callback's answer.
	bool Read(const std::function<bool(KovoDocReader&)>& callback);
	// Something was written, even an empty object.
	bool HasContent() const;

private:
	std::unique_ptr<KovoDocReader> fReader;
	std::unique_ptr<KovoDocWriter> fWriter;
};

// The three payloads: points with their shapes and styles, bones, and a whole layer.
namespace clipboardpayload {

// The document styles that the mesh's shapes name as fill or line style, each once.
std::vector<K_Style*> MeshStyles(const K_Mesh& mesh, const KovoDoc& document);
void WriteMesh(KovoDocWriter& writer, const K_Mesh& mesh, const std::vector<K_Style*>& styles,
    KovoDoc* document);
// Appends the payload's points, curves and shapes to the mesh; styles whose names the
// document lacks join it, the others keep the document's.
bool ReadMesh(KovoDocReader& reader, K_Mesh& mesh, KovoDoc* document);
void WriteBones(KovoDocWriter& writer, K_Skeleton& skeleton);
bool ReadBones(KovoDocReader& reader, K_Skeleton& skeleton);
// The layer with its sub-layers, and every style of the document.
void WriteLayer(KovoDocWriter& writer, KovoLayer& layer, KovoDoc& document);
// A new layer of the payload's type, attached to the document; null when none reads.
std::unique_ptr<KovoLayer> ReadLayer(KovoDocReader& reader, KovoDoc& document);
// Adds the payload's styles that the document lacks; the list stays index-aligned with the
// payload's styles (null where the document already had the name). Where it had, the copied
// style's uuid and the document's go into renamed, for the pasted shapes to follow.
void ReadLayerStyles(KovoDocReader& reader, KovoDoc& document, std::vector<K_Style*>& added,
    std::vector<std::pair<std::string, std::string>>& renamed);

} // namespace clipboardpayload
