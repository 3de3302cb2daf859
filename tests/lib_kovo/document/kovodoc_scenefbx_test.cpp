#include "lib_kovo/document/kovodoc.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_bone.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/channels/interpsetting.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/render_test_support.h"
#include "vd_base/foundation/vd_memstream.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_platform/fbx/fbx_test_reader.h"
#include "vd_platform/fbx/vdp_fbx.h"

namespace {

constexpr double kSceneFbxTicks = 46186158000.0;

// Notes the preview switch and the options it sees when it adds its part.
class PreviewProbeLayer : public KovoLayer {
public:
	bool SupportsExportPass(int32_t kind) const override { return kind == KovoDoc::kExportFBX; }
	void ExportPass(VD_IoStream& /*stream*/, int32_t /*kind*/, VD_Message& options) override
	{
		calls++;
		previewDuringExport = KovoLayer::FBXPreviewMode();
		VD_String scale;
		(void)options.FindString("FBX_GlobalScale", scale);
		globalScale = scale.Buffer();
		void* list = nullptr;
		hadLayerList = options.FindPointer("FBX_AnimLayerList", list) && list != nullptr;
	}

	int32_t calls = 0;
	bool previewDuringExport = true;
	bool hadLayerList = false;
	std::string globalScale;
};

// A rig whose bone "Arm" makes its action of the same name a smart-bone action; "Walk" is an
// ordinary action twelve frames long.
BoneLayer* AddRigWithActions(KovoDoc& document)
{
	auto owned = std::make_unique<BoneLayer>();
	BoneLayer* rig = owned.get();
	rig->SetName("Rig");
	K_Bone* arm = rig->Skeleton()->AddBone(0);
	arm->SetName("Arm");
	arm->fLength = 0.5f;
	document.AddLayer(std::move(owned));
	rig->ActivateAction("Walk");
	arm->fAnimAngle.SetValue(12, 1.0f);
	rig->ActivateAction("Arm");
	arm->fAnimAngle.SetValue(6, 0.5f);
	rig->ActivateAction(nullptr);
	return rig;
}

std::vector<double> CurveTimes(const FbxTestFile& file, const FbxTestElement& model,
    const char* property, const char* component)
{
	std::vector<double> seconds;
	for (const auto* node : file.Sources(model.ID(), "AnimationCurveNode", property)) {
		for (const auto* curve : file.Sources(node->ID(), "AnimationCurve", component)) {
			for (double ticks : curve->Array("KeyTime"))
				seconds.push_back(ticks / kSceneFbxTicks);
		}
	}
	return seconds;
}

class SceneFbxExport : public ::testing::Test {
protected:
	void SetUp() override
	{
		ASSERT_TRUE(fFolder.IsValid());
		fDocument.SetShape(640, 360);
		fDocument.SetFps(24.0f);
		fDocument.SetEndFrame(48);
		auto probe = std::make_unique<PreviewProbeLayer>();
		fProbe = probe.get();
		fDocument.AddLayer(std::move(probe));
		fRig = AddRigWithActions(fDocument);
		fPath = fFolder.Path("scene.fbx");
		fOptions.Set("path", fPath.c_str());
	}

	bool Export()
	{
		VD_MemStream unused;
		testing::internal::CaptureStdout();
		fDocument.ExportScene(unused, KovoDoc::kExportFBX, &fOptions);
		fPrinted = testing::internal::GetCapturedStdout();
		return fFile.Parse(ReadFileText(fPath));
	}

	TempFolder fFolder;
	KovoDoc fDocument;
	PreviewProbeLayer* fProbe = nullptr;
	BoneLayer* fRig = nullptr;
	std::string fPath;
	VD_Message fOptions;
	FbxTestFile fFile;
	std::string fPrinted;
};

} // namespace

TEST_F(SceneFbxExport, StacksForTheMainlineEachPlainActionAndTheDummy)
{
	ASSERT_TRUE(Export()) << fPrinted;
	std::vector<std::string> stacks;
	for (const auto* stack : fFile.ObjectsOf("AnimationStack"))
		stacks.push_back(stack->Name());
	EXPECT_EQ(stacks, (std::vector<std::string> {"Mainline", "Walk", "_DummyStack_"}));
	const FbxTestElement* mainline = fFile.ObjectNamed("AnimationStack", "Mainline");
	ASSERT_NE(mainline, nullptr);
	EXPECT_NEAR(mainline->PropertyNumber("LocalStop") / kSceneFbxTicks, 2.0, 1e-9);
	const FbxTestElement* walk = fFile.ObjectNamed("AnimationStack", "Walk");
	ASSERT_NE(walk, nullptr);
	EXPECT_NEAR(walk->PropertyNumber("LocalStop") / kSceneFbxTicks, 0.5, 1e-9);
	const FbxTestElement* dummyLayer = fFile.ObjectNamed("AnimationLayer", "_DummyLayer_");
	ASSERT_NE(dummyLayer, nullptr);
	const FbxTestElement* takes = fFile.Root().Child("Takes");
	ASSERT_NE(takes, nullptr);
	EXPECT_EQ(takes->Child("Current")->values[0], "Mainline");
	EXPECT_NE(fPrinted.find("FBX file format version 7.4.0"), std::string::npos);
}

