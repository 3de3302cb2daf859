#pragma once

#include "archive/generic/item.h"

namespace generic {

class directory : public item {
public:
	explicit directory(std::string name = {})
	    : item(kDirectory, std::move(name))
	{
	}

	directory* as_directory() override { return this; }
	const directory* as_directory() const override { return this; }
};

} // namespace generic
