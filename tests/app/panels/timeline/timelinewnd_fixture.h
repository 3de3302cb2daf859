#pragma once

#include <memory>
#include <vector>

#include "lib_kovo/channels/kovolayerchannel.h"
#include "lib_kovo/document/kovodoc.h"
#include "lib_kovo/layers/kovolayer.h"
#include "lib_kovo/layers/kovomodelstate.h"
#include "lib_kovo/vector/meshlayer.h"
#include "panels/timeline/timelinewnd.h"
#include "vd_guibase/shell/vd_resourceimages.h"
#include "vd_widgets/support/widget_fixture.h"

// A Timeline panel of 400 x 300 in the widget fixture's window over a document of mesh layers
// named "a", "b", "c" (the first current), with the program's images.
class TimelineWndFixture : public WidgetFixture {
protected:
	void SetUp() override
	{
		WidgetFixture::SetUp();
		VD_ResourceImages::Folders folders;
		folders.images = VD_Path(KOVO_IMAGES_DIR);
		fImages = std::make_unique<VD_ResourceImages>(folders);
		SetCurrentResourceImages(fImages.get());
		fDoc = std::make_unique<KovoDoc>();
		for (const char* name : {"a", "b", "c"}) {
			auto layer = std::make_unique<MeshLayer>();
			layer->SetName(name);
			fLayers.push_back(layer.get());
			fDoc->AddLayer(std::move(layer));
		}
		fDoc->SetCurrentLayer(fLayers[0]);
	}
	void TearDown() override
	{
		ClosePanel();
		for (int32_t id = TimelineWnd::kFirstChannelID;
		     id < TimelineWnd::kFirstChannelID + TimelineWnd::kChannelColorCount; id++)
			TimelineWnd::SetChannelDisplayMode(id, TimelineWnd::kShowAuto);
		KovoModelState::Instance().useMasterAnimChannel = false;
		fDoc.reset();
		SetCurrentResourceImages(nullptr);
		fImages.reset();
		WidgetFixture::TearDown();
	}
	TimelineWnd* OpenPanel(KovoDoc* document)
	{
		fPanel = Add(new TimelineWnd(nullptr, document), 0, 0);
		fPanel->SetSize(kWidth - 1, kHeight - 1);
		fPanel->RebuildRows(true);
		Pump();
		DrawAll();
		return fPanel;
	}
	TimelineWnd* OpenPanel() { return OpenPanel(fDoc.get()); }
	void ClosePanel()
	{
		if (fPanel == nullptr)
			return;
		fRoot->RemoveChild(fPanel);
		delete fPanel;
		fPanel = nullptr;
	}
	// The index of the entry with the channel id in the layer's list, -1 when none.
	static int32_t EntryOf(KovoLayer* layer, int32_t id)
	{
		for (int32_t i = 0; i < layer->CountChannels(); i++) {
			KovoLayerChannel info;
			info.skipTexts = true;
			layer->GetChannelInfo(i, info, true);
			if (info.channelID == id)
				return i;
		}
		return -1;
	}
	// The rows of the layer with the channel id, in order.
	std::vector<int32_t> RowsWithID(const KovoLayer* layer, int32_t id) const
	{
		std::vector<int32_t> found;
		for (int32_t i = 0; i < fPanel->CountRows(); i++) {
			const TimelineChannelData* row = fPanel->Row(i);
			if (row->layer == layer && row->info.channelID == id)
				found.push_back(i);
		}
		return found;
	}
	bool ShownRowWithID(const KovoLayer* layer, int32_t id) const
	{
		for (int32_t index : RowsWithID(layer, id)) {
			if (fPanel->IsRowShown(index))
				return true;
		}
		return false;
	}

	std::unique_ptr<VD_ResourceImages> fImages;
	std::unique_ptr<KovoDoc> fDoc;
	std::vector<KovoLayer*> fLayers;
	TimelineWnd* fPanel = nullptr;
};
