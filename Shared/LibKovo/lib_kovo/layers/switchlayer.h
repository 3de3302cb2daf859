#pragma once

#include <cstdint>
#include <memory>

#include "lib_kovo/channels/animstring.h"
#include "lib_kovo/bones/bonelayer.h"

// A bone layer that shows one of its children at a time.
class SwitchLayer : public BoneLayer {
public:
	SwitchLayer();
	SwitchLayer(const SwitchLayer& other);
	SwitchLayer& operator=(const SwitchLayer&) = delete;
	~SwitchLayer() override;

	const char* ClassName() const override;
	bool IsKindOf(const char* name) const override;
	[[nodiscard]] std::unique_ptr<KovoLayer> Clone() const override;
	int32_t LayerType() const override;

	// Per key the name of the child shown from that key on.
	AnimString* SwitchValues() { return &fSwitchValues; }

protected:
	AnimString fSwitchValues;
};
