#include "archive/basic/exception.h"

#include <new>
#include <stdexcept>
#include <typeinfo>

namespace basic {

std::unique_ptr<cloneable_exception> exception::clone() const
{
	return std::make_unique<exception>(*this);
}

void exception::raise() const
{
	throw *this;
}

std_exception::std_exception(int32_t code, const char* text)
    : exception("")
    , fCode(code)
    , fText(text ? text : "")
{
}

std_exception::std_exception(const std_exception& other) = default;
std_exception& std_exception::operator=(const std_exception& other) = default;

std::unique_ptr<cloneable_exception> std_exception::clone() const
{
	return std::make_unique<std_exception>(*this);
}

void std_exception::raise() const
{
	switch (fCode) {
	case kBadAlloc:
		throw std::bad_alloc();
	case kBadException:
		throw std::bad_exception();
	case kBadCast:
		throw std::bad_cast();
	case kBadTypeid:
		throw std::bad_typeid();
	case kLengthError:
		throw std::length_error(fText);
	case kDomainError:
		throw std::domain_error(fText);
	case kOutOfRange:
		throw std::out_of_range(fText);
	case kInvalidArgument:
		throw std::invalid_argument(fText);
	case kRangeError:
		throw std::range_error(fText);
	case kOverflowError:
		throw std::overflow_error(fText);
	case kUnderflowError:
		throw std::underflow_error(fText);
	default:
		throw std_exception(kOther, fText.c_str());
	}
}

#define BASIC_CLONE_AND_RAISE(name)                                                                \
	std::unique_ptr<cloneable_exception> name::clone() const                                       \
	{                                                                                              \
		return std::make_unique<name>(*this);                                                      \
	}                                                                                              \
	void name::raise() const                                                                       \
	{                                                                                              \
		throw *this;                                                                               \
	}

BASIC_CLONE_AND_RAISE(algorithm_exception)
BASIC_CLONE_AND_RAISE(hopeless_exception)
BASIC_CLONE_AND_RAISE(digest_exception)
BASIC_CLONE_AND_RAISE(format_exception)
BASIC_CLONE_AND_RAISE(version_exception)
BASIC_CLONE_AND_RAISE(passphrase_exception)
BASIC_CLONE_AND_RAISE(thread_exception)
BASIC_CLONE_AND_RAISE(timeout_exception)
BASIC_CLONE_AND_RAISE(cancel_exception)

#undef BASIC_CLONE_AND_RAISE

} // namespace basic
