// The Physics page of Layer Settings: a group's world and a body's values, what is keyed and what
// travels to the other selected layers.
#include <gtest/gtest.h>

#include <cmath>

#include "dialogs/layersettings/layersettings_pages_fixture.h"
#include "lib_kovo/bones/bonelayer.h"
#include "lib_kovo/switch/switchlayer.h"
#include "lib_kovo/vector/meshlayer.h"
#include "vd_widgets/controls/vd_anglewidget.h"
#include "vd_widgets/controls/vd_checkbox.h"

namespace {

class LayerSettingsPhysicsTest : public LayerSettingsPagesTest {
protected:
	void SetUp() override
	{
		LayerSettingsPagesTest::SetUp();
		fWorld = Add<GroupLayer>("world");
		fWorld->EnablePhysics(0, true);
	}
	MeshLayer* AddBody(const char* name)
	{
		auto* body = Add(std::make_unique<MeshLayer>(), fWorld);
		body->SetName(name);
		return body;
	}

	GroupLayer* fWorld = nullptr;
};

} // namespace

TEST_F(LayerSettingsPhysicsTest, AGroupsGravityLoadsAsMagnitudeAndDirection)
{
	fWorld->SetPhysicsGravity(VD_Vector2(0.0f, -9.8f));
	Select({fWorld});
	Open();
	ASSERT_NE(fDialog->PhysicsAnimatedBox(), nullptr);
	EXPECT_EQ(fDialog->BodyPhysicsBox(), nullptr);
	EXPECT_TRUE(fDialog->PhysicsAnimatedBox()->Value());
	EXPECT_STREQ(fDialog->GravityMagnitudeField()->Value(), "9.80");
	EXPECT_NEAR(fDialog->GravityDirectionWidget()->Value(), 1.5 * M_PI, 1e-4);
	EXPECT_TRUE(fDialog->BakedPhysicsBox()->IsEnabled());

	// Untouched, OK leaves the world as it is; physics off keys the switch at the frame.
	ASSERT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(fWorld->PhysicsGravity().y, -9.8f);
	fDoc->SetCurFrame(20);
	Open();
	fDialog->PhysicsAnimatedBox()->SetValue(false, false, false);
	Send(LayerDlog::kPhysicsChanged);
	EXPECT_FALSE(fDialog->GravityMagnitudeField()->IsEnabled());
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(fWorld->IsPhysicsEnabled(10));
	EXPECT_FALSE(fWorld->IsPhysicsEnabled(20));
	EXPECT_NEAR(fWorld->PhysicsGravity().y, -9.8f, 1e-3);
}

TEST_F(LayerSettingsPhysicsTest, ZeroSpeedStoresNoVelocityAndLoadsDirectionZero)
{
	auto* body = AddBody("body");
	body->PhysicsOptions().fInitialVelocity = VD_Vector2(0.0f, 3.0f);
	Select({body});
	Open();
	EXPECT_STREQ(fDialog->InitialSpeedField()->Value(), "3.00");
	EXPECT_NEAR(fDialog->InitialDirectionWidget()->Value(), 0.5 * M_PI, 1e-4);
	Type(fDialog->InitialSpeedField(), "0");
	ASSERT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(body->PhysicsOptions().fInitialVelocity.x, 0.0f);
	EXPECT_FLOAT_EQ(body->PhysicsOptions().fInitialVelocity.y, 0.0f);
	Open();
	EXPECT_FLOAT_EQ(fDialog->InitialDirectionWidget()->Value(), 0.0f);
}

TEST_F(LayerSettingsPhysicsTest, MotorSpeedIsKeyedOnlyWhenChanged)
{
	auto* body = AddBody("body");
	body->SetCurFrame(12, false, false);
	Select({body});
	Open();
	const int32_t keys = body->PhysicsOptions().fMotorSpeed.CountKeys();
	ASSERT_TRUE(PressOK());
	EXPECT_EQ(body->PhysicsOptions().fMotorSpeed.CountKeys(), keys);
	EXPECT_EQ(body->PhysicsOptions().fForceVector.CountKeys(), 1);

	Open();
	Type(fDialog->MotorSpeedField(), "90");
	ASSERT_TRUE(PressOK());
	const int32_t frame = body->CurFrame();
	EXPECT_TRUE(body->PhysicsOptions().fMotorSpeed.HasKey(frame));
	EXPECT_NEAR(body->PhysicsOptions().fMotorSpeed.GetValue(frame), M_PI / 2.0, 1e-5);
	Open();
	EXPECT_STREQ(fDialog->MotorSpeedField()->Value(), "90.00");
}

TEST_F(LayerSettingsPhysicsTest, OneChangedBodyValueCarriesThePlainValuesButNoKeys)
{
	auto* a = AddBody("a");
	auto* b = AddBody("b");
	a->PhysicsOptions().fDensity = 4.0f;
	a->PhysicsOptions().fMotorSpeed.SetValue(0, 1.0f);
	b->PhysicsOptions().fSleeping = true;
	b->PhysicsOptions().fMotorTorque = 500.0f;
	Select({a, b});
	Open();
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(b->PhysicsOptions().fSleeping);
	EXPECT_FLOAT_EQ(b->PhysicsOptions().fDensity, 1.0f);

	Open();
	Type(fDialog->FrictionField(), "2");
	ASSERT_TRUE(PressOK());
	const KovoPhysicsOptions& options = b->PhysicsOptions();
	EXPECT_FLOAT_EQ(options.fFriction, 2.0f);
	EXPECT_FALSE(options.fSleeping);
	EXPECT_FLOAT_EQ(options.fDensity, 4.0f);
	EXPECT_FLOAT_EQ(options.fMotorTorque, 10000.0f);
	EXPECT_EQ(options.fMotorSpeed.CountKeys(), 1);
	EXPECT_NEAR(options.fMotorSpeed.GetValue(0), 3.1415927f, 1e-6);
	EXPECT_EQ(options.fForceVector.CountKeys(), 1);
}

