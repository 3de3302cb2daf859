#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class KovoLayer;

// The document: it owns its top-level layers.
class KovoDoc {
public:
	KovoDoc();
	KovoDoc(const KovoDoc&) = delete;
	KovoDoc& operator=(const KovoDoc&) = delete;
	~KovoDoc();

	// Takes ownership of a top-level layer and gives it (and its nested layers) the document.
	void AddLayer(std::unique_ptr<KovoLayer> layer);
	int32_t CountLayers() const { return static_cast<int32_t>(fLayers.size()); }
	// Null outside 0 to CountLayers() - 1.
	KovoLayer* Layer(int32_t index) const;
	// Whether the pointer names a layer anywhere in the document's layer tree.
	bool IsLayerValid(const KovoLayer* layer) const;

private:
	std::vector<std::unique_ptr<KovoLayer>> fLayers;
};
