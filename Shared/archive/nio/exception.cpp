#include "archive/nio/exception.h"

namespace nio {

std::unique_ptr<basic::cloneable_exception> exception::clone() const
{
	return std::make_unique<exception>(*this);
}

void exception::raise() const
{
	throw *this;
}

} // namespace nio
