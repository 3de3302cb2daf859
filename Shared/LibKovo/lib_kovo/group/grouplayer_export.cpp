// A group's part of the scene exports: it hands every kind on to its children and wraps them in
// its own web-animation object, SVG group or FBX node.
#include "lib_kovo/group/grouplayer.h"

#include <cstdio>
#include <string>

#include "lib_kovo/layers/fbxexport.h"
#include "lib_kovo/layers/svgexport_p.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/fbx/vdp_fbx.h"

namespace {

constexpr int32_t kPassWebAnimation = 3;
constexpr int32_t kPassFBX = 6;
constexpr int32_t kPassSVG = 7;
constexpr char kMemberEnd[] = ",\\\n";

bool TakesPart(const KovoLayer& child, int32_t kind)
{
	return child.SupportsExportPass(kind) && child.IsVisible() && !child.IsEditOnly();
}

// A child's web block in memory that answers like the page's own stream, so that children
// that write picture files beside a page file still do inside a group.
class WebPartStream : public VD_MemStream {
public:
	explicit WebPartStream(bool fileStream) : fFileStream(fileStream) {}
	bool IsFileStream() const override { return fFileStream; }

private:
	bool fFileStream;
};

} // namespace

bool GroupLayer::SupportsExportPass(int32_t /*kind*/) const
{
	return true;
}

void GroupLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	if (IsEditOnly())
		return;
	switch (kind) {
	case kPassWebAnimation:
		if (!IsVisible() || stream.IsReadMode())
			return;
		stream.WriteChar('{');
		stream.WriteName("_vdType_");
		stream.WriteEscapedQuotedString("GroupLayer");
		stream.WriteText(kMemberEnd);
		WriteWebAnimation(stream, kind, options);
		stream.WriteName("groupMask");
		stream.WriteInt(fGroupMask);
		stream.WriteText(kMemberEnd);
		if (VD_String ending; ApplicationData().FindString("page_ending", ending)) {
			int value = 0;
			if (std::sscanf(ending.Buffer(), "%d", &value) != 1)
				value = 0;
			stream.WriteName("pageEnding");
			stream.WriteInt(value);
			stream.WriteText(kMemberEnd);
		}
		stream.WriteText("\"layers\":[\\\n");
		_WriteWebChildren(stream, options);
		stream.WriteText("\\\n]}");
		return;
	case kPassFBX:
		if (fGroupMask != GROUP_MASK_NONE) {
			ExportFBX(options);
			return;
		}
		if (vdp::FbxNode* node = _CreateFbxNode(options))
			_ExportFbxChildren(stream, options, node);
		return;
	case kPassSVG:
		_OpenSvgGroup(stream);
		_ExportChildren(stream, kind, options, true);
		stream.WriteText("</g>\n");
		return;
	default:
		_ExportChildren(stream, kind, options, true);
		return;
	}
}

void GroupLayer::_ExportChildren(
    VD_IoStream& stream, int32_t kind, VD_Message& options, bool byDepth)
{
	// A drawing order not yet built for every child falls back to the child list.
	if (CountLayersByDepth() != CountLayers())
		byDepth = false;
	const int32_t count = byDepth ? CountLayersByDepth() : CountLayers();
	for (int32_t i = 0; i < count; i++) {
		KovoLayer* child = byDepth ? LayerByDepth(i) : Layer(i);
		if (child != nullptr && TakesPart(*child, kind))
			child->ExportPass(stream, kind, options);
	}
}

void GroupLayer::_WriteWebChildren(VD_IoStream& stream, VD_Message& options)
{
	bool wrote = false;
	for (int32_t i = 0; i < CountLayers(); i++) {
		KovoLayer* child = Layer(i);
		if (child == nullptr || !TakesPart(*child, kPassWebAnimation))
			continue;
		// Each child writes into memory first: one that writes nothing gets no separator.
		WebPartStream part(stream.IsFileStream());
		(void)part.OpenForWriting(0);
		child->ExportPass(part, kPassWebAnimation, options);
		const int32_t size = part.Size();
		if (size <= 0)
			continue;
		if (wrote)
			stream.WriteText(kMemberEnd);
		stream.WriteText(std::string(part.Data(), size_t(size)).c_str());
		wrote = true;
	}
}

void GroupLayer::_OpenSvgGroup(VD_IoStream& stream) const
{
	stream.WriteText("<g id=\"");
	stream.WriteText(SvgIdText(Name()).c_str());
	stream.WriteText("\">\n");
}

vdp::FbxNode* GroupLayer::_CreateFbxNode(VD_Message& options)
{
	void* pointer = nullptr;
	auto* scene = options.FindPointer("FBX_Scene", pointer) ? static_cast<vdp::FbxScene*>(pointer)
	                                                        : nullptr;
	if (scene == nullptr)
		return nullptr;
	vdp::FbxNode* node = vdp::FbxNode::Create(scene, Name());
	TagFbxObject(node);
	ExportFBXAnimation(options, node);
	return node;
}

void GroupLayer::_ExportFbxChildren(VD_IoStream& stream, VD_Message& options, vdp::FbxNode* node)
{
	for (int32_t i = 0; i < CountLayers(); i++) {
		KovoLayer* child = Layer(i);
		if (child == nullptr || !TakesPart(*child, kPassFBX))
			continue;
		options.SetPtr("FBX_ParentNode", node);
		child->ExportPass(stream, kPassFBX, options);
	}
	options.Set("FBX_ParentNode", "0");
}