TEST_F(LayerSettingsPhysicsTest, TheForceIsKeyedFromDirectionAndMagnitude)
{
	auto* body = AddBody("body");
	Select({body});
	Open();
	EXPECT_FALSE(fDialog->ForceMagnitudeField()->IsEnabled());
	fDialog->ForceFieldBox()->SetValue(true, false, false);
	Send(LayerDlog::kPhysicsChanged);
	EXPECT_TRUE(fDialog->ForceMagnitudeField()->IsEnabled());
	fDialog->ForceDirectionWidget()->SetValue(float(M_PI), false, false);
	Type(fDialog->ForceMagnitudeField(), "2");
	ASSERT_TRUE(PressOK());
	EXPECT_TRUE(body->PhysicsOptions().fForceObject);
	const VD_Vector2 force = body->PhysicsOptions().fForceVector.GetValue(body->CurFrame());
	EXPECT_NEAR(force.x, -2.0f, 1e-4);
	EXPECT_NEAR(force.y, 0.0f, 1e-4);
}

TEST_F(LayerSettingsPhysicsTest, EnablingFollowsTheBodySwitches)
{
	auto* body = AddBody("body");
	Select({body});
	Open();
	struct Case {
		bool physics, still, pivot, motor;
		bool asleepEnabled, motorBoxEnabled, motorSpeedEnabled;
	};
	const Case cases[] = {
	    {false, false, true, true, false, false, false},
	    {true, false, false, true, true, false, false},
	    {true, false, true, false, true, true, false},
	    {true, false, true, true, true, true, true},
	    {true, true, true, true, false, false, false},
	};
	for (const Case& c : cases) {
		fDialog->BodyPhysicsBox()->SetValue(c.physics, false, false);
		fDialog->NonMovingBox()->SetValue(c.still, false, false);
		fDialog->PivotBox()->SetValue(c.pivot, false, false);
		fDialog->MotorBox()->SetValue(c.motor, false, false);
		Send(LayerDlog::kPhysicsChanged);
		EXPECT_EQ(fDialog->NonMovingBox()->IsEnabled(), c.physics);
		EXPECT_EQ(fDialog->StartAsleepBox()->IsEnabled(), c.asleepEnabled);
		EXPECT_EQ(fDialog->MotorBox()->IsEnabled(), c.motorBoxEnabled);
		EXPECT_EQ(fDialog->MotorSpeedField()->IsEnabled(), c.motorSpeedEnabled);
		EXPECT_EQ(fDialog->MotorTorqueField()->IsEnabled(), c.motorSpeedEnabled);
	}
}

TEST_F(LayerSettingsPhysicsTest, ASwitchLayerStoresWhatItsBodyPageShows)
{
	auto* toggle = Add<SwitchLayer>("toggle", fWorld);
	Select({toggle});
	Open();
	ASSERT_NE(fDialog->BodyPhysicsBox(), nullptr);
	Type(fDialog->DensityField(), "7.5");
	fDialog->NonMovingBox()->SetValue(true, false, false);
	ASSERT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(toggle->PhysicsOptions().fDensity, 7.5f);
	EXPECT_TRUE(toggle->PhysicsOptions().fStaticBody);
	Open();
	EXPECT_STREQ(fDialog->DensityField()->Value(), "7.50");
	EXPECT_TRUE(fDialog->NonMovingBox()->Value());
}

TEST_F(LayerSettingsPhysicsTest, BodyFieldsAreHeldToTheirRanges)
{
	auto* body = AddBody("body");
	Select({body});
	Open();
	Type(fDialog->DensityField(), "0");
	Type(fDialog->SpringinessField(), "3");
	Type(fDialog->MotorSpeedField(), "-5000");
	EXPECT_FALSE(fDialog->OnValidate());
	EXPECT_FLOAT_EQ(fDialog->DensityField()->FloatValue(), 0.01f);
	EXPECT_FLOAT_EQ(fDialog->SpringinessField()->FloatValue(), 1.0f);
	EXPECT_FLOAT_EQ(fDialog->MotorSpeedField()->FloatValue(), -3600.0f);
	EXPECT_TRUE(fDialog->OnValidate());
}

TEST_F(LayerSettingsPhysicsTest, AnUntouchedWorldLeavesTheOtherGroupsWorld)
{
	auto* other = Add<GroupLayer>("other");
	other->SetPhysicsGravity(VD_Vector2(3.0f, 0.0f));
	other->UseBakedPhysics(true);
	Select({fWorld, other});
	Open();
	ASSERT_TRUE(PressOK());
	EXPECT_FLOAT_EQ(other->PhysicsGravity().x, 3.0f);
	EXPECT_TRUE(other->UsingBakedPhysics());
	EXPECT_FALSE(other->IsPhysicsEnabled(-1));

	Open();
	Type(fDialog->GravityMagnitudeField(), "2");
	ASSERT_TRUE(PressOK());
	EXPECT_NEAR(other->PhysicsGravity().y, -2.0f, 1e-4);
	EXPECT_FALSE(other->UsingBakedPhysics());
	EXPECT_TRUE(other->IsPhysicsEnabled(0));
}
