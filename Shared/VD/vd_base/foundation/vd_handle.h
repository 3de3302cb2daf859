#pragma once

#include <cstddef>
#include <cstdint>

// A mutex or thread handle of the thread layer; null is no handle. A closed handle is never
// handed out again, so using it after it was closed finds nothing rather than another object.
class VD_Handle {
public:
	constexpr VD_Handle() = default;
	constexpr VD_Handle(std::nullptr_t) { }
	constexpr explicit VD_Handle(uint64_t id)
	    : fId(id)
	{
	}

	constexpr explicit operator bool() const { return fId != 0; }
	constexpr uint64_t Id() const { return fId; }
	friend constexpr bool operator==(VD_Handle a, VD_Handle b) = default;

private:
	uint64_t fId = 0;
};