TEST_F(SceneFbxExport, TheCameraNodeFollowsTheCameraKeys)
{
	fDocument.fCameraTrack.SetValue(1, VD_Vector3(0.0f, 0.0f, 3.0f));
	fDocument.fCameraTrack.SetValue(24, VD_Vector3(1.0f, 0.5f, 3.0f));
	ASSERT_TRUE(Export()) << fPrinted;
	const FbxTestElement* camera = fFile.ObjectNamed("Model", "Kovo Camera");
	ASSERT_NE(camera, nullptr);
	EXPECT_EQ(camera->values[2], "Camera");
	const auto attributes = fFile.Sources(camera->ID(), "NodeAttribute");
	ASSERT_EQ(attributes.size(), 1u);
	// The document's default zoom of 2 halves the 60 degrees.
	EXPECT_NEAR(attributes[0]->PropertyNumber("FieldOfView"), 30.0, 1e-4);
	EXPECT_NEAR(attributes[0]->PropertyNumber("AspectHeight"), 640.0 / 360.0, 1e-6);

	for (const char* axis : {"d|X", "d|Y", "d|Z"}) {
		const std::vector<double> times = CurveTimes(fFile, *camera, "Lcl Translation", axis);
		ASSERT_GE(times.size(), 3u) << axis;
		const std::vector<double> last(times.end() - 3, times.end());
		EXPECT_NEAR(last[0], 1.0 / 24, 1e-9) << axis;
		EXPECT_NEAR(last[1], 24.0 / 24, 1e-9) << axis;
		EXPECT_NEAR(last[2], 34.0 / 24, 1e-9) << axis;
	}
	// The closing key holds its value (constant interpolation).
	for (const auto* node : fFile.Sources(camera->ID(), "AnimationCurveNode", "Lcl Translation")) {
		for (const auto* curve : fFile.Sources(node->ID(), "AnimationCurve", "d|X")) {
			const std::vector<double> flags = curve->Array("KeyAttrFlags");
			ASSERT_FALSE(flags.empty());
			EXPECT_EQ(int32_t(flags.back()) & 0x0F, 2);
			const std::vector<double> values = curve->Array("KeyValueFloat");
			EXPECT_NEAR(values.back(), 100.0, 1e-3);
		}
	}
}

TEST_F(SceneFbxExport, EveryNodeIsTaggedAndThePreviewSwitchComesBack)
{
	KovoLayer::SetFBXPreviewMode(true);
	ASSERT_TRUE(Export()) << fPrinted;
	EXPECT_TRUE(KovoLayer::FBXPreviewMode());
	KovoLayer::SetFBXPreviewMode(false);
	EXPECT_EQ(fProbe->calls, 1);
	EXPECT_FALSE(fProbe->previewDuringExport);
	EXPECT_TRUE(fProbe->hadLayerList);
	EXPECT_EQ(fProbe->globalScale, "100");
	// The scene's addresses do not outlive the call.
	void* pointer = nullptr;
	EXPECT_FALSE(fOptions.FindPointer("FBX_Scene", pointer));

	const auto models = fFile.ObjectsOf("Model");
	ASSERT_GE(models.size(), 2u);
	for (const auto* model : models)
		EXPECT_EQ(model->PropertyNumber("QDW_FBX"), 1.0) << model->Name();
	const FbxTestElement* header = fFile.Root().Child("FBXHeaderExtension");
	ASSERT_NE(header, nullptr);
	const FbxTestElement* info = header->Child("SceneInfo");
	ASSERT_NE(info, nullptr);
	const FbxTestElement* meta = info->Child("MetaData");
	ASSERT_NE(meta, nullptr);
	EXPECT_EQ(meta->Child("Title")->values[0], "scene");
	EXPECT_EQ(meta->Child("Author")->values[0], "Created by Kovo.");
	EXPECT_EQ(meta->Child("Revision")->values[0], "Kovo document format version 56");
}

TEST_F(SceneFbxExport, AssimpReadsTheFile)
{
	ASSERT_TRUE(Export()) << fPrinted;
	const std::string command = "assimp info '" + fPath + "' > /dev/null 2>&1";
	EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(SceneFbxExport, AFileThatCannotBeWrittenIsReportedAndThePreviewSwitchComesBack)
{
	fOptions.Set("path", fFolder.Path("missing/scene.fbx").c_str());
	KovoLayer::SetFBXPreviewMode(true);
	VD_MemStream unused;
	testing::internal::CaptureStdout();
	fDocument.ExportScene(unused, KovoDoc::kExportFBX, &fOptions);
	const std::string printed = testing::internal::GetCapturedStdout();
	EXPECT_TRUE(KovoLayer::FBXPreviewMode());
	KovoLayer::SetFBXPreviewMode(false);
	EXPECT_NE(printed.find("Call to FbxExporter::Initialize() failed.\n"), std::string::npos);
}

TEST_F(SceneFbxExport, TheBakedExportLeavesTheOpenDocumentAlone)
{
	K_Bone* arm = fRig->Skeleton()->Bone(0);
	const int32_t keys = arm->fAnimAngle.CountKeys();
	testing::internal::CaptureStdout();
	fDocument.ExportBakedFBX(fOptions);
	fPrinted = testing::internal::GetCapturedStdout();
	ASSERT_TRUE(fFile.Parse(ReadFileText(fPath))) << fPrinted;
	EXPECT_NE(fFile.ObjectNamed("Model", "Kovo Camera"), nullptr);
	EXPECT_EQ(arm->fAnimAngle.CountKeys(), keys);
	EXPECT_STREQ(fDocument.CurrentDocAction(), "");
}
