#pragma once

#include <cstdint>
#include <memory>

class KovoLayer;

// The process-wide list of (class name, creator) pairs behind CreateLayerByClassName. Built once
// on first use, safely against concurrent first uses, and only read afterwards.
class LayerCreatorRegistry {
public:
	// Builds a new layer by its kind's default constructor.
	using Creator = std::unique_ptr<KovoLayer> (*)();

	struct Entry {
		const char* className;
		Creator creator;
	};

	static const LayerCreatorRegistry& Get();

	int32_t CountEntries() const;
	const Entry& EntryAt(int32_t index) const;
	// The creator of the first entry whose name equals the whole name exactly; null when none.
	Creator Find(const char* className) const;

private:
	LayerCreatorRegistry() = default;
};
