#include "lib_kovo/kovodoc.h"

#include <cassert>
#include <chrono>

#include "lib_kovo/grouplayer.h"
#include "lib_kovo/kovolayer.h"

KovoDoc::KovoDoc() = default;

KovoDoc::~KovoDoc()
{
	while (!fLayers.empty())
		fLayers.pop_back();
}

void KovoDoc::AddLayer(std::unique_ptr<KovoLayer> layer)
{
	assert(layer != nullptr);
	layer->SetParent(nullptr);
	layer->SetDocument(this);
	fLayers.push_back(std::move(layer));
}

KovoLayer* KovoDoc::Layer(int32_t index) const
{
	if (index < 0 || index >= CountLayers())
		return nullptr;
	return fLayers[index].get();
}

bool KovoDoc::IsLayerValid(const KovoLayer* layer) const
{
	if (layer == nullptr)
		return false;
	for (auto it = fLayers.rbegin(); it != fLayers.rend(); ++it) {
		const KovoLayer* top = it->get();
		if (top == layer)
			return true;
		if (top->IsGroupType() && static_cast<const GroupLayer*>(top)->IsLayerValid(layer))
			return true;
	}
	return false;
}

void KovoDoc::MarkModified()
{
	fModified = true;
	const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
	fModifiedTime = std::chrono::duration_cast<std::chrono::seconds>(sinceStart).count();
}
