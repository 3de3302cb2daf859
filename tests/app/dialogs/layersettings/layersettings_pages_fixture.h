#pragma once

// The Layer Settings dialog over a fixture document, for the tests of its single pages: layers
// added and selected, the dialog opened and its messages sent directly.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/layersettings/layersettings.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/group/grouplayer.h"
#include "vd_base/foundation/vd_alerthook.h"
#include "vd_base/foundation/vd_message.h"
#include "vd_widgets/controls/vd_button.h"
#include "vd_widgets/menus/vd_popupmenu.h"
#include "vd_widgets/support/widget_fixture.h"
#include "vd_widgets/tabs/vd_tabview.h"
#include "vd_widgets/text/vd_textcontrol.h"

class LayerSettingsPagesTest : public WidgetFixture {
protected:
	static int32_t& Alerts()
	{
		static int32_t count = 0;
		return count;
	}
	static std::string& AlertText()
	{
		static std::string text;
		return text;
	}
	static int32_t CountAlert(VD_View*, int32_t, const char* message, const char*, const char*,
	    const char*, const char*, const char*)
	{
		Alerts()++;
		AlertText() = message != nullptr ? message : "";
		return 0;
	}

	void SetUp() override
	{
		WidgetFixture::SetUp();
		Alerts() = 0;
		fSavedAlert = AlertHook();
		SetAlertHook(&CountAlert);
		fDoc = std::make_unique<KovoDoc>();
		fDoc->SetDimensions(640, 480);
	}
	void TearDown() override
	{
		fDialog.reset();
		fDoc.reset();
		SetAlertHook(fSavedAlert);
		WidgetFixture::TearDown();
	}

	template <typename T> T* Add(std::unique_ptr<T> layer, GroupLayer* parent = nullptr)
	{
		T* raw = layer.get();
		if (parent != nullptr)
			parent->AddLayer(std::move(layer), true);
		else
			fDoc->AddLayer(std::move(layer));
		return raw;
	}
	template <typename T> T* Add(const char* name, GroupLayer* parent = nullptr)
	{
		auto layer = std::make_unique<T>();
		layer->SetName(name);
		return Add(std::move(layer), parent);
	}
	// The first layer current, every listed one selected.
	void Select(std::initializer_list<KovoLayer*> layers)
	{
		KovoLayer* first = *layers.begin();
		fDoc->SetSelLayer(first, false, false);
		fDoc->SetCurrentLayer(first);
		if (layers.size() > 1) {
			for (KovoLayer* layer : layers)
				layer->SetSecondarySelection(true);
		}
		(void)fDoc->CountSelectedLayers();
	}
	LayerDlog& Open()
	{
		fDialog.reset();
		fDialog = std::make_unique<LayerDlog>(fWindow, fDoc.get(), fDoc->CurrentLayer());
		return *fDialog;
	}
	void Send(int32_t code)
	{
		VD_Message message(code);
		fDialog->HandleMessage(&message);
	}
	void SendPath(int32_t code, const std::string& path)
	{
		VD_Message message(code);
		message.Set("path", path.c_str());
		fDialog->HandleMessage(&message);
	}
	// OK as the modeless window runs it.
	bool PressOK()
	{
		if (!fDialog->OKButton()->IsEnabled() || !fDialog->OnValidate())
			return false;
		fDialog->UpdateValues(true);
		return true;
	}
	// Reloads the pages as a finished playback does.
	void Reload()
	{
		VD_Message update(LayerDlog::kControlsUpdated);
		update.Set("IsPlaying", "FALSE");
		fDialog->HandleMessage(&update);
	}
	static void Type(VD_TextControl* field, const char* text)
	{
		field->SetValue(text, false, false);
	}
	// Picks the item as a click does, and lets the dialog hear it.
	void Choose(VD_PopupMenu* popup, int32_t message)
	{
		VD_Message chosen(message);
		popup->HandleMessage(&chosen);
		Send(message);
	}
	std::vector<std::string> Tabs() const
	{
		std::vector<std::string> labels;
		VD_TabView* tabs = fDialog->TabView();
		for (int32_t i = 0; tabs != nullptr && i < tabs->TabCount(); i++)
			labels.emplace_back(tabs->LabelAt(i));
		return labels;
	}
	bool HasTab(const char* label) const
	{
		const std::vector<std::string> labels = Tabs();
		return std::find(labels.begin(), labels.end(), label) != labels.end();
	}

	std::unique_ptr<KovoDoc> fDoc;
	std::unique_ptr<LayerDlog> fDialog;
	VD_AlertFunction fSavedAlert = nullptr;
};
