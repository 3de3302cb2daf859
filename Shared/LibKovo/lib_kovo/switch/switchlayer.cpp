#include "lib_kovo/switch/switchlayer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/geometry/k_mesh.h"
#include "lib_kovo/geometry/k_shape.h"
#include "lib_kovo/layers/kovolayerrefsyncoptions.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/switch/switchinterp.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_base/foundation/vd_arraylist.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_base/foundation/vd_string.h"
#include "vd_base/foundation/vd_stringlist.h"
#include "vd_guibase/shell/vd_localize.h"
#include "vd_guibase/shell/vd_resourceimages.h"

namespace {

// The switch channel's entry follows the two marker entries of the base list.
constexpr int32_t kSwitchEntry = 2;
constexpr int32_t kSwitchChannelID = 10113;

bool SameName(const KovoLayer* layer, const char* name)
{
	return std::strcmp(layer->Name(), name != nullptr ? name : "") == 0;
}

} // namespace

SwitchLayer::SwitchLayer() = default;

SwitchLayer::SwitchLayer(const SwitchLayer& other)
    : BoneLayer(other)
    , fSwitchDataPath(other.fSwitchDataPath)
    , fInterpolation(other.fInterpolation)
    , fFrameByFrame(other.fFrameByFrame)
    , fSwitchValues(other.fSwitchValues)
    , fPreviewAlignment(other.fPreviewAlignment)
    , fChoiceState(other.fChoiceState)
{
	_ClearPhysicsSwitch();
}

SwitchLayer::~SwitchLayer() = default;

const char* SwitchLayer::ClassName() const
{
	return "SwitchLayer";
}

bool SwitchLayer::IsKindOf(const char* name) const
{
	if (name == nullptr)
		return false;
	if (strcmp(name, "SwitchLayer") == 0)
		return true;
	return BoneLayer::IsKindOf(name);
}

std::unique_ptr<KovoLayer> SwitchLayer::Clone() const
{
	return std::make_unique<SwitchLayer>(*this);
}

int32_t SwitchLayer::LayerType() const
{
	return LT_SWITCH;
}

KovoLayer* SwitchLayer::ChildNamedOrLast(const char* name) const
{
	if (fLayers.empty())
		return nullptr;
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (SameName(child.get(), name))
			return child.get();
	}
	return fLayers.back().get();
}

KovoLayer* SwitchLayer::ActiveChildAt(int32_t docFrame) const
{
	const int32_t count = CountLayers();
	if (count == 0)
		return nullptr;
	const int32_t layerFrame = DocToLayerFrame(docFrame);
	if (layerFrame != fCurFrame)
		fActiveIndex = -1;
	const bool cached = fActiveIndex >= 0 && fActiveIndex < count;
	const KovoDoc* document = Document();
	if (cached && document != nullptr && document->IsPlaying())
		return fLayers[size_t(fActiveIndex)].get();

	const char* wanted = layerFrame == fCurFrame ? fSwitchValues.CurValue().Buffer()
	                                             : fSwitchValues.GetValue(layerFrame);
	if (cached && SameName(fLayers[size_t(fActiveIndex)].get(), wanted))
		return fLayers[size_t(fActiveIndex)].get();
	for (int32_t i = 0; i < count; i++) {
		if (SameName(fLayers[size_t(i)].get(), wanted)) {
			fActiveIndex = i;
			return fLayers[size_t(i)].get();
		}
	}
	fActiveIndex = count - 1;
	return fLayers.back().get();
}

