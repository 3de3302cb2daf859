#pragma once

#include "archive/generic/element.h"

namespace generic {

// A file, folder or mover entry: its times and attributes.
class item : public element {
public:
	static constexpr uint32_t kFileMode = 0640;
	static constexpr uint32_t kDirectoryMode = 0750;

	item(int32_t kind, std::string name = {})
	    : element(kind, std::move(name))
	    , fMode(kind == kDirectory ? kDirectoryMode : kFileMode)
	{
	}

	item* as_item() override { return this; }
	const item* as_item() const override { return this; }

	// 100-ns ticks since 1601-01-01 UTC; 0 = no time.
	int64_t first_time() const noexcept { return fFirstTime; }
	int64_t modification_time() const noexcept { return fModificationTime; }
	// DOS/Windows attribute bits: read-only 0x01, hidden 0x02, system 0x04,
	// folder 0x10, archive 0x20.
	uint32_t attributes() const noexcept { return fAttributes; }
	uint32_t mode() const noexcept { return fMode; }

	void set_first_time(int64_t t) noexcept { fFirstTime = t; }
	void set_modification_time(int64_t t) noexcept { fModificationTime = t; }
	void set_attributes(uint32_t a) noexcept { fAttributes = a; }
	void set_mode(uint32_t m) noexcept { fMode = m; }

private:
	int64_t fFirstTime = 0;
	int64_t fModificationTime = 0;
	uint32_t fAttributes = 0;
	uint32_t fMode;
};

} // namespace generic
