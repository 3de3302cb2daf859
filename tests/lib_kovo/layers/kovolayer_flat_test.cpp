#include "lib_kovo/layers/kovolayer.h"

#include <memory>

#include <gtest/gtest.h>

#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/bones/k_skeleton.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "lib_kovo/image/imagelayer.h"

namespace {

// A group holding one image layer in a document, for the flatness questions.
struct FlatToViewScene {
	FlatToViewScene()
	{
		auto group = std::make_unique<GroupLayer>();
		auto image = std::make_unique<ImageLayer>();
		fImage = image.get();
		group->AddLayer(std::move(image), false);
		fGroup = group.get();
		fDocument.AddLayer(std::move(group));
	}

	KovoDoc fDocument;
	GroupLayer* fGroup = nullptr;
	ImageLayer* fImage = nullptr;
};

} // namespace

TEST(KovoLayerFlatToView, TurnsShearsAndTheCameraTable)
{
	const struct {
		const char* name;
		void (*change)(FlatToViewScene&);
		bool flat;
	} cases[] = {
	    {"untouched", [](FlatToViewScene&) {}, true},
	    {"turned about z", [](FlatToViewScene& s) { s.fImage->fRotationZ.SetValue(0, 1.0f); }, true},
	    {"turned about x", [](FlatToViewScene& s) { s.fImage->fRotationX.SetValue(0, 0.1f); }, false},
	    {"turned about y by almost nothing",
	        [](FlatToViewScene& s) { s.fImage->fRotationY.SetValue(0, 5e-7f); }, true},
	    {"turned about y", [](FlatToViewScene& s) { s.fImage->fRotationY.SetValue(0, 2e-6f); }, false},
	    {"two keys at zero",
	        [](FlatToViewScene& s) {
		        s.fImage->fRotationX.SetValue(0, 0.0f);
		        s.fImage->fRotationX.SetValue(10, 0.0f);
	        },
	        false},
	    {"parent sheared",
	        [](FlatToViewScene& s) { s.fGroup->fShear.SetValue(0, VD_Vector3(0.0f, 0.3f, 0.0f)); },
	        false},
	    {"camera tilted",
	        [](FlatToViewScene& s) { s.fDocument.fCameraPanTilt.SetValue(0, VD_Vector2(0.0f, 0.2f)); },
	        false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		FlatToViewScene scene;
		c.change(scene);
		EXPECT_EQ(scene.fImage->IsFlatToView(), c.flat);
	}
}

TEST(KovoLayerFlatToView, APictureWarpedByItsBonesIsNotFlat)
{
	KovoDoc document;
	auto rig = std::make_unique<BoneLayer>();
	ASSERT_NE(rig->Skeleton()->AddBone(0), nullptr);
	auto image = std::make_unique<ImageLayer>();
	ImageLayer* layer = image.get();
	rig->AddLayer(std::move(image), false);
	document.AddLayer(std::move(rig));
	// A new image layer is warped by the whole skeleton.
	EXPECT_FALSE(layer->IsFlatToView());
	// Bound to one bone, the picture stays a flat card.
	layer->SetLayerParentBone(0);
	EXPECT_TRUE(layer->IsFlatToView());
	layer->SetLayerParentBone(-3);
	EXPECT_FALSE(layer->IsFlatToView());
}