KovoLayer* SwitchLayer::NextChildAt(int32_t docFrame) const
{
	if (fLayers.empty())
		return nullptr;
	const int32_t layerFrame = DocToLayerFrame(docFrame);
	const int32_t keys = fSwitchValues.CountKeys();
	const char* wanted = nullptr;
	if (keys > 0) {
		const int32_t id = fSwitchValues.FindKeyIndex(layerFrame);
		const bool atOrBefore = fSwitchValues.GetKeyWhen(id) <= layerFrame;
		if (atOrBefore && id < keys - 1) {
			wanted = fSwitchValues.GetValueByID(id + 1);
		} else if (atOrBefore && fSwitchValues.GetKeyInterpModeByID(id) == INTERP_CYCLE) {
			InterpSetting interp;
			fSwitchValues.GetKeyInterpByID(id, interp);
			const int32_t keyFrame = fSwitchValues.GetKeyWhen(id);
			const int32_t target = interp.val2 > -0.000001f
			    ? int32_t(std::lround(interp.val2))
			    : keyFrame - int32_t(std::lround(interp.val1));
			const double mapped = fSwitchValues.CycleFrame(layerFrame, keyFrame, target);
			const int32_t after = fSwitchValues.KeyAfter(int32_t(mapped));
			if (after >= 0)
				wanted = fSwitchValues.GetValueByID(after);
		}
	}
	if (wanted == nullptr)
		return ActiveChildAt(docFrame);
	return ChildNamedOrLast(wanted);
}

const char* SwitchLayer::GetValue(int32_t docFrame) const
{
	return fSwitchValues.GetValue(DocToLayerFrame(docFrame));
}

void SwitchLayer::SetSwitchValue(int32_t docFrame, const char* name)
{
	fActiveIndex = -1;
	fSwitchValues.SetValue(DocToLayerFrame(docFrame), name);
	// The stored frame is in layer time; the update takes the document frame it stands for.
	SetCurFrame(fCurFrame - TotalTimingOffset(), false, false);
}

void SwitchLayer::UniqueChildName(VD_String& name) const
{
	while (LayerByName(name.Buffer()) != nullptr)
		name.Append(" 2");
}

void SwitchLayer::SetCurFrame(int32_t docFrame, bool skipChannels, bool playMuted)
{
	const VD_String before = fSwitchValues.CurValue();
	const int32_t layerFrame = DocToLayerFrame(docFrame);
	if (layerFrame != fCurFrame)
		fActiveIndex = -1;
	fSwitchValues.UpdateCurValue(layerFrame, playMuted);
	BoneLayer::SetCurFrame(docFrame, skipChannels, playMuted);
	if (fInterpolation && layerFrame > 0)
		_Morph(layerFrame);
	if (!(fSwitchValues.CurValue() == before)) {
		fActiveIndex = -1;
		// Finds the shown child again, so that the cache follows the new value.
		_KeepTemplateShapesSelected(ActiveChildAt(docFrame));
	}
}

void SwitchLayer::_KeepTemplateShapesSelected(KovoLayer* child)
{
	auto* vector = dynamic_cast<MeshLayer*>(child);
	const K_Shape* model = KovoModelState::Instance().newShapeProperties;
	if (vector == nullptr || model == nullptr)
		return;
	// A selection carried into the new child keeps only shapes styled as new shapes are.
	K_Mesh& mesh = *vector->Mesh();
	for (int32_t i = mesh.CountShapes() - 1; i >= 0; i--) {
		K_Shape* shape = mesh.Shape(i);
		if (!shape->fSelected)
			continue;
		const bool matches = shape->fInheritedStyleName == model->fInheritedStyleName
		    && shape->fInheritedStyleName2 == model->fInheritedStyleName2
		    && shape->fMyStyle.ArePropertiesEqual(model->fMyStyle);
		if (!matches)
			shape->fSelected = false;
	}
}

