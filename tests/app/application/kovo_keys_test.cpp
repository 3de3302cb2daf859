// The application's key hooks over the shipped shortcuts file: an edited text field keeps its
// clipboard keys, everything else reaches the bindings.
#include "application/kovo.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib_kovo/layers/kovomodelstate.h"
#include "vd_base/foundation/vd_handler.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_guibase/views/vd_keybindings.h"
#include "vd_guibase/views/vd_keybindingsfile.h"
#include "vd_widgets/text/vd_textcontrol.h"
#include "vd_widgets/support/widget_fixture.h"

namespace {

constexpr int32_t kKovoKeysControl = 2;

// Records the codes the bindings send it.
class KovoKeysRecorder : public VD_Handler {
public:
	void HandleMessage(VD_Message* message) override { codes.push_back(message->fWhat); }
	std::vector<int32_t> codes;
};

std::string KovoKeysShippedFile()
{
	return std::string(KOVO_SHIPPED_RESOURCES) + "/Text/KeyBindings.json";
}

class KovoKeysTest : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		fApp = std::make_unique<Kovo>(fStatus);
		const std::string file = KovoKeysShippedFile();
		ASSERT_TRUE(VD_KeyBindings::Create(file.c_str(), ReadKeyBindingsFileVersion(file.c_str())));
	}
	void TearDown() override
	{
		if (VD_KeyBindings* bindings = VD_KeyBindings::Instance())
			bindings->RemoveHandler(&fRecorder);
		VD_KeyBindings::Destroy();
		fApp.reset();
		// The application set the preference defaults; the other tests expect a fresh start.
		KovoModelState& state = KovoModelState::Instance();
		state.ApplyPreferenceDefaults();
		state.saveOnionSkins = false;
		state.autoScaleVectorImport = false;
		WidgetFixture::TearDown();
	}

	int32_t fStatus = 0;
	std::unique_ptr<Kovo> fApp;
	KovoKeysRecorder fRecorder;
};

TEST_F(KovoKeysTest, TheShippedFileBindsEveryActionTheProgramBinds)
{
	// The actions windows bind to themselves; each later window adds its own.
	for (const char* action : {"/Windows/Main/New", "/Windows/Main/Open", "/Windows/Main/Save",
	         "/Windows/Main/SaveAs", "/Windows/Main/Close"}) {
		SCOPED_TRACE(action);
		EXPECT_EQ(VD_KeyBindings::Instance()->BindAction(action, &fRecorder, 1), 0);
	}
	EXPECT_NE(ReadKeyBindingsFileVersion(KovoKeysShippedFile().c_str()), 0);
}

TEST_F(KovoKeysTest, AnEditedFieldKeepsItsClipboardKeysAndControlSReachesTheBindings)
{
	ASSERT_EQ(VD_KeyBindings::Instance()->BindAction("/Windows/Main/Save", &fRecorder, 77), 0);
	auto* field = Add(new VD_TextControl(120, "text", 5, FIELD_TEXT), 10, 10);
	DrawAll();
	Click(VD_Point(field->Frame().left + 20, field->Frame().top + field->Height() / 2));
	ASSERT_EQ(NativeEditingControl(), field);

	for (const int32_t key : {'C', 'c', 'V', 'x', 'A'})
		EXPECT_FALSE(fApp->KeyDownHook(key, kKovoKeysControl)) << char(key);
	EXPECT_FALSE(fApp->KeyDownHook('s', 0));
	EXPECT_TRUE(fRecorder.codes.empty());
	EXPECT_TRUE(fApp->KeyDownHook('S', kKovoKeysControl));
	EXPECT_EQ(fRecorder.codes, (std::vector<int32_t> {77}));
}

TEST_F(KovoKeysTest, WithoutAFieldKeysGoToTheBindingsAndWithoutBindingsNowhere)
{
	ASSERT_EQ(VD_KeyBindings::Instance()->BindAction("/Windows/Main/Save", &fRecorder, 5), 0);
	ASSERT_EQ(NativeEditingControl(), nullptr);
	EXPECT_TRUE(fApp->KeyDownHook('s', kKovoKeysControl));
	EXPECT_FALSE(fApp->KeyUpHook('s', kKovoKeysControl));
	fRecorder.codes.clear();
	VD_KeyBindings::Instance()->RemoveHandler(&fRecorder);
	VD_KeyBindings::Destroy();
	EXPECT_FALSE(fApp->KeyDownHook('s', kKovoKeysControl));
}

} // namespace
