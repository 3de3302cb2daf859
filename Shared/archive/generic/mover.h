#pragma once

#include "archive/generic/item.h"

namespace generic {

// An item with a second name; no format here produces or consumes it.
class mover : public item {
public:
	explicit mover(std::string name = {})
	    : item(kMover, std::move(name))
	{
	}

	mover* as_mover() override { return this; }
	const mover* as_mover() const override { return this; }

	const std::string& second_name() const noexcept { return fSecondName; }
	void set_second_name(std::string name) { fSecondName = std::move(name); }

private:
	std::string fSecondName;
};

} // namespace generic
