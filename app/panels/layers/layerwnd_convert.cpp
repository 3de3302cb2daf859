// The Layers panel's conversions of the current layer: a group into a bone or switch layer, an
// image sequence into a switch layer of its images and a text layer into its outlines; each one
// undo step.
#include "panels/layers/layerwnd.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/document/kovodocreader.h"
#include "lib_kovo/document/kovodocwriter.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/text/textlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_path.h"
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

// The sequence image a layer shows at the document's current frame, as an index into its list.
int32_t LayerConvertShownImage(const ImageLayer& image, int32_t count)
{
	const int32_t index = image.SequenceFrameIndex();
	if (index < 0)
		return 0;
	return index >= count ? count - 1 : index;
}

// A layer of one sequence image, drawn as the sequence layer draws.
std::unique_ptr<ImageLayer> LayerConvertImageOf(
    const ImageLayer& from, const char* path, KovoDoc* document)
{
	auto layer = std::make_unique<ImageLayer>();
	layer->SetDocument(document);
	layer->SetSourceImage(path);
	layer->SetName(VD_Path(path).FileName().Buffer());
	layer->SetLayerParentBone(from.LayerParentBone());
	layer->SetSamplingMode(from.SamplingMode());
	layer->SetQualityLevel(from.QualityLevel());
	layer->SetUnwrap(from.IsUnwrapped());
	ImageLayer::ToonSettings toon;
	const bool toonOn = from.HasToonEffect(&toon);
	layer->SetToonEffect(toonOn, toon);
	return layer;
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

void LayerWnd::_ConvertImageSequence()
{
	KovoLayer* current = fDoc != nullptr ? fDoc->CurrentLayer() : nullptr;
	if (current == nullptr || current->LayerType() != LT_IMAGE)
		return;
	auto* image = static_cast<ImageLayer*>(current);
	const VD_StringList& files = image->ImageList();
	const int32_t count = files.Count();
	if (count < 2)
		return;
	const int32_t offset = image->TotalTimingOffset();
	const int32_t start = 1 - offset;
	const int32_t end = image->MovieDuration() - offset;
	// A layer shifted ahead starts inside its sequence at frame 1: keys at frame 0 or before
	// would fall on or before the channel's own frame-0 key. A sequence that ends before frame 1
	// would leave an empty switch layer in its place, so it stays as it is.
	const int32_t first = std::max(start, 1);
	if (end < first)
		return;
	_PrepareConversion(image);

	auto made = std::make_unique<SwitchLayer>();
	SwitchLayer* group = made.get();
	group->SetDocument(fDoc);
	group->SetName(image->Name());
	const int32_t frame = fDoc->CurFrame();
	int32_t last = -1;
	for (int32_t f = first; f <= end; f++) {
		fDoc->Refresh(f, false, false);
		const int32_t index = LayerConvertShownImage(*image, count);
		if (index == last)
			continue;
		std::unique_ptr<ImageLayer> one = LayerConvertImageOf(*image, files.StringAt(index), fDoc);
		const VD_String name(one->Name());
		if (f == first)
			group->AddLayer(std::move(one), true);
		else
			group->InsertLayer(std::move(one), group->Layer(0), false, true);
		group->SetSwitchValue(f, name.Buffer());
		last = index;
	}

	bool persistFirst = false;
	bool persistLast = false;
	image->PersistFrames(persistFirst, persistLast);
	if (start > 1) {
		if (persistFirst) {
			fDoc->Refresh(1, false, false);
			const int32_t index = LayerConvertShownImage(*image, count);
			group->SetSwitchValue(1, VD_Path(files.StringAt(index)).FileName().Buffer());
		} else {
			group->SetCurFrame(1, false, false);
			group->fVisibility.SetCurValue(false);
			group->fVisibility.StoreValue();
			group->SetCurFrame(start, false, false);
			group->fVisibility.SetCurValue(true);
			group->fVisibility.StoreValue();
		}
	}
	if (image->MovieLooping()) {
		group->SetCurFrame(end, false, false);
		AnimString* values = group->SwitchValues();
		InterpSetting interp;
		values->GetKeyInterp(end, interp);
		interp.interpMode = INTERP_CYCLE;
		interp.val1 = 0.0f;
		interp.val2 = float(first);
		values->SetKeyInterp(end, interp);
	} else if (!persistLast) {
		group->SetCurFrame(end + 1, false, false);
		group->fVisibility.SetCurValue(false);
		group->fVisibility.StoreValue();
	}

	fDoc->Refresh(frame, false, false);
	std::unique_ptr<KovoLayer> removed;
	if (auto* parent = static_cast<GroupLayer*>(image->Parent())) {
		parent->InsertLayer(std::move(made), image, true, true);
		fDoc->SetSelLayer(group, false, false);
		removed = parent->RemoveLayer(image, true);
	} else {
		fDoc->InsertLayer(std::move(made), image, true, true);
		fDoc->SetSelLayer(group, false, false);
		removed = fDoc->RemoveLayer(image, true);
	}
	fDoc->MarkModified();
	removed.reset();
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
