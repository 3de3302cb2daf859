// The Particles page of Layer Settings: shown values, the spread's half angle, the preview count
// bound and untouched values staying on the other selected layers.
#include <gtest/gtest.h>

#include <cmath>

#include "dialogs/layersettings/layersettings_pages_fixture.h"
#include "lib_kovo/particles/particlelayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_checkbox.h"

namespace {

using LayerSettingsParticlesTest = LayerSettingsPagesTest;

} // namespace

TEST_F(LayerSettingsParticlesTest, SpreadIsStoredAsHalfTheShownAngle)
{
	auto* swarm = Add<ParticleLayer>("swarm");
	Select({swarm});
	Open();
	Type(fDialog->EmissionSpreadField(), "90");
	ASSERT_TRUE(PressOK());
	float direction = 0.0f;
	float spread = 0.0f;
	swarm->GetDirection(direction, spread);
	EXPECT_NEAR(spread, M_PI / 4.0, 1e-6);
	Open();
	EXPECT_STREQ(fDialog->EmissionSpreadField()->Value(), "90.00");
}

TEST_F(LayerSettingsParticlesTest, ThePreviewCountIsAtMostTheCount)
{
	auto* swarm = Add<ParticleLayer>("swarm");
	Select({swarm});
	Open();
	Type(fDialog->ParticleField(0), "200");
	Type(fDialog->ParticleField(1), "500");
	ASSERT_TRUE(PressOK());
	int32_t count = 0;
	int32_t preview = 0;
	swarm->GetNumParticles(count, preview);
	EXPECT_EQ(count, 200);
	EXPECT_EQ(preview, 200);
}

TEST_F(LayerSettingsParticlesTest, UntouchedValuesStayOnTheOtherLayer)
{
	auto* a = Add<ParticleLayer>("a");
	auto* b = Add<ParticleLayer>("b");
	b->SetLifetime(77);
	b->SetDamping(0.25f);
	b->SetDirection(1.0f, 0.5f);
	b->SetOrientation(true);
	b->RunningTrack()->SetValue(0, false);
	Select({a, b});
	Open();
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(b->Lifetime(), 77);
	EXPECT_FLOAT_EQ(b->Damping(), 0.25f);
	EXPECT_TRUE(b->Orientation());
	EXPECT_FALSE(b->RunningTrack()->GetValue(0));
	float direction = 0.0f;
	float spread = 0.0f;
	b->GetDirection(direction, spread);
	EXPECT_FLOAT_EQ(direction, 1.0f);

	// A changed value reaches both; with copy-all every value does.
	Open();
	Type(fDialog->ParticleField(2), "30");
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(b->Lifetime(), 30);
	EXPECT_FLOAT_EQ(b->Damping(), 0.25f);
	Open();
	fDialog->ParticlesCopyAllBox()->SetValue(true, false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(b->Damping(), a->Damping());
	EXPECT_EQ(b->Orientation(), a->Orientation());
	EXPECT_EQ(b->RunningTrack()->GetValue(0), a->RunningTrack()->GetValue(0));
}

TEST_F(LayerSettingsParticlesTest, SwitchesEnableWhatDependsOnThem)
{
	auto* swarm = Add<ParticleLayer>("swarm");
	Select({swarm});
	Open();
	VD_CheckBox* onAtStart = fDialog->ParticleBox(0);
	VD_CheckBox* fullSpeed = fDialog->ParticleBox(1);
	onAtStart->SetValue(false, false, false);
	Send(LayerDlog::kParticlesOnAtStart);
	EXPECT_FALSE(fullSpeed->IsEnabled());
	onAtStart->SetValue(true, false, false);
	Send(LayerDlog::kParticlesOnAtStart);
	EXPECT_TRUE(fullSpeed->IsEnabled());
	// Base layer as source wants two children, the first a vector layer.
	EXPECT_FALSE(fDialog->ParticleBox(6)->IsEnabled());
	Add(std::make_unique<MeshLayer>(), swarm);
	Add(std::make_unique<MeshLayer>(), swarm);
	Reload();
	EXPECT_TRUE(fDialog->ParticleBox(6)->IsEnabled());
}
