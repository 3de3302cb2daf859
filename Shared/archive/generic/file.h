#pragma once

#include "archive/generic/item.h"

namespace generic {

// A file entry; its data travels in a fork of the same name.
class file : public item {
public:
	explicit file(std::string name = {})
	    : item(kFile, std::move(name))
	{
	}

	file* as_file() override { return this; }
	const file* as_file() const override { return this; }
};

} // namespace generic