void SwitchLayer::_Morph(int32_t layerFrame)
{
	VD_String earlier, later;
	float t = 0.0f;
	fSwitchValues.GetNeighbourValues(layerFrame, earlier, later, t);
	KovoLayer* outgoing = nullptr;
	KovoLayer* incoming = nullptr;
	for (const std::unique_ptr<KovoLayer>& child : fLayers) {
		if (SameName(child.get(), earlier.Buffer()))
			outgoing = child.get();
		if (SameName(child.get(), later.Buffer()))
			incoming = child.get();
	}
	if (outgoing == nullptr || incoming == nullptr || outgoing == incoming)
		return;
	VD_ArrayList layers, partners;
	CollectVectorLayerPairs(outgoing, incoming, layers, partners, fCurFrame - TotalTimingOffset());
	std::vector<K_Mesh*> meshes, partnerMeshes;
	for (int32_t i = 0; i < layers.Count() && i < partners.Count(); i++) {
		auto* mesh = dynamic_cast<MeshLayer*>(layers.ItemAt(i));
		auto* partner = dynamic_cast<MeshLayer*>(partners.ItemAt(i));
		if (mesh == nullptr || partner == nullptr)
			continue;
		meshes.push_back(mesh->Mesh());
		partnerMeshes.push_back(partner->Mesh());
	}
	BlendMeshLists(meshes, partnerMeshes, t);
}

bool SwitchLayer::SupportsExportPass(int32_t /*kind*/) const
{
	return true;
}

bool SwitchLayer::UpdateReferencedLayer(const KovoLayerRefSyncOptions* options)
{
	if (fLayerRef.fLayerUUID.IsEmpty())
		return false;
	KovoLayerRefSyncOptions frameByFrame;
	if (fFrameByFrame && options == nullptr && fLayerRef.fSameDoc) {
		frameByFrame.fAddNewLayers = true;
		frameByFrame.fRemoveMissingLayers = true;
		options = &frameByFrame;
	}
	return BoneLayer::UpdateReferencedLayer(options);
}

int32_t SwitchLayer::CountChannels() const
{
	return BoneLayer::CountChannels() + 1;
}

void SwitchLayer::GetChannelInfo(int32_t index, KovoLayerChannel& record, bool selectedOnly)
{
	if (index != kSwitchEntry) {
		BoneLayer::GetChannelInfo(index < kSwitchEntry ? index : index - 1, record, selectedOnly);
		return;
	}
	record.Clear();
	record.channelID = kSwitchChannelID;
	record.lastInGroup = true;
	// Its keys hold child names.
	record.markerEntry = true;
	record.graphable = false;
	if (!record.skipTexts) {
		record.icon = GetResourceImage("lib_kovo/channel_switch", true);
		record.name.Set(Localize("/Animation/Channels/Switch=Switch Layer"));
		record.groupName.Set(Localize("/Animation/Channels/SwitchGroup=Switch"));
	}
}

AnimChannel* SwitchLayer::Channel(
    int32_t index, int32_t subIndex, KovoDoc* document, bool selectedOnly)
{
	if (index == kSwitchEntry)
		return subIndex == 0 ? &fSwitchValues : nullptr;
	return BoneLayer::Channel(
	    index < kSwitchEntry ? index : index - 1, subIndex, document, selectedOnly);
}

void SwitchLayer::AddToLayerTree(std::vector<std::unique_ptr<VD_Message>>& tree)
{
	auto branch = [this](const char* nodeType) {
		auto node = std::make_unique<VD_Message>();
		node->Set("NodeType", nodeType);
		node->Set("LayerType", "5");
		node->Set("BranchName", Name());
		return node;
	};
	tree.push_back(branch("LStart"));
	BoneLayer::AddToLayerTree(tree);
	tree.push_back(branch("LEnd"));
}

void SwitchLayer::ListDataFiles(VD_StringList& list) const
{
	if (!fSwitchDataPath.IsEmpty() && !list.Contains(fSwitchDataPath.Buffer()))
		list.Append(fSwitchDataPath.Buffer());
	BoneLayer::ListDataFiles(list);
}

bool SwitchLayer::RefersToFile(const char* text)
{
	if (BoneLayer::RefersToFile(text))
		return true;
	// A layer refers to a file when its switch data path names that very file.
	return text != nullptr && text[0] != '\0' && !fSwitchDataPath.IsEmpty()
	    && fSwitchDataPath == VD_Path(text);
}
