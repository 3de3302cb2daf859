// The Layers panel's conversions of the current layer: a group into a bone or switch layer and a
// text layer into its outlines; each one undo step.
#include "window/layerwnd.h"

#include <exception>
#include <memory>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

bool LayerConvertGroupLike(const KovoLayer* layer)
{
	const int32_t type = layer->LayerType();
	return type >= LT_GROUP && type <= LT_PARTICLE;
}

// The layer's whole object copied into the new layer through the document's JSON form; false
// when the text does not parse.
bool LayerConvertCopy(KovoLayer& from, KovoLayer& to)
{
	KovoDocWriter writer;
	writer.StartObject();
	from.WriteJSONObject(writer, "layer");
	writer.EndObject();
	KovoDocReader reader;
	try {
		if (!ParseWriterOutput(reader, writer, nullptr))
			return false;
		reader.ReadObject("layer", false, [&]() { (void)to.ReadJSONObject(reader); });
	} catch (const std::exception&) {
		return false;
	}
	return true;
}

} // namespace

void LayerWnd::_PrepareConversion(KovoLayer* layer)
{
	fDoc->MarkModified();
	fDoc->PrepUndo(layer->Parent(), false);
}

void LayerWnd::_ConvertGroupLayer(int32_t code)
{
	KovoLayer* old = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (old == nullptr)
		return;
	if (!LayerConvertGroupLike(old))
		return;
	_PrepareConversion(old);
	std::unique_ptr<KovoLayer> made;
	if (code == kConvertToBone)
		made = std::make_unique<BoneLayer>();
	else
		made = std::make_unique<SwitchLayer>();
	made->SetDocument(fDoc);
	if (!LayerConvertCopy(*old, *made)) {
		ShowWarningAlert(this,
		    code == kConvertToBone
		        ? Localize("/Windows/Layers/BoneConversionFailure=The selected layer failed to be "
		                   "converted to a bone layer.")
		        : Localize("/Windows/Layers/SwitchConversionFailure=The selected layer failed to "
		                   "be converted to a switch layer."));
		return;
	}
	ReplaceLayer(old, std::move(made));
	_SendToPanel(kPanelsUpdate);
	_SendToPanel(kCurrentLayerChanged);
}

void LayerWnd::_ConvertTextLayer()
{
	KovoLayer* old = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (old == nullptr || old->LayerType() != LT_TEXT)
		return;
	_PrepareConversion(old);
	MeshLayer* outlines = static_cast<TextLayer*>(old)->TextMeshLayer();
	std::unique_ptr<KovoLayer> copy = outlines != nullptr ? outlines->Clone() : nullptr;
	if (copy == nullptr) {
		ShowWarningAlert(this,
		    Localize("/Windows/Layers/TextConversionFailure=The selected text layer failed to be "
		             "converted to a vector layer."));
		return;
	}
	copy->SetName(old->Name());
	copy->SetQualityFlags(copy->QualityFlags() & ~uint32_t(LDQ_WIREFRAME));
	ReplaceLayer(old, std::move(copy));
	_SendToPanel(kPanelsUpdate);
	_SendToPanel(kCurrentLayerChanged);
	_SendToPanel(kRedrawAll);
}

void LayerWnd::ReplaceLayer(KovoLayer* old, std::unique_ptr<KovoLayer> made)
{
	KovoLayer* layer = made.get();
	std::unique_ptr<KovoLayer> removed;
	if (auto* parent = static_cast<GroupLayer*>(old->Parent())) {
		layer->SetDocument(fDoc);
		parent->InsertLayer(std::move(made), old, true, true);
		fDoc->SetSelLayer(layer, false, false);
		removed = parent->RemoveLayer(old, true);
	} else {
		layer->SetDocument(fDoc);
		fDoc->InsertLayer(std::move(made), old, true, true);
		fDoc->SetSelLayer(layer, false, false);
		removed = fDoc->RemoveLayer(old, true);
	}
	const int32_t type = layer->LayerType();
	if (type == LT_BONE || type == LT_SWITCH)
		static_cast<BoneLayer*>(layer)->SetGrandpaBone(true);
	fDoc->RelinkStyles(layer, false, false);
	fDoc->MarkModified();
}
