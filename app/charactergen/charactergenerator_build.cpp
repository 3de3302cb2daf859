#include "charactergen/charactergenerator.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "vd_base/foundation/vd_vector3.h"
#include "vd_guibase/shell/vd_localize.h"

namespace {

const char* const kBuildViewKeys[5] = {"/CharacterWizard/Front=Front",
    "/CharacterWizard/Front34=Front 3/4", "/CharacterWizard/Side=Side",
    "/CharacterWizard/Back34=Back 3/4", "/CharacterWizard/Back=Back"};

// The action named after a document: its file name without folder and extension.
std::string BuildActionName(const KovoDoc* document)
{
	return std::filesystem::path(document->FilePath()).stem().string();
}

} // namespace

KovoLayer* CharacterGenerator::BuildCharacter(KovoDoc* document, bool returnToMainTimeline,
    int32_t view, bool movement, bool walkInMainTimeline, bool makeSwitch,
    const std::vector<KovoDoc*>* actionDocuments)
{
	if (document == nullptr || view < 0 || view > kViewBack)
		return nullptr;
	ConstrainWidths();
	if (HeadDoc != nullptr) {
		if (FindPartLayer(HeadDoc, "Mouth") != nullptr)
			MouthDoc = nullptr;
		if (FindPartLayer(HeadDoc, "Nose") != nullptr)
			NoseDoc = nullptr;
		if (FindPartLayer(HeadDoc, "Eyes") != nullptr)
			EyesDoc = nullptr;
	}
	const char* actionName = walkInMainTimeline ? nullptr : "Walk";
	std::vector<std::string> actionNames;
	if (actionDocuments != nullptr)
		for (const KovoDoc* action : *actionDocuments)
			if (action != nullptr)
				actionNames.push_back(BuildActionName(action));

	fTargetDocument = document;
	PrepareBuildState(document->Height(), document->Fps());
	if (CharacterType == kCreature) {
		const float range = HeadHeight.max - HeadHeight.min;
		if (range > 0.0f)
			fHeadShare *= 1.0f - 0.75f * (HeadHeight.value - HeadHeight.min) / range;
	}

	std::unique_ptr<KovoLayer> result;
	SwitchLayer* toggle = nullptr;
	if (makeSwitch || view == 0) {
		auto owned = std::make_unique<SwitchLayer>();
		toggle = owned.get();
		toggle->SetName(Name.Buffer());
		toggle->Expand(true);
		toggle->SetOrigin(VD_Vector2(0.0f, -fLegShare));
		toggle->ActivateAction(actionName);
		for (const std::string& name : actionNames)
			toggle->ActivateAction(name.c_str());
		toggle->ActivateAction(nullptr);
		result = std::move(owned);
	}

	for (int32_t v = kViewBack; v >= kViewFront; v--) {
		if (view != 0 && view != v)
			continue;
		auto owned = std::make_unique<BoneLayer>();
		BoneLayer* bones = owned.get();
		if (toggle != nullptr)
			toggle->InsertLayer(std::move(owned), nullptr, true, true);
		else
			result = std::move(owned);
		bones->SetName(Localize(kBuildViewKeys[v - 1]));
		fBoneLayer = bones;
		fPart.fill(nullptr);
		fHeadLayer = nullptr;
		BuildSkeleton(bones->Skeleton());
		SetRestPose(v);
		bones->Skeleton()->UpdateBoneMatrix(-1);
		if (movement) {
			if (ActionDoc != nullptr) {
				ApplyActionDocument(ActionDoc, v);
			} else {
				bones->ActivateAction(actionName);
				BuildWalkCycle(v);
			}
			if (actionDocuments != nullptr) {
				size_t n = 0;
				for (const KovoDoc* action : *actionDocuments) {
					if (action == nullptr)
						continue;
					bones->ActivateAction(actionNames[n++].c_str());
					ApplyActionDocument(action, v);
				}
			}
			if (returnToMainTimeline)
				bones->ActivateAction(nullptr);
		}
		if (v == kViewBack)
			AssembleBackView(bones);
		else if (v == kViewFront)
			AssembleFrontView(bones);
		else
			AssembleTurnedView(bones, v);
		if (CharacterType == kCreature)
			BuildCreatureBody(bones, v);
		else if (CharacterType == kMannequin)
			BuildMannequinBody(bones, v);
		else
			BuildHumanBody(bones, v);
		if (CharacterType == kCreature)
			bones->Skeleton()->DeleteBone(fBoneIndex[kHead], false);
		if (RandomizeLineWidth)
			RandomizeLineWidths(bones);
		if (v == kViewFront34 && toggle != nullptr)
			toggle->SwitchValues()->SetValue(0, bones->Name());
	}

	result->fScale.SetValue(0, VD_Vector3(Scale.value, Scale.value, Scale.value));
	if (view != 0) {
		if (toggle != nullptr && toggle->CountLayers() > 0) {
			toggle->SwitchValues()->SetValue(0, toggle->Layer(0)->Name());
		} else if (toggle == nullptr) {
			VD_String name(Name);
			name.Append(" - ");
			name.Append(Localize(kBuildViewKeys[view - 1]));
			result->SetName(name.Buffer());
		}
	}

	KovoLayer* made = result.get();
	KovoLayer* selected
	    = document->CountSelectedLayers() > 0 ? document->GetSelectedLayer(0) : nullptr;
	KovoLayer* parent = selected != nullptr ? selected->Parent() : nullptr;
	if (parent != nullptr && parent->IsGroupType()) {
		static_cast<GroupLayer*>(parent)->InsertLayer(std::move(result), selected, true, true);
	} else {
		made->SetDocument(document);
		document->InsertLayer(std::move(result), selected, true, false);
		made->SetParent(nullptr);
		document->RebuildLayerOrder();
	}
	fTargetDocument = nullptr;
	return made;
}
