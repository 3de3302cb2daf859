#include "mainlayer/jsonclipboard.h"

#include <exception>

#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/layerfactory.h"
#include "lib_kovo/styles/k_shapestyle.h"
#include "lib_kovo/styles/k_style.h"

JSONClipboard::JSONClipboard() = default;

JSONClipboard::~JSONClipboard()
{
	fWriter.reset();
	fReader.reset();
}

void JSONClipboard::Write(const std::function<void(KovoDocWriter&)>& callback)
{
	fWriter = std::make_unique<KovoDocWriter>();
	fWriter->StartObject();
	callback(*fWriter);
	fWriter->EndObject();
}

bool JSONClipboard::Read(const std::function<bool(KovoDocReader&)>& callback)
{
	if (fWriter == nullptr)
		return false;
	fReader = std::make_unique<KovoDocReader>();
	fReader->SetVersion(kFormatVersion, 0);
	try {
		if (!ParseWriterOutput(*fReader, *fWriter, nullptr))
			return false;
		return callback(*fReader);
	} catch (const std::exception&) {
		return false;
	}
}

bool JSONClipboard::HasContent() const
{
	return fWriter != nullptr && fWriter->OutputLength() > 0;
}

namespace clipboardpayload {

namespace {

K_EffectContext EffectContext(KovoDoc* document)
{
	K_EffectContext context;
	context.document = document;
	return context;
}

void WriteStyles(KovoDocWriter& writer, const std::vector<K_Style*>& styles, KovoDoc* document)
{
	const K_EffectContext context = EffectContext(document);
	writer.StartArray("styles");
	for (const K_Style* style : styles)
		style->WriteJSON(writer, false, false, context);
	writer.EndArray();
}

// Each element of "styles" read into a new style; null for an element that does not read.
void ForEachStyle(KovoDocReader& reader, KovoDoc* document,
    const std::function<void(std::unique_ptr<K_Style>)>& take)
{
	const K_EffectContext context = EffectContext(document);
	reader.ReadArray("styles", false, [&](uint32_t) {
		auto style = std::make_unique<K_Style>();
		bool read = false;
		reader.ReadCurrentObject([&]() { read = style->ReadJSON(reader, false, false, context); });
		take(read ? std::move(style) : nullptr);
	});
}

} // namespace

std::vector<K_Style*> MeshStyles(const K_Mesh& mesh, const KovoDoc& document)
{
	std::vector<K_Style*> styles;
	std::set<K_Style*> seen;
	for (int32_t i = 0; i < mesh.CountShapes(); i++) {
		const K_Shape* shape = mesh.Shape(i);
		for (const VD_String* name : {&shape->fInheritedStyleName, &shape->fInheritedStyleName2}) {
			if (name->IsEmpty())
				continue;
			K_Style* style = document.Style(name->Buffer());
			if (style != nullptr && seen.insert(style).second)
				styles.push_back(style);
		}
	}
	return styles;
}

void WriteMesh(KovoDocWriter& writer, const K_Mesh& mesh, const std::vector<K_Style*>& styles,
    KovoDoc* document)
{
	writer.WriteInt("version", JSONClipboard::kFormatVersion);
	writer.StartArray("meshes");
	mesh.WriteJSON(writer);
	writer.EndArray();
	WriteStyles(writer, styles, document);
}

bool ReadMesh(KovoDocReader& reader, K_Mesh& mesh, KovoDoc* document)
{
	const int32_t firstShape = mesh.CountShapes();
	reader.ReadArray("meshes", false, [&](uint32_t) {
		reader.ReadCurrentObject([&]() { (void)mesh.ReadJSON(reader, nullptr, document); });
	});
	ForEachStyle(reader, document, [&](std::unique_ptr<K_Style> style) {
		if (style == nullptr || document == nullptr)
			return;
		K_Style* existing = document->Style(style->fName.Buffer());
		if (existing == nullptr) {
			document->AddStyle(std::move(style));
			return;
		}
		// The document's style of that name wins; the pasted shapes named the copied one by
		// its uuid and now name the document's.
		for (int32_t i = firstShape; i < mesh.CountShapes(); i++) {
			K_Shape* shape = mesh.Shape(i);
			for (VD_String* name : {&shape->fInheritedStyleName, &shape->fInheritedStyleName2}) {
				if (name->Equals(style->fUUID.Buffer()))
					name->Set(existing->fUUID.Buffer());
			}
		}
	});
	return true;
}

void WriteBones(KovoDocWriter& writer, K_Skeleton& skeleton)
{
	writer.WriteInt("version", JSONClipboard::kFormatVersion);
	writer.Key("bone");
	skeleton.WriteJSON(writer);
}

bool ReadBones(KovoDocReader& reader, K_Skeleton& skeleton)
{
	bool read = false;
	reader.ReadObject("bone", false, [&]() { read = skeleton.ReadJSON(reader); });
	return read;
}

void WriteLayer(KovoDocWriter& writer, KovoLayer& layer, KovoDoc& document)
{
	writer.WriteInt("version", JSONClipboard::kFormatVersion);
	writer.WriteInt("type", layer.LayerType());
	layer.WriteJSONObject(writer, "layer");
	std::vector<K_Style*> styles;
	for (int32_t i = 0; i < document.CountStyles(); i++)
		styles.push_back(document.StyleByID(i));
	WriteStyles(writer, styles, &document);
}

std::unique_ptr<KovoLayer> ReadLayer(KovoDocReader& reader, KovoDoc& document)
{
	int32_t type = -1;
	reader.GetInt("type", type, false);
	std::unique_ptr<KovoLayer> layer = CreateLayerByType(type);
	if (layer == nullptr)
		return nullptr;
	layer->SetDocument(&document);
	bool read = false;
	reader.ReadObject("layer", false, [&]() { read = layer->ReadJSONObject(reader); });
	if (!read)
		return nullptr;
	return layer;
}

void ReadLayerStyles(KovoDocReader& reader, KovoDoc& document, std::vector<K_Style*>& added,
    std::vector<std::pair<std::string, std::string>>& renamed)
{
	ForEachStyle(reader, &document, [&](std::unique_ptr<K_Style> style) {
		K_Style* existing = style != nullptr ? document.Style(style->fName.Buffer()) : nullptr;
		if (existing != nullptr && !existing->fUUID.Equals(style->fUUID.Buffer()))
			renamed.emplace_back(style->fUUID.Buffer(), existing->fUUID.Buffer());
		if (style == nullptr || existing != nullptr) {
			added.push_back(nullptr);
			return;
		}
		added.push_back(style.get());
		document.AddStyle(std::move(style));
	});
}

} // namespace clipboardpayload
