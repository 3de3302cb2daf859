#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The engine's exception family. Every class can copy itself onto the heap
// (clone) and throw a copy of itself as its own class (raise), so a failure
// caught on a worker thread reaches the waiting thread unchanged.
// Messages are pointers to constant program text: copying never allocates.

namespace basic {

class cloneable_exception {
public:
	virtual ~cloneable_exception() = default;
	[[nodiscard]] virtual std::unique_ptr<cloneable_exception> clone() const = 0;
	[[noreturn]] virtual void raise() const = 0;

protected:
	cloneable_exception() = default;
	cloneable_exception(const cloneable_exception&) = default;
	cloneable_exception& operator=(const cloneable_exception&) = default;
};

class exception : public cloneable_exception {
public:
	explicit exception(const char* message) noexcept
	    : fMessage(message)
	{
	}
	exception(const exception&) = default;
	exception& operator=(const exception&) = default;

	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
	virtual const char* message() const noexcept { return fMessage; }

private:
	const char* fMessage;
};

// Carries a standard-library exception caught on a worker; raise() throws the
// standard class again (kind codes below), or itself for kind 0.
class std_exception : public exception {
public:
	enum : int32_t {
		kOther = 0,
		kBadAlloc = 1,
		kBadException = 2,
		kBadCast = 3,
		kBadTypeid = 4,
		kLengthError = 11,
		kDomainError = 12,
		kOutOfRange = 13,
		kInvalidArgument = 14,
		kRangeError = 21,
		kOverflowError = 22,
		kUnderflowError = 23,
	};

	std_exception(int32_t code, const char* text);
	std_exception(const std_exception& other);
	std_exception& operator=(const std_exception& other);

	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
	const char* message() const noexcept override { return fText.c_str(); }
	int32_t code() const noexcept { return fCode; }

private:
	int32_t fCode;
	std::string fText;
};

class algorithm_exception : public exception {
public:
	explicit algorithm_exception(const char* message) noexcept
	    : exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

class hopeless_exception : public algorithm_exception {
public:
	explicit hopeless_exception(const char* message) noexcept
	    : algorithm_exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

class digest_exception : public exception {
public:
	explicit digest_exception(const char* message) noexcept
	    : exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

class format_exception : public exception {
public:
	explicit format_exception(const char* message) noexcept
	    : exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

class version_exception : public format_exception {
public:
	explicit version_exception(const char* message) noexcept
	    : format_exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

class passphrase_exception : public exception {
public:
	explicit passphrase_exception(const char* message) noexcept
	    : exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

class thread_exception : public exception {
public:
	explicit thread_exception(const char* message) noexcept
	    : exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

class timeout_exception : public exception {
public:
	explicit timeout_exception(const char* message) noexcept
	    : exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

class cancel_exception : public exception {
public:
	explicit cancel_exception(const char* message) noexcept
	    : exception(message)
	{
	}
	[[nodiscard]] std::unique_ptr<cloneable_exception> clone() const override;
	[[noreturn]] void raise() const override;
};

} // namespace basic
