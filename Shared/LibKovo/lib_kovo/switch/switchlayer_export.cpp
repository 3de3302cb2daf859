// A switch layer's part of the scene exports: a bone layer's, except that its web object carries
// the switch channel and its SVG shows only the child it switches to.
#include "lib_kovo/switch/switchlayer.h"

#include "lib_kovo/document/kovodoc.h"
#include "vd_base/foundation/vd_iostream.h"
#include "vd_base/foundation/vd_message.h"

namespace {

constexpr int32_t kSwitchlayerExportPassWebAnimation = 3;
constexpr int32_t kSwitchlayerExportPassSVG = 7;
constexpr char kSwitchlayerExportMemberEnd[] = ",\\\n";

} // namespace

void SwitchLayer::ExportPass(VD_IoStream& stream, int32_t kind, VD_Message& options)
{
	if (IsEditOnly())
		return;
	if (kind == kSwitchlayerExportPassWebAnimation) {
		if (!IsVisible() || stream.IsReadMode())
			return;
		stream.WriteChar('{');
		stream.WriteName("_vdType_");
		stream.WriteEscapedQuotedString("SwitchLayer");
		stream.WriteText(kSwitchlayerExportMemberEnd);
		WriteWebAnimation(stream, kind, options);
		stream.WriteText("\"switchValue\":");
		fSwitchValues.WriteWebAnimation(stream, options);
		stream.WriteText(kSwitchlayerExportMemberEnd);
		stream.WriteText("\"layers\":[\\\n");
		_WriteWebChildren(stream, options);
		stream.WriteText("\\\n]}");
		return;
	}
	if (kind == kSwitchlayerExportPassSVG && fDocument != nullptr) {
		// The shown child answers for its own visibility.
		_OpenSvgGroup(stream);
		if (KovoLayer* child = ActiveChildAt(fDocument->CurFrame()))
			child->ExportPass(stream, kind, options);
		stream.WriteText("</g>\n");
		return;
	}
	BoneLayer::ExportPass(stream, kind, options);
}
